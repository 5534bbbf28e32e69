/*
 * Registers the camera classes with a script state, so that scripts can create, read and drive
 * them. BindCamera is the entry and passes the state to three helpers: the camera module, the head
 * look configurations, then the scene components and off-screen cameras. The bindings keep no data
 * of their own; a call goes on to the C++ object or static behind it. An object the script is to
 * own is made fresh and wrapped in lua::Owned, and a script function becomes a std::function
 * before a component stores it.
 */
#include "camera/lua_bindings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_module.h"
#include "camera/camera_preview.h"
#include "camera/generic_map_scene_ctrl.h"
#include "camera/head_look_camera_config.h"
#include "camera/lerp_move_camera.h"
#include "camera/rt_camera_ctrl.h"
#include "core/game_module.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/script_callable.h"
#include "lua/state.h"

namespace camera {

namespace {

using engine::Quaternion;
using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;

// The pan's end point, as a vector of the script's own.
struct PanEndCall {
  // LerpMoveCamera passes a temporary that dies after the callback, so the script gets a copy it
  // may keep. The value is the pan's end minus its start, with z 0: from (10, 20) to (40, 25) it
  // is (30, 5, 0).
  void operator()(const lua::LuaFunction& fn, const Vector3& v) const {
    fn.Invoke<void>(lua::Owned<Vector3>{new Vector3(v)});
  }
};

// Pos and Rot are the same base pose that LerpMoveCamera moves. Each of its steps starts from the
// module's current Pos, so a script that writes Pos during a glide shifts where the glide goes on
// from and does not stop it.
void BindCameraModule(lua::State& s) {
  using M = CameraModule;
  s.BindClass<M>("CameraModule")
      .Base<core::GameModule>()
      .Static("New", [] { return lua::Owned<M>{new M()}; })
      .Method("OnStart", [](M& m) { m.OnStart(); })
      .Method("GetCamera", [](M& m) { return m.GetCamera(); })
      .Method("ActiveCamera", [](M& m, bool show) { m.ActiveCamera(show); })
      .Method("OnLateUpdate", [](M& m) { m.OnLateUpdate(); })
      .Method("GetFinalRot", [](M& m) { return m.GetFinalRot(); })
      .Method("SaveFov", [](M& m) { m.SaveFov(); })
      .Method("LoadFov", [](M& m) { return m.LoadFov(); })
      .Method("CreateBlackCamera", [](M& m) { m.CreateBlackCamera(); })
      .Method("ShowBlackCamera", [](M& m, bool show) { m.ShowBlackCamera(show); })
      .Property("Enable", &M::Enable)
      .Property("ParentPos", [](M& m) { return m.ParentPos(); }, [](M& m, const Vector3& v) { m.SetParentPos(v); })
      .Property("ParentScale", [](M& m) { return m.ParentScale(); },
                [](M& m, const Vector3& v) { m.SetParentScale(v); })
      .Property("ParentRot", [](M& m) { return m.ParentRot(); },
                [](M& m, const Quaternion& q) { m.SetParentRot(q); })
      .Property("Pos", [](M& m) { return m.Pos(); }, [](M& m, const Vector3& v) { m.SetPos(v); })
      .Property("ParentPosOffset", [](M& m) { return m.ParentPosOffset(); },
                [](M& m, const Vector3& v) { m.SetParentPosOffset(v); })
      // The same two as numbers (x, y, z): a script that asks every frame
      // gets no new vector each time.
      .Method("GetPos", [](M& m) { return lua::Xyz(m.Pos()); })
      .Method("GetParentPosOffset", [](M& m) { return lua::Xyz(m.ParentPosOffset()); })
      .Property("Rot", [](M& m) { return m.Rot(); }, [](M& m, const Quaternion& q) { m.SetRot(q); })
      .Property("RotOffset", [](M& m) { return m.RotOffset(); },
                [](M& m, const Quaternion& q) { m.SetRotOffset(q); })
      .Property("Fov", [](M& m) { return m.Fov(); }, [](M& m, float f) { m.SetFov(f); })
      .Property("FovOffset", [](M& m) { return m.FovOffset(); }, [](M& m, float f) { m.SetFovOffset(f); });
}

void BindHeadLookConfigs(lua::State& s) {
  using C = HeadLookCameraConfig;
  // Written out by hand: a kind added or renumbered in C++ reaches scripts by name only once this
  // list has it too.
  lua::Enum(s.L(), "HeadLookCameraType", {{"None", 0}, {"Player", 1}, {"Point", 2}, {"Area", 3}});
  // New without an argument makes a default configuration, and with one a separate copy.
  // CameraSpeed and CameraLookOffset go through accessors, while the m_ names reach the fields
  // directly and bypass them.
  s.BindClass<C>("HeadLookCameraConfig")
      .Static("New", [] { return lua::Owned<C>{new C()}; })
      .Static("New", [](const C& other) { return lua::Owned<C>{new C(other)}; })
      .Property("m_Name", &C::m_Name)
      .Property("m_HeadLookCameraType", &C::m_HeadLookCameraType)
      .Property("m_Level", &C::m_Level)
      .Property("m_CameraFOV", &C::m_CameraFOV)
      .Property("m_Distance", &C::m_Distance)
      .Property("m_YawAngle", &C::m_YawAngle)
      .Property("m_PitchAngle", &C::m_PitchAngle)
      .Property("m_CameraSpeed", &C::m_CameraSpeed)
      .Property("m_ChangeSpeed", &C::m_ChangeSpeed)
      .Property("m_DistancePectMin", &C::m_DistancePectMin)
      .Property("m_CameraLookOffset", &C::m_CameraLookOffset)
      .Property("m_ActionTimeDelay", &C::m_ActionTimeDelay)
      .Property("m_AudioID", &C::m_AudioID)
      .Property("m_MaxDis", &C::m_MaxDis)
      .Property("m_DistancePect", &C::m_DistancePect)
      .Property("m_HasCurve", &C::m_HasCurve)
      // A table of Vector3 (pairs of anchor position and first handle).
      .Property("CurvePoints",
                [](const C& c) {
                  // The points go out as copies. Changing one in the returned table leaves the
                  // configuration as it was, until the script assigns the table back.
                  std::vector<lua::Owned<Vector3>> out;
                  out.reserve(c.CurvePoints.size());
                  for (const Vector3& p : c.CurvePoints) out.push_back({new Vector3(p)});
                  return out;
                },
                [](C& c, const std::vector<Vector3*>& points) {
                  // Assigning replaces the whole list. Null entries are dropped and the rest close
                  // up: a table of four with one null leaves three points.
                  c.CurvePoints.clear();
                  for (const Vector3* p : points)
                    if (p) c.CurvePoints.push_back(*p);
                })
      .Property("CameraSpeed", [](const C& c) { return c.CameraSpeed(); }, [](C& c, float v) { c.SetCameraSpeed(v); })
      .Property("CameraLookOffset", [](const C& c) { return c.CameraLookOffset(); },
                [](C& c, const Vector3& v) { c.SetCameraLookOffset(v); });
  using O = HeadLookCameraConfigObj;
  s.BindClass<O>("HeadLookCameraConfigObj")
      .Base<engine::Behaviour>()
      .Property("m_IsSetConfigToTarget", &O::m_IsSetConfigToTarget)
      // The object's own configuration; assigning one copies it in.
      .Property("m_Config", [](O& o) { return o.m_Config.get(); },
                [](O& o, const C* c) {
                  // The getter hands out the live object, so a field written through it changes
                  // this component at once. A null configuration assigned here leaves the present
                  // values.
                  if (c) o.m_Config->AssignAll(*c);
                });
}

void BindSceneCameras(lua::State& s) {
  using G = GenericMapSceneCtrl;
  s.BindClass<G>("GenericMapSceneCtrl")
      .Base<engine::Behaviour>()
      .Method("SetRayActions",
              [](G& g, Fn onTap, Fn onPan) {
                // Both start empty and are passed on in either case, so a call that gives one
                // function hands SetRayActions an empty one for the other.
                std::function<void(engine::GameObject*)> tap;
                std::function<void(float, float)> pan;
                if (onTap && *onTap) {
                  // Copying a std::function copies its target; through the shared pointer those
                  // copies share one script function, which lives until the last of them goes.
                  auto f = std::make_shared<lua::LuaFunction>(std::move(*onTap));
                  tap = [f](engine::GameObject* go) { f->Invoke<void>(go); };
                }
                if (onPan && *onPan) {
                  auto f = std::make_shared<lua::LuaFunction>(std::move(*onPan));
                  pan = [f](float x, float z) { f->Invoke<void>(x, z); };
                }
                g.SetRayActions(std::move(tap), std::move(pan));
              })
      .Property("CameraCtrl", [](G& g) { return g.CameraCtrl.get(); },
                [](G& g, engine::Component* c) { g.CameraCtrl = c; })
      .Property("ModelRoot", [](G& g) { return g.ModelRoot.get(); },
                [](G& g, engine::Transform* t) { g.ModelRoot = t; });

  using L = LerpMoveCamera;
  // A transform given to MoveTo is read once, at the call, so a target that moves later is not
  // followed. PanEndCall is named in both the getter and the setter of OnPanFinished; change the
  // two together.
  s.BindClass<L>("LerpMoveCamera")
      .Base<engine::Behaviour>()
      .Method("MoveTo", [](L& l, const Vector3& pos, const Quaternion& rot) { l.MoveTo(pos, rot); })
      .Method("MoveTo", [](L& l, engine::Transform* target) { l.MoveTo(target); })
      .Method("SetTarget", [](L& l, engine::Transform* target) { l.SetTarget(target); })
      .Method("StopMove", [](L& l) { l.StopMove(); })
      .Property("OnMoveFinished", [](L& l) { return lua::ScriptOf(l.OnMoveFinished); },
                [](L& l, Fn f) { l.OnMoveFinished = lua::FromScript<>(std::move(f)); })
      .Property("OnPanFinished", [](L& l) { return lua::ScriptOfAdapted<PanEndCall, const Vector3&>(l.OnPanFinished); },
                [](L& l, Fn f) { l.OnPanFinished = lua::FromScript<const Vector3&>(std::move(f), PanEndCall{}); })
      .WriteOnlyProperty("EnableCameraModule", [](L& l, bool on) { l.SetEnableCameraModule(on); });

  using P = CameraPreview;
  // Assigning ObjectCamera sets the reference alone and does not run SetCamera.
  s.BindClass<P>("CameraPreview")
      .Base<engine::Behaviour>()
      .Method("SetCamera", [](P& p, engine::Camera* cam) { p.SetCamera(cam); })
      .Property("ObjectCamera", [](P& p) { return p.ObjectCamera.get(); },
                [](P& p, engine::Camera* cam) { p.ObjectCamera = cam; });

  using R = RTCameraCtrl;
  // The settings are the C++ statics themselves, shared by all users. OneOffset and CamFov are
  // read when a camera is made, so a write leaves existing cameras alone. rt_texture_format may
  // read back as 0 after another code was written.
  s.BindClass<R>("RTCameraCtrl")
      .Static("AddRTCamrea", [](int key) { R::AddRTCamrea(key); })
      .Static("GetRTCamreaObj", [](int key) { return R::GetRTCamreaObj(key); })
      .Static("GetRTCamrea", [](int key) { return R::GetRTCamrea(key); })
      .Static("HideRTCameraObj", [](int key) { R::HideRTCameraObj(key); })
      .Static("DeleteRTCameraObj", [](int key) { R::DeleteRTCameraObj(key); })
      .StaticProperty("OneOffset", &R::OneOffset)
      .StaticProperty("CamFov", &R::CamFov)
      .StaticProperty("antiAliasing", &R::antiAliasing)
      .StaticProperty("texture_depth", &R::texture_depth)
      .StaticProperty("rt_texture_format", [] { return R::rt_texture_format(); },
                      [](int code) { R::set_rt_texture_format(code); });
}

}  // namespace

void BindCamera(lua::State& state) {
  BindCameraModule(state);
  BindHeadLookConfigs(state);
  BindSceneCameras(state);
}

}  // namespace camera
