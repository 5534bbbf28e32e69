/*
 * Runs the immediate-mode GUI in two steps that share one state. RunFramePass calls OnGUI on the
 * enabled behaviours, and each control call made there stores a record and an entry in a common
 * drawing order. Draw then walks that order, builds one control's mesh at a time and records it,
 * clipped, into the given command, so it has to follow the pass. Clicks are settled while
 * recording, against a mouse release read once at the start of the pass. GUILayout adds a running
 * vertical position on top of the same control calls.
 */
#include "engine/render/gui.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/render/frame_draw.h"
#include "engine/render/ui_renderer.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphics.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {

// A control of the latest pass, in the order they were drawn: its kind and
// its index among those of its kind.
struct DrawnControl {
  // Needed because each kind has its own array. Label, Box, Label gives (Label, 0), (Box, 0),
  // (Label, 1). An index stays good when the array grows, where a pointer would not.
  enum class Kind : std::uint8_t { Label, Button, Box } kind;
  std::uint32_t index;
};

// The record arrays do not shrink between passes: entries past their count are leftovers, kept so
// that their strings can be reused.
struct GuiState {
  std::vector<GuiBehaviour*> drawers;
  std::vector<Ref<GuiBehaviour>> pass;  // the drawers of the running pass
  std::vector<GUILabel> labels;         // the first `count` are the latest pass's
  std::size_t count = 0;
  std::vector<GUIButton> buttons;  // the first `buttonCount` are the latest pass's
  std::size_t buttonCount = 0;
  std::vector<GUIBox> boxes;  // the first `boxCount` are the latest pass's
  std::size_t boxCount = 0;
  std::vector<DrawnControl> order;  // the latest pass's controls
  VertexHelper mesh;         // one control's, reused
  float layoutY = 0.0f;  // where the automatic layout puts its next control
  // The primary button's release of this frame, in GUI pixels.
  bool released = false;
  Vector2 pressAt{0.0f}, releaseAt{0.0f};
  bool hooked = false;
};

GuiState& G() {
  static GuiState g;
  return g;
}

// Flips y: on a screen 600 pixels high, a mouse at y = 580 is 20 pixels below the top in GUI
// pixels.
Vector2 GuiPoint(const Vector2& screen) { return {screen.x, static_cast<float>(Screen::height()) - screen.y}; }

void RunPass() {
  GuiState& g = G();
  g.count = 0;
  g.buttonCount = 0;
  g.boxCount = 0;
  g.order.clear();
  // Set once per pass and not per behaviour, so automatic controls of several behaviours stack in
  // one column.
  g.layoutY = GUILayout::kMargin;
  Vector2 press, release;
  g.released = Input::GetMouseRelease(0, press, release);
  g.pressAt = GuiPoint(press);
  g.releaseAt = GuiPoint(release);
  // The loop runs over a copy because OnGUI may enable or disable behaviours, which changes
  // `drawers`. A behaviour enabled during the pass gets its first OnGUI in the next one.
  g.pass.assign(g.drawers.begin(), g.drawers.end());
  for (const Ref<GuiBehaviour>& d : g.pass) {
    // Tested just before the call, since an earlier OnGUI in this pass may have switched this
    // behaviour off.
    if (!d || !d->isActiveAndEnabled()) continue;
    // One behaviour's exception is logged and the rest still run. Controls it recorded before
    // throwing stay in the pass and are drawn.
    try {
      d->OnGUI();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Exception in OnGUI of '") + d->gameObject()->name() + "': " + e.what());
    }
  }
}

// The skin's text in a control's rectangle (y up from its lower left
// corner, `inset` pixels in from each side), wrapped at its width.
TextGeneration TextIn(const Rect& position, int fontSize, int horizontal, int vertical, float inset) {
  TextGeneration t;
  t.font = FontLibrary::Default();
  // Zero or a negative size means the skin's 14.
  t.fontSize = static_cast<float>(fontSize > 0 ? fontSize : GUISkin::kFontSize);
  t.richText = false;
  // A 100-pixel width with an inset of 3 leaves 94 for the text; a control narrower than both
  // insets gets 0 and not a negative width.
  t.rect = {inset, inset, std::max(0.0f, position.width - 2.0f * inset), std::max(0.0f, position.height - 2.0f * inset)};
  t.wrapWidth = t.rect.width > 0.0f ? t.rect.width : 0.0f;
  t.horizontal = horizontal;
  t.vertical = vertical;
  return t;
}

// The control's rectangle in screen pixels from the lower left corner.
Rect OnScreen(const Rect& gui) {
  // The result's y is the lower edge: on a 600-pixel screen, a control at y = 10 and 20 high has
  // its bottom at 570.
  return {gui.x, static_cast<float>(Screen::height()) - gui.y - gui.height, gui.width, gui.height};
}

void AddQuad(VertexHelper& vh, float x0, float y0, float x1, float y1, Color32 c) {
  // Written as negated comparisons so that NaN edges are dropped along with empty and reversed
  // rectangles.
  if (!(x1 > x0) || !(y1 > y0)) return;
  // Indices count from the vertices already in the mesh, so several quads can share it. Corners go
  // lower left, upper left, upper right, lower right.
  const int s = vh.currentVertCount();
  vh.AddVert(Vector3(x0, y0, 0.0f), c, Vector4(0.0f));
  vh.AddVert(Vector3(x0, y1, 0.0f), c, Vector4(0.0f));
  vh.AddVert(Vector3(x1, y1, 0.0f), c, Vector4(0.0f));
  vh.AddVert(Vector3(x1, y0, 0.0f), c, Vector4(0.0f));
  vh.AddTriangle(s, s + 1, s + 2);
  vh.AddTriangle(s + 2, s + 3, s);
}

// A filled rectangle with a border of its own colour.
void AddFrame(VertexHelper& vh, const Rect& r, const Color& fill, const Color& border) {
  // Capped at half of each side so that opposite borders cannot overlap. A control 1 pixel wide
  // gets a border of 0.5, and its fill, now of zero width, is dropped by AddQuad.
  const float b = std::min({GUISkin::kBorder, r.width * 0.5f, r.height * 0.5f});
  const Color32 f = Color32::FromColor(fill), e = Color32::FromColor(border);
  AddQuad(vh, r.xMin() + b, r.yMin() + b, r.xMax() - b, r.yMax() - b, f);
  AddQuad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMin() + b, e);
  AddQuad(vh, r.xMin(), r.yMax() - b, r.xMax(), r.yMax(), e);
  // The side strips stop short of the top and bottom ones: the box's border is translucent, and
  // corners covered twice would come out denser.
  AddQuad(vh, r.xMin(), r.yMin() + b, r.xMin() + b, r.yMax() - b, e);
  AddQuad(vh, r.xMax() - b, r.yMin() + b, r.xMax(), r.yMax() - b, e);
}

// The glyph quads of the text laid out in the control at `screen`.
void AddText(VertexHelper& vh, std::string_view text, const TextGeneration& settings, const Rect& screen,
             const Color& color) {
  if (text.empty()) return;
  const std::shared_ptr<const TextLayout> layout = TextLayout::Get(text, settings);
  const std::vector<Vector3>& v = layout->vertices();
  const Color32 c = Color32::FromColor(color);
  const Vector3 at(screen.x, screen.y, 0.0f);
  UIVertex quad[4];
  for (int u = 0; u < layout->visibleCharacterCount(); ++u) {
    // A unit without a glyph draws nothing but still takes up four vertices in the layout, so the
    // corners of unit 2 are at 8 to 11 whatever was skipped before it.
    if (!layout->GlyphOfUnit(u)) continue;
    for (int k = 0; k < 4; ++k) {
      // Starts each corner from the default vertex, so nothing carries over from the previous
      // glyph.
      quad[k] = UIVertex::simpleVert;
      quad[k].position = v[static_cast<std::size_t>(u * 4 + k)] + at;
    }
    Text::GlyphQuad(*layout, u, c, quad);
    vh.AddUIVertexQuad(quad);
  }
}

void EnsureHook() {
  GuiState& g = G();
  if (g.hooked) return;
  // GUI::Reset does not clear this flag, so the request is made once for the life of the process.
  g.hooked = true;
  // The pass runs in the frame's drawing, after the overlay canvases.
  FrameDraw::EnsureFrameHook();
}

}  // namespace

bool GUI::RunFramePass() {
  GuiState& g = G();
  // A pass also runs with no drawers left while the last one's controls remain. When the last
  // behaviour is disabled, this empties the order and returns false; from the next frame on the
  // pass is skipped.
  if (!g.drawers.empty() || !g.order.empty()) RunPass();
  return !g.order.empty();
}

void GUI::Draw(gpu::Command& pass) {
  GuiState& g = G();
  Font* font = FontLibrary::Default();
  const PixelBox screen{0, 0, Screen::width(), Screen::height()};
  for (const DrawnControl& d : g.order) {
    VertexHelper& vh = g.mesh;
    // Emptied for each control because each is recorded with a clip box of its own.
    vh.Clear();
    Rect gui;
    switch (d.kind) {
      case DrawnControl::Kind::Label: {
        const GUILabel& l = g.labels[d.index];
        gui = l.position;
        // The numbers after the size are the horizontal and vertical alignment: 0, 0 starts at the
        // top left, the button's 1, 1 centres both ways, the box's 1, 0 centres along the top.
        AddText(vh, l.text, TextIn(gui, l.fontSize, 0, 0, 0.0f), OnScreen(gui), l.textColor);
        break;
      }
      case DrawnControl::Kind::Button: {
        const GUIButton& b = g.buttons[d.index];
        gui = b.position;
        AddFrame(vh, OnScreen(gui), GUISkin::kButtonFill, GUISkin::kButtonBorder);
        AddText(vh, b.text, TextIn(gui, 0, 1, 1, GUISkin::kTextPadding), OnScreen(gui), GUISkin::kButtonText);
        break;
      }
      case DrawnControl::Kind::Box: {
        const GUIBox& b = g.boxes[d.index];
        gui = b.position;
        AddFrame(vh, OnScreen(gui), GUISkin::kBoxFill, GUISkin::kBoxBorder);
        AddText(vh, b.text, TextIn(gui, 0, 1, 0, GUISkin::kTextPadding), OnScreen(gui), GUISkin::kLabelText);
        break;
      }
    }
    const Rect r = OnScreen(gui);
    // Also limited to the screen, for controls that lie partly or wholly outside it.
    const PixelBox clip = PixelBox::Covering(r.xMin(), r.yMin(), r.xMax(), r.yMax()).Intersect(screen);
    UiRenderer::RecordScreenMesh(vh, font, clip, pass);
  }
}

void GUI::Label(const Rect& position, std::string_view text) {
  GUIStyle style;
  // A fresh style's text is opaque black, so the skin's white has to be put in.
  style.normal.textColor = GUISkin::kLabelText;
  Label(position, text, style);
}

void GUI::Label(const Rect& position, std::string_view text, const GUIStyle& style) {
  GuiState& g = G();
  // Grows only when every slot is in use; otherwise an older record is overwritten. The order
  // entry takes its index before `count` is advanced. Buttons and boxes work the same way.
  if (g.count == g.labels.size()) g.labels.emplace_back();
  g.order.push_back({DrawnControl::Kind::Label, static_cast<std::uint32_t>(g.count)});
  GUILabel& l = g.labels[g.count++];
  l.frame = Time::frameCount();
  l.position = position;
  l.text.assign(text.begin(), text.end());
  l.fontSize = style.fontSize;
  l.textColor = style.normal.textColor;
}

bool GUI::Button(const Rect& position, std::string_view text) {
  GuiState& g = G();
  if (g.buttonCount == g.buttons.size()) g.buttons.emplace_back();
  g.order.push_back({DrawnControl::Kind::Button, static_cast<std::uint32_t>(g.buttonCount)});
  GUIButton& b = g.buttons[g.buttonCount++];
  b.frame = Time::frameCount();
  b.position = position;
  b.text.assign(text.begin(), text.end());
  // Going down inside and up outside is no click, nor is the reverse. Each button is tested on its
  // own, so two that overlap can both report the same click.
  b.clicked = g.released && position.Contains(g.pressAt) && position.Contains(g.releaseAt);
  return b.clicked;
}

void GUI::Box(const Rect& position, std::string_view text) {
  GuiState& g = G();
  if (g.boxCount == g.boxes.size()) g.boxes.emplace_back();
  g.order.push_back({DrawnControl::Kind::Box, static_cast<std::uint32_t>(g.boxCount)});
  GUIBox& b = g.boxes[g.boxCount++];
  b.frame = Time::frameCount();
  b.position = position;
  b.text.assign(text.begin(), text.end());
}

namespace {
// The next rectangle of the automatic layout, `height` pixels high.
Rect NextInLayout(float height) {
  GuiState& g = G();
  const Rect r{GUILayout::kMargin, g.layoutY,
               std::max(0.0f, static_cast<float>(Screen::width()) - 2.0f * GUILayout::kMargin), height};
  // The first button sits at y = 4 and is 21 high, so the next control starts at 4 + 21 + 4 = 29.
  g.layoutY += height + GUILayout::kMargin;
  return r;
}
// The height of the skin's text wrapped at the layout's width, `inset` in from each side.
float TextHeight(std::string_view text, float inset) {
  // Has to match the width TextIn wraps at when drawing, or the measured height would not fit the
  // lines. On an 800-pixel screen that is 792 for a label and 786 for a box.
  const float width = std::max(0.0f, static_cast<float>(Screen::width()) - 2.0f * GUILayout::kMargin - 2.0f * inset);
  const auto size = static_cast<float>(GUISkin::kFontSize);
  const float line = TextLayout::PreferredHeight("X", size, 1.0f, 0.0f, FontLibrary::Default());
  // The height of one line is the floor, so an empty text still gets a row.
  return std::max(line, TextLayout::PreferredHeight(text, size, 1.0f, width, FontLibrary::Default()));
}
}  // namespace

bool GUILayout::Button(std::string_view text) { return GUI::Button(NextInLayout(kButtonHeight), text); }

void GUILayout::Label(std::string_view text) { GUI::Label(NextInLayout(TextHeight(text, 0.0f)), text); }

void GUILayout::Box(std::string_view text) {
  // Adds back the padding that TextIn takes off above and below when the box is drawn.
  GUI::Box(NextInLayout(TextHeight(text, GUISkin::kTextPadding) + 2.0f * GUISkin::kTextPadding), text);
}

// The spans look into the live arrays: the next pass overwrites what they show, and a growing
// array or a Reset leaves them dangling.
std::span<const GUILabel> GUI::labels() { return {G().labels.data(), G().count}; }
std::span<const GUIButton> GUI::buttons() { return {G().buttons.data(), G().buttonCount}; }
std::span<const GUIBox> GUI::boxes() { return {G().boxes.data(), G().boxCount}; }

// Clears the records but not `drawers`: behaviours still enabled keep their place and draw in the
// next pass.
void GUI::Reset() {
  GuiState& g = G();
  g.labels.clear();
  g.count = 0;
  g.buttons.clear();
  g.buttonCount = 0;
  g.boxes.clear();
  g.boxCount = 0;
  g.order.clear();
  g.mesh.Clear();
  g.layoutY = GUILayout::kMargin;
  g.released = false;
}

// The list holds plain pointers, so a behaviour deleted without OnDisable must still take itself
// out.
GuiBehaviour::~GuiBehaviour() { std::erase(G().drawers, this); }

void GuiBehaviour::OnEnable() {
  EnsureHook();
  auto& d = G().drawers;
  // Enabling twice must not give two OnGUI calls per pass. A behaviour disabled and enabled again
  // moves to the end of the order.
  if (std::find(d.begin(), d.end(), this) == d.end()) d.push_back(this);
}

void GuiBehaviour::OnDisable() { std::erase(G().drawers, this); }

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::GUI", reset_rank::kEngine, [] { GUI::Reset(); }};
}  // namespace

}  // namespace engine
