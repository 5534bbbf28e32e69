#pragma once
// The template field of a built-in mesh by name, for the kinds that hold a
// mesh (the mesh filter, the skinned mesh renderer): "mesh": "Quad". A
// name of none is taken with one warning and holds nothing.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/objects/component_fields.h"
#include "engine/render/mesh.h"

namespace engine {

template <class H>
struct MeshByNameField {
  static constexpr bool kFieldAdapter = true;
  H& holder;
  const char* kind;  // the holder's kind, for the warning
  // A mesh already held under the name is kept (a clone is given its
  // source's mesh before its fields are copied by name).
  bool keepHeld = false;
  void Save(FieldSaver& s, const char* key) const {
    if (holder.sharedMesh()) s.out()[key] = holder.sharedMesh()->name();
  }
  template <class L>
  bool Load(L& l, const char* key) {
    const nlohmann::json* j = l.Find(key);
    if (!j || !j->is_string()) return false;
    const std::string name = j->template get<std::string>();
    if (keepHeld && holder.sharedMesh() && holder.sharedMesh()->name() == name) return false;
    std::shared_ptr<Mesh> m = Mesh::BuiltIn(name);
    if (!m) Debug::LogWarning(std::string(kind) + ": no mesh \"" + name + "\"");
    holder.set_sharedMesh(std::move(m));
    return true;
  }
};
template <class H>
MeshByNameField<H> MeshByName(H& holder, const char* kind, bool keepHeld = false) {
  return {holder, kind, keepHeld};
}

}  // namespace engine
