#include "demos/water.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/system_info.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"

namespace demos {

namespace {
constexpr const char* kKeyword = "WATER_EDGEBLEND_ON";
}  // namespace

void Water::Start() {
  engine::Camera* main = engine::Camera::main();
  if (!main) throw std::runtime_error("null reference: Water needs a main camera");
  main->depthTextureMode |= engine::DepthTextureMode::Depth;
  ApplyFlatShading(gameObject()->GetComponent<engine::MeshFilter>());
}

engine::MeshFilter* Water::ApplyFlatShading(engine::MeshFilter* filter) {
  if (!filter || !filter->sharedMesh()) throw std::runtime_error("null reference: Water needs a mesh filter with a mesh");
  // The waves edit a copy: the filter's mesh (maybe an asset others share) is kept for the end.
  filter_ = filter;
  original_ = filter->sharedMesh();
  waterMesh_ = engine::Mesh::Instance(*original_);
  filter->set_sharedMesh(waterMesh_);
  const std::vector<engine::Vector3>& v = waterMesh_->vertices();
  triangles_ = waterMesh_->triangles();
  std::vector<engine::Vector3> corners(triangles_.size());
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    corners[i] = v[static_cast<std::size_t>(triangles_[i])];
    triangles_[i] = static_cast<int>(i);
  }
  waterMesh_->SetVertices(corners);
  waterMesh_->SetTriangles(triangles_);
  waterMesh_->RecalculateBounds();
  waterMesh_->RecalculateNormals();
  waterMesh_->GetVertices(meshVertices_);
  return filter;
}

void Water::Update() {
  UpdateWaves();
  UpdateEdgeBlend();
}

void Water::UpdateWaves() {
  if (!waterMesh_) throw std::runtime_error("null reference: the water has no mesh");
  const float t = engine::Time::time();
  const float length = UsableWaveLength();
  for (engine::Vector3& c : meshVertices_) {
    const float d = glm::distance(engine::Vector3(c.x, 0.0f, c.z), waveOrigin_);
    const float q = std::fmod(d, length) / length;
    const float phase = q * 6.2831855f + waveFrequency * ((t * 3.1415927f) + (t * 3.1415927f));
    c.y = waveHeight * std::sin(phase);
  }
  waterMesh_->SetVertices(meshVertices_);
  waterMesh_->RecalculateNormals();
  waterMesh_->MarkDynamic();
  if (engine::MeshFilter* f = filter_.get(); f && f->sharedMesh() != waterMesh_) f->set_sharedMesh(waterMesh_);
}

float Water::UsableWaveLength() {
  if (waveLength != 0.0f && !std::isnan(waveLength)) return waveLength;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(waveLength);
  if (!lengthRefused_ || refusedLengthBits_ != bits) {
    lengthRefused_ = true;
    refusedLengthBits_ = bits;
    char asked[32];
    if (std::isnan(waveLength))
      std::snprintf(asked, sizeof asked, "no number");
    else
      std::snprintf(asked, sizeof asked, "%g", static_cast<double>(waveLength));
    char text[128];
    std::snprintf(text, sizeof text, "' asks for a wave length of %s, which makes no waves: they run %g apart", asked,
                  static_cast<double>(kDefaultWaveLength));
    engine::Debug::LogError("[Water] '" + gameObject()->name() + text);
  }
  return kDefaultWaveLength;
}

void Water::UpdateEdgeBlend() {
  if (!engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::Depth)) {
    edgeBlend = false;
    engine::Shader::DisableKeyword(kKeyword);
    return;
  }
  if (!edgeBlend) {
    engine::Shader::DisableKeyword(kKeyword);
    return;
  }
  engine::Shader::EnableKeyword(kKeyword);
  if (engine::Camera* main = engine::Camera::main()) main->depthTextureMode |= engine::DepthTextureMode::Depth;
}

void Water::OnDestroy() {
  if (engine::MeshFilter* f = filter_.get(); f && f->sharedMesh() == waterMesh_) f->set_sharedMesh(original_);
}

}  // namespace demos
