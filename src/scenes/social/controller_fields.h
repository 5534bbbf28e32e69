#pragma once
// The scene controllers' settings as the scene asset writes them, by key:
// numbers, flags and transforms (paths below the controller's object). One
// registration per controller kind gives its template reader and writer.
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/objects/component_registry.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"

namespace scenes {

template <class T>
struct ControllerFields {
  std::vector<std::pair<const char*, float T::*>> numbers;
  std::vector<std::pair<const char*, bool T::*>> flags;
  std::vector<std::pair<const char*, engine::UiRef<engine::Transform> T::*>> transforms;
};

template <class T>
void RegisterControllerFields(const char* name, ControllerFields<T> f) {
  using nlohmann::json;
  engine::ComponentRegistry::Register<T>(
      name,
      [f](const T& c, json& j) {
        for (const auto& [key, m] : f.numbers) j[key] = c.*m;
        for (const auto& [key, m] : f.flags) j[key] = c.*m;
        for (const auto& [key, m] : f.transforms)
          if (json p = (c.*m).ToJson(&c); !p.is_null()) j[key] = std::move(p);
      },
      [f](T& c, const json& j) {
        for (const auto& [key, m] : f.numbers)
          if (auto it = j.find(key); it != j.end() && it->is_number()) c.*m = it->template get<float>();
        for (const auto& [key, m] : f.flags)
          if (auto it = j.find(key); it != j.end() && it->is_boolean()) c.*m = it->template get<bool>();
        for (const auto& [key, m] : f.transforms)
          if (auto it = j.find(key); it != j.end()) (c.*m).FromJson(*it);
      });
}

}  // namespace scenes
