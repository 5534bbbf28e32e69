/*
 * Draws fog over a camera's finished picture in one full-target pass. Each frame the device check
 * runs first, then the camera's pose, the fog fields and the scene's fog settings go into one
 * material, and a hand-built quad is drawn with it. The quad and the corner matrix share a
 * contract: a vertex's z is the row of its corner's ray, so the corner order must change in both
 * places or in neither.
 */
#include "effects/under_water_fog.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/shader.h"
#include "engine/core/system_info.h"
#include "engine/render/texture2d.h"
#include "engine/objects/transform.h"

namespace effects {

namespace {

using engine::Vector3;
using engine::Vector4;

// Looked up together on the first call of I() and kept, so drawing a frame does no lookups by
// name.
struct Ids {
  int color = engine::Shader::PropertyToID("_Color");
  int corners = engine::Shader::PropertyToID("_FrustumCornersWS");
  int cameraWS = engine::Shader::PropertyToID("_CameraWS");
  int heightParams = engine::Shader::PropertyToID("_HeightParams");
  int distanceParams = engine::Shader::PropertyToID("_DistanceParams");
  int sceneFogParams = engine::Shader::PropertyToID("_SceneFogParams");
  int sceneFogMode = engine::Shader::PropertyToID("_SceneFogMode");
  int mainTex = engine::Shader::PropertyToID("_MainTex");
};

const Ids& I() {
  static const Ids ids;
  return ids;
}

}  // namespace

// Runs on enabling and again before each draw. The material is made once, even where the device
// then fails the check; a fogShader set later does not reach it.
bool UnderWaterFog::CheckResources() {
  if (fogShader.empty()) fogShader = kShaderName;
  if (!fogMaterial_) fogMaterial_ = std::make_shared<engine::Material>(fogShader, fogShader);
  if (!engine::SystemInfo::supportsImageEffects() || !engine::SystemInfo::supportsRenderTextures() ||
      !engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::Depth))
    return false;
  // Or-ed in, so depth modes already asked of this camera stay on.
  if (auto* cam = GetComponent<engine::Camera>()) cam->depthTextureMode |= engine::DepthTextureMode::Depth;
  return true;
}

void UnderWaterFog::OnEnable() { CheckResources(); }

// Builds the corners on the near plane, then stretches them by far / near. With near 1, far 100, a
// 90 degree field of view and aspect 2, the top-left corner is (-2, 1, 1) in camera axes and its
// ray (-200, 100, 100).
engine::Matrix4x4 UnderWaterFog::FrustumCorners(const engine::Camera& camera) {
  const float n = camera.nearClipPlane, f = camera.farClipPlane;
  const float a = camera.aspect();
  const engine::Transform* t = camera.transform();
  // The field of view is in degrees and spans the vertical; the factor turns it into radians.
  const float tanHalf = std::tan(camera.fieldOfView * 0.5f * 0.017453292f);
  const Vector3 right = t->right() * n * tanHalf * a;
  const Vector3 up = t->up() * n * tanHalf;
  const Vector3 forward = t->forward() * n;
  Vector3 corners[4] = {forward - right + up, forward + right + up, forward + right - up, forward - right - up};
  // One scale for all four, from the top-left ray.
  const float scale = n != 0.0f ? glm::length(corners[0]) * f / n : 0.0f;
  engine::Matrix4x4 m(0.0f);
  for (int row = 0; row < 4; ++row) {
    // A near plane of 0 makes all the corners zero; the length test then gives zero rays instead
    // of a division by zero.
    const float len = glm::length(corners[row]);
    const Vector3 ray = len > 0.0f ? corners[row] / len * scale : Vector3(0.0f);
    // glm is column-major: element (row, col) is m[col][row].
    m[0][row] = ray.x;
    m[1][row] = ray.y;
    m[2][row] = ray.z;
    m[3][row] = 0.0f;
  }
  return m;
}

void UnderWaterFog::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                                  const std::shared_ptr<engine::RenderTexture>& destination) {
  const engine::Camera* cam = GetComponent<engine::Camera>();
  // The check comes first because it makes the material used below. When it fails, the frame is
  // still copied on, without fog.
  if (!CheckResources() || !cam) {
    engine::Graphics::Blit(source, destination);
    return;
  }
  const Ids& ids = I();
  engine::Material& mat = *fogMaterial_;
  const Vector3 p = cam->transform()->position();
  const float d = p.y - height;
  // 1 with the camera at or below the fog's top, else 0: height 1 and camera y -2 give d = -3 and
  // k = 1.
  const float k = d <= 0.0f ? 1.0f : 0.0f;
  mat.SetColor(ids.color, fogColor);
  mat.SetMatrix(ids.corners, FrustumCorners(*cam));
  mat.SetVector(ids.cameraWS, Vector4(p, 0.0f));
  mat.SetVector(ids.heightParams, Vector4(height, d, k, heightDensity * 0.5f));
  mat.SetVector(ids.distanceParams, Vector4(-std::max(startDistance, 0.0f), 1.0f, 0.0f, 0.0f));
  const engine::FogMode mode = engine::RenderSettings::fogMode();
  const bool linear = mode == engine::FogMode::Linear;
  const float start = engine::RenderSettings::fogStartDistance(), end = engine::RenderSettings::fogEndDistance();
  const float diff = linear ? end - start : 0.0f;
  // Equal start and end distances give 0 here rather than an infinite factor. For start 10 and end
  // 60, inv is 0.02, so the last two parameters are -0.02 and 1.2: distance * -0.02 + 1.2 falls
  // from 1 at 10 to 0 at 60.
  const float inv = std::abs(diff) > 0.0001f ? 1.0f / diff : 0.0f;
  mat.SetVector(ids.sceneFogParams, Vector4(heightDensity * 1.2011224f, heightDensity * 1.442695f,
                                            linear ? -inv : 0.0f, linear ? end * inv : 0.0f));
  mat.SetVector(ids.sceneFogMode, Vector4(static_cast<float>(static_cast<int>(mode)), 0.0f, 0.0f, 0.0f));
  BlitCornerQuad(source, destination, mat, 0);
}

void UnderWaterFog::BlitCornerQuad(const std::shared_ptr<engine::RenderTexture>& source,
                                   const std::shared_ptr<engine::RenderTexture>& destination, engine::Material& material,
                                   int pass) {
  using engine::GL;
  engine::RenderTargets::SetActive(destination);
  material.SetTexture(I().mainTex, source ? source->name() : std::string());
  GL::PushMatrix();
  // Makes the unit square cover the target; the pushed matrices come back at PopMatrix.
  GL::LoadOrtho();
  material.SetPass(pass);
  GL::Begin(GL::QUADS);
  // Each texture coordinate belongs to the vertex that follows it, so it has to be set first.
  GL::MultiTexCoord2(0, 0.0f, 0.0f);
  GL::Vertex3(0.0f, 0.0f, 3.0f);  // bottom-left: ray row 3
  GL::MultiTexCoord2(0, 1.0f, 0.0f);
  GL::Vertex3(1.0f, 0.0f, 2.0f);  // bottom-right: row 2
  GL::MultiTexCoord2(0, 1.0f, 1.0f);
  GL::Vertex3(1.0f, 1.0f, 1.0f);  // top-right: row 1
  GL::MultiTexCoord2(0, 0.0f, 1.0f);
  GL::Vertex3(0.0f, 1.0f, 0.0f);  // top-left: row 0
  GL::End();
  GL::PopMatrix();
}

}  // namespace effects
