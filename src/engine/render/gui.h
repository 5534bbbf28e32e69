#pragma once
// The immediate-mode GUI as data. Behaviours that draw in the GUI pass
// derive from GuiBehaviour: once a frame, after the cameras' draws, each
// enabled one on an active object gets OnGUI, in the order they were
// enabled, and what they draw is recorded. Positions are GUI pixels: the
// origin at the screen's top-left corner, y pointing down. The records hold
// the latest pass; recording allocates nothing once they have held as many
// labels and buttons of as long a text.
//
// A button is clicked in the pass of the frame in which the primary mouse
// button (the first touch) was let go inside it after going down inside it.
#include <span>
#include <string>
#include <string_view>

#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace engine {

// How text is drawn in one state of a control.
struct GUIStyleState {
  Color textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

// A GUI text style: the font size (0 for the skin's default) and the normal (idle) state.
struct GUIStyle {
  int fontSize = 0;
  GUIStyleState normal;
};

struct GUILabel {
  int frame = 0;  // Time::frameCount of the pass
  Rect position;
  std::string text;
  int fontSize = 0;
  Color textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIButton {
  int frame = 0;  // Time::frameCount of the pass
  Rect position;
  std::string text;
  bool clicked = false;
};

class GUI {
 public:
  // A label: text in a rectangle, drawn with the style's normal state.
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
  // A push button: true when it was clicked (see above).
  static bool Button(const Rect& position, std::string_view text);
  // The labels and buttons of the latest GUI pass, in the order they were drawn.
  static std::span<const GUILabel> labels();
  static std::span<const GUIButton> buttons();
  static void Reset();
};

// The automatic layout: controls stacked top to bottom from the screen's
// top-left corner in the order one pass lays them out, each stretched to
// the screen's width. A control keeps kMargin pixels to the screen's edges
// and to its neighbours; a button is kButtonHeight pixels high.
class GUILayout {
 public:
  static constexpr float kMargin = 4.0f;
  static constexpr float kButtonHeight = 21.0f;
  static bool Button(std::string_view text);
};

// A behaviour with a GUI pass. A subclass that overrides OnEnable or
// OnDisable calls this class's own.
class GuiBehaviour : public Behaviour {
 public:
  ~GuiBehaviour() override;
  virtual void OnGUI() {}
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
