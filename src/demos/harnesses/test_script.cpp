/*
 * Start makes the sites, then their cubes, then the diagram built from those sites. Update only
 * draws that diagram and does not build it again.
 */
#include "demos/harnesses/test_script.h"

#include "demos/harnesses/voronoi_lines.h"
#include "engine/core/debug.h"
#include "engine/math/random.h"
#include "engine/objects/transform.h"
#include "engine/render/mesh.h"

namespace demos {

void TestScript::Start() {
  sites_.push_back(std::make_shared<voronoi::VectorNode>(12.0f, 58.0f));
  sites_.push_back(std::make_shared<voronoi::VectorNode>(46.0f, 55.0f));
  // Comparing before the cast keeps a negative max from becoming a huge size. A max of 0 gives 2
  // sites, and 10 gives the two fixed ones and eight random.
  std::size_t count = max > 2 ? static_cast<std::size_t>(max) : 2;
  if (count > kMaxSites) {
    engine::Debug::LogWarning("TestScript: max " + std::to_string(max) + " is more than the " +
                              std::to_string(kMaxSites) + " sites it makes; it makes " + std::to_string(kMaxSites));
    count = kMaxSites;
  }
  while (sites_.size() < count) {
    // Drawn in its own statement because C++ leaves the order of evaluating function arguments
    // open.
    const float x = engine::Random::Range(-45.5f, 45.5f);
    sites_.push_back(std::make_shared<voronoi::VectorNode>(x, engine::Random::Range(-45.5f, 45.5f)));
  }
  for (const auto& s : sites_) {
    engine::GameObject* cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    cube->transform()->SetPosition(s->position());
    cubes_.emplace_back(cube);
  }
  generator_ = std::make_unique<voronoi::VoronoiGenerator>(sites_);
  generator_->CreateDiagram();
}

void TestScript::Update() {
  if (generator_) DrawDiagram(*generator_);
}

}  // namespace demos
