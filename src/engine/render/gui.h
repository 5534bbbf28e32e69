#pragma once
// The immediate-mode GUI as data. Behaviours that draw in the GUI pass
// derive from GuiBehaviour: once a frame, after the cameras' draws, each
// enabled one on an active object gets OnGUI, in the order they were
// enabled, and what they draw is recorded. Positions are GUI pixels: the
// origin at the screen's top-left corner, y pointing down. The records hold
// the latest pass; recording allocates nothing once they have held as many
// labels of as long a text.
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

class GUI {
 public:
  // A label: text in a rectangle, drawn with the style's normal state.
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
  // The labels of the latest GUI pass, in the order they were drawn.
  static std::span<const GUILabel> labels();
  static void Reset();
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
