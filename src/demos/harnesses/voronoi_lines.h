#pragma once
// The Voronoi test scenes' drawing of a diagram: every half-edge on every
// face's boundary as a cyan debug line for one frame, from the vertex where
// it starts (its twin's target) to the one where it ends, in the plane z = 0.
#include "voronoi/voronoi_generator.h"

namespace demos {

// Walks each site's chain of half-edges until it ends or comes back to its
// first. A half-edge missing an end stops the drawing there with an error.
void DrawDiagram(const voronoi::VoronoiGenerator& generator);

}  // namespace demos
