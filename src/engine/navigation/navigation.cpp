#include "engine/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace engine {
namespace {

constexpr int kMaxPolys = 512;
constexpr float kSnapExtent = 2.0f;  // how far a path's ends may lie from the mesh
constexpr unsigned char kWalkArea = RC_WALKABLE_AREA;
constexpr long long kMaxCells = 4096LL * 4096LL;

struct NavWorld {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  std::vector<std::uint8_t> data;   // the tile's bytes (owned here, not by Detour, which links inside them)
  std::vector<std::uint8_t> baked;  // the same bytes as they were given, for BakeData
  dtQueryFilter filter;
  std::mt19937 rng{0x5eed};
  dtPolyRef polys[kMaxPolys];
  float straight[NavMeshPath::kMaxCorners * 3];

  void Clear() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    data.clear();
    baked.clear();
  }
  ~NavWorld() { Clear(); }
};

NavWorld& World() {
  static NavWorld w;
  return w;
}

float Random01() {
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(World().rng);
}

using engine::Finite;  // beside the matrix test below

void FilterFor(int areaMask) {
  World().filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  World().filter.setExcludeFlags(0);
}

// How far apart two points are, in doubles: a point far off the mesh
// (1e30) is as far from it as it is, not endlessly far.
double Distance(const Vector3& a, const float b[3]) {
  const double dx = double(a.x) - b[0], dy = double(a.y) - b[1], dz = double(a.z) - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
float Gap(const Vector3& a, const float b[3]) {
  const float d = dtVdist(&a.x, b);
  return std::isfinite(d) ? d : static_cast<float>(Distance(a, b));
}

// The polygon nearest to a point among those a search box meets, scored as
// Detour's nearest-polygon query scores them (a point over a polygon and
// within the agents' climb of it is on it), in doubles. Detour's point
// tests square their distances in floats: a point farther off the mesh's
// bounds than kFarOff is measured from the nearest point that is not.
class NearestToPoint final : public dtPolyQuery {
 public:
  static constexpr float kFarOff = 1.0e6f;
  NearestToPoint(const dtNavMeshQuery& query, const Vector3& p, const dtMeshHeader& bounds) : query_(query) {
    for (int k = 0; k < 3; ++k) p_[k] = std::clamp(p[k], bounds.bmin[k] - kFarOff, bounds.bmax[k] + kFarOff);
  }
  void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      bool over = false;
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &p_.x, closest, &over))) continue;
      double d = 0.0;
      if (over) {
        const double up = std::abs(double(p_.y) - closest[1]) - tile->header->walkableClimb;
        d = up > 0.0 ? up * up : 0.0;
      } else {
        d = Distance(p_, closest);
        d *= d;
      }
      if (ref != 0 && !(d < best)) continue;
      best = d;
      ref = refs[i];
      dtVcopy(point, closest);
    }
  }
  dtPolyRef ref = 0;
  float point[3] = {0.0f, 0.0f, 0.0f};

 private:
  const dtNavMeshQuery& query_;
  Vector3 p_;
  double best = 0.0;
};

// The nearest polygon within `extent` (per axis) that also lies within
// `maxDistance` of p; 0 when none. Detour walks every tile cell its search
// box spans across the ground, the mesh's one tile or not, and converts the
// box's corners to int cells: a box that reaches past the mesh by more than
// the mesh's own size (a huge or endless extent, or a point far off) is
// first cut to the mesh's bounds, where every polygon lies, and the
// polygons found are scored against p itself.
dtPolyRef Nearest(const Vector3& p, float extent, float maxDistance, float out[3]) {
  NavWorld& w = World();
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(w.mesh)->getTile(0);
  if (!tile || !tile->header) return 0;
  constexpr double kSlack = 1.0;  // polygon bounds are rounded outwards to the tile's grid
  double lo[3], hi[3];
  bool cut = false;
  for (int k = 0; k < 3; ++k) {
    const double bmin = tile->header->bmin[k] - kSlack, bmax = tile->header->bmax[k] + kSlack;
    lo[k] = double(p[k]) - extent;
    hi[k] = double(p[k]) + extent;
    if (!(lo[k] <= bmax && hi[k] >= bmin)) return 0;  // (or no number)
    const double size = std::max(bmax - bmin, 1.0);
    if (k != 1 && (lo[k] < bmin - size || hi[k] > bmax + size)) cut = true;
    lo[k] = std::max(lo[k], bmin);
    hi[k] = std::min(hi[k], bmax);
  }
  dtPolyRef ref = 0;
  if (!cut) {
    const float half[3] = {extent, extent, extent};
    if (dtStatusFailed(w.query->findNearestPoly(&p.x, half, &w.filter, &ref, out)) || ref == 0) return 0;
  } else {
    float center[3], half[3];
    for (int k = 0; k < 3; ++k) {
      center[k] = static_cast<float>((lo[k] + hi[k]) * 0.5);
      half[k] = static_cast<float>((hi[k] - lo[k]) * 0.5);
    }
    NearestToPoint nearest(*w.query, p, *tile->header);
    if (dtStatusFailed(w.query->queryPolygons(center, half, &w.filter, &nearest)) || nearest.ref == 0) return 0;
    ref = nearest.ref;
    dtVcopy(out, nearest.point);
  }
  return Gap(p, out) <= maxDistance ? ref : 0;
}

// The box's eight corners and twelve triangles, wound so that the top faces
// up (a mirroring placement turns the winding back).
void AddBox(const NavMeshBox& b, std::vector<float>& verts, std::vector<int>& tris) {
  const int base = static_cast<int>(verts.size() / 3);
  const Vector3 half = b.size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    const Vector3 local = b.center + Vector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                             (i & 4) ? half.z : -half.z);
    const Vector4 w = b.toWorld * Vector4(local, 1.0f);
    verts.push_back(w.x);
    verts.push_back(w.y);
    verts.push_back(w.z);
  }
  // Counter-clockwise seen from outside in Recast's (right-handed, y-up) terms.
  static const int kFaces[12][3] = {{2, 6, 7}, {2, 7, 3},   // top (+y)
                                    {0, 1, 5}, {0, 5, 4},   // bottom
                                    {0, 4, 6}, {0, 6, 2},   // -x
                                    {1, 3, 7}, {1, 7, 5},   // +x
                                    {0, 2, 3}, {0, 3, 1},   // -z
                                    {4, 5, 7}, {4, 7, 6}};  // +z
  const bool mirrored = glm::determinant(glm::mat3(b.toWorld)) < 0.0f;
  for (const auto& f : kFaces) {
    tris.push_back(base + f[0]);
    tris.push_back(base + (mirrored ? f[2] : f[1]));
    tris.push_back(base + (mirrored ? f[1] : f[2]));
  }
}

// The box's outline seen from above (the convex hull of its corners in x
// and z, counter-clockwise) and its height range; the number of hull points.
int Footprint(const NavMeshBox& b, float* hull, float& ymin, float& ymax) {
  const Vector3 half = b.size * 0.5f;
  Vector2 pts[8];
  for (int i = 0; i < 8; ++i) {
    const Vector3 local = b.center + Vector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                             (i & 4) ? half.z : -half.z);
    const Vector4 w = b.toWorld * Vector4(local, 1.0f);
    pts[i] = Vector2(w.x, w.z);
    ymin = i == 0 ? w.y : std::min(ymin, w.y);
    ymax = i == 0 ? w.y : std::max(ymax, w.y);
  }
  std::sort(std::begin(pts), std::end(pts), [](const Vector2& a, const Vector2& c) {
    return a.x < c.x || (a.x == c.x && a.y < c.y);
  });
  const auto cross = [](const Vector2& o, const Vector2& a, const Vector2& c) {
    return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x);
  };
  Vector2 out[16];
  int k = 0;
  for (int i = 0; i < 8; ++i) {  // lower chain
    while (k >= 2 && cross(out[k - 2], out[k - 1], pts[i]) <= 0.0f) --k;
    out[k++] = pts[i];
  }
  for (int i = 6, low = k + 1; i >= 0; --i) {  // upper chain
    while (k >= low && cross(out[k - 2], out[k - 1], pts[i]) <= 0.0f) --k;
    out[k++] = pts[i];
  }
  const int n = std::min(k - 1, 8);
  for (int i = 0; i < n; ++i) {
    hull[i * 3] = out[i].x;
    hull[i * 3 + 1] = ymin;
    hull[i * 3 + 2] = out[i].y;
  }
  return n;
}

bool Finite(const Matrix4x4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

bool Adopt(std::vector<std::uint8_t> bytes) {
  NavWorld& w = World();
  w.Clear();
  w.baked = bytes;
  w.data = std::move(bytes);
  w.mesh = dtAllocNavMesh();
  w.query = dtAllocNavMeshQuery();
  if (!w.mesh || !w.query ||
      dtStatusFailed(w.mesh->init(w.data.data(), static_cast<int>(w.data.size()), 0)) ||
      dtStatusFailed(w.query->init(w.mesh, 2048))) {
    w.Clear();
    return false;
  }
  return true;
}

struct RecastScratch {
  rcContext ctx{false};
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastScratch() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// Recast's failure, named for the caller.
std::vector<std::uint8_t> Failed(std::string* error, const char* what) {
  if (error) *error = what;
  return {};
}

}  // namespace

std::vector<std::uint8_t> NavMesh::Bake(const std::vector<NavMeshBox>& boxes, const NavMeshBuildSettings& s,
                                        std::string* error) {
  if (error) error->clear();
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  bool anyWalkable = false;
  for (const NavMeshBox& b : boxes) {
    if (!Finite(b.toWorld) || !Finite(b.center) || !Finite(b.size)) continue;
    const std::size_t first = tris.size() / 3;
    AddBox(b, verts, tris);
    areas.resize(tris.size() / 3, RC_NULL_AREA);
    if (b.walkable) {
      anyWalkable = true;
      std::fill(areas.begin() + static_cast<std::ptrdiff_t>(first), areas.end(), kWalkArea);
    }
  }
  if (!anyWalkable) return Failed(error, "no walkable source");

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = cfg.ch;
  const int nverts = static_cast<int>(verts.size() / 3);
  const int ntris = static_cast<int>(tris.size() / 3);
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // One tile: a grid beyond this would take more memory than a scene may.
  if (cfg.width <= 0 || cfg.height <= 0 || static_cast<long long>(cfg.width) * cfg.height > kMaxCells)
    return Failed(error, "the ground is too large for one tile at this cell size");

  RecastScratch r;
  // Walkable sources stay walkable only where their faces are flat enough
  // (their sides and undersides are not).
  rcClearUnwalkableTriangles(&r.ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
  r.hf = rcAllocHeightfield();
  if (!r.hf || !rcCreateHeightfield(&r.ctx, *r.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Failed(error, "height field");
  if (!rcRasterizeTriangles(&r.ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *r.hf, cfg.walkableClimb))
    return Failed(error, "rasterise");
  rcFilterLowHangingWalkableObstacles(&r.ctx, cfg.walkableClimb, *r.hf);
  rcFilterLedgeSpans(&r.ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf);
  rcFilterWalkableLowHeightSpans(&r.ctx, cfg.walkableHeight, *r.hf);
  r.chf = rcAllocCompactHeightfield();
  if (!r.chf || !rcBuildCompactHeightfield(&r.ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf, *r.chf))
    return Failed(error, "compact height field");
  // A box is rasterised as its faces only: an obstacle's inside would read
  // as ground under a roof. Its whole volume is cut out, before the ground
  // is eroded, so that agents keep their radius from it.
  for (const NavMeshBox& b : boxes) {
    if (b.walkable || !Finite(b.toWorld) || !Finite(b.center) || !Finite(b.size)) continue;
    float hull[8 * 3];
    float ymin = 0.0f, ymax = 0.0f;
    const int n = Footprint(b, hull, ymin, ymax);
    if (n >= 3) rcMarkConvexPolyArea(&r.ctx, hull, n, ymin, ymax, RC_NULL_AREA, *r.chf);
  }
  if (!rcErodeWalkableArea(&r.ctx, cfg.walkableRadius, *r.chf)) return Failed(error, "erode");
  if (!rcBuildDistanceField(&r.ctx, *r.chf) ||
      !rcBuildRegions(&r.ctx, *r.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Failed(error, "regions");
  r.cset = rcAllocContourSet();
  if (!r.cset || !rcBuildContours(&r.ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.cset))
    return Failed(error, "contours");
  r.pmesh = rcAllocPolyMesh();
  if (!r.pmesh || !rcBuildPolyMesh(&r.ctx, *r.cset, cfg.maxVertsPerPoly, *r.pmesh)) return Failed(error, "polygons");
  r.dmesh = rcAllocPolyMeshDetail();
  if (!r.dmesh ||
      !rcBuildPolyMeshDetail(&r.ctx, *r.pmesh, *r.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *r.dmesh))
    return Failed(error, "detail mesh");
  if (r.pmesh->npolys == 0) return Failed(error, "nothing walkable is left");
  for (int i = 0; i < r.pmesh->npolys; ++i) {
    r.pmesh->flags[i] = r.pmesh->areas[i] == kWalkArea ? 1 : 0;
  }

  dtNavMeshCreateParams p{};
  p.verts = r.pmesh->verts;
  p.vertCount = r.pmesh->nverts;
  p.polys = r.pmesh->polys;
  p.polyAreas = r.pmesh->areas;
  p.polyFlags = r.pmesh->flags;
  p.polyCount = r.pmesh->npolys;
  p.nvp = r.pmesh->nvp;
  p.detailMeshes = r.dmesh->meshes;
  p.detailVerts = r.dmesh->verts;
  p.detailVertsCount = r.dmesh->nverts;
  p.detailTris = r.dmesh->tris;
  p.detailTriCount = r.dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentClimb;
  rcVcopy(p.bmin, r.pmesh->bmin);
  rcVcopy(p.bmax, r.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* out = nullptr;
  int outSize = 0;
  if (!dtCreateNavMeshData(&p, &out, &outSize)) return Failed(error, "Detour data");
  std::vector<std::uint8_t> bytes(out, out + outSize);
  dtFree(out);
  return bytes;
}

namespace {

// The boxes of the world's sources whose colliders take part in physics.
std::vector<NavMeshBox> WorldBoxes() {
  std::vector<NavMeshBox> boxes;
  for (NavMeshSource* src : GameObject::FindObjectsOfType<NavMeshSource>()) {
    auto* box = src->gameObject()->GetComponent<BoxCollider>();
    if (!box || !box->inWorld()) continue;
    boxes.push_back({box->transform()->localToWorldMatrix(), box->center(), box->size(), src->walkable});
  }
  return boxes;
}

bool AnyWalkable(const std::vector<NavMeshBox>& boxes) {
  return std::any_of(boxes.begin(), boxes.end(), [](const NavMeshBox& b) { return b.walkable; });
}

}  // namespace

bool NavMesh::Build(const NavMeshBuildSettings& s) {
  const std::vector<NavMeshBox> boxes = WorldBoxes();
  std::string error;
  std::vector<std::uint8_t> bytes = Bake(boxes, s, &error);
  if (bytes.empty()) {
    Debug::LogError("NavMesh.Build: " + error);
    return false;
  }
  if (!Adopt(std::move(bytes))) {
    Debug::LogError("NavMesh.Build: Detour mesh");
    return false;
  }
  return true;
}

std::vector<std::uint8_t> NavMesh::BakeData() { return World().baked; }

namespace {

// Whether every index inside a tile whose counts fit its bytes stays within
// the arrays it indexes. Detour follows them unchecked: a polygon's corner
// into the vertices, its neighbour into the polygons, a detail mesh into
// the detail vertices and triangles, a tree leaf into the polygons, an
// off-mesh link into the polygons (whose links Detour writes at the load).
bool IndicesHold(const std::vector<std::uint8_t>& data, const dtMeshHeader& h) {
  const auto a4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  const auto at = [&data](std::size_t offset, auto& out) { std::memcpy(&out, data.data() + offset, sizeof out); };
  const std::size_t verts = a4(sizeof(dtMeshHeader));
  const std::size_t polys = verts + a4(12u * static_cast<std::size_t>(h.vertCount));
  const std::size_t details = polys + a4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount)) +
                              a4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount));
  const std::size_t tris = details + a4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount)) +
                           a4(12u * static_cast<std::size_t>(h.detailVertCount));
  const std::size_t nodes = tris + a4(4u * static_cast<std::size_t>(h.detailTriCount));
  const std::size_t cons = nodes + a4(sizeof(dtBVNode) * static_cast<std::size_t>(h.bvNodeCount));
  if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount > h.polyCount - h.offMeshBase) return false;
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly p;
    at(polys + sizeof(dtPoly) * static_cast<std::size_t>(i), p);
    const bool offMesh = p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
    if (p.vertCount > DT_VERTS_PER_POLYGON || p.vertCount < (offMesh ? 2 : 3)) return false;
    for (int k = 0; k < p.vertCount; ++k) {
      if (p.verts[k] >= h.vertCount) return false;
      if (!(p.neis[k] & DT_EXT_LINK) && p.neis[k] > h.polyCount) return false;
    }
    if (offMesh) continue;
    if (i >= h.detailMeshCount) return false;
    dtPolyDetail d;
    at(details + sizeof(dtPolyDetail) * static_cast<std::size_t>(i), d);
    if (std::uint64_t{d.vertBase} + d.vertCount > static_cast<std::uint64_t>(h.detailVertCount) ||
        std::uint64_t{d.triBase} + d.triCount > static_cast<std::uint64_t>(h.detailTriCount))
      return false;
    for (unsigned t = 0; t < d.triCount; ++t)
      for (std::size_t k = 0; k < 3; ++k)
        if (data[tris + 4u * (std::size_t{d.triBase} + t) + k] >= p.vertCount + d.vertCount) return false;
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode n;
    at(nodes + sizeof(dtBVNode) * static_cast<std::size_t>(i), n);
    if (n.i >= 0 ? n.i >= h.polyCount : n.i < -(h.bvNodeCount - i)) return false;
  }
  for (int i = 0; i < h.offMeshConCount; ++i) {
    dtOffMeshConnection c;
    at(cons + sizeof(dtOffMeshConnection) * static_cast<std::size_t>(i), c);
    if (c.poly >= h.polyCount) return false;
  }
  return true;
}

}  // namespace

bool NavMesh::CheckData(const std::vector<std::uint8_t>& data, std::string* why) {
  const auto no = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // Detour trusts the header it reads: check size, magic and version first.
  if (data.size() < sizeof(dtMeshHeader)) return no("data too short for a navigation mesh");
  dtMeshHeader h;
  std::memcpy(&h, data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return no("not a navigation mesh");
  // Detour reads the tile's arrays by the header's counts: they must fit.
  const auto a4 = [](long long n) { return (n + 3) & ~3LL; };
  const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  bool sane = std::all_of(std::begin(counts), std::end(counts), [](int c) { return c >= 0 && c < (1 << 24); });
  if (sane) {
    const long long need = a4(sizeof(dtMeshHeader)) + a4(12LL * h.vertCount) + a4(sizeof(dtPoly) * 1LL * h.polyCount) +
                           a4(sizeof(dtLink) * 1LL * h.maxLinkCount) +
                           a4(sizeof(dtPolyDetail) * 1LL * h.detailMeshCount) + a4(12LL * h.detailVertCount) +
                           a4(4LL * h.detailTriCount) + a4(sizeof(dtBVNode) * 1LL * h.bvNodeCount) +
                           a4(sizeof(dtOffMeshConnection) * 1LL * h.offMeshConCount);
    sane = static_cast<long long>(data.size()) >= need;
  }
  if (!sane) return no("the navigation mesh is truncated");
  if (!IndicesHold(data, h)) return no("the navigation mesh names a vertex, polygon or triangle it does not hold");
  return true;
}

bool NavMesh::LoadData(const std::vector<std::uint8_t>& data) {
  std::string why;
  if (!CheckData(data, &why)) {
    Debug::LogError("NavMesh.LoadData: " + why);
    World().Clear();
    return false;
  }
  if (!Adopt(data)) {
    Debug::LogError("NavMesh.LoadData: the mesh does not load");
    return false;
  }
  return true;
}

// ---- baked files and scenes ----

namespace {

constexpr char kFileMagic[4] = {'Z', 'Q', 'N', 'M'};
constexpr std::uint32_t kFileFormat = 1;
constexpr std::size_t kFileHeader = 4 + 4 + 4 + 8;  // magic, format, tile size, checksum

// FNV-1a over the tile: a flipped or lost byte changes it.
std::uint64_t Checksum(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ULL;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t GetLe(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// A number of the settings object, when it is one and lies in range.
void Setting(const nlohmann::json& j, const char* key, float lo, float hi, float& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_number() || !(it->get<float>() >= lo && it->get<float>() <= hi)) {
    Debug::LogWarning(std::string("Navigation settings: \"") + key + "\" must be a number from " + std::to_string(lo) +
                      " to " + std::to_string(hi) + "; the default is kept");
    return;
  }
  out = it->get<float>();
}

bool ReadVec3(const nlohmann::json& j, const char* key, Vector3& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 3) return false;
  for (std::size_t k = 0; k < 3; ++k)
    if (!(*it)[k].is_number()) return false;
  out = Vector3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
  return true;
}

// The components of a node of that type.
const nlohmann::json* ComponentOf(const nlohmann::json& node, std::string_view type) {
  auto comps = node.find("components");
  if (comps == node.end() || !comps->is_array()) return nullptr;
  for (const auto& c : *comps) {
    if (!c.is_object()) continue;
    auto t = c.find("type");
    if (t != c.end() && t->is_string() && t->get<std::string>() == type) return &c;
  }
  return nullptr;
}

void CollectBoxes(const nlohmann::json& node, const Matrix4x4& parent, int depth, std::vector<NavMeshBox>& out) {
  if (depth > SceneDescription::kMaxDepth) return;
  if (auto a = node.find("active"); a != node.end() && a->is_boolean() && !a->get<bool>()) return;
  const Matrix4x4 world = parent * Template::LocalMatrix(node);
  const nlohmann::json* src = ComponentOf(node, "NavMeshSource");
  const nlohmann::json* box = ComponentOf(node, "BoxCollider");
  if (src && box) {
    const auto en = box->find("enabled");
    if (en == box->end() || !en->is_boolean() || en->get<bool>()) {
      NavMeshBox b;
      b.toWorld = world;
      ReadVec3(*box, "center", b.center);
      ReadVec3(*box, "size", b.size);
      if (auto w = src->find("walkable"); w != src->end() && w->is_boolean()) b.walkable = w->get<bool>();
      out.push_back(b);
    }
  }
  if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
    for (const auto& k : *kids)
      if (k.is_object()) CollectBoxes(k, world, depth + 1, out);
}

}  // namespace

std::vector<std::uint8_t> NavMesh::EncodeBakedFile(const std::vector<std::uint8_t>& tile) {
  std::vector<std::uint8_t> out(std::begin(kFileMagic), std::end(kFileMagic));
  out.reserve(kFileHeader + tile.size());
  PutLe(out, kFileFormat, 4);
  PutLe(out, tile.size(), 4);
  PutLe(out, Checksum(tile.data(), tile.size()), 8);
  out.insert(out.end(), tile.begin(), tile.end());
  return out;
}

bool NavMesh::DecodeBakedFile(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& tile,
                              std::string* why) {
  const auto no = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  tile.clear();
  if (file.size() < kFileHeader) return no("the baked file is truncated");
  if (!std::equal(std::begin(kFileMagic), std::end(kFileMagic), file.begin())) return no("not a baked navigation mesh");
  if (GetLe(file.data() + 4, 4) != kFileFormat) return no("a baked navigation mesh of another format");
  const std::uint64_t size = GetLe(file.data() + 8, 4);
  if (file.size() - kFileHeader < size) return no("the baked file is truncated");
  if (file.size() - kFileHeader > size) return no("the baked file has bytes beyond its mesh");
  if (Checksum(file.data() + kFileHeader, size) != GetLe(file.data() + 12, 8)) return no("the baked file is damaged");
  tile.assign(file.begin() + kFileHeader, file.end());
  return CheckData(tile, why);
}

std::vector<NavMeshBox> NavMesh::SourcesOf(const SceneDescription& scene) {
  std::vector<NavMeshBox> out;
  for (std::size_t i = 0; i < scene.rootCount(); ++i) CollectBoxes(scene.root(i), Matrix4x4(1.0f), 1, out);
  return out;
}

NavMeshBuildSettings NavMesh::SettingsOf(const SceneDescription& scene) {
  NavMeshBuildSettings s;
  const nlohmann::json& j = scene.navigation();
  if (!j.is_object()) return s;
  Setting(j, "agentRadius", 0.0f, 50.0f, s.agentRadius);
  Setting(j, "agentHeight", 0.1f, 50.0f, s.agentHeight);
  Setting(j, "agentClimb", 0.0f, 50.0f, s.agentClimb);
  Setting(j, "agentSlope", 0.0f, 90.0f, s.agentSlope);
  Setting(j, "cellSize", 0.01f, 10.0f, s.cellSize);
  Setting(j, "cellHeight", 0.01f, 10.0f, s.cellHeight);
  return s;
}

namespace {

// The meshes of the scenes loaded from descriptions, by scene handle (an
// empty tile: the scene has none); the mesh in use is the active scene's.
std::map<int, std::vector<std::uint8_t>>& SceneTiles() {
  static std::map<int, std::vector<std::uint8_t>> tiles;
  return tiles;
}

void UseTile(const std::vector<std::uint8_t>& tile) {
  if (tile.empty()) {
    NavMesh::Clear();
  } else if (tile != World().baked && !Adopt(tile)) {
    Debug::LogError("NavMesh: Detour refuses the scene's navigation mesh");
  }
}

}  // namespace

void NavMesh::ApplyLoadedScene(const SceneDescription& scene, int sceneHandle, bool single) {
  if (single) SceneTiles().clear();
  std::vector<std::uint8_t> tile;
  if (const auto& file = scene.navMeshFile()) {
    std::string why;
    if (!DecodeBakedFile(*file, tile, &why)) {
      Debug::LogError("Scene '" + scene.name() + "': its baked navigation mesh does not load (" + why +
                      "); the scene has no navigation mesh");
      tile.clear();
    }
  } else if (AnyWalkable(WorldBoxes())) {
    // Scenes that were not packed (registered from data in code) carry
    // their sources only: the mesh is built at load, from the world's.
    if (Build(SettingsOf(scene))) tile = World().baked;
    SceneTiles()[sceneHandle] = tile;
    return;
  }
  SceneTiles()[sceneHandle] = tile;
  if (single) UseTile(tile);
}

void NavMesh::OnActiveScene(int sceneHandle) {
  auto it = SceneTiles().find(sceneHandle);
  if (it != SceneTiles().end()) UseTile(it->second);
}

void NavMesh::OnSceneUnloaded(int sceneHandle) { SceneTiles().erase(sceneHandle); }

bool NavMesh::hasMesh() { return World().query != nullptr; }
void NavMesh::Clear() { World().Clear(); }
void NavMesh::SetRandomSeed(std::uint32_t seed) { World().rng.seed(seed); }

bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  if (!Finite(source) || std::isnan(maxDistance) || maxDistance < 0.0f) {
    Debug::LogError("NavMesh.SamplePosition: the point or the distance is not a number");
    return false;
  }
  if (!hasMesh()) return false;
  FilterFor(areaMask);
  // An endless distance searches the whole mesh.
  const float extent = std::isinf(maxDistance) ? std::numeric_limits<float>::max() : maxDistance;
  float pt[3];
  const dtPolyRef ref = Nearest(source, extent, maxDistance, pt);
  if (!ref) return false;
  hit.position = Vector3(pt[0], pt[1], pt[2]);
  hit.distance = Gap(source, pt);
  hit.hit = true;
  unsigned char area = 0;
  World().mesh->getPolyArea(ref, &area);
  hit.mask = 1 << (area & 31);
  return true;
}

bool NavMesh::RandomPoint(Vector3& out) {
  if (!hasMesh()) return false;
  FilterFor(AllAreas);
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(World().query->findRandomPoint(&World().filter, Random01, &ref, pt)) || !ref) return false;
  out = Vector3(pt[0], pt[1], pt[2]);
  return true;
}

bool NavMesh::CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  if (!Finite(source) || !Finite(target)) {
    Debug::LogError("NavMesh.CalculatePath: a point is not a number");
    return false;
  }
  if (!hasMesh()) return false;
  NavWorld& w = World();
  FilterFor(areaMask);
  float a[3], b[3];
  const dtPolyRef ra = Nearest(source, kSnapExtent, kSnapExtent, a);
  const dtPolyRef rb = Nearest(target, kSnapExtent, kSnapExtent, b);
  if (!ra || !rb) return false;
  int npolys = 0;
  const dtStatus st = w.query->findPath(ra, rb, a, b, &w.filter, w.polys, &npolys, kMaxPolys);
  if (dtStatusFailed(st) || npolys == 0) return false;
  // A partial path ends on the reachable polygon nearest to the target.
  float end[3];
  dtVcopy(end, b);
  const bool partial = w.polys[npolys - 1] != rb || dtStatusDetail(st, DT_PARTIAL_RESULT);
  if (partial) w.query->closestPointOnPoly(w.polys[npolys - 1], b, end, nullptr);
  int ncorners = 0;
  if (dtStatusFailed(w.query->findStraightPath(a, end, w.polys, npolys, w.straight, nullptr, nullptr, &ncorners,
                                               NavMeshPath::kMaxCorners)))
    return false;
  for (int i = 0; i < ncorners; ++i)
    path.corners.emplace_back(w.straight[i * 3], w.straight[i * 3 + 1], w.straight[i * 3 + 2]);
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// ---- agents ----

bool NavMeshAgent::isOnNavMesh() const {
  if (!NavMesh::hasMesh()) return false;
  FilterFor(NavMesh::AllAreas);
  float pt[3];
  return Nearest(transform()->position(), kSnapExtent, kSnapExtent, pt) != 0;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  ++writes_;
  if (!Finite(target)) {
    Debug::LogError("NavMeshAgent.SetDestination: the point is not a number");
    return false;
  }
  static NavMeshPath path;  // agents are stepped on the main thread only
  if (!NavMesh::CalculatePath(transform()->position(), target, NavMesh::AllAreas, path)) {
    status_ = NavMeshPathStatus::PathInvalid;
    return false;
  }
  corners_.assign(path.corners.begin(), path.corners.end());
  next_ = corners_.size() > 1 ? 1 : 0;
  destination_ = corners_.back();
  status_ = path.status;
  return true;
}

bool NavMeshAgent::Warp(const Vector3& position) {
  ++writes_;
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(position, hit, kSnapExtent)) {
    Debug::LogError("NavMeshAgent.Warp: the point is not on the navigation mesh");
    return false;
  }
  transform()->SetPosition(hit.position);
  DropPath();
  return true;
}

void NavMeshAgent::ResetPath() {
  ++writes_;
  DropPath();
}

void NavMeshAgent::DropPath() {
  corners_.clear();
  next_ = 0;
  velocity_ = Vector3(0.0f);
  speedNow_ = 0.0f;
  status_ = NavMeshPathStatus::PathInvalid;
}

void NavMeshAgent::Move(const Vector3& offset) {
  ++writes_;
  if (!Finite(offset) || !NavMesh::hasMesh()) return;
  NavWorld& w = World();
  FilterFor(NavMesh::AllAreas);
  float start[3];
  const dtPolyRef ref = Nearest(transform()->position(), kSnapExtent, kSnapExtent, start);
  if (!ref) return;
  const Vector3 to = Vector3(start[0], start[1], start[2]) + offset;
  float result[3];
  int visited = 0;
  if (dtStatusFailed(w.query->moveAlongSurface(ref, start, &to.x, &w.filter, result, w.polys, &visited, kMaxPolys)))
    return;
  // The surface move keeps the start's height: take the mesh's height there.
  float h = result[1];
  if (visited > 0) w.query->getPolyHeight(w.polys[visited - 1], result, &h);
  transform()->SetPosition(Vector3(result[0], h, result[2]));
}

float NavMeshAgent::remainingDistance() const {
  if (corners_.empty()) return 0.0f;
  Vector3 at = transform()->position();
  float d = 0.0f;
  for (std::size_t i = next_; i < corners_.size(); ++i) {
    d += glm::length(corners_[i] - at);
    at = corners_[i];
  }
  return d;
}

void NavMeshAgent::CountChangedSettings() {
  const Settings now = CurrentSettings();
  const int changed = (now.speed != seen_.speed) + (now.acceleration != seen_.acceleration) +
                      (now.angularSpeed != seen_.angularSpeed) + (now.stoppingDistance != seen_.stoppingDistance) +
                      (now.radius != seen_.radius) + (now.height != seen_.height) +
                      (now.updateRotation != seen_.updateRotation) + (now.autoBraking != seen_.autoBraking) +
                      (now.obstacleAvoidanceType != seen_.obstacleAvoidanceType);
  if (changed == 0) return;
  writes_ += static_cast<std::uint64_t>(changed);
  seen_ = now;
}

void NavMeshAgent::Update() {
  CountChangedSettings();
  if (corners_.empty()) return;
  if (stopped_) {
    velocity_ = Vector3(0.0f);
    speedNow_ = 0.0f;
    return;
  }
  // A frame of no time (a paused clock) changes nothing: the walk goes on
  // at the speed it had, not from standing.
  const float dt = Time::deltaTime();
  if (!(dt > 0.0f)) return;
  const float left = remainingDistance();
  if (left < stoppingDistance || left <= kPathEndDistance) {
    velocity_ = Vector3(0.0f);
    speedNow_ = 0.0f;
    return;
  }
  // Speed up at `acceleration`; with auto braking, slow so as to stop at the
  // end. The braking aims a little inside the stopping distance, so that
  // the walk ends below it and not on it.
  constexpr float kInside = 0.01f;
  float target = speed;
  if (autoBraking && acceleration > 0.0f) {
    const float toStop = std::max(left - stoppingDistance + kInside, 0.0f);
    target = std::min(target, std::sqrt(2.0f * acceleration * toStop));
  }
  if (speedNow_ < target)
    speedNow_ = std::min(target, speedNow_ + acceleration * dt);
  else
    speedNow_ = target;
  // A speed or an acceleration below 0 (a script's) stands the agent still;
  // a walking speed left below 0 would hold the walk as long again after
  // the settings are good, or for good once it is endless.
  if (!(speedNow_ > 0.0f)) speedNow_ = 0.0f;
  float step = std::min(speedNow_ * dt, left);
  Vector3 at = transform()->position();
  Vector3 heading(0.0f);
  while (step > 0.0f && next_ < corners_.size()) {
    const Vector3 to = corners_[next_] - at;
    const float len = glm::length(to);
    if (len > 1e-6f) heading = to / len;
    if (len <= step) {
      at = corners_[next_];
      step -= len;
      ++next_;
    } else {
      at += heading * step;
      step = 0.0f;
    }
  }
  if (next_ >= corners_.size()) next_ = corners_.size() - 1;
  velocity_ = heading * speedNow_;
  transform()->SetPosition(at);
  const Vector3 flat(heading.x, 0.0f, heading.z);
  if (updateRotation && glm::length(flat) > 1e-4f) {
    const float yaw = glm::degrees(std::atan2(flat.x, flat.z));
    const float cur = transform()->eulerAngles().y;
    float delta = std::remainder(yaw - cur, 360.0f);
    const float maxTurn = angularSpeed * dt;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    transform()->SetEulerAngles(Vector3(0.0f, cur + delta, 0.0f));
  }
}

namespace {

// An agent's number, taken only when finite and not negative: the steering
// divides and takes roots.
template <class V>
struct SteeringNumberField {
  static constexpr bool kFieldAdapter = true;
  V& v;
  void Save(FieldSaver& f, const char* key) const { f(key, v); }
  template <class L>
  bool Load(L& f, const char* key) {
    float x = 0.0f;
    if (!f.Read(key, x) || !std::isfinite(x) || x < 0.0f) return false;
    v = x;
    return true;
  }
};
template <class V>
SteeringNumberField<V> SteeringNumber(V& v) {
  return {v};
}

}  // namespace

void RegisterNavigationComponents() {
  ComponentRegistry::Register<NavMeshSource>("NavMeshSource", [](auto& f, auto& s) { f("walkable", s.walkable); });
  ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent", [](auto& f, auto& a) {
    f("speed", SteeringNumber(a.speed));
    f("acceleration", SteeringNumber(a.acceleration));
    f("angularSpeed", SteeringNumber(a.angularSpeed));
    f("stoppingDistance", SteeringNumber(a.stoppingDistance));
    f("radius", SteeringNumber(a.radius));
    f("height", SteeringNumber(a.height));
    f("updateRotation", a.updateRotation);
    f("autoBraking", a.autoBraking);
  });
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::NavMesh", reset_rank::kEngine, [] {
                                                  NavMesh::Clear();
                                                  SceneTiles().clear();
                                                  NavMesh::SetRandomSeed(0x5eed);
                                                }};
}  // namespace

}  // namespace engine
