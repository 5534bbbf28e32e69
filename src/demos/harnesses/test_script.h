#pragma once
// The Voronoi test scene: when it starts it makes the sites (12, 58) and
// (46, 55) and `max` - 2 random ones in [-45.5, 45.5] (x drawn before y),
// marks each with a unit cube, builds their diagram once and draws it every
// frame as debug lines. A `max` past kMaxSites makes kMaxSites sites, with
// a warning.
#include <memory>
#include <vector>

#include "voronoi/voronoi_generator.h"
#include "engine/objects/component.h"

namespace demos {

class TestScript : public engine::Behaviour {
 public:
  // The most sites (and cubes) a scene or a script gets: in the square of
  // 91 units a side they stand about 1.4 units apart, unit cubes barely so.
  static constexpr std::size_t kMaxSites = 4096;

  int max = 0;  // the number of sites (at least the two fixed ones)

  const voronoi::NodeList& sites() const { return sites_; }
  const std::vector<engine::Ref<engine::GameObject>>& cubes() const { return cubes_; }
  const voronoi::VoronoiGenerator* generator() const { return generator_.get(); }

  void Start() override;
  void Update() override;

 private:
  voronoi::NodeList sites_;
  std::vector<engine::Ref<engine::GameObject>> cubes_;
  std::unique_ptr<voronoi::VoronoiGenerator> generator_;
};

}  // namespace demos
