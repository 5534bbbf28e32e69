#include "scenes/loading_manager.h"

#include <optional>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/scene.h"
#include "scenes/scene_waits.h"
#include "script/panel_manager.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_fade_in_out_manager.h"
#include "ui/root/ui_manager.h"

namespace scenes {

using engine::SceneManager;
using ui::UI_FadeInOut_Manager;

engine::Ref<engine::GameObject>& LoadingManager::Panel() {
  static engine::Ref<engine::GameObject> panel;
  return panel;
}

std::shared_ptr<LoadingManager::PanelRequest>& LoadingManager::Request() {
  static std::shared_ptr<PanelRequest> request;
  return request;
}

engine::GameObject* LoadingManager::LoadingPanel() { return Panel().get(); }

namespace {

// The fade overlay service in use and whether it has been closed since.
struct OverlayWatch {
  UI_FadeInOut_Manager* service = nullptr;
  std::shared_ptr<engine::Lifetime> life;
  explicit OverlayWatch(UI_FadeInOut_Manager& s) : service(&s), life(s.life()) {}
  bool Closed() const { return !life->alive || service->retired(); }
};

// The overlay a switch's fade darkened and whose fade-out has not begun:
// nothing but that switch's completion would ever brighten it again.
std::optional<OverlayWatch>& DarkenedOverlay() {
  static std::optional<OverlayWatch> overlay;
  return overlay;
}

}  // namespace

void LoadingManager::Abort() {
  // A panel still on its way is closed when it arrives.
  if (auto& r = Request()) r->unwanted = true;
  Request().reset();
  if (engine::GameObject* panel = Panel().get()) script::PanelManager::ClosePanelUI(panel);
  Panel().reset();
  // A switch cut off behind its fade never fades out: its black overlay
  // would stay over every scene after it. It goes now.
  if (std::optional<OverlayWatch> dark = std::exchange(DarkenedOverlay(), std::nullopt); dark && !dark->Closed())
    dark->service->CloseUI();
}

void LoadingManager::ResetForTests() {
  if (auto& r = Request()) r->unwanted = true;
  Request().reset();
  Panel().reset();
  DarkenedOverlay().reset();
}

bool LoadingManager::RemoveTransitionScene() {
  if (!SceneManager::GetSceneByName(kTransitionSceneName).isLoaded()) return false;
  return SceneManager::UnloadSceneNow(kTransitionSceneName);
}

engine::Routine LoadingManager::Start() {
  return LoadingType == DisplayLoadingType::Fade ? StartFade(FadeDuration) : StartScene();
}

engine::Routine LoadingManager::Complete() {
  return LoadingType == DisplayLoadingType::Fade ? CompleteFade(FadeDuration) : CompleteScene();
}

namespace {

// The overlay fades on game time; a switch's fade lasts its duration on
// the player's clock, so the overlay is given that length in game time: a
// game paused (time scale 0) or slowed would otherwise hold the switch
// behind a fade that never moves until the wait limit, and then a black
// screen for as long again. A paused game gets a cut.
float InGameTime(float seconds) { return seconds * engine::Time::timeScale(); }

// Fades the overlay one way and waits until it calls back, it is closed
// (by a later fade, say: that counts as called back), or the limit passes.
engine::Routine FadeAndWait(UI_FadeInOut_Manager& fade, bool in, float duration) {
  const OverlayWatch watch(fade);
  auto done = std::make_shared<bool>(false);
  if (in)
    fade.FadeIn(InGameTime(duration), {}, [done] { *done = true; });
  else
    fade.FadeOut(InGameTime(duration), {}, [done] { *done = true; });
  const Deadline due = Deadline::FromNow();
  auto over = [&] { return *done || watch.Closed() || due.Passed(); };
  co_await engine::WaitUntil{over};
  if (!*done && !watch.Closed())
    LogWaitTimedOut(in ? "the fade-in of the loading transition" : "the fade-out of the loading transition");
}

}  // namespace

engine::Routine LoadingManager::StartFade(float duration) {
  if (UI_FadeInOut_Manager::IsExist()) UI_FadeInOut_Manager::GetInst().CloseUI();
  UI_FadeInOut_Manager& fade = UI_FadeInOut_Manager::GetInst();
  DarkenedOverlay().emplace(fade);
  co_await FadeAndWait(fade, true, duration);
}

engine::Routine LoadingManager::CompleteFade(float duration) {
  UI_FadeInOut_Manager& fade = UI_FadeInOut_Manager::GetInst();
  const OverlayWatch watch(fade);
  // The fade-out ends by itself from here on.
  DarkenedOverlay().reset();
  co_await FadeAndWait(fade, false, duration);
  // An overlay closed meanwhile is not this fade's to close any more: the
  // service in place now belongs to someone else.
  if (!watch.Closed()) watch.service->CloseUI();
}

engine::Routine LoadingManager::StartScene() {
  // One transition scene at a time: one left by a switch cut off goes now.
  RemoveTransitionScene();
  engine::Scene scene = SceneManager::CreateScene(kTransitionSceneName);
  if (scene.IsValid()) SceneManager::SetActiveScene(scene);
  if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->CloseUI();
  if (Panel()) co_return;
  // A panel of that name that is open already (this one's, registered
  // before a reset forgot it) is taken over: the panel manager would refuse
  // a second and never call back.
  if (engine::GameObject* open = script::PanelManager::Find(kPanelName)) {
    Panel() = engine::Ref<engine::GameObject>(open);
    co_return;
  }
  if (auto& old = Request()) old->unwanted = true;
  auto request = std::make_shared<PanelRequest>();
  Request() = request;
  script::PanelManager::CreatePanel(
      kPanelName,
      [request](engine::GameObject* panel) {
        if (request->unwanted) {
          // The transition is over (or was abandoned) before its panel came.
          script::PanelManager::ClosePanelUI(panel);
          return;
        }
        Panel() = engine::Ref<engine::GameObject>(panel);
        request->arrived = true;
      },
      false, [request] { request->failed = true; });
  const Deadline due = Deadline::FromNow();
  // A panel that cannot come is not waited for: the switch goes on without it.
  auto ready = [&] { return request->arrived || request->failed || due.Passed(); };
  co_await engine::WaitUntil{ready};
  if (request->failed) {
    engine::Debug::LogError("[SceneLoad] the loading panel " + std::string(kPanelName) + " did not open");
  } else if (!request->arrived) {
    LogWaitTimedOut("the loading panel " + std::string(kPanelName));
  }
}

// All in the routine's first step: done when the call that starts it returns.
engine::Routine LoadingManager::CompleteScene() {
  RemoveTransitionScene();
  Abort();
  if (ui::UIManager* root = ui::UIManager::GetInst()) root->Reset();
  co_return;
}

namespace {
// The loading panel shared by the transitions.
[[maybe_unused]] const engine::ResetRegistration kReset{"scenes::LoadingManager", engine::reset_rank::kWorld,
                                                        [] { LoadingManager::ResetForTests(); }};
}  // namespace

}  // namespace scenes
