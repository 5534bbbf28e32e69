/*
 * Follows Next from each site's first half-edge and sends one debug line per step. An edge whose
 * two half-edges both lie on such chains is drawn twice, once in each direction.
 */
#include "demos/harnesses/voronoi_lines.h"

#include <stdexcept>

#include "engine/render/debug_lines.h"

namespace demos {

void DrawDiagram(const voronoi::VoronoiGenerator& generator) {
  const voronoi::NodeList& sites = generator.GetNodes();
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const voronoi::HalfEdge* first = sites[i]->halfEdge();
    // A site with no half-edge draws nothing. The test for the first one comes after the step,
    // since e equals first at the start.
    for (const voronoi::HalfEdge* e = first; e;) {
      const voronoi::CircleEvent* a = e->Twin() ? e->Twin()->GetTarget() : nullptr;
      const voronoi::CircleEvent* b = e->GetTarget();
      if (!a || !b) throw std::runtime_error("null reference: a half-edge of site " + std::to_string(i) + " has an open end");
      const engine::Vector3 from(static_cast<float>(a->X()), static_cast<float>(a->Y()), 0.0f);
      const engine::Vector3 to(static_cast<float>(b->X()), static_cast<float>(b->Y()), 0.0f);
      engine::DebugLines::Draw(from, to, engine::Color(0.0f, 1.0f, 1.0f, 1.0f));
      e = e->Next();
      if (e == first) break;
    }
  }
}

}  // namespace demos
