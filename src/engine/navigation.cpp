/*
 * Builds or loads a one-tile Detour mesh and keeps it in one shared world object that the queries
 * and agents in this code use. Build turns box sources into Recast polygons and then Detour bytes,
 * LoadData checks bytes handed to it, and both end in Adopt, which replaces the mesh in use. A
 * query sets the shared filter, snaps its points to the nearest polygon and then asks Detour.
 * Agents copy the corners of a calculated path and walk along them in Update. The filter, random
 * generator and scratch arrays are shared without a lock, so calls must not overlap on different
 * threads.
 */
#include "engine/navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "engine/component_registry.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/physics.h"
#include "engine/resets.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {
namespace {

// Longest polygon chain a path search may return. A longer route is cut here, so its last polygon
// is not the target's and the path counts as partial.
constexpr int kMaxPolys = 512;
constexpr float kSnapExtent = 2.0f;  // how far a path's ends may lie from the mesh
// Marks walkable triangles before the bake and is compared with the polygons' areas after it, so
// both ends must use the same value.
constexpr unsigned char kWalkArea = RC_WALKABLE_AREA;

// The mesh in use, the query over it and the buffers that queries write into. Either mesh and
// query are both set up or, after Clear, both are null.
struct NavWorld {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  // The mesh points into this buffer, so it must neither be resized nor freed while the mesh
  // lives.
  std::vector<std::uint8_t> data;  // the tile's bytes (owned here, not by Detour)
  dtQueryFilter filter;
  std::mt19937 rng{0x5eed};
  // Scratch for CalculatePath: the next call overwrites both arrays, so results are copied out
  // before it returns.
  dtPolyRef polys[kMaxPolys];
  float straight[NavMeshPath::kMaxCorners * 3];

  // The query refers to the mesh and the mesh to the bytes, so they go in that order. Detour's
  // free functions accept null, which makes a second call harmless, as when the destructor follows
  // an explicit Clear.
  void Clear() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    data.clear();
  }
  ~NavWorld() { Clear(); }
};

// Built on first use, so code that runs during static initialisation can reach it too.
NavWorld& World() {
  static NavWorld w;
  return w;
}

// Detour takes its random source as a plain function pointer with no user data, so the generator
// has to be reached through World().
float Random01() {
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(World().rng);
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Detour lets a polygon through when its flags share a bit with the include flags. Build gives
// walkable polygons flag 1, so on such a mesh a mask of 6 finds nothing, while -1 becomes 0xffff
// and finds them. The filter is shared and keeps the last caller's mask: set it before each query.
void FilterFor(int areaMask) {
  World().filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  World().filter.setExcludeFlags(0);
}

// The nearest polygon within `extent` (per axis) that also lies within
// `maxDistance` of p; 0 when none.
dtPolyRef Nearest(const Vector3& p, float extent, float maxDistance, float out[3]) {
  // The query must exist here, so callers test hasMesh first. Passing &p.x relies on x, y and z
  // lying next to each other as three floats.
  NavWorld& w = World();
  const float half[3] = {extent, extent, extent};
  dtPolyRef ref = 0;
  if (dtStatusFailed(w.query->findNearestPoly(&p.x, half, &w.filter, &ref, out)) || ref == 0) return 0;
  // The search box reaches farther at its corners than along its axes: with an extent of 2, a
  // point 1.5 away on all three axes is inside the box but about 2.6 away, and is turned down
  // here.
  const float d = dtVdist(&p.x, out);
  return d <= maxDistance ? ref : 0;
}

// The box's eight corners and twelve triangles, wound so that the top faces up.
void AddBox(const Bounds& b, std::vector<float>& verts, std::vector<int>& tris) {
  const Vector3 lo = b.min(), hi = b.max();
  // Corners already present from earlier boxes; the face indices below are shifted by it, so the
  // second box uses 8 to 15.
  const int base = static_cast<int>(verts.size() / 3);
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 (binary 110)
  // is low x, high y, high z. The face table depends on this numbering.
  for (int i = 0; i < 8; ++i) {
    verts.push_back((i & 1) ? hi.x : lo.x);
    verts.push_back((i & 2) ? hi.y : lo.y);
    verts.push_back((i & 4) ? hi.z : lo.z);
  }
  // Counter-clockwise seen from outside in Recast's (right-handed, y-up) terms.
  static const int kFaces[12][3] = {{2, 6, 7}, {2, 7, 3},   // top (+y)
                                    {0, 1, 5}, {0, 5, 4},   // bottom
                                    {0, 4, 6}, {0, 6, 2},   // -x
                                    {1, 3, 7}, {1, 7, 5},   // +x
                                    {0, 2, 3}, {0, 3, 1},   // -z
                                    {4, 5, 7}, {4, 7, 6}};  // +z
  for (const auto& f : kFaces)
    for (int k : f) tris.push_back(base + k);
}

// Takes the bytes by value, so Build can move its buffer in and LoadData can pass a copy. The old
// mesh is gone before the new one is tried: a failure leaves no mesh at all.
bool Adopt(std::vector<std::uint8_t> bytes) {
  NavWorld& w = World();
  w.Clear();
  // Moved into place before init, because the mesh keeps pointers into the buffer it is given. The
  // flags argument of 0 below tells Detour not to free that buffer itself.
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

// Owns the intermediate results of a bake, so that each early return in Build frees what was
// allocated so far. Stages not reached stay null, which Recast's free functions accept. The
// context is created with logging and timers off.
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

// Returns false so that a failing stage can log and leave Build in one statement.
bool Fail(const char* what) {
  Debug::LogError(std::string("NavMesh.Build: ") + what);
  return false;
}

}  // namespace

// Works on its own buffers until the final Adopt, so a failure in an earlier stage leaves the mesh
// in use untouched. Cell size and cell height are divisors and must be above zero.
bool NavMesh::Build(const NavMeshBuildSettings& s) {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  bool anyWalkable = false;
  for (NavMeshSource* src : GameObject::FindObjectsOfType<NavMeshSource>()) {
    auto* box = src->gameObject()->GetComponent<BoxCollider>();
    // Sources that are not walkable still add their triangles below, so they stand in the height
    // field as obstacles.
    if (!box || !box->inWorld()) continue;
    const std::size_t first = tris.size() / 3;
    AddBox(box->bounds(), verts, tris);
    // New triangles start as not walkable, and only this box's share is then raised. For a second
    // box, first is 12, the array grows to 24, and entries 12 to 23 are filled if it is walkable.
    areas.resize(tris.size() / 3, RC_NULL_AREA);
    if (src->walkable) {
      anyWalkable = true;
      std::fill(areas.begin() + static_cast<std::ptrdiff_t>(first), areas.end(), kWalkArea);
    }
  }
  if (!anyWalkable) return Fail("no walkable source in the world");

  // Recast wants the agent's sizes in cells. Height and radius round up and climb rounds down, so
  // rounding does not let an agent through where it would not fit. With cells 0.25 high, a height
  // of 2 gives 8 and a climb of 0.4 gives 1; with cells 0.3 wide, a radius of 0.5 gives 2.
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Areas are counted in cells: isolated regions below 64 are dropped, and regions below 400 are
  // merged into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Detour refuses polygons with more corners than this.
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = cfg.ch;
  const int nverts = static_cast<int>(verts.size() / 3);
  const int ntris = static_cast<int>(tris.size() / 3);
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  RecastScratch r;
  // Walkable sources stay walkable only where their faces are flat enough.
  for (int i = 0; i < ntris; ++i) {
    if (areas[i] == RC_NULL_AREA) continue;
    unsigned char a = kWalkArea;
    rcMarkWalkableTriangles(&r.ctx, cfg.walkableSlopeAngle, verts.data(), nverts, &tris[i * 3], 1, &a);
    areas[i] = a;
  }
  r.hf = rcAllocHeightfield();
  if (!r.hf || !rcCreateHeightfield(&r.ctx, *r.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail("height field");
  if (!rcRasterizeTriangles(&r.ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *r.hf, cfg.walkableClimb))
    return Fail("rasterise");
  // This filter can turn low obstacles walkable, while the next two only take walkable spans away,
  // so it has to run first.
  rcFilterLowHangingWalkableObstacles(&r.ctx, cfg.walkableClimb, *r.hf);
  rcFilterLedgeSpans(&r.ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf);
  rcFilterWalkableLowHeightSpans(&r.ctx, cfg.walkableHeight, *r.hf);
  r.chf = rcAllocCompactHeightfield();
  if (!r.chf || !rcBuildCompactHeightfield(&r.ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf, *r.chf))
    return Fail("compact height field");
  // Pulls the walkable area in by the agent's radius, so that paths can treat the agent as a
  // point. It must come before the regions, which are formed from what is left.
  if (!rcErodeWalkableArea(&r.ctx, cfg.walkableRadius, *r.chf)) return Fail("erode");
  // The region step reads the distance field made just before it. The border size is 0 because a
  // single tile has no neighbours to join.
  if (!rcBuildDistanceField(&r.ctx, *r.chf) ||
      !rcBuildRegions(&r.ctx, *r.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail("regions");
  r.cset = rcAllocContourSet();
  if (!r.cset || !rcBuildContours(&r.ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.cset))
    return Fail("contours");
  r.pmesh = rcAllocPolyMesh();
  if (!r.pmesh || !rcBuildPolyMesh(&r.ctx, *r.cset, cfg.maxVertsPerPoly, *r.pmesh)) return Fail("polygons");
  r.dmesh = rcAllocPolyMeshDetail();
  if (!r.dmesh ||
      !rcBuildPolyMeshDetail(&r.ctx, *r.pmesh, *r.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *r.dmesh))
    return Fail("detail mesh");
  if (r.pmesh->npolys == 0) return Fail("nothing walkable is left");
  // Queries filter by flags and not by areas, and a polygon whose flags are 0 never passes the
  // filter.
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
  // These three are in world units, unlike the fields of the same names in cfg, which are in
  // cells.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentClimb;
  // The polygon vertices are stored as cell counts from this corner, so the bounds, cs and ch must
  // be the ones the mesh was made with.
  rcVcopy(p.bmin, r.pmesh->bmin);
  rcVcopy(p.bmax, r.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* out = nullptr;
  int outSize = 0;
  if (!dtCreateNavMeshData(&p, &out, &outSize)) return Fail("Detour data");
  // The output belongs to Detour's allocator: it is copied out and returned with dtFree, not
  // delete.
  std::vector<std::uint8_t> bytes(out, out + outSize);
  dtFree(out);
  if (!Adopt(std::move(bytes))) return Fail("Detour mesh");
  return true;
}

// Returns a copy, empty when there is no mesh.
std::vector<std::uint8_t> NavMesh::BakeData() { return World().data; }

// Whichever check fails, the previous mesh is dropped as well, so after false hasMesh is false.
bool NavMesh::LoadData(const std::vector<std::uint8_t>& data) {
  // Detour trusts the header it reads: check size, magic and version first.
  if (data.size() < sizeof(dtMeshHeader)) {
    Debug::LogError("NavMesh.LoadData: data too short for a navigation mesh");
    World().Clear();
    return false;
  }
  dtMeshHeader h;
  // Copied out, since a byte buffer need not be aligned for the header type.
  std::memcpy(&h, data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    Debug::LogError("NavMesh.LoadData: not a navigation mesh");
    World().Clear();
    return false;
  }
  // Detour reads the tile's arrays by the header's counts: they must fit.
  const auto a4 = [](long long n) { return (n + 3) & ~3LL; };
  // Bounding the counts first keeps negative numbers out of the sum and the products below well
  // inside 64 bits.
  const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  bool sane = std::all_of(std::begin(counts), std::end(counts), [](int c) { return c >= 0 && c < (1 << 24); });
  if (sane) {
    // Adds up the tile's sections, each rounded up to a multiple of 4 (13 becomes 16). A vertex
    // takes 12 bytes, being three floats, and a detail triangle 4, so 10 vertices need 120 bytes.
    // Extra bytes at the end are accepted.
    const long long need = a4(sizeof(dtMeshHeader)) + a4(12LL * h.vertCount) + a4(sizeof(dtPoly) * 1LL * h.polyCount) +
                           a4(sizeof(dtLink) * 1LL * h.maxLinkCount) +
                           a4(sizeof(dtPolyDetail) * 1LL * h.detailMeshCount) + a4(12LL * h.detailVertCount) +
                           a4(4LL * h.detailTriCount) + a4(sizeof(dtBVNode) * 1LL * h.bvNodeCount) +
                           a4(sizeof(dtOffMeshConnection) * 1LL * h.offMeshConCount);
    sane = static_cast<long long>(data.size()) >= need;
  }
  if (!sane) {
    Debug::LogError("NavMesh.LoadData: the navigation mesh is truncated");
    World().Clear();
    return false;
  }
  // Adopt has already cleared the world when it fails.
  if (!Adopt(data)) {
    Debug::LogError("NavMesh.LoadData: the mesh does not load");
    return false;
  }
  return true;
}

void NavMesh::BuildForLoadedScene() {
  // Without sources Build would only log an error; returning here also leaves any mesh in use as
  // it is.
  if (GameObject::FindObjectsOfType<NavMeshSource>().empty()) return;
  Build();
}

bool NavMesh::hasMesh() { return World().query != nullptr; }
void NavMesh::Clear() { World().Clear(); }
void NavMesh::SetRandomSeed(std::uint32_t seed) { World().rng.seed(seed); }

// The hit is blanked first, so a false return never carries an older result. An infinite distance
// is allowed; NaN and negative ones are refused.
bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  if (!Finite(source) || std::isnan(maxDistance) || maxDistance < 0.0f) {
    Debug::LogError("NavMesh.SamplePosition: the point or the distance is not a number");
    return false;
  }
  if (!hasMesh()) return false;
  FilterFor(areaMask);
  // Detour's search box is finite: an endless distance searches the whole mesh.
  const float extent = std::isinf(maxDistance) ? 1e6f : maxDistance;
  float pt[3];
  const dtPolyRef ref = Nearest(source, extent, maxDistance, pt);
  if (!ref) return false;
  hit.position = Vector3(pt[0], pt[1], pt[2]);
  hit.distance = dtVdist(&source.x, pt);
  hit.hit = true;
  unsigned char area = 0;
  World().mesh->getPolyArea(ref, &area);
  hit.mask = 1 << (area & 31);
  return true;
}

// Leaves out unchanged on failure. The draw advances the shared generator, so the same seed, mesh
// and order of calls give the same points.
bool NavMesh::RandomPoint(Vector3& out) {
  if (!hasMesh()) return false;
  FilterFor(AllAreas);
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(World().query->findRandomPoint(&World().filter, Random01, &ref, pt)) || !ref) return false;
  out = Vector3(pt[0], pt[1], pt[2]);
  return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a straight
// line through that chain to get the corners. The path is emptied first, so a failed call leaves
// no old corners in it.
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
  // Partial when the chain stops short of the target's polygon or Detour says so itself.
  const bool partial = w.polys[npolys - 1] != rb || dtStatusDetail(st, DT_PARTIAL_RESULT);
  // The straight-path step needs an end point on the chain's last polygon, so the target is moved
  // to the closest point there.
  if (partial) w.query->closestPointOnPoly(w.polys[npolys - 1], b, end, nullptr);
  int ncorners = 0;
  if (dtStatusFailed(w.query->findStraightPath(a, end, w.polys, npolys, w.straight, nullptr, nullptr, &ncorners,
                                               NavMeshPath::kMaxCorners)))
    return false;
  // Corners are packed as x, y, z: corner 2 sits at indices 6 to 8.
  for (int i = 0; i < ncorners; ++i)
    path.corners.emplace_back(w.straight[i * 3], w.straight[i * 3 + 1], w.straight[i * 3 + 2]);
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// ---- agents ----

bool NavMeshAgent::isOnNavMesh() const {
  // The query is null without a mesh, so this test must precede Nearest. An agent counts as on the
  // mesh up to kSnapExtent away from it.
  if (!NavMesh::hasMesh()) return false;
  FilterFor(NavMesh::AllAreas);
  float pt[3];
  return Nearest(transform()->position(), kSnapExtent, kSnapExtent, pt) != 0;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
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
  // Corner 0 is the agent's own position snapped to the mesh, so walking begins at corner 1 when
  // there is one.
  next_ = corners_.size() > 1 ? 1 : 0;
  // The end actually reached by the path, which can differ from the requested target through
  // snapping or a partial path.
  destination_ = corners_.back();
  status_ = path.status;
  return true;
}

// Moves to the snapped point, not the exact one given. The old path is dropped because it led from
// the former place; if no point is found, both position and path stay.
bool NavMeshAgent::Warp(const Vector3& position) {
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(position, hit, kSnapExtent)) {
    Debug::LogError("NavMeshAgent.Warp: the point is not on the navigation mesh");
    return false;
  }
  transform()->SetPosition(hit.position);
  ResetPath();
  return true;
}

void NavMeshAgent::ResetPath() {
  corners_.clear();
  next_ = 0;
  velocity_ = Vector3(0.0f);
  speedNow_ = 0.0f;
  status_ = NavMeshPathStatus::PathInvalid;
}

// Sums the way to the next corner and the legs after it. At 0 on a line with corners at 0, 3 and 7
// and next_ at 1, it gives 3 + 4 = 7.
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

void NavMeshAgent::Update() {
  if (corners_.empty()) return;
  const float dt = Time::deltaTime();
  if (stopped_ || dt <= 0.0f) {
    velocity_ = Vector3(0.0f);
    speedNow_ = 0.0f;
    return;
  }
  const float left = remainingDistance();
  // The small floor lets an agent with a stopping distance of 0 arrive despite rounding. The
  // corners are kept after arrival.
  if (left <= std::max(stoppingDistance, 1e-3f)) {
    velocity_ = Vector3(0.0f);
    speedNow_ = 0.0f;
    return;
  }
  // Speed up at `acceleration`; with auto braking, slow so as to stop at the end.
  float target = speed;
  if (autoBraking && acceleration > 0.0f) {
    const float toStop = std::max(left - stoppingDistance, 0.0f);
    // The top speed from which a steady braking still stops in time, from v² = 2ad: an
    // acceleration of 8 with 4 units to go allows 8.
    target = std::min(target, std::sqrt(2.0f * acceleration * toStop));
  }
  // Only gaining speed is limited by the acceleration; a lower target is taken at once, which
  // keeps the agent on the braking curve.
  if (speedNow_ < target)
    speedNow_ = std::min(target, speedNow_ + acceleration * dt);
  else
    speedNow_ = target;
  float step = std::min(speedNow_ * dt, left);
  Vector3 at = transform()->position();
  Vector3 heading(0.0f);
  // One frame may pass several corners. With a step of 5 and the next corner 3 away, the agent
  // reaches it and spends the other 2 on the following leg.
  while (step > 0.0f && next_ < corners_.size()) {
    const Vector3 to = corners_[next_] - at;
    const float len = glm::length(to);
    // A leg of almost no length keeps the previous heading, which avoids dividing by zero.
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
  // Keeps next_ a valid index after the last corner is reached; the remaining distance is then
  // measured to that corner.
  if (next_ >= corners_.size()) next_ = corners_.size() - 1;
  velocity_ = heading * speedNow_;
  transform()->SetPosition(at);
  const Vector3 flat(heading.x, 0.0f, heading.z);
  if (updateRotation && glm::length(flat) > 1e-4f) {
    // With x first, a heading along +z gives 0 degrees and one along +x gives 90.
    const float yaw = glm::degrees(std::atan2(flat.x, flat.z));
    const float cur = transform()->eulerAngles().y;
    // Picks the shorter way round: from 350 to 10 the difference of -340 becomes 20.
    float delta = std::remainder(yaw - cur, 360.0f);
    // Limits the turn of this frame: 120 degrees per second over 0.02 s allows 2.4. The new
    // rotation keeps yaw only, so pitch and roll become 0.
    const float maxTurn = angularSpeed * dt;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    transform()->SetEulerAngles(Vector3(0.0f, cur + delta, 0.0f));
  }
}

void RegisterNavigationComponents() {
  using nlohmann::json;
  ComponentRegistry::Register<NavMeshSource>(
      "NavMeshSource", [](const NavMeshSource& s, json& j) { j["walkable"] = s.walkable; },
      [](NavMeshSource& s, const json& j) {
        // A missing key or a value of another type leaves the component's current setting.
        if (auto it = j.find("walkable"); it != j.end() && it->is_boolean()) s.walkable = it->get<bool>();
      });
  ComponentRegistry::Register<NavMeshAgent>(
      "NavMeshAgent",
      [](const NavMeshAgent& a, json& j) {
        j["speed"] = a.speed;
        j["acceleration"] = a.acceleration;
        j["angularSpeed"] = a.angularSpeed;
        j["stoppingDistance"] = a.stoppingDistance;
        j["radius"] = a.radius;
        j["height"] = a.height;
        j["updateRotation"] = a.updateRotation;
        j["autoBraking"] = a.autoBraking;
      },
      [](NavMeshAgent& a, const json& j) {
        // Numbers must be finite and not negative: the steering divides and takes roots.
        const auto num = [&j](const char* k, float& f) {
          // Keys that are absent or not numbers are skipped, so older or partial data still loads.
          if (auto it = j.find(k); it != j.end() && it->is_number()) {
            const float v = it->get<float>();
            if (std::isfinite(v) && v >= 0.0f) f = v;
          }
        };
        num("speed", a.speed);
        num("acceleration", a.acceleration);
        num("angularSpeed", a.angularSpeed);
        num("stoppingDistance", a.stoppingDistance);
        num("radius", a.radius);
        num("height", a.height);
        if (auto it = j.find("updateRotation"); it != j.end() && it->is_boolean()) a.updateRotation = it->get<bool>();
        if (auto it = j.find("autoBraking"); it != j.end() && it->is_boolean()) a.autoBraking = it->get<bool>();
      });
}

namespace {
// Uses the generator's initial seed, so random points after a reset repeat those of a fresh start
// on the same mesh.
[[maybe_unused]] const ResetRegistration kReset{"engine::NavMesh", reset_rank::kEngine, [] {
                                                  NavMesh::Clear();
                                                  NavMesh::SetRandomSeed(0x5eed);
                                                }};
}  // namespace

}  // namespace engine
