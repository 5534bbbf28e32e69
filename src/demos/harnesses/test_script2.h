#pragma once
// The moving Voronoi test scene: each of its moving objects follows a
// Catmull-Rom path of 10 random points (integers from -50 to 49, x drawn
// before y, z = 0) at 5 units a second of game time and owns the site at
// the same index. Every frame the objects move and their sites follow, the
// diagram is drawn, and then it is built again from the new positions.
#include <memory>
#include <vector>

#include "demos/harnesses/catmull_rom_spline.h"
#include "voronoi/voronoi_generator.h"
#include "engine/objects/component.h"

namespace demos {

class TestScript2 : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> movingObjects;

  const voronoi::NodeList& sites() const { return sites_; }
  const std::vector<CatmullRomSpline>& splines() const { return splines_; }
  const voronoi::VoronoiGenerator* generator() const { return generator_.get(); }

  void Start() override;
  void Update() override;

 private:
  voronoi::NodeList sites_;
  std::vector<CatmullRomSpline> splines_;
  std::unique_ptr<voronoi::VoronoiGenerator> generator_;
};

}  // namespace demos
