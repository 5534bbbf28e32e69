#pragma once
// The hologram material a scene names for the town's controllers: the
// material's name, with its shader under "hologramShader" ("Standard" when
// absent or no text), its main colour ("_Color") under "hologramColor"
// ([r, g, b, a], none when absent or not four numbers a float holds) and its
// render queue under "hologramRenderQueue" (the shader's when absent or not
// an int); a name always makes a new material.
#include <cmath>
#include <limits>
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
    if (m->HasProperty("_Color")) {
      const engine::Vector4 c = m->GetVector("_Color");
      f.out()["hologramColor"] = {c.x, c.y, c.z, c.w};
    }
    if (m->renderQueue() >= 0) f.out()["hologramRenderQueue"] = m->renderQueue();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_string()) return false;
    const nlohmann::json* shader = f.Find("hologramShader");
    m = std::make_shared<engine::Material>(it->template get<std::string>(),
                                           shader && shader->is_string() ? shader->template get<std::string>()
                                                                         : std::string("Standard"));
    if (const nlohmann::json* c = f.Find("hologramColor"); c && c->is_array() && c->size() == 4) {
      float v[4] = {};
      bool ok = true;
      for (std::size_t i = 0; i < 4; ++i) {
        ok = ok && (*c)[i].is_number() &&
             std::fabs((*c)[i].template get<double>()) <= std::numeric_limits<float>::max();
        if (ok) v[i] = (*c)[i].template get<float>();
      }
      if (ok) m->SetColor("_Color", engine::Color(v[0], v[1], v[2], v[3]));
    }
    if (const nlohmann::json* q = f.Find("hologramRenderQueue");
        q && q->is_number_integer() && engine::field_detail::FitsOrWarn<int>("hologramRenderQueue", *q))
      m->set_renderQueue(q->template get<int>());
    return true;
  }
};
template <class M>
HologramField<M> Hologram(M& m) {
  return {m};
}

}  // namespace scenes
