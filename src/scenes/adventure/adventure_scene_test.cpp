#include "scenes/adventure/adventure_scene_test.h"

#include "script/lua_manager.h"

namespace scenes {

namespace {
constexpr std::array<std::string_view, 5> kKeys{"Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5"};

template <class... A>
void CallLevelCtrl(std::string_view function, A&&... args) {
  script::LuaManager::CallModule(AdventureSceneTest::kLevelCtrl, function, std::forward<A>(args)...);
}
}  // namespace

std::vector<std::string_view> AdventureSceneTest::Commands() const {
  return {kKeys[0], kKeys[1], kKeys[2], kKeys[3], kKeys[4], "PlayBossShow", "Pre", "Next"};
}

std::vector<PreviewSetting> AdventureSceneTest::Settings() {
  return {{"AreaID", &AreaID},       {"CloneID", &CloneID},       {"ActorID", &ActorID},
          {"ActorIDMin", &ActorIDMin}, {"ActorIDMax", &ActorIDMax}, {"YOffset", &YOffset},
          {"NeedMask", &NeedMask},   {"BossShow", &BossShow},     {"ModelMove", &ModelMove},
          {"Config_Type", &Config_Type}, {"language_Type", &language_Type}};
}

void AdventureSceneTest::AutoPlay() { CallLevelCtrl("AdventureEnter", nullptr, AreaID, CloneID); }

void AdventureSceneTest::Frame() {
  const std::array<bool, 5> down = m_KeysDown;
  m_KeysDown = {};
  // Before the scripts are ready these calls reach no script; nothing is kept for later.
  for (int key = 1; key <= 3; ++key)
    if (down[key - 1]) CallLevelCtrl("ChangeScene", nullptr, key);
  if (down[3]) CallLevelCtrl("Test");
  if (down[4]) CallLevelCtrl("Test2");
}

void AdventureSceneTest::Run(std::string_view name) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (name == kKeys[i]) {
      m_KeysDown[i] = true;
      return;
    }
  // The buttons move the row even while the scripts are not ready; the show then does nothing.
  if (name == "Pre") m_Units.Pre();
  else if (name == "Next") m_Units.Next();
  ShowActor();
}

void AdventureSceneTest::ShowActor() {
  if (BossShow) ShowBoss();
  else ShowNode();
}

void AdventureSceneTest::ShowBoss() {
  if (!ScriptsReady()) return;
  ActorID = PickUnitId();
  CallLevelCtrl("DebugShowBossShow", ActorID, YOffset, NeedMask);
}

void AdventureSceneTest::ShowNode() {
  if (!ScriptsReady()) return;
  ActorID = PickUnitId();
  CallLevelCtrl("DebugLoadNode", ActorID, ModelMove);
}

std::int32_t AdventureSceneTest::PickUnitId() { return m_Units.PickId(ActorIDMin, ActorIDMax, KindName()); }

}  // namespace scenes
