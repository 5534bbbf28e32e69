/*
 * Drives the script-side level controller from keys and buttons. Each action ends in
 * CallLevelCtrl, which names the script module in one place. Pre and Next move the row in m_Units
 * first, and the show that follows picks the unit id from that row.
 */
#include "scenes/adventure/adventure_scene_test.h"

#include "engine/input/input.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {
template <class... A>
void CallLevelCtrl(std::string_view function, A&&... args) {
  script::LuaManager::CallModule(AdventureSceneTest::kLevelCtrl, function, std::forward<A>(args)...);
}
}  // namespace

// The entries point into this component's own fields, so a write through them changes the live
// setting, and they must not be used after the component is gone.
std::vector<PreviewSetting> AdventureSceneTest::Settings() {
  return {{"AreaID", &AreaID},       {"CloneID", &CloneID},       {"ActorID", &ActorID},
          {"ActorIDMin", &ActorIDMin}, {"ActorIDMax", &ActorIDMax}, {"YOffset", &YOffset},
          {"NeedMask", &NeedMask},   {"BossShow", &BossShow},     {"ModelMove", &ModelMove},
          {"Config_Type", &Config_Type}, {"language_Type", &language_Type}};
}

// The null fills the script function's first parameter, so AreaID arrives second and CloneID
// third. The Debug functions below are called without it and take ActorID first.
void AdventureSceneTest::AutoPlay() { CallLevelCtrl("AdventureEnter", nullptr, AreaID, CloneID); }

void AdventureSceneTest::Frame() {
  using engine::Input;
  using engine::KeyCode;
  // Before the scripts are ready these calls reach no script; nothing is kept for later.
  if (Input::GetKeyDown(KeyCode::Keypad1)) CallLevelCtrl("ChangeScene", nullptr, 1);
  if (Input::GetKeyDown(KeyCode::Keypad2)) CallLevelCtrl("ChangeScene", nullptr, 2);
  if (Input::GetKeyDown(KeyCode::Keypad3)) CallLevelCtrl("ChangeScene", nullptr, 3);
  if (Input::GetKeyDown(KeyCode::Keypad4)) CallLevelCtrl("Test");
  if (Input::GetKeyDown(KeyCode::Keypad5)) CallLevelCtrl("Test2");
}

void AdventureSceneTest::OnGUI() {
  using engine::GUI;
  // The buttons move the row even while the scripts are not ready; the show then does nothing.
  if (GUI::Button({100, 60, 200, 80}, "PlayBossShow")) ShowActor();
  if (GUI::Button({100, 160, 200, 80}, "Pre")) {
    m_Units.Pre();
    ShowActor();
  }
  if (GUI::Button({300, 160, 200, 80}, "Next")) {
    m_Units.Next();
    ShowActor();
  }
}

void AdventureSceneTest::ShowActor() {
  if (BossShow) ShowBoss();
  else ShowNode();
}

void AdventureSceneTest::ShowBoss() {
  // Checked before the pick, so ActorID keeps its value while the scripts are not ready.
  if (!ScriptsReady()) return;
  ActorID = PickUnitId();
  CallLevelCtrl("DebugShowBossShow", ActorID, YOffset, NeedMask);
}

void AdventureSceneTest::ShowNode() {
  if (!ScriptsReady()) return;
  ActorID = PickUnitId();
  CallLevelCtrl("DebugLoadNode", ActorID, ModelMove);
}

// Both shows choose their id here, with the same id bounds from the settings.
std::int32_t AdventureSceneTest::PickUnitId() { return m_Units.PickId(ActorIDMin, ActorIDMax, KindName()); }

}  // namespace scenes
