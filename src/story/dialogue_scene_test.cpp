/*
 * Previews a dialogue from on-screen buttons and editable settings. Pre and Next act on the tamer
 * or the unit picker, whichever TamerMode selects; PlayPreview then turns the picker's row into an
 * id and hands it with the settings to the script's CustomPlayStage. The scans in PickTamerId move
 * the same row index, so a later click goes on from where the last scan stopped.
 */
#include "story/dialogue_scene_test.h"

#include "config/config_table.h"
#include "lua/bind.h"
#include "script/lua_manager.h"
#include "story/dialogue_stage.h"
#include "util/debug_log.h"

namespace story {

std::vector<scenes::PreviewSetting> DialogueSceneTest::Settings() {
  scenes::PreviewIntSetting samples{
      [this] { return static_cast<std::int32_t>(antiAliasing); },
      [this](std::int32_t v) {
        // Refusing before the assignment keeps the old setting: 3 returns false and a current 4
        // stays.
        if (v != 1 && v != 2 && v != 4 && v != 8) return false;
        antiAliasing = static_cast<AntiAliasingEnum>(v);
        return true;
      }};
  // The entries point at this object's members and the lambdas capture it, so the list must not be
  // used after the object is gone.
  return {{"DialogueID", &DialogueID},
          {"TamerMode", &TamerMode},
          {"ActorID", &ActorID},
          {"TamerID", &TamerID},
          {"ActorPos", &ActorPos},
          {"ActorScale", &ActorScale},
          {"ActorIDMin", &ActorIDMin},
          {"ActorIDMax", &ActorIDMax},
          {"RawImageSize", &RawImageSize},
          {"RawImageAnchoredPosition", &RawImageAnchoredPosition},
          {"RenderTextureSizeRatio", &RenderTextureSizeRatio},
          {"ModelPosToCamera", &ModelPosToCamera},
          {"ModelRotate", &ModelRotate},
          {"antiAliasing", std::move(samples)},
          {"Config_Type", &Config_Type},
          {"language_Type", &language_Type}};
}

void DialogueSceneTest::OnGUI() {
  using engine::GUI;
  // The row moves even while the scripts are not ready; the play then does nothing.
  if (GUI::Button({100, 60, 200, 80}, "Reload")) PlayPreview();
  if (GUI::Button({100, 160, 200, 80}, "Pre")) {
    (TamerMode ? m_Tamers : m_Units).Pre();
    PlayPreview();
  }
  if (GUI::Button({300, 160, 200, 80}, "Next")) {
    (TamerMode ? m_Tamers : m_Units).Next();
    PlayPreview();
  }
}

void DialogueSceneTest::PlayPreview() {
  if (!ScriptsReady()) return;
  if (TamerMode) {
    TamerID = PickTamerId();
    // The other kind's id is zeroed, so the script never gets one left from a play in the other
    // mode.
    ActorID = 0;
  } else {
    ActorID = PickUnitId();
    TamerID = 0;
  }
  using V2 = lua::Owned<engine::Vector2>;
  // The vectors go over as fresh copies, so a script that changes one leaves these settings alone.
  script::LuaManager::CallModule(DialogueStep::m_sLuaActionBaseName, "CustomPlayStage", DialogueID, ActorID,
                                 ActorPos.x, ActorPos.y, ActorScale, TamerID, V2{new engine::Vector2(RawImageSize)},
                                 V2{new engine::Vector2(RawImageAnchoredPosition)}, RenderTextureSizeRatio,
                                 lua::Owned<engine::Vector3>{new engine::Vector3(ModelPosToCamera)}, ModelRotate,
                                 static_cast<std::int32_t>(antiAliasing));
}

bool DialogueSceneTest::LoadTamerCofig(std::int32_t index, std::int32_t& id) {
  // Cleared first, so a failed load gives 0 and not the id of the row before.
  id = 0;
  config::ConfigTable* t = m_Tamers.Table();
  if (!t) return false;
  // Only the upper end is refused; a negative index goes on to GetId and counts as loaded, which
  // the backward scan in PickTamerId relies on.
  if (index >= t->Count()) {
    util::DebugLog::LogErrorFormat("LoadTamerCofig Error:_index {0} out of range({1})!",
                                   {std::to_string(index), std::to_string(t->Count())});
    return false;
  }
  id = t->GetId(index);
  return true;
}

// Looks for an id from ActorIDMin up to, but not including, ActorIDMax. With ids 5, 12, 20, 30 and
// bounds 10 and 20, index 0 moves forward to 12, and index 3 moves back past 30 and 20 to 12.
std::int32_t DialogueSceneTest::PickTamerId() {
  std::int32_t id = 0;
  std::int32_t& index = m_Tamers.index;
  (void)LoadTamerCofig(index, id);
  // A failed load leaves 0, which ends the forward scan past the table's end.
  while (id < ActorIDMin) {
    if (!LoadTamerCofig(++index, id)) break;
  }
  if (!m_Tamers.loaded()) m_Tamers.ReportUnreadable(KindName());
  // Rows before the first read as id 0: the scan stops there (index -1) even
  // when no id can lie below the upper bound.
  while (id >= ActorIDMax) {
    if (index < 0) {
      m_Tamers.ReportStoppedBeforeFirst(KindName(), ActorIDMax);
      return id;
    }
    if (!LoadTamerCofig(--index, id)) return id;
  }
  return id;
}

}  // namespace story
