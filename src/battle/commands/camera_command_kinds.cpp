// The camera commands as timeline templates name them, with their authored
// fields: Start and End, the phase lengths, the enumerations by number (a
// number outside an enumeration is refused), vectors as [x, y, z] and the
// camera animation's clip in the engine's clip form (engine/animation/animation_json.h:
// name, length, wrap mode and the keyframed curves that move the camera).
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "battle/commands/kyrel_cmt_camera.h"
#include "battle/commands/kyrel_cmt_camera_scale.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_json.h"
#include "engine/objects/component_registry.h"

namespace battle {

namespace {

using nlohmann::json;

// An authored number or flag; an absent key keeps the field, one of the
// wrong type throws (the template builder reports it).
template <class T>
void Authored(const json& j, const char* key, T& field) {
  if (auto it = j.find(key); it != j.end()) field = it->get<T>();
}

void ReadSpan(const KyrelCmtBase& c, json& j) {
  j["Start"] = c.Start;
  j["End"] = c.End;
}
void WriteSpan(KyrelCmtBase& c, const json& j) {
  Authored(j, "Start", c.Start);
  Authored(j, "End", c.End);
}

template <class E>
int Num(E e) {
  return static_cast<int>(e);
}

// Reads an enumeration field whose members run from 0 to `last`.
template <class E>
void AuthoredEnum(const json& j, const char* key, E& field, E last) {
  auto it = j.find(key);
  if (it == j.end()) return;
  const int v = it->get<int>();
  if (v < 0 || v > static_cast<int>(last)) throw std::out_of_range(std::string(key) + ": no value " + std::to_string(v));
  field = static_cast<E>(v);
}

engine::Vector3 Vec(const json& v) {
  if (!v.is_array() || v.size() != 3) throw std::invalid_argument("a vector is [x, y, z]");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

std::shared_ptr<engine::AnimationClip> Clip(const json& c) {
  if (c.is_null()) return nullptr;
  auto clip = engine::ClipFromJson(c);
  if (!clip) throw std::invalid_argument("m_kAnimClip is {\"name\", \"length\", \"curves\"}");
  return clip;
}

}  // namespace

void RegisterCameraCommands() {
  using engine::ComponentRegistry;
  using Focus = KyrelCmtCameraFocus;
  using NearFar = KyrelCmtCameraNearFar;
  using Rotate = KyrelCmtCameraRotate;
  using Anim = KyrelCmtCameraAnim;

  ComponentRegistry::Register<Focus>(
      "KyrelCmtCameraFocus",
      [](const Focus& c, json& j) {
        ReadSpan(c, j);
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
        j["TargetPos"] = Num(c.TargetPos);
      },
      [](Focus& c, const json& j) {
        WriteSpan(c, j);
        Authored(j, "FirstTime", c.FirstTime);
        Authored(j, "ThirdTime", c.ThirdTime);
        AuthoredEnum(j, "TargetPos", c.TargetPos, Focus::CameraTargetPos::TARGET_CENTER);
      });
  ComponentRegistry::Register<KyrelCmtCameraFollow>("KyrelCmtCameraFollow", &ReadSpan, &WriteSpan);
  ComponentRegistry::Register<NearFar>(
      "KyrelCmtCameraNearFar",
      [](const NearFar& c, json& j) {
        ReadSpan(c, j);
        j["OffsetY"] = c.OffsetY;
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
        j["Distance"] = c.Distance;
      },
      [](NearFar& c, const json& j) {
        WriteSpan(c, j);
        Authored(j, "OffsetY", c.OffsetY);
        Authored(j, "FirstTime", c.FirstTime);
        Authored(j, "ThirdTime", c.ThirdTime);
        Authored(j, "Distance", c.Distance);
      });
  ComponentRegistry::Register<Rotate>(
      "KyrelCmtCameraRotate",
      [](const Rotate& c, json& j) {
        ReadSpan(c, j);
        j["RotateType"] = Num(c.RotateType);
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
        j["m_kRotate"] = {c.Rotate().x, c.Rotate().y, c.Rotate().z};
        j["m_eRotationAxis"] = Num(c.RotationAxis());
        j["m_eEffectNode"] = Num(c.EffectNode());
      },
      [](Rotate& c, const json& j) {
        WriteSpan(c, j);
        AuthoredEnum(j, "RotateType", c.RotateType, Rotate::CameraRotateType::ROTATE_TO_TARGET);
        Authored(j, "FirstTime", c.FirstTime);
        Authored(j, "ThirdTime", c.ThirdTime);
        if (auto it = j.find("m_kRotate"); it != j.end()) c.SetRotate(Vec(*it));
        auto axis = c.RotationAxis();
        AuthoredEnum(j, "m_eRotationAxis", axis, Rotate::RotationAxisType::Target);
        c.SetRotationAxis(axis);
        auto node = c.EffectNode();
        AuthoredEnum(j, "m_eEffectNode", node, characters::RootType::COLLIDER);
        c.SetEffectNode(node);
      });
  ComponentRegistry::Register<KyrelCmtCameraScale>(
      "KyrelCmtCameraScale",
      [](const KyrelCmtCameraScale& c, json& j) {
        ReadSpan(c, j);
        j["Fov"] = c.Fov ? json(*c.Fov) : json(nullptr);
        j["FirstMotionDuration"] = c.FirstMotionDuration;
        j["LastMotionDuration"] = c.LastMotionDuration;
      },
      [](KyrelCmtCameraScale& c, const json& j) {
        WriteSpan(c, j);
        // Absent or null: the camera's own field of view.
        if (auto it = j.find("Fov"); it != j.end()) c.Fov = it->is_null() ? std::nullopt : std::optional(it->get<float>());
        Authored(j, "FirstMotionDuration", c.FirstMotionDuration);
        Authored(j, "LastMotionDuration", c.LastMotionDuration);
      });
  ComponentRegistry::Register<KyrelCmtCameraShake>(
      "KyrelCmtCameraShake",
      [](const KyrelCmtCameraShake& c, json& j) {
        ReadSpan(c, j);
        j["ShakeType"] = Num(c.ShakeType);
        j["Amplitude"] = c.Amplitude;
        j["Frequency"] = c.Frequency;
        j["Acceleration"] = c.Acceleration;
      },
      [](KyrelCmtCameraShake& c, const json& j) {
        WriteSpan(c, j);
        AuthoredEnum(j, "ShakeType", c.ShakeType, core::eShakeType::ZoomInAndOut);
        Authored(j, "Amplitude", c.Amplitude);
        Authored(j, "Frequency", c.Frequency);
        Authored(j, "Acceleration", c.Acceleration);
      });
  ComponentRegistry::Register<Anim>(
      "KyrelCmtCameraAnim",
      [](const Anim& c, json& j) {
        ReadSpan(c, j);
        j["StartPos"] = Num(c.StartPos);
        j["MirrorCamera"] = c.MirrorCamera;
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
        if (c.m_kAnimClip) {
          j["m_kAnimClip"] = engine::ClipToJson(*c.m_kAnimClip);
        } else {
          j["m_kAnimClip"] = nullptr;
        }
      },
      [](Anim& c, const json& j) {
        WriteSpan(c, j);
        AuthoredEnum(j, "StartPos", c.StartPos, Anim::CameraStartPos::SELF_NO_ROTATE);
        Authored(j, "MirrorCamera", c.MirrorCamera);
        Authored(j, "FirstTime", c.FirstTime);
        Authored(j, "ThirdTime", c.ThirdTime);
        if (auto it = j.find("m_kAnimClip"); it != j.end()) c.m_kAnimClip = Clip(*it);
      });
}

}  // namespace battle
