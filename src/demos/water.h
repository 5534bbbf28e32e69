#pragma once
// Waves on a water surface: when it starts, the behaviour gives its object's
// mesh filter a copy of its mesh in which no two triangles share a corner
// (so the surface shades flat), and makes the main camera render a depth
// texture; every frame it sets each corner's height to
// waveHeight x sin(2 pi (d / waveLength + waveFrequency t)), d the corner's
// distance in x-z from (2, 0, 2) and t the game time, so rings of crests run
// towards that point, and switches the global keyword "WATER_EDGEBLEND_ON"
// with edgeBlend (off for good on a device without depth textures). When it
// goes, the filter gets its mesh back. The frames allocate nothing. A
// waveLength of 0, or of no number, has no waves (every height would be no
// number): the waves run kDefaultWaveLength apart instead, with one error
// line for each such length asked, the other settings as they are.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/render/mesh.h"

namespace demos {

class Water : public engine::Behaviour {
 public:
  float waveFrequency = 0.53f;
  float waveHeight = 0.48f;
  static constexpr float kDefaultWaveLength = 0.71f;
  float waveLength = kDefaultWaveLength;
  bool edgeBlend = true;

  // The mesh the waves move (the filter's copy) and its corners.
  const std::shared_ptr<engine::Mesh>& waterMesh() const { return waterMesh_; }
  const std::vector<engine::Vector3>& meshVertices() const { return meshVertices_; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::MeshFilter* ApplyFlatShading(engine::MeshFilter* filter);
  void UpdateWaves();
  void UpdateEdgeBlend();
  float UsableWaveLength();

  const engine::Vector3 waveOrigin_{2.0f, 0.0f, 2.0f};
  std::shared_ptr<engine::Mesh> waterMesh_;
  std::shared_ptr<engine::Mesh> original_;
  engine::Ref<engine::MeshFilter> filter_;
  std::vector<engine::Vector3> meshVertices_;
  std::vector<int> triangles_;
  bool lengthRefused_ = false;
  std::uint32_t refusedLengthBits_ = 0;  // the length last refused, bit for bit
};

}  // namespace demos
