#pragma once
// The hologram material a scene names for the town's controllers: the
// material's name, with its shader under "hologramShader" ("Standard" when
// absent); a name always makes a new material.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/objects/component_fields.h"
#include "engine/render/material.h"

namespace scenes {

template <class M>
struct HologramField {
  static constexpr bool kFieldAdapter = true;
  M& m;
  void Save(engine::FieldSaver& f, const char* key) const {
    if (!m) return;
    f.out()[key] = m->name();
    f.out()["hologramShader"] = m->shaderName();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_string()) return false;
    const nlohmann::json* shader = f.Find("hologramShader");
    m = std::make_shared<engine::Material>(it->template get<std::string>(),
                                           shader ? shader->template get<std::string>() : std::string("Standard"));
    return true;
  }
};
template <class M>
HologramField<M> Hologram(M& m) {
  return {m};
}

}  // namespace scenes
