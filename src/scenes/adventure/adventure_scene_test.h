#pragma once
// The adventure preview: a developer component in a scene of its own. Once
// the scripts are up it asks the script-side adventure level controller
// ("GL_AdventureLevelCtrl") to enter one area; afterwards the keypad keys
// call the controller's debug functions (scene changes, two tests) and the
// buttons hand it units of "normal/Unit" one at a time, stepping through the
// table's rows, for its boss show or its node loading.
// The keys are read every frame, whether or not the scripts are ready; the
// buttons are drawn in every GUI pass.
#include <cstdint>
#include <string>

#include "scenes/preview_scene.h"

namespace scenes {

class AdventureSceneTest : public PreviewScene {
 public:
  static constexpr const char* kLevelCtrl = "GL_AdventureLevelCtrl";
  static constexpr const char* kUnitTable = "normal/Unit";

  // Settings saved with the scene.
  std::int32_t AreaID = 0;
  std::int32_t CloneID = 111;
  std::int32_t ActorID = 101;  // written by every show
  std::int32_t ActorIDMin = 101;
  std::int32_t ActorIDMax = 10000;
  std::int32_t YOffset = 0;
  bool NeedMask = true;
  bool BossShow = false;  // the buttons: boss show, else node loading
  bool ModelMove = true;
  std::string Config_Type = "main";  // read by nothing
  std::string language_Type = "cn";  // read by nothing

  // The id of the unit row at the position; 0 without such a row or table.
  std::int32_t LoadUnitCofig(std::int32_t index) { return m_Units.IdAt(index); }
  std::int32_t UnitIndex() const { return m_Units.index; }

  std::vector<PreviewSetting> Settings() override;
  void OnGUI() override;

 protected:
  const char* KindName() const override { return "AdventureSceneTest"; }
  void AutoPlay() override;
  void Frame() override;

 private:
  void ShowActor();
  void ShowBoss();
  void ShowNode();
  std::int32_t PickUnitId();

  PreviewRows m_Units{kUnitTable};
};

}  // namespace scenes
