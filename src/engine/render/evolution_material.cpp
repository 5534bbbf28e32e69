#include "engine/render/evolution_material.h"

#include <nlohmann/json.hpp>

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/resources/resources.h"

namespace engine {

void EvolutionMaterial::CopyFrom(const Component& other) {
  const auto& o = static_cast<const EvolutionMaterial&>(other);
  Normal = o.Normal;
  Evolution = o.Evolution;
  normalPath = o.normalPath;
  evolutionPath = o.evolutionPath;
}

namespace {

void LoadInto(const nlohmann::json& j, const char* key, std::string& path, std::shared_ptr<Material>& field) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  path = it->get<std::string>();
  field = path.empty() ? nullptr : Resources::Load<Material>(path);
  if (!path.empty() && !field) Debug::LogWarning("EvolutionMaterial: no material \"" + path + "\" for " + key);
}

}  // namespace

void RegisterEvolutionMaterial() {
  ComponentRegistry::Register<EvolutionMaterial>(
      "EvolutionMaterial",
      [](const EvolutionMaterial& e, nlohmann::json& j) {
        j["Normal"] = e.normalPath;
        j["Evolution"] = e.evolutionPath;
      },
      [](EvolutionMaterial& e, const nlohmann::json& j) {
        LoadInto(j, "Normal", e.normalPath, e.Normal);
        LoadInto(j, "Evolution", e.evolutionPath, e.Evolution);
      });
}

}  // namespace engine
