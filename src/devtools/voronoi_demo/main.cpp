// voronoi_demo: builds the Voronoi diagram of seeded random sites (or of
// sites read from a file), moves some of them for a number of frames with a
// rebuild each frame, as the moving-sites test scene does, and checks the
// last diagram: every vertex against the sites of its circle (the largest
// relative spread of its distances to them, the sites nearer than its own)
// and the whole for completeness (every edge's midpoint nearest its two
// sites, as many edges as the sites' Delaunay triangulation has outside the
// faces of exactly cocircular sites, counted from the sites alone). It
// fails when a check shows a fault, and writes the diagram as an SVG picture
// and as JSON for outside checks.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "voronoi/breakpoint.h"
#include "voronoi/circle_event.h"
#include "voronoi/site_input.h"
#include "voronoi/voronoi_diagram.h"
#include "voronoi/voronoi_generator.h"
#include "devtools/cli.h"
#include "util/files.h"

namespace {

constexpr const char* kUsage =
    "usage: voronoi_demo [--sites N] [--seed S] [--input FILE] [--frames F] [--move K]\n"
    "                    [--svg FILE] [--json FILE] [--examples]\n"
    "  --sites N     random sites in a 1000 x 1000 square (default 300)\n"
    "  --seed S      seed of the random sites and moves (default 1)\n"
    "  --input FILE  the sites instead, one \"x y\" a line (blank lines and # comments skipped;\n"
    "                each coordinate a number that a float holds)\n"
    "  --frames F    frames in which some sites move, each with a rebuild (default 30; 0 with --input)\n"
    "  --move K      how many sites move (default a tenth of them, none without frames)\n"
    "  --svg FILE    write the last diagram as an SVG picture\n"
    "  --json FILE   write its sites, vertices and edges as JSON\n"
    "  --examples    print the breakpoint and circle examples and stop\n"
    "Exit status: 0 when the diagram checks out, 1 when it does not, 2 for a bad\n"
    "command line or an unreadable input, 3 when an output cannot be written.\n";

int Usage(const std::string& problem) {
  std::cerr << "voronoi_demo: " << problem << "\n" << kUsage;
  return 2;
}

void Examples() {
  using namespace voronoi;
  VectorNode l(0.0f, 1.0f), r(2.0f, 0.0f);
  TreeItem li(&l), ri(&r);
  Breakpoint bp(&li, &ri);
  bp.CalculateBreakpoint(-1.0f);
  std::printf("breakpoint of left site (0, 1) and right site (2, 0) at sweep -1: (%.5f, %.5f)\n", bp.getX(), bp.getY());
  Breakpoint back(&ri, &li);
  back.CalculateBreakpoint(-1.0f);
  std::printf("breakpoint of left site (2, 0) and right site (0, 1) at sweep -1: (%.5f, %.5f)\n", back.getX(),
              back.getY());
  VectorNode a(0.0f, 0.0f), b(1.0f, 2.0f), c(3.0f, 1.0f);
  TreeItem ai(&a), bi(&b), ci(&c);
  CircleEvent e(&ai, &bi, &ci);
  std::printf("circle through (0, 0), (1, 2), (3, 1): centre (%.5f, %.5f), radius %.5f, lowest point %.5f, %s\n", e.X(),
              e.Y(), e.GetR(), e.GetDistanceToLine(),
              CircleEvent::DoBreakpointsConverge(e) ? "its breakpoints converge" : "its breakpoints diverge");
}

// The next line, as std::getline gives it, but taken no further than one
// character past the longest line that is read: a line without end (a
// device, a file without line breaks) costs that room, not all the memory
// there is, and is refused by its length.
bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  const std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
      return !line.empty();
    }
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
    if (line.size() > voronoi::kMaxSiteLineLength) return true;
  }
}

bool ReadSites(const std::string& path, voronoi::NodeList& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string line, why;
  std::optional<glm::vec2> site;
  for (std::size_t n = 1; ReadLine(in, line); ++n) {
    if (!voronoi::ReadSiteLine(line, site, why)) {
      error = path + ":" + std::to_string(n) + ": " + why +
              (line.size() <= 200 ? ": " + line : std::string());
      return false;
    }
    if (!site) continue;
    if (out.size() >= voronoi::kMaxInputSites) {
      error = path + ":" + std::to_string(n) + ": more than " + std::to_string(voronoi::kMaxInputSites) + " sites";
      return false;
    }
    out.push_back(std::make_shared<voronoi::VectorNode>(*site));
  }
  if (in.bad()) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

// Through a temporary file renamed over the target: a write that fails
// (a full disk) leaves an earlier run's file as it was. A missing folder is
// not made.
bool Write(const std::string& path, const std::string& text) {
  util::AtomicFile out(path, util::FileAccess::Default, false);
  out.Write(text.data(), text.size());
  std::string why;
  if (const int error = out.Commit(why); error != 0) {
    std::cerr << "voronoi_demo: cannot write '" << path << "': " << std::strerror(error) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int sites = 300, seed = 1, frames = -1, move = -1;
  std::string input, svg, json;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const auto count = [&](int lo, int hi, int& out) {
      return i + 1 < argc && devtools::ParseCount(argv[++i], lo, hi, out);
    };
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--examples") {
      Examples();
      return 0;
    } else if (a == "--sites") {
      if (!count(0, 10000000, sites)) return Usage("--sites takes a count from 0 to 10000000");
    } else if (a == "--seed") {
      if (!count(0, 2147483647, seed)) return Usage("--seed takes a number from 0 to 2147483647");
    } else if (a == "--frames") {
      if (!count(0, 1000000, frames)) return Usage("--frames takes a count");
    } else if (a == "--move") {
      if (!count(0, 10000000, move)) return Usage("--move takes a count");
    } else if (a == "--input") {
      if (!value(input)) return Usage("--input takes a file");
    } else if (a == "--svg") {
      if (!value(svg)) return Usage("--svg takes a file");
    } else if (a == "--json") {
      if (!value(json)) return Usage("--json takes a file");
    } else {
      return Usage("unknown argument '" + std::string(a) + "'");
    }
  }

  std::mt19937 rng(static_cast<std::uint32_t>(seed));
  voronoi::NodeList nodes;
  if (!input.empty()) {
    std::string error;
    if (!ReadSites(input, nodes, error)) {
      std::cerr << "voronoi_demo: " << error << "\n";
      return 2;
    }
    if (frames < 0) frames = 0;
  } else {
    std::uniform_real_distribution<float> u(0.0f, 1000.0f);
    for (int i = 0; i < sites; ++i) {
      const float x = u(rng);
      nodes.push_back(std::make_shared<voronoi::VectorNode>(x, u(rng)));
    }
    if (frames < 0) frames = 30;
  }
  // Nothing moves without frames to move in.
  if (move < 0) move = frames > 0 ? static_cast<int>(nodes.size() / 10) : 0;
  move = std::min<int>(move, static_cast<int>(nodes.size()));

  voronoi::VoronoiGenerator generator(nodes);
  generator.CreateDiagram();
  // Each frame the first `move` sites step a little in a direction of their
  // own, turning now and then, and the diagram is built again.
  std::uniform_real_distribution<float> turn(-0.5f, 0.5f);
  std::vector<float> heading(static_cast<std::size_t>(move));
  for (float& h : heading) h = std::uniform_real_distribution<float>(0.0f, 6.2831855f)(rng);
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < move; ++i) {
      float& h = heading[static_cast<std::size_t>(i)];
      h += turn(rng);
      const glm::vec3 p = nodes[static_cast<std::size_t>(i)]->position();
      nodes[static_cast<std::size_t>(i)]->set_position(p + glm::vec3(std::cos(h), std::sin(h), 0.0f) * 2.0f);
    }
    generator.Rebuild();
  }

  const voronoi::VoronoiDiagram diagram(generator);
  const double spread = diagram.LargestSpread();
  const int closer = diagram.CloserSites();
  const int open = diagram.openEdgeCount();
  const int misplaced = diagram.MisplacedEdges();
  const int pairs = diagram.NeighbourPairs(), expected = diagram.ExpectedNeighbourPairs();
  if (frames > 0 && move > 0)
    std::printf("sites: %zu (%d moved for %d frames)\n", nodes.size(), move, frames);
  else
    std::printf("sites: %zu\n", nodes.size());
  std::printf("vertices: %d, far ends of open edges: %zu, edges: %zu\n", diagram.realVertexCount(),
              diagram.vertices().size() - static_cast<std::size_t>(diagram.realVertexCount()), diagram.edges().size());
  std::printf("largest relative spread of a vertex's distances to its three sites: %.3g\n", spread);
  std::printf("sites closer to a vertex than its three: %d\n", closer);
  std::printf("neighbouring sites joined by an edge: %d of the %d a Delaunay triangulation gives\n", pairs, expected);
  std::printf("edges whose midpoint is not nearest their two sites: %d\n", misplaced);
  if (open > 0) std::printf("edges left without an end: %d\n", open);
  if (!svg.empty()) {
    if (!Write(svg, diagram.ToSvg())) return 3;
    std::printf("wrote %s\n", svg.c_str());
  }
  if (!json.empty()) {
    if (!Write(json, diagram.ToJson().dump(1) + "\n")) return 3;
    std::printf("wrote %s\n", json.c_str());
  }
  return spread < 1e-3 && closer == 0 && open == 0 && misplaced == 0 && pairs == expected ? 0 : 1;
}
