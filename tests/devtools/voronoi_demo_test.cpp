// The voronoi_demo tool run as a developer runs it: seeded sites moved for
// some frames and checked, its SVG picture, the JSON of sites read from a
// file (four co-circular sites among them), four sites just off one circle,
// the examples, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/file_size_limit.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using test_support::Process;
using test_support::TempDir;

const std::string kTool = std::string(ZQ_BINARY_DIR) + "/src/devtools/voronoi_demo";

struct ToolRun {
  int code = -1;
  std::vector<std::string> out;
  std::string err;
};

ToolRun Tool(std::vector<std::string> args) {
  args.insert(args.begin(), kTool);
  Process p(args);
  ToolRun r;
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  return r;
}

std::string LineWith(const ToolRun& r, const std::string& text) {
  for (const std::string& l : r.out)
    if (l.find(text) != std::string::npos) return l;
  return {};
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VoronoiDemo, SeededSitesMovedAndCheckedWithAPicture) {
  TempDir tmp;
  ToolRun r = Tool({"--sites", "300", "--seed", "7", "--svg", tmp.str("out.svg")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(LineWith(r, "sites: "), "sites: 300 (30 moved for 30 frames)");
  EXPECT_EQ(LineWith(Tool({"--sites", "300", "--frames", "0"}), "sites: "), "sites: 300");
  const std::string spread = LineWith(r, "largest relative spread of a vertex's distances to its three sites: ");
  ASSERT_FALSE(spread.empty());
  EXPECT_LT(std::stod(spread.substr(spread.rfind(' ') + 1)), 1e-3);
  EXPECT_EQ(LineWith(r, "sites closer to a vertex than its three: "), "sites closer to a vertex than its three: 0");
  // Complete: as many neighbours as a Delaunay triangulation has, each
  // edge between its two sites.
  const std::string pairs = LineWith(r, "neighbouring sites joined by an edge: ");
  ASSERT_FALSE(pairs.empty());
  const std::string counts = pairs.substr(std::string("neighbouring sites joined by an edge: ").size());
  EXPECT_EQ(counts.substr(0, counts.find(' ')), counts.substr(counts.find("the ") + 4, counts.find(" a ") - counts.find("the ") - 4))
      << pairs;
  EXPECT_EQ(LineWith(r, "edges whose midpoint"), "edges whose midpoint is not nearest their two sites: 0");
  const std::string svg = Slurp(tmp.str("out.svg"));
  ASSERT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = svg.find("<line"); at != std::string::npos; at = svg.find("<line", at + 1)) ++lines;
  EXPECT_GT(lines, 800u) << "about 3n edges";
}

TEST(VoronoiDemo, AnOutputThatCannotBeWrittenWholeLeavesTheEarlierFileAsItWas) {
  // The disk fills in the middle of the picture or the JSON (the tool's
  // files may grow to 2 KiB, each is far larger): status 3, and the earlier
  // run's file stays whole beside nothing half-written.
  for (const char* option : {"--svg", "--json"}) {
    SCOPED_TRACE(option);
    TempDir tmp;
    tmp.Write("out", "the earlier run's diagram\n");
    ToolRun r;
    {
      const test_support::FileSizeLimit disk(2048);
      r = Tool({"--sites", "300", "--frames", "0", option, tmp.str("out")});
    }
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("voronoi_demo: cannot write '" + tmp.str("out") + "'"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(tmp.str("out")), "the earlier run's diagram\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out"});
  }
  // A folder that is not there is not made.
  TempDir tmp;
  EXPECT_EQ(Tool({"--sites", "30", "--frames", "0", "--svg", tmp.str("none/out.svg")}).code, 3);
  EXPECT_FALSE(std::filesystem::exists(tmp.str("none")));
}

TEST(VoronoiDemo, SitesFromAFileComeOutAsJson) {
  TempDir tmp;
  tmp.Write("sites.txt", "# four on the unit circle, one far out\n1 0\n0 1\n\n-1 0\n0 -1\n  5 5\n");
  ToolRun r = Tool({"--input", tmp.str("sites.txt"), "--json", tmp.str("out.json")});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json d = nlohmann::json::parse(Slurp(tmp.str("out.json")));
  ASSERT_EQ(d["sites"].size(), 5u);
  EXPECT_EQ(d["sites"][4], nlohmann::json({5.0, 5.0}));
  int real = 0;
  for (const auto& v : d["vertices"])
    if (!v["far"].get<bool>()) ++real;
  // The circle's centre (its four sites' one vertex) and the circle of the
  // far site with its two neighbours (1, 0) and (0, 1).
  EXPECT_EQ(real, 2);
  bool centre = false;
  for (const auto& v : d["vertices"])
    if (v["sites"].size() == 4u) centre = std::abs(v["x"].get<double>()) < 1e-6 && std::abs(v["y"].get<double>()) < 1e-6;
  EXPECT_TRUE(centre);
  for (const auto& e : d["edges"]) {
    ASSERT_EQ(e["vertices"].size(), 2u);
    ASSERT_EQ(e["sites"].size(), 2u);
    EXPECT_GE(e["vertices"][0].get<int>(), 0);
    EXPECT_GE(e["vertices"][1].get<int>(), 0);
  }
  EXPECT_EQ(d["edges"].size(), 6u) << "as many as the vertices and the sites less one";
}

// Four sites just off one circle are no vertex of four: the diagonal of
// their two Delaunay triangles is a short edge, which the tool keeps and
// counts as due; four exactly on one circle meet in one vertex with no edge
// across. Worked out by hand: the corner (0, 1 + d) lies outside the circle
// of the other three, so (0, 0) and (1, 1) are neighbours.
TEST(VoronoiDemo, SitesJustOffOneCircleKeepTheirShortEdge) {
  struct Row {
    const char* corner;
    const char* vertices;
    const char* pairs;
  };
  const Row rows[] = {
      {"0 1.000001", "vertices: 2, far ends of open edges: 4, edges: 5", "5 of the 5"},
      {"0 1.00001", "vertices: 2, far ends of open edges: 4, edges: 5", "5 of the 5"},
      {"0 1", "vertices: 1, far ends of open edges: 4, edges: 4", "4 of the 4"},
  };
  TempDir tmp;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.corner);
    tmp.Write("quad.txt", std::string("0 0\n1 0\n1 1\n") + row.corner + "\n");
    const ToolRun r = Tool({"--input", tmp.str("quad.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(LineWith(r, "vertices: "), row.vertices);
    EXPECT_EQ(LineWith(r, "neighbouring sites joined by an edge: "),
              std::string("neighbouring sites joined by an edge: ") + row.pairs + " a Delaunay triangulation gives");
  }
}

// Sites over a box 2e6 wide and 2 high: the hull's triples are nearly on
// one line and their circles' centres lie far out, where a float keeps too
// few digits; the diagram is whole.
TEST(VoronoiDemo, AFlatBoxOfSitesGivesAWholeDiagram) {
  TempDir tmp;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ux(0.0, 2e6), uy(0.0, 2.0);
  std::string text;
  for (int i = 0; i < 300; ++i) {
    const double x = ux(rng);
    text += std::to_string(x) + " " + std::to_string(uy(rng)) + "\n";
  }
  tmp.Write("flat.txt", text);
  ToolRun r = Tool({"--input", tmp.str("flat.txt")});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string pairs = LineWith(r, "neighbouring sites joined by an edge: ");
  const std::string counts = pairs.substr(std::min(pairs.size(), std::string("neighbouring sites joined by an edge: ").size()));
  EXPECT_EQ(counts.substr(0, counts.find(' ')), counts.substr(counts.find("the ") + 4, counts.find(" a ") - counts.find("the ") - 4))
      << pairs;
  EXPECT_EQ(LineWith(r, "sites closer to a vertex than its three: "), "sites closer to a vertex than its three: 0");
}

TEST(VoronoiDemo, TheExamplesOfTheBreakpointAndTheCircle) {
  ToolRun r = Tool({"--examples"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(LineWith(r, "left site (0, 1)"), "breakpoint of left site (0, 1) and right site (2, 0) at sweep -1: (0.83772, 0.17544)");
  EXPECT_EQ(LineWith(r, "circle"),
            "circle through (0, 0), (1, 2), (3, 1): centre (1.50000, 0.50000), radius 1.58114, lowest point -1.08114, its "
            "breakpoints converge");
}

TEST(VoronoiDemo, ABadLineOrArgumentIsRefused) {
  TempDir tmp;
  tmp.Write("sites.txt", "1 2\nthree 4\n");
  ToolRun r = Tool({"--input", tmp.str("sites.txt")});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("sites.txt:2: not \"x y\": three 4"), std::string::npos) << r.err;
  // A coordinate that a float cannot hold is refused with its line, never
  // read as an infinity, and so is one beyond the diagram's range; one too
  // small to tell from 0 is 0.
  struct Row {
    const char* line;
    const char* reason;  // empty: accepted
  };
  const Row rows[] = {
      {"3 -1e39", "\"-1e39\" does not fit a float"},
      {"3.5e38 0", "\"3.5e38\" does not fit a float"},
      {"1e400 0", "\"1e400\" does not fit a float"},
      {"nan 1", "\"nan\" is not finite"},
      {"1 -inf", "\"-inf\" is not finite"},
      {"2e9 1", "\"2e9\" lies beyond 1e9"},
      {"1 2 3", "not \"x y\""},
      {"7", "not \"x y\""},
      {"0x10 1", "not \"x y\""},
      {"1e-50 +2", ""},
      {"  -1e9\t1000000000  ", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    tmp.Write("line.txt", std::string("# three sites before it\n0 0\n\n") + row.line + "\n5 6\n");
    const ToolRun t = Tool({"--input", tmp.str("line.txt")});
    if (row.reason[0] == '\0') {
      EXPECT_EQ(t.code, 0) << t.err;
      EXPECT_EQ(LineWith(t, "sites: "), "sites: 3");  // nothing moved, no frames
    } else {
      EXPECT_EQ(t.code, 2);
      EXPECT_NE(t.err.find("line.txt:4: " + std::string(row.reason)), std::string::npos) << t.err;
    }
  }
  EXPECT_EQ(Tool({"--sites", "many"}).code, 2);
  EXPECT_EQ(Tool({"--colour"}).code, 2);
  EXPECT_EQ(Tool({"--input", tmp.str("missing.txt")}).code, 2);
}

TEST(VoronoiDemo, ALineWithoutEndIsRefusedAtTheLineLimit) {
  // A source whose line never ends (a device, a file with no line break)
  // costs the longest line's room, not all the memory there is: here the
  // tool runs with a gigabyte to take, and /dev/zero would give it more.
  Process p({"/bin/sh", "-c", "ulimit -v 1000000 && exec " + kTool + " --input /dev/zero"});
  p.RestOfOutput();
  EXPECT_EQ(p.Wait(), 2);
  EXPECT_NE(p.Errors().find("/dev/zero:1: longer than 4096 characters"), std::string::npos) << p.Errors();
  // A line within the limit is read as before, the last one without its line break too.
  TempDir tmp;
  tmp.Write("sites.txt", "0 0\n" + std::string(4090, ' ') + "1 2\n5 5");
  const ToolRun r = Tool({"--input", tmp.str("sites.txt")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(LineWith(r, "sites: "), "sites: 3");
  tmp.Write("long.txt", "0 0\n" + std::string(4094, ' ') + "1 2\n");
  const ToolRun l = Tool({"--input", tmp.str("long.txt")});
  EXPECT_EQ(l.code, 2);
  EXPECT_NE(l.err.find("long.txt:2: longer than 4096 characters"), std::string::npos) << l.err;
}

}  // namespace
