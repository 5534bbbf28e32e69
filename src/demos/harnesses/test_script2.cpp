/*
 * Start gives each moving object a site and a spline at the same index, then builds the first
 * diagram. Each Update advances the splines, moves the objects and copies their positions into the
 * sites before it draws and rebuilds. Since drawing precedes the rebuild, the lines show the
 * diagram of the previous build.
 */
#include "demos/harnesses/test_script2.h"

#include <stdexcept>

#include "demos/harnesses/voronoi_lines.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace demos {

namespace {
// Throws instead of skipping, as a skipped entry would shift the indices that tie objects, sites
// and splines together.
engine::GameObject* Need(const engine::Ref<engine::GameObject>& o) {
  if (!o) throw std::runtime_error("null reference: an empty entry in movingObjects");
  return o.get();
}
}  // namespace

void TestScript2::Start() {
  for (const auto& o : movingObjects) {
    const engine::Vector3 p = Need(o)->transform()->position();
    sites_.push_back(std::make_shared<voronoi::VectorNode>(p.x, p.y));
    std::vector<std::shared_ptr<scenes::SplinePoint>> points;
    for (int k = 0; k < 10; ++k) {
      const int x = engine::Random::Range(-50, 50);
      const int y = engine::Random::Range(-50, 50);
      points.push_back(std::make_shared<scenes::MySplineVector>(engine::Vector3(x, y, 0)));
    }
    splines_.emplace_back(std::move(points));
  }
  generator_ = std::make_unique<voronoi::VoronoiGenerator>(sites_);
  generator_->CreateDiagram();
}

void TestScript2::Update() {
  // movingObjects can change after Start, so both lengths are checked: an object added later has
  // no spline and is not moved.
  for (std::size_t i = 0; i < movingObjects.size() && i < splines_.size(); ++i) {
    engine::Transform* t = Need(movingObjects[i])->transform();
    t->SetPosition(splines_[i].Advance(engine::Time::deltaTime(), 5.0f));
    sites_[i]->set_position(t->position());
  }
  if (!generator_) return;
  DrawDiagram(*generator_);
  generator_->Rebuild();
}

}  // namespace demos
