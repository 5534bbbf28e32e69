#pragma once
// Pointer, touch and key input, injected by tests, the demo driver or a
// device bridge. Injected events queue up and are applied at the start of
// the next frame (before the Updates), in the order they were injected:
// the touch and mouse state that Update code reads changes then, and the UI
// receives its pointer events (see engine/input/pointer.h) from the same step.
//
// Pointer ids: 0 and up are touches; -1, -2, -3 are the left, right and
// middle mouse buttons. Touch 0 also drives mouse button 0 and
// mousePosition, as a phone's engine does.
//
// The touch list is what a device reports each frame: every touch shows
// each of its phases for at least one frame (a finger that goes down and up
// within one frame reads Began in that frame and Ended in the next; the UI
// still gets its down, up and click at once). Touches that did not change
// read Stationary. tapCount counts quick taps of one finger at one place
// (kMultiTapTime, kMultiTapDistanceCm); deltaTime is the unscaled frame
// time of the touch's last change.
//
// A down or move at a point that is no number (or infinite) is dropped, and
// such an up is taken as a cancel: nothing is placed there.
//
// Sensors (accelerometer, gyroscope) are a feed as well: values set by a
// test, a script or a device bridge are read from the next frame on.
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/input/pointer.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// A device's motion sensor. Readings are the feed's values while enabled;
// a disabled gyroscope reads identity and zero, as a device with the sensor
// off does. Device axes: x right, y up the screen, z out of the screen.
struct Gyroscope {
  bool enabled = false;
  float updateInterval = 1.0f / 60.0f;
  Quaternion attitude() const;
  Vector3 rotationRate() const;          // radians per second about the device axes
  Vector3 rotationRateUnbiased() const;  // the same (the feed has no drift)
  Vector3 gravity() const;               // in g
  Vector3 userAcceleration() const;      // in g, gravity removed
};

// One frame of the gyroscope feed.
struct GyroReading {
  Quaternion attitude = kIdentity;
  Vector3 rotationRate{0.0f};
  Vector3 gravity{0.0f, 0.0f, -1.0f};
  Vector3 userAcceleration{0.0f};
};

struct Touch {
  int fingerId = 0;
  Vector2 position{0.0f};
  Vector2 rawPosition{0.0f};
  Vector2 deltaPosition{0.0f};
  float deltaTime = 0.0f;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
  None, Escape, Return, Space, Backspace, Tab, Home, Menu, UpArrow, DownArrow, LeftArrow, RightArrow,
  Delete, End, KeypadEnter,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  Count
};

// Modifier keys held with a key event (a bit mask).
enum EventModifiers : int { kModNone = 0, kModShift = 1, kModControl = 2, kModAlt = 4, kModCommand = 8 };

// One queued event for the input field that has the keyboard: a key press
// (its key, the character it types, the modifiers held) or a command
// ("SelectAll"). The stand-in for a device keyboard's and an input
// method's events.
struct KeyEvent {
  enum class Type { KeyDown, ValidateCommand, ExecuteCommand };
  Type type = Type::KeyDown;
  KeyCode keyCode = KeyCode::None;
  char32_t character = 0;
  int modifiers = kModNone;
  std::string commandName;
  bool shift() const { return (modifiers & kModShift) != 0; }
  bool control() const { return (modifiers & kModControl) != 0; }
  bool alt() const { return (modifiers & kModAlt) != 0; }
  bool command() const { return (modifiers & kModCommand) != 0; }
};

// The system clipboard, held in memory.
class GUIUtility {
 public:
  static const std::string& systemCopyBuffer();
  static void set_systemCopyBuffer(std::string text);
};

class Input {
 public:
  static void InjectPointerDown(int pointerId, const Vector2& screenPos);
  static void InjectPointerMove(int pointerId, const Vector2& screenPos);
  static void InjectPointerUp(int pointerId, const Vector2& screenPos);
  // The touch ends without a release (a system gesture took it): no click.
  static void InjectPointerCancel(int pointerId);
  // One touch as a device reports it: Began, Moved, Ended and Canceled are
  // the finger's down, move, up and cancel; Stationary changes nothing.
  // tapCount > 0 is taken as the device's count, 0 lets the engine count.
  static void InjectTouch(int fingerId, TouchPhase phase, const Vector2& screenPos, int tapCount = 0);
  // Typing on the device keyboard: the text goes to the input field that has
  // the keyboard (tapped last) when the next frame starts; none without one.
  // The field takes the editing events queued before the text first, so
  // keys and texts of one frame go in the order they came.
  static void InjectText(std::string text);
  static void InjectKeyDown(KeyCode key);
  static void InjectKeyUp(KeyCode key);
  // An editing event for the input field that has the keyboard; the field
  // takes its queued events in the next frame (engine/ui/input_field.h).
  // Events queued while no field has the keyboard are dropped then.
  static void InjectKeyEvent(KeyCode key, int modifiers = kModNone, char32_t character = 0);
  // A typed character as a key event (no key).
  static void InjectCharacter(char32_t character, int modifiers = kModNone) {
    InjectKeyEvent(KeyCode::None, modifiers, character);
  }
  // A command event ("SelectAll"), validated or executed.
  static void InjectCommand(std::string name, bool execute = true);
  // Takes the oldest queued editing event; false when there is none.
  static bool PopKeyEvent(KeyEvent& out);
  static int pendingKeyEvents();
  // The input method's composition (the unfinished text of an IME), shown
  // at the caret of the field that has the keyboard until it is committed.
  static const std::string& compositionString();
  static void SetCompositionString(std::string text);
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

  static constexpr float kMultiTapTime = 0.3f;        // seconds from one tap's end to the next's start
  static constexpr float kMultiTapDistanceCm = 1.0f;  // centimetres of screen between the two

  // ---- sensors ----
  // The accelerometer in g, device axes; (0, 0, -1) is a device lying flat, screen up.
  static Vector3 acceleration();
  static void SetAcceleration(const Vector3& g);
  static Gyroscope& gyro();
  static void SetGyro(const GyroReading& reading);
  static GyroReading gyroReading();  // the feed as it stands (enabled or not)
  static bool supportsGyroscope() { return true; }
  static bool supportsAccelerometer() { return true; }

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  // True in the frame a mouse button was let go (not cancelled), with the
  // screen points where it went down and where it came up.
  static bool GetMouseRelease(int button, Vector2& pressPosition, Vector2& releasePosition);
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
