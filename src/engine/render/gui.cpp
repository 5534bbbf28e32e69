#include "engine/render/gui.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"

namespace engine {

namespace {

struct GuiState {
  std::vector<GuiBehaviour*> drawers;
  std::vector<Ref<GuiBehaviour>> pass;  // the drawers of the running pass
  std::vector<GUILabel> labels;         // the first `count` are the latest pass's
  std::size_t count = 0;
  bool hooked = false;
};

GuiState& G() {
  static GuiState g;
  return g;
}

void RunPass() {
  GuiState& g = G();
  g.count = 0;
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
    if (!G().drawers.empty() || G().count > 0) RunPass();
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

std::span<const GUILabel> GUI::labels() { return {G().labels.data(), G().count}; }

void GUI::Reset() {
  G().labels.clear();
  G().count = 0;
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
