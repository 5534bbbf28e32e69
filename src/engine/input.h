#pragma once
// Pointer, touch and key input, injected by tests, the demo driver or a
// device bridge. Injected events queue up and are applied at the start of
// the next frame (before the Updates), in the order they were injected:
// the touch and mouse state that Update code reads changes then, and the UI
// receives its pointer events (see engine/pointer.h) from the same step.
//
// Pointer ids: 0 and up are touches; -1, -2, -3 are the left, right and
// middle mouse buttons. Touch 0 also drives mouse button 0 and
// mousePosition, as a phone's engine does.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/pointer.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0.0f};
  Vector2 rawPosition{0.0f};
  Vector2 deltaPosition{0.0f};
  float deltaTime = 0.0f;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { None, Escape, Return, Space, Backspace, Tab, Home, Menu, UpArrow, DownArrow, LeftArrow, RightArrow };

class Input {
 public:
  static void InjectPointerDown(int pointerId, const Vector2& screenPos);
  static void InjectPointerMove(int pointerId, const Vector2& screenPos);
  static void InjectPointerUp(int pointerId, const Vector2& screenPos);
  // The touch ends without a release (a system gesture took it): no click.
  static void InjectPointerCancel(int pointerId);
  // Typing on the device keyboard: the text goes to the input field that has
  // the keyboard (tapped last) when the next frame starts; none without one.
  static void InjectText(std::string text);
  static void InjectKeyDown(KeyCode key);
  static void InjectKeyUp(KeyCode key);
  // A tap: down and up at one place, applied in the same frame.
  static void InjectTap(int pointerId, const Vector2& screenPos) {
    InjectPointerDown(pointerId, screenPos);
    InjectPointerUp(pointerId, screenPos);
  }
  // A tap on a UI object where the player sees it (its screen centre), as a
  // player's would: false, and no tap, when the object is hidden or
  // something else takes the tap there.
  static bool InjectTapOn(const GameObject* go);

  static int touchCount();
  // The current touches, in the order they began.
  static const std::vector<Touch>& touches();
  static Touch GetTouch(int index);
  static bool touchSupported() { return true; }
  static bool multiTouchEnabled();
  static void set_multiTouchEnabled(bool on);

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // Applies the queued events now (the engine calls this each frame).
  static void ProcessFrame();
  // Joins the engine's frame (done by the first injection and by every
  // canvas that is enabled, so that root canvases follow the screen size).
  static void EnsureFrameHook();
  // The pointer's event record (null when the pointer has never been seen).
  static const PointerEventData* GetPointerEventData(int pointerId);
  // The topmost UI object that takes raycasts at a screen point, or null.
  static GameObject* RaycastUI(const Vector2& screenPos);
  // All UI objects that take raycasts at a screen point, topmost first.
  static std::vector<GameObject*> RaycastAllUI(const Vector2& screenPos);
  // Drops all input state and queued events (tests).
  static void Reset();
};

}  // namespace engine
