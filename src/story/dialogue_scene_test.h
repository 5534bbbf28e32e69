#pragma once
// The dialogue preview: a developer component in a scene of its own that
// replays one story dialogue, by its id, with a chosen character: a tamer of
// "normal/Tamer" or a unit of "normal/Unit", picked by row position and
// filtered by an id range. The dialogue is played by the script function
// GL_DialogueCtrl.CustomPlayStage; everything past that call is the script's.
//
// Its buttons, drawn in every GUI pass: "Reload" plays again, "Pre" and
// "Next" step the current mode's row back or on and play. Each mode keeps
// its own row position and its own table.
#include <cstdint>
#include <string>

#include "engine/math/math.h"
#include "scenes/preview_scene.h"

namespace story {

// The anti-aliasing sample count handed to the script.
enum class AntiAliasingEnum : std::int32_t { None = 1, _2Samples = 2, _4Samples = 4, _8Samples = 8 };

class DialogueSceneTest : public scenes::PreviewScene {
 public:
  static constexpr const char* kTamerTable = "normal/Tamer";
  static constexpr const char* kUnitTable = "normal/Unit";

  // Settings saved with the scene.
  std::int32_t DialogueID = 0;
  bool TamerMode = false;     // the character: a tamer, else a unit
  std::int32_t ActorID = 0;   // written by every play (0 in tamer mode)
  std::int32_t TamerID = 0;   // written by every play (0 in unit mode)
  engine::Vector2 ActorPos{0.0f, 0.0f};
  std::int32_t ActorScale = 100;
  std::int32_t ActorIDMin = 101;
  std::int32_t ActorIDMax = 10000;
  engine::Vector2 RawImageSize{1200.0f, 1200.0f};
  engine::Vector2 RawImageAnchoredPosition{0.0f, 200.0f};
  float RenderTextureSizeRatio = 1.0f;
  engine::Vector3 ModelPosToCamera{0.0f, -0.86f, 2.65f};
  float ModelRotate = 160.0f;
  AntiAliasingEnum antiAliasing = AntiAliasingEnum::None;
  std::string Config_Type = "main";  // read by nothing
  std::string language_Type = "cn";  // read by nothing

  // True with the id of the tamer row (0 for a negative position); false
  // with 0 at or past the row count (logged) or without a table.
  bool LoadTamerCofig(std::int32_t index, std::int32_t& id);
  // The id of the unit row at the position; 0 without such a row or table.
  std::int32_t LoadUnitCofig(std::int32_t index) { return m_Units.IdAt(index); }
  std::int32_t TamerIndex() const { return m_Tamers.index; }
  std::int32_t UnitIndex() const { return m_Units.index; }

  std::vector<scenes::PreviewSetting> Settings() override;
  void OnGUI() override;

 protected:
  const char* KindName() const override { return "DialogueSceneTest"; }
  void AutoPlay() override { PlayPreview(); }

 private:
  void PlayPreview();
  std::int32_t PickTamerId();
  std::int32_t PickUnitId() { return m_Units.PickId(ActorIDMin, ActorIDMax, KindName()); }

  scenes::PreviewRows m_Tamers{kTamerTable};
  scenes::PreviewRows m_Units{kUnitTable};
};

}  // namespace story
