#pragma once
// Puts a panel's nested canvas, or the particle systems and trails of an
// effect under it, into a sorting layer and order, so that it draws at a
// chosen place relative to its panel. The layer and order come from the
// panel table "ui/UIPanelConfig" (a fixed panel id) or from a canvas above
// the object; orderOpValue is added to the order. Applied at start (when
// autoSetting is on) and on every SetLayerSelf; never per frame. The table
// is read once and kept until the resource tables are reset.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace config {
class ConfigTable;
}
namespace engine {
class Canvas;
class ParticleSystem;
class TrailRenderer;
}  // namespace engine

namespace ui {

class SortingLayerController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "SortingLayerController";
  static constexpr const char* kPanelTable = "ui/UIPanelConfig";

  enum class LayerSettingType : std::int32_t {
    Normal = 0,         // own canvas; source: the panel canvas above
    Effect = 1,         // particles and trails; source: the panel canvas above
    InheritNormal = 2,  // own canvas; source: the nearest canvas above
    InheritEffect = 3,  // particles and trails; source: the nearest canvas above
  };
  struct LayerUtils {
    std::string layerName;
    std::int32_t layerOrder = 0;
  };

  LayerSettingType layerSettingType = LayerSettingType::Normal;
  bool autoSetting = true;
  std::int32_t fixedPanelId = 0;
  std::int32_t orderOpValue = 0;

  // Forgets the collected effects and applies again (the panel table is not
  // loaded here: only a start loads it).
  void SetLayerSelf();

  void Start() override;

  // The panel table's layer of a panel id (none: no table, or no such row).
  static std::optional<LayerUtils> PanelLayer(std::int32_t panelId);
  static bool PanelTableLoaded();
  // Drops the panel table: the next start reads it again (at a return to
  // the launcher, after which a patch's table may stand in the bundles).
  static void DropPanelTable();
  // Forgets the process's panel table (tests).
  static void ResetForTests();

 private:
  void ApplyLayer();
  std::optional<LayerUtils> GetTargetLayer() const;
  void SetCanvasLayer(const std::string& layerName, std::int32_t order);
  void SetEffectLayer(const std::string& layerName, std::int32_t order);
  const std::vector<engine::Ref<engine::ParticleSystem>>& Particles();
  const std::vector<engine::Ref<engine::TrailRenderer>>& Trails();

  std::vector<engine::Ref<engine::ParticleSystem>> cachedParticles_;
  std::vector<engine::Ref<engine::TrailRenderer>> cachedTrails_;
  bool particlesCached_ = false, trailsCached_ = false;
};

}  // namespace ui
