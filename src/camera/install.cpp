#include "camera/install.h"

#include <nlohmann/json.hpp>
#include <utility>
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
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"

namespace camera {

namespace {

using nlohmann::json;
using engine::ComponentRegistry;

void Num(const json& j, const char* key, float& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number()) out = it->get<float>();
}
void Int(const json& j, const char* key, int& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number_integer()) out = it->get<int>();
}
void Flag(const json& j, const char* key, bool& out) {
  if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}
void VecOf(const json& v, engine::Vector3& out) {
  if (!v.is_array() || v.size() != 3) return;
  for (int i = 0; i < 3; ++i)
    if (v[i].is_number()) out[i] = v[i].get<float>();
}
void Vec(const json& j, const char* key, engine::Vector3& out) {
  if (auto it = j.find(key); it != j.end()) VecOf(*it, out);
}
json Arr(const engine::Vector3& v) { return json::array({v.x, v.y, v.z}); }

// A component whose settings are all floats, by key.
template <class T>
void RegisterFloats(const char* name, std::vector<std::pair<const char*, float T::*>> fields) {
  ComponentRegistry::Register<T>(
      name, [fields](const T& c, json& j) { for (const auto& [key, member] : fields) j[key] = c.*member; },
      [fields](T& c, const json& j) { for (const auto& [key, member] : fields) Num(j, key, c.*member); });
}

json OffsetCfgJson(const offset_cfg& c) {
  return {{"vectorOffset", Arr(c.vectorOffset)}, {"rotationOffset", Arr(c.rotationOffset)},
          {"vectorSmooth", c.vectorSmooth}, {"rotationSmooth", c.rotationSmooth}};
}
void ReadOffsetCfg(const json& j, const char* key, offset_cfg& c) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_object()) return;
  Vec(*it, "vectorOffset", c.vectorOffset);
  Vec(*it, "rotationOffset", c.rotationOffset);
  Num(*it, "vectorSmooth", c.vectorSmooth);
  Num(*it, "rotationSmooth", c.rotationSmooth);
}

json ConfigJson(const HeadLookCameraConfig& c) {
  json points = json::array();
  for (const auto& p : c.CurvePoints) points.push_back(Arr(p));
  return {{"m_HeadLookCameraType", static_cast<int>(c.m_HeadLookCameraType)},
          {"m_Level", c.m_Level},
          {"m_CameraFOV", c.m_CameraFOV},
          {"m_Distance", c.m_Distance},
          {"m_YawAngle", c.m_YawAngle},
          {"m_PitchAngle", c.m_PitchAngle},
          {"m_CameraSpeed", c.m_CameraSpeed},
          {"m_ChangeSpeed", c.m_ChangeSpeed},
          {"m_DistancePectMin", c.m_DistancePectMin},
          {"m_CameraLookOffset", Arr(c.m_CameraLookOffset)},
          {"m_ActionTimeDelay", c.m_ActionTimeDelay},
          {"m_AudioID", c.m_AudioID},
          {"m_MaxDis", c.m_MaxDis},
          {"CurvePoints", points},
          {"m_DistancePect", c.m_DistancePect},
          {"m_HasCurve", c.m_HasCurve}};
}

void ReadConfig(const json& j, HeadLookCameraConfig& c) {
  int type = static_cast<int>(c.m_HeadLookCameraType);
  Int(j, "m_HeadLookCameraType", type);
  if (type >= 0 && type <= 3) c.m_HeadLookCameraType = static_cast<HeadLookCameraType>(type);
  Int(j, "m_Level", c.m_Level);
  Num(j, "m_CameraFOV", c.m_CameraFOV);
  Num(j, "m_Distance", c.m_Distance);
  Num(j, "m_YawAngle", c.m_YawAngle);
  Num(j, "m_PitchAngle", c.m_PitchAngle);
  Num(j, "m_CameraSpeed", c.m_CameraSpeed);
  Num(j, "m_ChangeSpeed", c.m_ChangeSpeed);
  Num(j, "m_DistancePectMin", c.m_DistancePectMin);
  Vec(j, "m_CameraLookOffset", c.m_CameraLookOffset);
  Num(j, "m_ActionTimeDelay", c.m_ActionTimeDelay);
  Int(j, "m_AudioID", c.m_AudioID);
  Num(j, "m_MaxDis", c.m_MaxDis);
  if (auto it = j.find("CurvePoints"); it != j.end() && it->is_array()) {
    c.CurvePoints.clear();
    for (const auto& p : *it) {
      engine::Vector3 v{0.0f};
      VecOf(p, v);
      c.CurvePoints.push_back(v);
    }
  }
  Num(j, "m_DistancePect", c.m_DistancePect);
  Flag(j, "m_HasCurve", c.m_HasCurve);
}

void RegisterComponents() {
  ComponentRegistry::Register<ResetCameraTransform>("ResetCameraTransform");
  ComponentRegistry::Register<CameraDepthMode>("CameraDepthMode");
  ComponentRegistry::Register<SubCamera>("SubCamera");
  RegisterFloats<GravityCameraCfg>("GravityCameraCfg", {{"XSpeed", &GravityCameraCfg::XSpeed},
                                                       {"YSpeed", &GravityCameraCfg::YSpeed},
                                                       {"SmoothRotateSpeed", &GravityCameraCfg::SmoothRotateSpeed}});
  ComponentRegistry::Register<CamCfg>(
      "CamCfg",
      [](const CamCfg& c, json& j) {
        j["offset_config"] = Arr(c.offset_config);
        j["vectorSmooth"] = c.vectorSmooth;
        j["rotationSmooth"] = c.rotationSmooth;
      },
      [](CamCfg& c, const json& j) {
        Vec(j, "offset_config", c.offset_config);
        Num(j, "vectorSmooth", c.vectorSmooth);
        Num(j, "rotationSmooth", c.rotationSmooth);
      });
  ComponentRegistry::Register<BattleCamera>(
      "BattleCamera",
      [](const BattleCamera& c, json& j) {
        j["ZorvikDefaultOffset_"] = OffsetCfgJson(c.ZorvikDefaultOffset_);
        j["ZorvikEvolutionOffset_"] = OffsetCfgJson(c.ZorvikEvolutionOffset_);
        j["PlayerTargetOffset"] = Arr(c.PlayerTargetOffset);
      },
      [](BattleCamera& c, const json& j) {
        ReadOffsetCfg(j, "ZorvikDefaultOffset_", c.ZorvikDefaultOffset_);
        ReadOffsetCfg(j, "ZorvikEvolutionOffset_", c.ZorvikEvolutionOffset_);
        Vec(j, "PlayerTargetOffset", c.PlayerTargetOffset);
      });
  RegisterFloats<TouchCamera>("TouchCamera", {{"RotateSpeed", &TouchCamera::RotateSpeed},
                                             {"MobileZoomSeepd", &TouchCamera::MobileZoomSeepd},
                                             {"RotateYMin", &TouchCamera::RotateYMin},
                                             {"RotateYMax", &TouchCamera::RotateYMax},
                                             {"DistanceMin", &TouchCamera::DistanceMin},
                                             {"DistanceMax", &TouchCamera::DistanceMax}});
  ComponentRegistry::Register<HeadLookCameraConfigObj>(
      "HeadLookCameraConfigObj",
      [](const HeadLookCameraConfigObj& c, json& j) {
        j["m_IsSetConfigToTarget"] = c.m_IsSetConfigToTarget;
        j["m_Config"] = ConfigJson(*c.m_Config);
      },
      [](HeadLookCameraConfigObj& c, const json& j) {
        Flag(j, "m_IsSetConfigToTarget", c.m_IsSetConfigToTarget);
        if (auto it = j.find("m_Config"); it != j.end() && it->is_object()) ReadConfig(*it, *c.m_Config);
      });
  ComponentRegistry::Register<HeadLookCamera>(
      "HeadLookCamera",
      [](const HeadLookCamera& c, json& j) {
        j["m_DistancePect_Init"] = c.m_DistancePect_Init;
        j["m_ZoomScale"] = c.m_ZoomScale;
        j["IsUseCameraBlock"] = c.IsUseCameraBlock;
      },
      [](HeadLookCamera& c, const json& j) {
        Num(j, "m_DistancePect_Init", c.m_DistancePect_Init);
        Num(j, "m_ZoomScale", c.m_ZoomScale);
        Flag(j, "IsUseCameraBlock", c.IsUseCameraBlock);
      });
  RegisterFloats<LerpMoveCamera>("LerpMoveCamera", {{"m_fSpeed", &LerpMoveCamera::m_fSpeed},
                                                   {"m_fFinishEpsilon", &LerpMoveCamera::m_fFinishEpsilon},
                                                   {"m_fSpeedUpEpsilon", &LerpMoveCamera::m_fSpeedUpEpsilon}});
  ComponentRegistry::Register<CameraPreview>("CameraPreview");
  RegisterFloats<CameraRotate>("CameraRotate", {{"speedMod", &CameraRotate::speedMod}});
  ComponentRegistry::Register<GenericMapSceneCtrl>("GenericMapSceneCtrl");
}

}  // namespace

void InstallCameras() {
  static const bool once = [] {
    RegisterComponents();
    script::LuaManager::AddBinder(&BindCamera);
    return true;
  }();
  (void)once;
}

}  // namespace camera
