#pragma once
// The immediate-mode GUI. Behaviours that draw in the GUI pass derive from
// GuiBehaviour: once a frame, after the cameras' draws and the overlay
// canvases (engine/render/frame_draw.h), each enabled one on an active
// object gets OnGUI, in the order they were enabled; what they draw is
// recorded and then drawn over the screen in the order it was drawn.
// Positions are GUI pixels: the origin at the screen's top-left corner, y
// pointing down. The records hold the latest pass; recording and drawing
// allocate nothing once they have held as many controls of as long a text.
//
// The look is the default skin's (GUISkin): a box is a dark translucent
// rectangle with a light border and its text centred at its top; a button
// a grey box with its text centred in it; a label its text from the
// rectangle's top-left corner, wrapped at its width, white unless its
// style says otherwise; text at the skin's font size unless the style
// gives one, laid out and drawn as the UI's texts are (the text layout and
// the glyph atlas, on the default font); each control is cut to its
// rectangle.
//
// A button is clicked in the pass of the frame in which the primary mouse
// button (the first touch) was let go inside it after going down inside it.
#include <span>
#include <string>
#include <string_view>

#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace engine {

namespace gpu {
struct Command;
}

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

struct GUIBox {
  int frame = 0;  // Time::frameCount of the pass
  Rect position;
  std::string text;
};

// The default skin's look.
struct GUISkin {
  static constexpr int kFontSize = 14;
  static constexpr float kBorder = 1.0f;     // pixels of a box's and a button's border
  static constexpr float kTextPadding = 3.0f;  // between a box's border and its text
  static inline const Color kLabelText{1.0f, 1.0f, 1.0f, 1.0f};
  static inline const Color kBoxFill{0.1f, 0.1f, 0.1f, 0.7f};
  static inline const Color kBoxBorder{0.75f, 0.75f, 0.75f, 0.85f};
  static inline const Color kButtonFill{0.36f, 0.36f, 0.36f, 1.0f};
  static inline const Color kButtonBorder{0.62f, 0.62f, 0.62f, 1.0f};
  static inline const Color kButtonText{0.92f, 0.92f, 0.92f, 1.0f};
};

class GUI {
 public:
  // A label: text in a rectangle, drawn with the style's normal state.
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
  // The same in the skin's label style.
  static void Label(const Rect& position, std::string_view text);
  // A push button: true when it was clicked (see above).
  static bool Button(const Rect& position, std::string_view text);
  // A box with its text.
  static void Box(const Rect& position, std::string_view text);
  // The labels, buttons and boxes of the latest GUI pass, in the order they were drawn.
  static std::span<const GUILabel> labels();
  static std::span<const GUIButton> buttons();
  static std::span<const GUIBox> boxes();
  static void Reset();

  // ---- the frame's part (engine/render/frame_draw.cpp) ----
  // Runs the pass; true when it drew anything.
  static bool RunFramePass();
  // Draws the latest pass's controls into `pass` (the screen's, its pixels
  // from the lower left corner), in the order they were drawn.
  static void Draw(gpu::Command& pass);
};

// The automatic layout: controls stacked top to bottom from the screen's
// top-left corner in the order one pass lays them out, each stretched to
// the screen's width. A control keeps kMargin pixels to the screen's edges
// and to its neighbours; a button is kButtonHeight pixels high, a label as
// high as its text's lines wrapped at its width (one line at least), a box
// as high as that and its padding.
class GUILayout {
 public:
  static constexpr float kMargin = 4.0f;
  static constexpr float kButtonHeight = 21.0f;
  static bool Button(std::string_view text);
  static void Label(std::string_view text);
  static void Box(std::string_view text);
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
