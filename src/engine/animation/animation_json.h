#pragma once
// Animation clips as data, the one form that templates, scenes and the
// commands that carry a clip of their own share:
//   {"name", "length", "frameRate", "wrapMode", "events": [{"time",
//    "functionName", "stringParameter", "floatParameter", "intParameter"}],
//    "curves": [{"path", "position": [{"time", "value": [x, y, z]}],
//                "rotation": [{"time", "value": [x, y, z] (Euler degrees) or
//                                               [x, y, z, w]}]}]}
// Only "name" is required.
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace engine {

class AnimationClip;

// Null for a value that is not an object with a string "name"; a key of the
// wrong shape throws std::invalid_argument naming it (the template builder
// reports it).
std::shared_ptr<AnimationClip> ClipFromJson(const nlohmann::json& j);
nlohmann::json ClipToJson(const AnimationClip& clip);

}  // namespace engine
