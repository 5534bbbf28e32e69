/*
 * Makes the camera components known to the engine by name, together with the fields that scene
 * data may fill, and hands the camera bindings to the script layer. Each field list is a generic
 * function that passes name and member pairs to a visitor, and configurations nested in a
 * component reuse such lists. InstallCameras is the entry point and does both jobs behind a single
 * guard.
 */
#include "camera/install.h"

#include <vector>

#include "camera/battle_camera.h"
#include "camera/camera_depth_mode.h"
#include "camera/camera_preview.h"
#include "camera/generic_map_scene_ctrl.h"
#include "camera/gravity_camera.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "camera/lerp_move_camera.h"
#include "camera/lua_bindings.h"
#include "camera/reset_camera_transform.h"
#include "camera/sub_camera.h"
#include "camera/touch_camera.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "script/lua_manager.h"

namespace camera {

namespace {

using engine::ComponentRegistry;
using engine::IntegerOnly;
using engine::Nested;

// An offset configuration: the offsets as [x, y, z] and their smoothing.
template <class F, class C>
void OffsetFields(F& f, C& c) {
  // Shared by both offset blocks of BattleCamera, so a field added here appears in each of them.
  f("vectorOffset", c.vectorOffset);
  f("rotationOffset", c.rotationOffset);
  f("vectorSmooth", c.vectorSmooth);
  f("rotationSmooth", c.rotationSmooth);
}

// "CurvePoints": a list of [x, y, z] (an entry that is no vector is the origin).
bool TakeCurvePoints(const nlohmann::json& j, std::vector<engine::Vector3>& points) {
  // Anything but an array is refused before the points are touched, so the existing ones survive.
  if (!j.is_array()) return false;
  points.clear();
  for (const auto& p : j) {
    engine::Vector3 v{0.0f};
    // An entry needs exactly three elements, and each of them is checked by itself: [1, "a", 3]
    // becomes (1, 0, 3).
    if (p.is_array() && p.size() == 3)
      for (int i = 0; i < 3; ++i)
        if (p[i].is_number()) v[i] = p[i].get<float>();
    // A bad entry still takes its place. The list is read as position and handle pairs, and
    // dropping one would shift every pair after it.
    points.push_back(v);
  }
  return true;
}

// A head-look camera's configuration.
template <class F, class C>
void ConfigFields(F& f, C& c) {
  // Area is the last enumerator and serves as the upper bound; a new camera type placed after it
  // needs this bound moved. m_Name is not in the list, as HeadLookCameraConfigObj::Awake takes it
  // from the scene object.
  f("m_HeadLookCameraType", engine::InRange(c.m_HeadLookCameraType, HeadLookCameraType::Area));
  f("m_Level", IntegerOnly(c.m_Level));
  f("m_CameraFOV", c.m_CameraFOV);
  f("m_Distance", c.m_Distance);
  f("m_YawAngle", c.m_YawAngle);
  f("m_PitchAngle", c.m_PitchAngle);
  f("m_CameraSpeed", c.m_CameraSpeed);
  f("m_ChangeSpeed", c.m_ChangeSpeed);
  f("m_DistancePectMin", c.m_DistancePectMin);
  f("m_CameraLookOffset", c.m_CameraLookOffset);
  f("m_ActionTimeDelay", c.m_ActionTimeDelay);
  f("m_AudioID", IntegerOnly(c.m_AudioID));
  f("m_MaxDis", c.m_MaxDis);
  f("CurvePoints", engine::CustomLoad(c.CurvePoints, TakeCurvePoints));
  f("m_DistancePect", c.m_DistancePect);
  // This is the bare flag: setting it builds no curve. That happens in SetHasCurve, which the
  // follow camera calls on its own configuration object when it wakes.
  f("m_HasCurve", c.m_HasCurve);
}

void RegisterComponents() {
  // The first three are registered by name alone, with no fields to fill.
  ComponentRegistry::Register<ResetCameraTransform>("ResetCameraTransform");
  ComponentRegistry::Register<CameraDepthMode>("CameraDepthMode");
  ComponentRegistry::Register<SubCamera>("SubCamera");
  ComponentRegistry::Register<GravityCameraCfg>("GravityCameraCfg", [](auto& f, auto& c) {
    f("XSpeed", c.XSpeed);
    f("YSpeed", c.YSpeed);
    f("SmoothRotateSpeed", c.SmoothRotateSpeed);
  });
  ComponentRegistry::Register<CamCfg>("CamCfg", [](auto& f, auto& c) {
    f("offset_config", c.offset_config);
    f("vectorSmooth", c.vectorSmooth);
    f("rotationSmooth", c.rotationSmooth);
  });
  ComponentRegistry::Register<BattleCamera>("BattleCamera", [](auto& f, auto& c) {
    f("ZorvikDefaultOffset_", Nested(c.ZorvikDefaultOffset_, [](auto& g, auto& o) { OffsetFields(g, o); }));
    f("ZorvikEvolutionOffset_", Nested(c.ZorvikEvolutionOffset_, [](auto& g, auto& o) { OffsetFields(g, o); }));
    f("PlayerTargetOffset", c.PlayerTargetOffset);
  });
  ComponentRegistry::Register<TouchCamera>("TouchCamera", [](auto& f, auto& c) {
    f("RotateSpeed", c.RotateSpeed);
    // The key repeats the member's spelling. Data written with this key would no longer match if
    // only one side were respelled.
    f("MobileZoomSeepd", c.MobileZoomSeepd);
    f("RotateYMin", c.RotateYMin);
    f("RotateYMax", c.RotateYMax);
    f("DistanceMin", c.DistanceMin);
    f("DistanceMax", c.DistanceMax);
  });
  ComponentRegistry::Register<HeadLookCameraConfigObj>("HeadLookCameraConfigObj", [](auto& f, auto& c) {
    f("m_IsSetConfigToTarget", c.m_IsSetConfigToTarget);
    // Fills the configuration the component already owns instead of putting a new one in its
    // place, so the pointer must not be null here; the member's initializer sees to that.
    // m_PointStride is not offered and keeps its default of 2.
    f("m_Config", Nested(*c.m_Config, [](auto& g, auto& config) { ConfigFields(g, config); }));
  });
  ComponentRegistry::Register<HeadLookCamera>("HeadLookCamera", [](auto& f, auto& c) {
    // Just the authored settings are listed. ChangeCameraImmediately and tempCameraChangeSpeed are
    // set by code at run time.
    f("m_DistancePect_Init", c.m_DistancePect_Init);
    f("m_ZoomScale", c.m_ZoomScale);
    f("IsUseCameraBlock", c.IsUseCameraBlock);
  });
  ComponentRegistry::Register<LerpMoveCamera>("LerpMoveCamera", [](auto& f, auto& c) {
    f("m_fSpeed", c.m_fSpeed);
    f("m_fFinishEpsilon", c.m_fFinishEpsilon);
    f("m_fSpeedUpEpsilon", c.m_fSpeedUpEpsilon);
  });
  ComponentRegistry::Register<CameraPreview>(
      "CameraPreview", [](auto& f, auto& c) { f("ObjectCamera", engine::SceneRef(c.ObjectCamera)); });
  ComponentRegistry::Register<CameraRotate>("CameraRotate", [](auto& f, auto& c) {
    f("target", engine::SceneRef(c.target));
    f("speedMod", c.speedMod);
  });
  ComponentRegistry::Register<GenericMapSceneCtrl>("GenericMapSceneCtrl", [](auto& f, auto& c) {
    // The map camera controller: the first component of the named object that is one.
    f("CameraCtrl", engine::SceneRef(c.CameraCtrl, [](engine::GameObject* go) -> engine::Component* {
        // The interface pointer is cast across to the component base that the reference stores. An
        // object without such a controller gives null, which the cast passes on as null.
        return dynamic_cast<engine::Component*>(go->GetComponent<IMapCameraCtrl>());
      }));
    f("ModelRoot", engine::SceneRef(c.ModelRoot));
    f("_PointLB", engine::SceneRef(c._PointLB));
    f("_PointRT", engine::SceneRef(c._PointRT));
  });
}

}  // namespace

void InstallCameras() {
  // Static, so all calls share one guard and a repeated call in the same world does nothing.
  static engine::OncePerWorld once;
  once([] {
    RegisterComponents();
    // Inside the guard as well, so a repeated call does not add the binder a second time. Only the
    // function's address is handed over here; the manager is the one to call it.
    script::LuaManager::AddBinder(&BindCamera);
  });
}

}  // namespace camera
