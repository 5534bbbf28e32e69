/*
 * Wraps a reference to a curve so field code can save its keys as rows of four numbers and load
 * them back.
 */
#pragma once
// A keyframed curve as a template or scene gives it:
// [[time, value, inTangent, outTangent], ...].
#include <utility>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_curve.h"
#include "engine/objects/component_fields.h"

namespace engine {

template <class T>
struct CurveKeysField {
  static constexpr bool kFieldAdapter = true;
  // Held by reference, so the curve must outlive the adapter.
  T& curve;
  void Save(FieldSaver& f, const char* key) const {
    nlohmann::json keys = nlohmann::json::array();
    for (const Keyframe& k : curve.keys()) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
    f.out()[key] = std::move(keys);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    std::vector<glm::vec4> keys;
    // A failed read leaves the curve as it was.
    if (!f.Read(key, keys)) return false;
    std::vector<Keyframe> out;
    for (const glm::vec4& k : keys) out.push_back({k.x, k.y, k.z, k.w});
    // Replaces every key; the constructor sorts stably, so rows at times 1, 0 load as 0, 1.
    curve = AnimationCurve(std::move(out));
    return true;
  }
};
template <class T>
CurveKeysField<T> CurveKeys(T& curve) {
  return {curve};
}

}  // namespace engine
