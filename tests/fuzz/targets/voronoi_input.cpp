// The Voronoi tool's input (voronoi_demo --input): every line read as a
// site or refused, and the diagram of what was read checked by its own
// completeness test: no open edge, every edge's midpoint nearest its two
// sites, as many neighbouring pairs as a Delaunay triangulation has, no
// site nearer a vertex than its own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "voronoi/site_input.h"
#include "voronoi/voronoi_diagram.h"
#include "voronoi/voronoi_generator.h"

ZQ_FUZZ_TARGET(voronoi_input) {
  // Enough sites for every shape of input; more only slow each run.
  constexpr std::size_t kMaxSites = 600;
  std::string_view text = zq_fuzz::AsText(data, size);
  voronoi::NodeList nodes;
  std::optional<glm::vec2> site;
  std::string why;
  while (!text.empty() && nodes.size() < kMaxSites) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!voronoi::ReadSiteLine(line, site, why)) {
      if (why.empty()) __builtin_trap();  // a refusal says why
      continue;                           // the tool stops there; the fuzzer reads on
    }
    if (site) nodes.push_back(std::make_shared<voronoi::VectorNode>(*site));
  }
  voronoi::VoronoiGenerator generator(nodes);
  generator.CreateDiagram();
  const voronoi::VoronoiDiagram diagram(generator);
  if (diagram.openEdgeCount() != 0) __builtin_trap();
  if (diagram.MisplacedEdges() != 0) __builtin_trap();
  if (diagram.NeighbourPairs() != diagram.ExpectedNeighbourPairs()) __builtin_trap();
  if (diagram.CloserSites() != 0) __builtin_trap();
  return 0;
}
