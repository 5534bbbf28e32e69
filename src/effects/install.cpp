#include "effects/install.h"

#include <string>

#include <nlohmann/json.hpp>

#include "effects/under_water_fog.h"
#include "engine/objects/component_registry.h"

namespace effects {

namespace {

using engine::ComponentRegistry;
using nlohmann::json;

void Num(const json& j, const char* key, float& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number()) out = it->get<float>();
}

void Colour(const json& j, const char* key, engine::Color& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 4) return;
  for (int i = 0; i < 4; ++i)
    if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
}

void RegisterKinds() {
  ComponentRegistry::Register<UnderWaterFog>(
      "UnderWaterFog",
      [](const UnderWaterFog& f, json& j) {
        j["fogColor"] = json::array({f.fogColor[0], f.fogColor[1], f.fogColor[2], f.fogColor[3]});
        j["height"] = f.height;
        j["heightDensity"] = f.heightDensity;
        j["startDistance"] = f.startDistance;
        j["fogShader"] = f.fogShader;
      },
      [](UnderWaterFog& f, const json& j) {
        Colour(j, "fogColor", f.fogColor);
        Num(j, "height", f.height);
        Num(j, "heightDensity", f.heightDensity);
        Num(j, "startDistance", f.startDistance);
        if (auto it = j.find("fogShader"); it != j.end() && it->is_string()) f.fogShader = it->get<std::string>();
      });
}

}  // namespace

void InstallEffects() {
  static const bool once = (RegisterKinds(), true);
  (void)once;
}

}  // namespace effects
