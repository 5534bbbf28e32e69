#include "demos/harnesses/test_script.h"

#include "demos/harnesses/voronoi_lines.h"
#include "engine/math/random.h"
#include "engine/objects/transform.h"
#include "engine/render/mesh.h"

namespace demos {

void TestScript::Start() {
  sites_.push_back(std::make_shared<voronoi::VectorNode>(12.0f, 58.0f));
  sites_.push_back(std::make_shared<voronoi::VectorNode>(46.0f, 55.0f));
  for (int i = 2; i < max; ++i) {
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
