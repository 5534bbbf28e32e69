// The navigation mesh built from a floor with a wall on it: nearest points,
// random points, paths around the wall, agents walking them, warps, baked
// bytes loaded back, and bad input refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::NavMesh;
using engine::NavMeshAgent;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::NavMeshSource;
using engine::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Floor 20 x 20 (x, z in -10..10, top at y 0); a wall across x = 0 from
// z -10 to z 6, 1 thick and 2 high, so a walk from x -5 to x 5 at z -5 goes
// round its end at z 6..10.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    prev_ = engine::Debug::SetSink([this](engine::LogType, std::string_view m) { errors_.emplace_back(m); });
    Box("Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20), true);
    Box("Wall", Vector3(0, 1, -2), Vector3(1, 2, 16), false);
    ASSERT_TRUE(NavMesh::Build());
  }
  void TearDown() override {
    engine::Debug::SetSink(prev_);
    engine::ResetWorld();
  }
  static GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool walkable) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>()->set_size(size);
    go->AddComponent<NavMeshSource>()->walkable = walkable;
    return go;
  }
  static void Step(float dt = 0.1f) { engine::Engine::Get().Step(dt); }
  static float PathLength(const NavMeshPath& p) {
    float d = 0;
    for (std::size_t i = 1; i < p.corners.size(); ++i) d += glm::length(p.corners[i] - p.corners[i - 1]);
    return d;
  }
  bool Logged(const std::string& part) const {
    for (const auto& e : errors_)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
  engine::Debug::Sink prev_;
  std::vector<std::string> errors_;
};

struct SampleRow {
  Vector3 query;
  float maxDistance;
  bool found;
  Vector3 expect;  // when found (y ignored beyond the tolerance)
};

TEST_F(NavigationTest, SamplePositionFindsTheNearestPointWithinTheDistance) {
  const SampleRow rows[] = {
      {{-5, 0, -5}, 1.0f, true, {-5, 0, -5}},    // on the floor
      {{-5, 3, -5}, 4.0f, true, {-5, 0, -5}},    // above it
      {{-5, 3, -5}, 1.0f, false, {}},            // above it, too far
      {{0, 0, -5}, 3.0f, true, {-1.0f, 0, -5}},  // inside the wall: to its face less the agent's radius
      {{50, 0, 50}, 5.0f, false, {}},            // far off the mesh
  };
  for (const auto& r : rows) {
    NavMeshHit hit;
    hit.hit = true;
    EXPECT_EQ(NavMesh::SamplePosition(r.query, hit, r.maxDistance), r.found) << r.query.x << "," << r.query.z;
    EXPECT_EQ(hit.hit, r.found);
    if (!r.found) continue;
    EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
    if (r.query.x == 0) {
      EXPECT_NEAR(std::abs(hit.position.x), 1.0f, 0.2f);  // either face of the wall
    } else {
      EXPECT_NEAR(hit.position.x, r.expect.x, 0.05f);
    }
    EXPECT_NEAR(hit.position.z, r.expect.z, 0.2f);
    EXPECT_NEAR(hit.distance, glm::length(hit.position - r.query), 1e-4f);
  }
}

TEST_F(NavigationTest, RandomPointsLieOnTheMeshAndNeverInTheWall) {
  NavMesh::SetRandomSeed(7);
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < 200; ++i) {
    Vector3 p;
    ASSERT_TRUE(NavMesh::RandomPoint(p));
    EXPECT_LE(std::abs(p.x), 10.0f);
    EXPECT_LE(std::abs(p.z), 10.0f);
    EXPECT_NEAR(p.y, 0.0f, 0.15f);
    const bool inWall = std::abs(p.x) < 0.5f && p.z < 6.0f;
    EXPECT_FALSE(inWall) << p.x << "," << p.z;
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.01f));
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  EXPECT_LT(minX, -5.0f);  // both sides are reached
  EXPECT_GT(maxX, 5.0f);
}

TEST_F(NavigationTest, PathGoesRoundTheWall) {
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(Vector3(-5, 0, -5), Vector3(5, 0, -5), path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().x, -5.0f, 0.05f);
  EXPECT_NEAR(path.corners.back().x, 5.0f, 0.05f);
  bool pastWallEnd = false;
  for (const auto& c : path.corners) pastWallEnd |= c.z > 6.0f;
  EXPECT_TRUE(pastWallEnd);
  // Round the end: at least twice the 11 units from each side up to z 6.
  EXPECT_GT(PathLength(path), 22.0f);
  EXPECT_LT(PathLength(path), 30.0f);
  // The same side needs no detour.
  ASSERT_TRUE(NavMesh::CalculatePath(Vector3(-5, 0, -5), Vector3(-5, 0, 5), path));
  EXPECT_EQ(path.corners.size(), 2u);
  EXPECT_NEAR(PathLength(path), 10.0f, 0.05f);
}

TEST_F(NavigationTest, AgentArrivesWithinItsStoppingDistance) {
  GameObject* go = GameObject::Create("Walker");
  auto* agent = go->AddComponent<NavMeshAgent>();
  agent->speed = 4.0f;
  agent->acceleration = 10.0f;
  agent->stoppingDistance = 0.5f;
  ASSERT_TRUE(agent->Warp(Vector3(-5, 0, -5)));
  ASSERT_TRUE(agent->SetDestination(Vector3(5, 0, -5)));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  float last = agent->remainingDistance();
  EXPECT_GT(last, 22.0f);
  int frames = 0;
  while (agent->remainingDistance() > agent->stoppingDistance && frames < 400) {
    Step(0.05f);
    ++frames;
    const float now = agent->remainingDistance();
    EXPECT_LE(now, last + 1e-4f);
    last = now;
    const Vector3 p = go->transform()->position();
    EXPECT_FALSE(std::abs(p.x) < 0.5f && p.z < 6.0f) << "walked through the wall at " << p.x << "," << p.z;
  }
  ASSERT_LT(frames, 400);
  EXPECT_GT(frames, 100);  // 25 units at 4 a second are at least ~6 s
  EXPECT_LE(glm::length(go->transform()->position() - Vector3(5, 0, -5)), 0.5f + 0.05f);
  const Vector3 stoppedAt = go->transform()->position();
  Step(0.05f);
  EXPECT_EQ(go->transform()->position(), stoppedAt);
}

TEST_F(NavigationTest, StoppedAgentStandsAndWarpDropsThePath) {
  GameObject* go = GameObject::Create("Walker");
  auto* agent = go->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->Warp(Vector3(-5, 0.3f, -5)));
  EXPECT_NEAR(go->transform()->position().y, 0.0f, 0.15f);  // onto the mesh
  ASSERT_TRUE(agent->SetDestination(Vector3(-5, 0, 5)));
  agent->set_isStopped(true);
  Step();
  EXPECT_NEAR(go->transform()->position().z, -5.0f, 1e-5f);
  agent->set_isStopped(false);
  Step();
  EXPECT_GT(go->transform()->position().z, -5.0f);
  ASSERT_TRUE(agent->Warp(Vector3(7, 0, 7)));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  Step();
  EXPECT_NEAR(go->transform()->position().x, 7.0f, 1e-4f);
  EXPECT_NEAR(go->transform()->position().z, 7.0f, 1e-4f);
}

TEST_F(NavigationTest, TheWriteCountSeesEveryOperationAndEveryChangedSettingButNotAStandingAgent) {
  GameObject* go = GameObject::Create("Walker");
  auto* agent = go->AddComponent<NavMeshAgent>();
  std::uint64_t last = agent->writes();
  const auto written = [&] {
    const std::uint64_t n = agent->writes() - last;
    last = agent->writes();
    return n;
  };
  struct Row {
    const char* what;
    std::function<void()> write;
    std::uint64_t counted;
  };
  const Row rows[] = {
      {"warp", [&] { agent->Warp(Vector3(-5, 0, -5)); }, 1},
      {"destination", [&] { agent->SetDestination(Vector3(-5, 0, 5)); }, 1},
      {"stop flag", [&] { agent->set_isStopped(false); }, 1},
      {"move", [&] { agent->Move(Vector3(0.1f, 0, 0)); }, 1},
      {"reset", [&] { agent->ResetPath(); }, 1},
      {"two settings changed", [&] { agent->speed = 2.0f, agent->stoppingDistance = 1.0f; }, 2},
      {"a setting given the value it holds", [&] { agent->speed = 2.0f; }, 0},
      {"a setting changed and changed back", [&] { agent->radius = 2.0f, agent->radius = 0.5f; }, 0},
      {"the avoidance type", [&] { agent->obstacleAvoidanceType = engine::ObstacleAvoidanceType::NoObstacleAvoidance; }, 1},
  };
  for (const Row& r : rows) {
    r.write();
    Step();  // changed settings are seen at the agent's update
    EXPECT_EQ(written(), r.counted) << r.what;
  }
  // Standing, and walking with nothing changed, write nothing.
  Step(0.1f);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(written(), 0u) << "standing";
  ASSERT_TRUE(agent->SetDestination(Vector3(-5, 0, 5)));
  written();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(written(), 0u) << "walking";
}

TEST_F(NavigationTest, BakedBytesLoadBackToTheSameMesh) {
  const auto bytes = NavMesh::BakeData();
  ASSERT_FALSE(bytes.empty());
  NavMesh::Clear();
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition(Vector3(-5, 0, -5), hit, 1.0f));
  ASSERT_TRUE(NavMesh::LoadData(bytes));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(Vector3(-5, 0, -5), Vector3(5, 0, -5), path));
  EXPECT_GT(PathLength(path), 22.0f);
  // Damaged bytes are refused with a line, never trusted.
  for (std::vector<std::uint8_t> bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10),
                                        std::vector<std::uint8_t>(bytes.size(), 0x41),
                                        std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 64)}) {
    errors_.clear();
    EXPECT_FALSE(NavMesh::LoadData(bad));
    EXPECT_TRUE(Logged("NavMesh.LoadData"));
    EXPECT_FALSE(NavMesh::hasMesh());
  }
}

TEST_F(NavigationTest, BadInputFailsClearly) {
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition(Vector3(kNaN, 0, 0), hit, 1.0f));
  EXPECT_TRUE(Logged("NavMesh.SamplePosition"));
  EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, kNaN));
  EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, -1.0f));
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath(Vector3(-5, 0, -5), Vector3(kNaN, 0, 0), path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(path.corners.empty());
  EXPECT_FALSE(NavMesh::CalculatePath(Vector3(-5, 0, -5), Vector3(80, 0, 80), path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);

  GameObject* go = GameObject::Create("Walker");
  auto* agent = go->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->Warp(Vector3(-5, 0, -5)));
  errors_.clear();
  EXPECT_FALSE(agent->Warp(Vector3(80, 0, 80)));
  EXPECT_TRUE(Logged("NavMeshAgent.Warp"));
  EXPECT_NEAR(go->transform()->position().x, -5.0f, 1e-4f);  // stays where it was
  EXPECT_FALSE(agent->SetDestination(Vector3(kNaN, 0, 0)));
  EXPECT_FALSE(agent->SetDestination(Vector3(80, 0, 80)));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
  Step();
  EXPECT_NEAR(go->transform()->position().x, -5.0f, 1e-4f);

  // Without a mesh every query says no.
  NavMesh::Clear();
  EXPECT_FALSE(NavMesh::SamplePosition(Vector3(-5, 0, -5), hit, 1.0f));
  Vector3 p;
  EXPECT_FALSE(NavMesh::RandomPoint(p));
  EXPECT_FALSE(agent->SetDestination(Vector3(-5, 0, 5)));
  // Nothing walkable to build from.
  engine::ResetWorld();
  engine::Debug::SetSink([this](engine::LogType, std::string_view m) { errors_.emplace_back(m); });
  EXPECT_FALSE(NavMesh::Build());
  EXPECT_TRUE(Logged("NavMesh.Build"));
}

// A scene file whose floor and wall carry navigation sources gets its mesh
// when it is loaded.
TEST(NavigationSceneTest, LoadingADescribedSceneBuildsItsMesh) {
  engine::ResetWorld();
  auto desc = engine::SceneDescription::Parse(R"({"format": 1, "name": "Scenes_NavFixture", "roots": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "NavMeshSource", "walkable": true}]},
    {"name": "Wall", "position": [0, 1, -2], "components": [
      {"type": "BoxCollider", "size": [1, 2, 16]}, {"type": "NavMeshSource", "walkable": false}]}]})",
                                              "Scenes_NavFixture");
  ASSERT_TRUE(desc);
  engine::SceneManager::RegisterScene("Scenes_NavFixture", desc);
  EXPECT_FALSE(NavMesh::hasMesh());
  engine::SceneManager::LoadScene("Scenes_NavFixture");
  engine::Engine::Get().Step(0.1f);
  ASSERT_TRUE(NavMesh::hasMesh());
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(Vector3(-5, 0, -5), Vector3(5, 0, -5), path));
  bool pastWallEnd = false;
  for (const auto& c : path.corners) pastWallEnd |= c.z > 6.0f;
  EXPECT_TRUE(pastWallEnd);
  engine::ResetWorld();
  EXPECT_FALSE(NavMesh::hasMesh());
}

// What the packer bakes from a scene file is the mesh the loaded scene
// would build: the sources are read as the scene places them, inactive
// objects and disabled colliders left out.
TEST(NavigationSceneTest, TheSourcesOfADescriptionArePlacedAsTheBuiltSceneAndBakeToItsMesh) {
  engine::ResetWorld();
  auto desc = engine::SceneDescription::Parse(R"({"format": 1, "name": "Scenes_NavNest", "roots": [
    {"name": "Yard", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 1, 2], "children": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [10, 1, 10], "center": [0, 0, 0]}, {"type": "NavMeshSource"}]},
      {"name": "Wall", "position": [0, 1, -1], "components": [
        {"type": "BoxCollider", "size": [0.5, 2, 8]}, {"type": "NavMeshSource", "walkable": false}]},
      {"name": "Hidden", "active": false, "children": [{"name": "Deck", "components": [
        {"type": "BoxCollider", "size": [4, 1, 4]}, {"type": "NavMeshSource"}]}]},
      {"name": "Off", "components": [
        {"type": "BoxCollider", "size": [4, 1, 4], "enabled": false}, {"type": "NavMeshSource"}]},
      {"name": "Bare", "components": [{"type": "NavMeshSource"}]},
      {"name": "Plain", "components": [{"type": "BoxCollider", "size": [4, 1, 4]}]}]}]})",
                                              "Scenes_NavNest");
  ASSERT_TRUE(desc);
  const std::vector<engine::NavMeshBox> boxes = NavMesh::SourcesOf(*desc);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].walkable);
  EXPECT_FALSE(boxes[1].walkable);
  EXPECT_EQ(boxes[0].size, Vector3(10, 1, 10));
  // The wall's centre: (0, 1, -1) in the yard, turned a quarter round y, doubled in x and z, moved by 10 in x.
  const engine::Vector4 wall = boxes[1].toWorld * engine::Vector4(boxes[1].center, 1.0f);
  EXPECT_NEAR(wall.x, 8.0f, 1e-4f);
  EXPECT_NEAR(wall.y, 1.0f, 1e-4f);
  EXPECT_NEAR(wall.z, 0.0f, 1e-4f);

  std::string error;
  const std::vector<std::uint8_t> baked = NavMesh::Bake(boxes, NavMesh::SettingsOf(*desc), &error);
  ASSERT_FALSE(baked.empty()) << error;
  engine::SceneManager::RegisterScene("Scenes_NavNest", desc);
  engine::SceneManager::LoadScene("Scenes_NavNest");
  engine::Engine::Get().Step(0.1f);
  ASSERT_TRUE(NavMesh::hasMesh());
  EXPECT_EQ(NavMesh::BakeData(), baked);
  // The turned wall runs along x now: a walk across it in z goes round its end.
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(Vector3(4, 0, -4), Vector3(4, 0, 4), path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_GT(path.corners.size(), 2u);
  engine::ResetWorld();
}

TEST(NavigationSceneTest, SettingsComeFromTheSceneFileAndOutOfRangeOnesKeepTheDefaults) {
  engine::LogCapture log;
  auto desc = engine::SceneDescription::Parse(R"({"name": "S", "roots": [], "navigation":
    {"agentRadius": 0.25, "cellSize": 0.2, "agentSlope": 120, "cellHeight": "tall"}})", "S");
  ASSERT_TRUE(desc);
  const engine::NavMeshBuildSettings s = NavMesh::SettingsOf(*desc);
  const engine::NavMeshBuildSettings d;
  EXPECT_FLOAT_EQ(s.agentRadius, 0.25f);
  EXPECT_FLOAT_EQ(s.cellSize, 0.2f);
  EXPECT_FLOAT_EQ(s.agentSlope, d.agentSlope);
  EXPECT_FLOAT_EQ(s.cellHeight, d.cellHeight);
  EXPECT_FLOAT_EQ(s.agentHeight, d.agentHeight);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "\"agentSlope\" must be a number from"));
  EXPECT_FALSE(engine::SceneDescription::Parse(R"({"name": "S", "roots": [], "navigation": 3})", "S"));
}

TEST_F(NavigationTest, BakedFilesRoundTripAndRefuseEveryDamage) {
  const auto tile = NavMesh::BakeData();
  const auto file = NavMesh::EncodeBakedFile(tile);
  std::vector<std::uint8_t> back;
  std::string why;
  ASSERT_TRUE(NavMesh::DecodeBakedFile(file, back, &why)) << why;
  EXPECT_EQ(back, tile);
  // Every byte cut off or flipped is found.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{19}, file.size() / 2, file.size() - 1}) {
    EXPECT_FALSE(NavMesh::DecodeBakedFile(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)), back, &why))
        << n;
    EXPECT_TRUE(back.empty());
  }
  for (std::size_t at = 0; at < file.size(); at += 97) {
    auto bad = file;
    bad[at] ^= 0x01;
    EXPECT_FALSE(NavMesh::DecodeBakedFile(bad, back, &why)) << at;
  }
}

// Two packed scenes over the same ground: the mesh in use is always the
// active scene's, whichever was loaded last.
TEST(NavigationSceneTest, TheMeshInUseFollowsTheActiveScene) {
  engine::ResetWorld();
  std::string error;
  const auto bake = [&](float x) {
    return NavMesh::Bake({{engine::Matrix4x4(1.0f), Vector3(x, -0.5f, 0), Vector3(10, 1, 10), true}}, {}, &error);
  };
  const auto west = bake(-20.0f), east = bake(20.0f);
  ASSERT_FALSE(west.empty());
  ASSERT_FALSE(east.empty());
  for (const auto& [name, tile] : {std::pair{std::string("Scenes_West"), west}, std::pair{std::string("Scenes_East"), east}}) {
    auto d = engine::SceneDescription::Parse(R"({"name": ")" + name + R"(", "roots": [{"name": "Mark"}]})", name);
    ASSERT_TRUE(d);
    engine::SceneManager::RegisterScene(name, d->WithNavMesh(NavMesh::EncodeBakedFile(tile)));
  }
  engine::SceneManager::LoadScene("Scenes_West");
  engine::Engine::Get().Step(0.1f);
  EXPECT_EQ(NavMesh::BakeData(), west);
  engine::SceneManager::LoadScene("Scenes_East", engine::LoadSceneMode::Additive);
  engine::Engine::Get().Step(0.1f);
  EXPECT_EQ(NavMesh::BakeData(), west);  // beside the active scene, not in use yet
  ASSERT_TRUE(engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Scenes_East")));
  EXPECT_EQ(NavMesh::BakeData(), east);
  ASSERT_TRUE(engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Scenes_West")));
  EXPECT_EQ(NavMesh::BakeData(), west);
  ASSERT_TRUE(engine::SceneManager::UnloadSceneNow("Scenes_West"));  // the active one: East takes over
  EXPECT_EQ(NavMesh::BakeData(), east);
  // A scene made in code brings no mesh of its own: the mesh stays.
  ASSERT_TRUE(engine::SceneManager::SetActiveScene(engine::SceneManager::CreateScene("Scenes_Code")));
  EXPECT_EQ(NavMesh::BakeData(), east);
  engine::ResetWorld();
}

}  // namespace

// Relative moves keep the agent on the mesh: into the wall it slides along
// it, off the floor's edge it stops at the edge; its path stays.
TEST_F(NavigationTest, MoveKeepsTheAgentOnTheMesh) {
  GameObject* go = GameObject::Create("Mover");
  auto* agent = go->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->Warp(Vector3(-5, 0, -5)));
  agent->Move(Vector3(1, 0, 0.5f));
  EXPECT_NEAR(go->transform()->position().x, -4.0f, 1e-3f);
  EXPECT_NEAR(go->transform()->position().z, -4.5f, 1e-3f);
  agent->Move(Vector3(10, 0, 0));  // into the wall at x -0.5 (minus the agent radius)
  EXPECT_LT(go->transform()->position().x, -0.5f);
  EXPECT_GT(go->transform()->position().x, -1.6f);
  agent->Move(Vector3(-30, 0, 0));  // off the floor's edge at x -10
  EXPECT_GT(go->transform()->position().x, -10.01f);
  EXPECT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->SetDestination(Vector3(-5, 0, 5)));
  agent->Move(Vector3(0.5f, 0, 0));
  EXPECT_TRUE(agent->hasPath());
  agent->Move(Vector3(kNaN, 0, 0));
  EXPECT_TRUE(std::isfinite(go->transform()->position().x));
}

// The walk ends strictly inside the stopping distance, so that an arrival
// test "remaining < stopping" sees it.
TEST_F(NavigationTest, AWalkEndsBelowItsStoppingDistance) {
  for (const float stop : {0.5f, 1.0f, 3.0f}) {
    GameObject* go = GameObject::Create("Walker");
    auto* agent = go->AddComponent<NavMeshAgent>();
    agent->stoppingDistance = stop;
    ASSERT_TRUE(agent->Warp(Vector3(-5, 0, -8)));
    ASSERT_TRUE(agent->SetDestination(Vector3(-5, 0, 5)));
    for (int i = 0; i < 300; ++i) Step(1.0f / 30.0f);
    EXPECT_LT(agent->remainingDistance(), stop) << stop;
    EXPECT_GT(agent->remainingDistance(), stop - 0.2f) << stop;
    engine::Object::DestroyImmediate(go);
  }
}
