#pragma once
// Templates: an object tree described in JSON, kept as a prototype outside
// any scene and instantiated into it.
//   { "name": "Panel", "tag": "Untagged", "layer": 5, "active": true,
//     "position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z],
//     "anchorMin": [x,y], "anchorMax": [x,y], "pivot": [x,y],
//     "anchoredPosition": [x,y], "sizeDelta": [w,h],   (a rect transform; also "rect": true)
//     "components": [ { "type": "Image", "enabled": true, ...properties } ],
//     "children": [ ... ] }
// Children of a rect object get rect transforms unless "rect": false. An
// unknown component type is a warning line; the rest is built.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"

namespace engine {

class GameObject;

class Template {
 public:
  Template() = default;
  explicit Template(nlohmann::json tree) : tree_(std::move(tree)) {}
  // Null (with an error line naming `origin`) for broken JSON or a tree that is not an object.
  static std::optional<Template> Parse(std::string_view text, std::string_view origin = "template");
  // Describes a live object tree with its registered components.
  static Template FromObject(const GameObject* go);

  // The local placement a node gives its object ("position", "rotation",
  // "scale"), composed as Transform::localToWorldMatrix composes it; what a
  // node leaves out keeps its default. For reading a tree without building it.
  static Matrix4x4 LocalMatrix(const nlohmann::json& node);

  const nlohmann::json& tree() const noexcept { return tree_; }
  std::string name() const;
  bool valid() const noexcept { return tree_.is_object(); }

 private:
  nlohmann::json tree_;
};

}  // namespace engine
