#include "ui/transitions/sorting_layer_controller.h"

#include <cstdint>
#include <exception>
#include <memory>

#include "assets/resource_manager.h"
#include "config/config_table.h"
#include "config/json_manager.h"
#include "config/value.h"
#include "engine/core/debug.h"
#include "engine/math/math.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"

namespace ui {

namespace {

// One table for the process, loaded by the first start that finds its bytes
// (after each reset of the resource tables).
std::unique_ptr<config::ConfigTable>& PanelConfig() {
  static std::unique_ptr<config::ConfigTable> table;
  return table;
}

void LoadPanelConfig() {
  if (PanelConfig()) return;
  std::optional<std::string> bytes =
      assets::ResourceManager::LoadMultiVersionConfigBytes(SortingLayerController::kPanelTable);
  if (!bytes || bytes->empty()) return;  // the next start tries again
  PanelConfig() = config::JsonManager::Parse2Table(*bytes);
}

// Root canvases carry the canvas scaler; nested ones governed by their own
// controller have their order set by it, so neither is a panel's source.
bool IsPanelCanvas(const engine::Canvas* c) {
  const engine::GameObject* go = c->gameObject();
  return !go->GetComponent<engine::CanvasScaler>() && !go->GetComponent<SortingLayerController>();
}

}  // namespace

std::optional<SortingLayerController::LayerUtils> SortingLayerController::PanelLayer(std::int32_t panelId) {
  config::ConfigTable* table = PanelConfig().get();
  if (!table) return std::nullopt;
  try {
    config::ConfigRow* row = table->UseRow(panelId);
    if (!row) return std::nullopt;
    LayerUtils out;
    const config::Value* name = row->Get("layer_name");
    if (name) {
      out.layerName = config::TextForm(*name);
    } else {
      // A row without a layer name sorts on the default layer.
      engine::Debug::LogWarning(std::to_string(panelId) + " layer_name is empty; the Default layer is used");
      out.layerName = "Default";
    }
    out.layerOrder = row->GetInt("layer_order");
    return out;
  } catch (const std::exception& e) {
    // A malformed cell is that row's error, not the caller's crash.
    engine::Debug::LogError(std::string(kPanelTable) + " row " + std::to_string(panelId) + ": " + e.what());
    return std::nullopt;
  }
}

bool SortingLayerController::PanelTableLoaded() { return PanelConfig() != nullptr; }
void SortingLayerController::DropPanelTable() { PanelConfig().reset(); }
void SortingLayerController::ResetForTests() { DropPanelTable(); }

void SortingLayerController::Start() {
  LoadPanelConfig();
  if (autoSetting) ApplyLayer();
}

void SortingLayerController::SetLayerSelf() {
  cachedParticles_.clear();
  cachedTrails_.clear();
  particlesCached_ = trailsCached_ = false;
  ApplyLayer();
}

void SortingLayerController::ApplyLayer() {
  std::optional<LayerUtils> source = GetTargetLayer();
  if (!source) return;
  // The panel table's order comes with the update and a script may set any
  // canvas order: a sum past the range stays at its end, so a panel meant to
  // draw on top never wraps round below everything.
  const std::int64_t sum = std::int64_t{source->layerOrder} + orderOpValue;
  const std::int32_t order = engine::SaturatedInt(sum);
  switch (layerSettingType) {
    case LayerSettingType::Normal:
    case LayerSettingType::InheritNormal:
      SetCanvasLayer(source->layerName, order);
      break;
    case LayerSettingType::Effect:
    case LayerSettingType::InheritEffect:
      SetEffectLayer(source->layerName, order);
      break;
  }
}

std::optional<SortingLayerController::LayerUtils> SortingLayerController::GetTargetLayer() const {
  if (fixedPanelId >= 1) {
    std::optional<LayerUtils> row = PanelLayer(fixedPanelId);
    if (!row) engine::Debug::LogError(std::to_string(fixedPanelId) + "节点未找到！！！");
    return row;
  }
  const engine::Canvas* source = nullptr;
  const bool inherit = layerSettingType == LayerSettingType::InheritNormal ||
                       layerSettingType == LayerSettingType::InheritEffect;
  for (engine::Transform* t = transform()->parent(); t && !source; t = t->parent()) {
    const engine::Canvas* c = t->gameObject()->GetComponent<engine::Canvas>();
    if (c && (inherit || IsPanelCanvas(c))) source = c;
  }
  if (!source) {
    engine::Debug::LogError(gameObject()->name() + "父节点未获取到Canvas组件！！！");
    return std::nullopt;
  }
  return LayerUtils{source->sortingLayerName, source->sortingOrder};
}

void SortingLayerController::SetCanvasLayer(const std::string& layerName, std::int32_t order) {
  engine::GameObject* go = gameObject();
  engine::Canvas* canvas = go->GetComponent<engine::Canvas>();
  if (!canvas) canvas = go->AddComponent<engine::Canvas>();
  if (!canvas->overrideSorting) canvas->overrideSorting = true;
  canvas->sortingLayerName = layerName;
  canvas->sortingOrder = order;
  if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
}

void SortingLayerController::SetEffectLayer(const std::string& layerName, std::int32_t order) {
  for (const auto& ps : Particles()) {
    if (!ps) continue;
    if (auto* r = ps->gameObject()->GetComponent<engine::ParticleSystemRenderer>()) {
      r->sortingLayerName = layerName;
      r->sortingOrder = order;
    }
  }
  for (const auto& trail : Trails()) {
    if (!trail) continue;
    trail->sortingLayerName = layerName;
    trail->sortingOrder = order;
  }
}

const std::vector<engine::Ref<engine::ParticleSystem>>& SortingLayerController::Particles() {
  if (!particlesCached_) {
    for (engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
      cachedParticles_.emplace_back(ps);
    particlesCached_ = true;
  }
  return cachedParticles_;
}

const std::vector<engine::Ref<engine::TrailRenderer>>& SortingLayerController::Trails() {
  if (!trailsCached_) {
    for (engine::TrailRenderer* t : gameObject()->GetComponentsInChildren<engine::TrailRenderer>(true))
      cachedTrails_.emplace_back(t);
    trailsCached_ = true;
  }
  return cachedTrails_;
}

}  // namespace ui
