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

namespace engine {

namespace {

struct GuiState {
  std::vector<GuiBehaviour*> drawers;
  std::vector<Ref<GuiBehaviour>> pass;  // the drawers of the running pass
  std::vector<GUILabel> labels;         // the first `count` are the latest pass's
  std::size_t count = 0;
  std::vector<GUIButton> buttons;  // the first `buttonCount` are the latest pass's
  std::size_t buttonCount = 0;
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

Vector2 GuiPoint(const Vector2& screen) { return {screen.x, static_cast<float>(Screen::height()) - screen.y}; }

void RunPass() {
  GuiState& g = G();
  g.count = 0;
  g.buttonCount = 0;
  g.layoutY = GUILayout::kMargin;
  Vector2 press, release;
  g.released = Input::GetMouseRelease(0, press, release);
  g.pressAt = GuiPoint(press);
  g.releaseAt = GuiPoint(release);
  g.pass.assign(g.drawers.begin(), g.drawers.end());
  for (const Ref<GuiBehaviour>& d : g.pass) {
    if (!d || !d->isActiveAndEnabled()) continue;
    try {
      d->OnGUI();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Exception in OnGUI of '") + d->gameObject()->name() + "': " + e.what());
    }
  }
}

void EnsureHook() {
  GuiState& g = G();
  if (g.hooked) return;
  g.hooked = true;
  Engine::Get().AddFrameHook(FramePhase::Render, [] {
    if (!G().drawers.empty() || G().count > 0 || G().buttonCount > 0) RunPass();
  });
}

}  // namespace

void GUI::Label(const Rect& position, std::string_view text, const GUIStyle& style) {
  GuiState& g = G();
  if (g.count == g.labels.size()) g.labels.emplace_back();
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
  GUIButton& b = g.buttons[g.buttonCount++];
  b.frame = Time::frameCount();
  b.position = position;
  b.text.assign(text.begin(), text.end());
  b.clicked = g.released && position.Contains(g.pressAt) && position.Contains(g.releaseAt);
  return b.clicked;
}

bool GUILayout::Button(std::string_view text) {
  GuiState& g = G();
  const Rect r{kMargin, g.layoutY, std::max(0.0f, static_cast<float>(Screen::width()) - 2.0f * kMargin), kButtonHeight};
  g.layoutY += kButtonHeight + kMargin;
  return GUI::Button(r, text);
}

std::span<const GUILabel> GUI::labels() { return {G().labels.data(), G().count}; }
std::span<const GUIButton> GUI::buttons() { return {G().buttons.data(), G().buttonCount}; }

void GUI::Reset() {
  GuiState& g = G();
  g.labels.clear();
  g.count = 0;
  g.buttons.clear();
  g.buttonCount = 0;
  g.layoutY = GUILayout::kMargin;
  g.released = false;
}

GuiBehaviour::~GuiBehaviour() { std::erase(G().drawers, this); }

void GuiBehaviour::OnEnable() {
  EnsureHook();
  auto& d = G().drawers;
  if (std::find(d.begin(), d.end(), this) == d.end()) d.push_back(this);
}

void GuiBehaviour::OnDisable() { std::erase(G().drawers, this); }

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::GUI", reset_rank::kEngine, [] { GUI::Reset(); }};
}  // namespace

}  // namespace engine
