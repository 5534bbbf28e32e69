#pragma once
// What the social scenes' frame benchmarks share: the spots units walk
// about, the main camera, light and shadow projector they are seen and lit
// by, and the plain-code versions of an HP bar's sizing and of the light
// camera's fit around the casters' joined box.
#include <algorithm>
#include <cmath>
#include <memory>

#include "characters/shadow_projector.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/projector.h"
#include "engine/objects/transform.h"

namespace bench_support {

inline const engine::Vector3 kMainCameraPos{20, 15, -25};
inline const engine::Vector3 kMainCameraEuler{30, 0, 0};
inline const engine::Vector3 kLightEuler{50, 30, 0};
// The box of a caster's body in its model's space.
inline const engine::Bounds kCasterBox{{0, 0.85f, 0}, {0.3f, 0.85f, 0.2f}};
constexpr float kShadowBoundsOffset = 0.5f;

// Unit i's spot at time t: a grid of 20 a row, swaying along x.
inline engine::Vector3 Spot(int i, float t) {
  return {static_cast<float>(i % 20) * 2.0f + std::sin(t + static_cast<float>(i)) * 0.5f, 0.0f,
          static_cast<float>(i / 20) * 2.0f};
}

// The main camera, the scene light and the shadow projector lit by it.
inline characters::ShadowProjector* MakeCameraLightAndShadow() {
  engine::GameObject* cam = engine::GameObject::Create("Main");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->transform()->SetPosition(kMainCameraPos);
  cam->transform()->SetEulerAngles(kMainCameraEuler);
  engine::GameObject* light = engine::GameObject::Create("Parkour_light_Cha");
  light->transform()->SetEulerAngles(kLightEuler);
  engine::GameObject* shadowObj = engine::GameObject::Create("ShadowProjector");
  shadowObj->AddComponent<engine::Projector>()->material = std::make_shared<engine::Material>("ShadowMat");
  auto* projector = shadowObj->AddComponent<characters::ShadowProjector>();
  projector->m_LightObject = light;
  projector->boundsOffset = kShadowBoundsOffset;
  return projector;
}

// An HP bar's world size at that distance from the camera (scale factor 1).
inline float PlainBarScale(const engine::Vector3& bar) {
  const float world = std::pow(glm::distance(bar, kMainCameraPos), 0.4f) * 0.003f;
  const int fixed = static_cast<int>(1.0f * 100000.0f);
  return world / (static_cast<float>(fixed) / 100000.0f);
}

// The casters' joined box padded and turned into the light's space: its
// half width over half height plus its depth (what the light camera is
// fitted from).
inline float PlainShadowFit(engine::Bounds box) {
  box.extents += engine::Vector3(kShadowBoundsOffset);
  const engine::Quaternion inv = glm::inverse(engine::Euler(kLightEuler));
  const engine::Vector3 lo = box.min(), hi = box.max();
  float hw = 0.0f, hh = 0.0f, nz = 1e30f, fz = -1e30f;
  for (int c = 0; c < 8; ++c) {
    const engine::Vector3 corner{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
    const engine::Vector3 l = inv * (corner - box.center);
    hw = std::max(hw, std::abs(l.x));
    hh = std::max(hh, std::abs(l.y));
    nz = std::min(nz, l.z);
    fz = std::max(fz, l.z);
  }
  return hw / (hh > 0.0f ? hh : 1.0f) + (fz - std::min(nz, 0.0f));
}

}  // namespace bench_support
