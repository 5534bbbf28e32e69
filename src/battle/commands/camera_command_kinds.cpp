// The camera commands as timeline templates name them, with their authored
// fields: Start and End, the phase lengths, the enumerations by number (a
// number outside an enumeration is refused, but for the camera animation's
// start position), vectors as [x, y, z] and the
// camera animation's clip in the engine's clip form (engine/animation/animation_json.h:
// name, length, wrap mode and the keyframed curves that move the camera).
#include <stdexcept>
#include <string>

#include "battle/commands/kyrel_cmt_camera.h"
#include "battle/commands/kyrel_cmt_camera_scale.h"
#include "battle/timeline/authored_fields.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_json.h"
#include "engine/objects/component_fields.h"

namespace battle {

namespace {

using nlohmann::json;
using authored::RegisterCommand;

// An enumeration whose members run from 0 to `last`.
template <class E>
struct UpToField {
  static constexpr bool kFieldAdapter = true;
  E& e;
  std::remove_const_t<E> last;
  void Save(engine::FieldSaver& f, const char* key) const { f(key, e); }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it) return false;
    engine::field_detail::CheckFits<int>(key, *it);  // past an int is refused, not wrapped
    const int v = it->template get<int>();
    if (v < 0 || v > static_cast<int>(last)) throw std::out_of_range(std::string(key) + ": no value " + std::to_string(v));
    e = static_cast<E>(v);
    return true;
  }
};
template <class E>
UpToField<E> UpTo(E& e, std::remove_const_t<E> last) {
  return {e, last};
}

// A vector as [x, y, z].
template <class V>
struct VectorField {
  static constexpr bool kFieldAdapter = true;
  V& v;
  void Save(engine::FieldSaver& f, const char* key) const { f(key, v); }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it) return false;
    if (!it->is_array() || it->size() != 3) throw std::invalid_argument("a vector is [x, y, z]");
    v = {(*it)[0].template get<float>(), (*it)[1].template get<float>(), (*it)[2].template get<float>()};
    return true;
  }
};
template <class V>
VectorField<V> Vector(V& v) {
  return {v};
}

// The camera animation's clip (null for none).
template <class P>
struct AnimClipField {
  static constexpr bool kFieldAdapter = true;
  P& clip;
  void Save(engine::FieldSaver& f, const char* key) const {
    f.out()[key] = clip ? engine::ClipToJson(*clip) : json(nullptr);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it) return false;
    if (it->is_null()) {
      clip = nullptr;
      return true;
    }
    auto c = engine::ClipFromJson(*it);
    if (!c) throw std::invalid_argument("m_kAnimClip is {\"name\", \"length\", \"curves\"}");
    clip = c;
    return true;
  }
};
template <class P>
AnimClipField<P> AnimClip(P& clip) {
  return {clip};
}

}  // namespace

void RegisterCameraCommands() {
  using Focus = KyrelCmtCameraFocus;
  using Rotate = KyrelCmtCameraRotate;
  using Anim = KyrelCmtCameraAnim;

  RegisterCommand<Focus>("KyrelCmtCameraFocus", [](auto& f, auto& c) {
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
    f("TargetPos", UpTo(c.TargetPos, Focus::CameraTargetPos::TARGET_CENTER));
  });
  RegisterCommand<KyrelCmtCameraFollow>("KyrelCmtCameraFollow");
  RegisterCommand<KyrelCmtCameraNearFar>("KyrelCmtCameraNearFar", [](auto& f, auto& c) {
    f("OffsetY", c.OffsetY);
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
    f("Distance", c.Distance);
  });
  RegisterCommand<Rotate>("KyrelCmtCameraRotate", [](auto& f, auto& c) {
    f("RotateType", UpTo(c.RotateType, Rotate::CameraRotateType::ROTATE_TO_TARGET));
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
    f("m_kRotate", engine::PropIfGiven(c, &Rotate::Rotate, &Rotate::SetRotate, [](auto& v) { return Vector(v); }));
    f("m_eRotationAxis", engine::Prop(c, &Rotate::RotationAxis, &Rotate::SetRotationAxis,
                              [](auto& v) { return UpTo(v, Rotate::RotationAxisType::Target); }));
    f("m_eEffectNode", engine::Prop(c, &Rotate::EffectNode, &Rotate::SetEffectNode,
                            [](auto& v) { return UpTo(v, characters::RootType::COLLIDER); }));
  });
  RegisterCommand<KyrelCmtCameraScale>("KyrelCmtCameraScale", [](auto& f, auto& c) {
    // Absent or null: the camera's own field of view.
    f("Fov", engine::OrNull(c.Fov));
    f("FirstMotionDuration", c.FirstMotionDuration);
    f("LastMotionDuration", c.LastMotionDuration);
  });
  RegisterCommand<KyrelCmtCameraShake>("KyrelCmtCameraShake", [](auto& f, auto& c) {
    f("ShakeType", UpTo(c.ShakeType, core::eShakeType::ZoomInAndOut));
    f("Amplitude", c.Amplitude);
    f("Frequency", c.Frequency);
    f("Acceleration", c.Acceleration);
  });
  RegisterCommand<Anim>("KyrelCmtCameraAnim", [](auto& f, auto& c) {
    // Any number: one outside 0..4 places the rig nowhere, the clip still plays.
    f("StartPos", c.StartPos);
    f("MirrorCamera", c.MirrorCamera);
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
    f("m_kAnimClip", AnimClip(c.m_kAnimClip));
  });
}

}  // namespace battle
