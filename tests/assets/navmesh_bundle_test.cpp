// Scenes packed with their navigation meshes: the packer bakes the mesh from
// the scene's walkable ground into the scene's bundle, loading the scene
// loads that mesh and agents walk on it; a scene without ground has no mesh,
// and a baked file that is truncated or damaged is an error line, never a
// crash.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/bundle.h"
#include "assets/bundle_packer.h"
#include "assets/file_util.h"
#include "assets/module_fixture.h"
#include "assets/scene_bundles.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"

namespace {

using assets::Bundle;
using assets::PackBundles;
using assets::PackOptions;
using assets::PackResult;
using engine::NavMesh;
using engine::NavMeshAgent;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::Vector3;
using Bytes = std::vector<std::uint8_t>;

// A 20 x 20 yard (top at y 0) with a wall across x = 0 from z -10 to z 6: a
// walk from x -5 to x 5 at z -5 goes round the wall's end. `extra` adds roots.
std::string Yard(const std::string& name, const std::string& extra = "", bool wall = true) {
  std::string roots = R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "NavMeshSource", "walkable": true}]},
    {"name": "Walker", "position": [-5, 0, -5], "components": [
      {"type": "NavMeshAgent", "speed": 5, "acceleration": 40, "stoppingDistance": 0.1}]})";
  if (wall)
    roots += R"(, {"name": "Wall", "position": [0, 1, -2], "components": [
      {"type": "BoxCollider", "size": [1, 2, 16]}, {"type": "NavMeshSource", "walkable": false}]})";
  if (!extra.empty()) roots += ", " + extra;
  return R"({"format": 1, "name": ")" + name + R"(", "roots": [)" + roots + "]}";
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A Detour tile with the record of type T at `offset` edited, as a baked file.
template <class T, class Edit>
Bytes Edited(Bytes tile, std::size_t offset, Edit edit) {
  T v;
  std::memcpy(&v, tile.data() + offset, sizeof v);
  edit(v);
  std::memcpy(tile.data() + offset, &v, sizeof v);
  return NavMesh::EncodeBakedFile(tile);
}

class NavMeshBundleTest : public assets_test::ModuleFixture {
 protected:
  // Packs scene folders (name -> files) into the packaged folder with the tool's packer.
  PackResult PackScenes(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files) dir_.Write("res/" + path, text);
    PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    return PackBundles(o);
  }
  PackResult PackScene(const std::string& name, const std::string& text) {
    return PackScenes({{Lower(name) + "/" + name + ".scene.json", text}});
  }
  // Loads the scene's bundle through the bundle module, then the scene.
  void LoadScene(const std::string& name, engine::LoadSceneMode mode = engine::LoadSceneMode::Single) {
    auto* m = assets::AssetBundleModule::GetInst();
    if (!m) {
      assets::InstallSceneBundleSource();
      m = &Init();
    }
    bool loaded = false;
    m->LoadSceneAsync(name, [&] { loaded = true; });
    Settle();
    ASSERT_TRUE(loaded) << name;
    engine::SceneManager::LoadScene(name, mode);
    Step();
  }
  // Lets go of the scene's bundle, so that the next load reads its file again.
  static void Unload(const std::string& scene) {
    if (auto* m = assets::AssetBundleModule::GetInst()) m->ReleaseResource(scene, "");
  }
  static void Step(float dt = 0.1f) { engine::Engine::Get().Step(dt); }
  static Bytes MeshFileIn(const std::string& bundleFile, const std::string& scene) {
    auto b = Bundle::LoadFromFile(bundleFile);
    if (!b) return {};
    auto a = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset(scene + ".navmesh.bytes", "navmesh"));
    if (!a) return {};
    return Bytes(a->bytes().begin(), a->bytes().end());
  }
  static bool PassesWallEnd(const Vector3& from, const Vector3& to) {
    NavMeshPath path;
    if (!NavMesh::CalculatePath(from, to, path)) return false;
    return std::any_of(path.corners.begin(), path.corners.end(), [](const Vector3& c) { return c.z > 6.0f; });
  }
  static bool HasError(const PackResult& r, const std::string& part) {
    return std::any_of(r.errors.begin(), r.errors.end(), [&](const std::string& e) { return e.find(part) != std::string::npos; });
  }
};

TEST_F(NavMeshBundleTest, PackingBakesTheMeshBesideTheSceneAndAgentsOfTheLoadedSceneWalkOnIt) {
  const PackResult r = PackScene("Scenes_NavYard", Yard("Scenes_NavYard"));
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_EQ(r.bakedScenes, std::vector<std::string>{"Scenes_NavYard"});
  auto bundle = Bundle::LoadFromFile(dir_.str("data/Android/scenes_navyard"));
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());
  std::vector<std::string> names = bundle->GetAllAssetNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Scenes_NavYard.navmesh.bytes", "Scenes_NavYard.scene.json"}));
  const Bytes file = MeshFileIn(dir_.str("data/Android/scenes_navyard"), "Scenes_NavYard");
  Bytes tile;
  std::string why;
  ASSERT_TRUE(NavMesh::DecodeBakedFile(file, tile, &why)) << why;

  EXPECT_FALSE(NavMesh::hasMesh());
  LoadScene("Scenes_NavYard");
  ASSERT_TRUE(NavMesh::hasMesh());
  EXPECT_EQ(NavMesh::BakeData(), tile);  // the mesh the bundle holds
  EXPECT_TRUE(PassesWallEnd(Vector3(-5, 0, -5), Vector3(5, 0, -5)));
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition(Vector3(-5, 1, -5), hit, 2.0f));
  EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, -5), hit, 0.3f));  // inside the wall

  engine::GameObject* walker = engine::GameObject::Find("Walker");
  ASSERT_TRUE(walker);
  auto* agent = walker->GetComponent<NavMeshAgent>();
  ASSERT_TRUE(agent);
  ASSERT_TRUE(agent->SetDestination(Vector3(5, 0, -5)));
  EXPECT_GT(agent->remainingDistance(), 22.0f);  // round the wall, not through it
  float northmost = walker->transform()->position().z;
  for (int i = 0; i < 200 && agent->remainingDistance() > agent->stoppingDistance; ++i) {
    Step();
    northmost = std::max(northmost, walker->transform()->position().z);
  }
  EXPECT_LE(agent->remainingDistance(), 0.11f);
  EXPECT_LT(glm::length(walker->transform()->position() - Vector3(5, 0, -5)), 0.2f);
  EXPECT_GT(northmost, 6.0f);
}

TEST_F(NavMeshBundleTest, ABakedFileShippedInTheFolderIsPackedAsItIsAndIsTheMeshTheSceneGets) {
  // Baked from the yard without its wall: the scene's own sources would block the straight walk.
  std::string error;
  const Bytes tile = NavMesh::Bake({{engine::Matrix4x4(1.0f), Vector3(0, -0.5f, 0), Vector3(20, 1, 20), true}}, {}, &error);
  ASSERT_FALSE(tile.empty()) << error;
  const Bytes shipped = NavMesh::EncodeBakedFile(tile);
  const PackResult r = PackScenes({{"scenes_navyard/Scenes_NavYard.scene.json", Yard("Scenes_NavYard")},
                                   {"scenes_navyard/Scenes_NavYard.navmesh.bytes", std::string(shipped.begin(), shipped.end())}});
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_TRUE(r.bakedScenes.empty());
  EXPECT_EQ(MeshFileIn(dir_.str("data/Android/scenes_navyard"), "Scenes_NavYard"), shipped);
  LoadScene("Scenes_NavYard");
  ASSERT_TRUE(NavMesh::hasMesh());
  EXPECT_EQ(NavMesh::BakeData(), tile);
  EXPECT_FALSE(PassesWallEnd(Vector3(-5, 0, -5), Vector3(5, 0, -5)));
}

TEST_F(NavMeshBundleTest, AWalkableSceneThenOneWithoutGroundLeavesNoMeshUnlessLoadedBesideIt) {
  struct Row {
    const char* name;
    const char* roots;
  } rows[] = {
      {"Scenes_NoSources", R"({"name": "Square", "children": [{"name": "Fountain"}]})"},
      {"Scenes_OnlyWalls", R"({"name": "Wall", "components": [
         {"type": "BoxCollider", "size": [1, 2, 16]}, {"type": "NavMeshSource", "walkable": false}]})"},
      {"Scenes_HiddenGround", R"({"name": "Ground", "active": false, "components": [
         {"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "NavMeshSource"}]},
         {"name": "Plaza", "components": [
         {"type": "BoxCollider", "size": [20, 1, 20], "enabled": false}, {"type": "NavMeshSource"}]})"},
  };
  std::vector<std::pair<std::string, std::string>> files = {{"scenes_navyard/Scenes_NavYard.scene.json", Yard("Scenes_NavYard")}};
  for (const Row& row : rows)
    files.emplace_back(Lower(row.name) + "/" + row.name + ".scene.json",
                       std::string(R"({"format": 1, "name": ")") + row.name + R"(", "roots": [)" + row.roots + "]}");
  const PackResult r = PackScenes(files);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_EQ(r.bakedScenes, std::vector<std::string>{"Scenes_NavYard"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto b = Bundle::LoadFromFile(dir_.str("data/Android/" + Lower(row.name)));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetAllAssetNames().size(), 1u);  // the scene alone
    LoadScene("Scenes_NavYard");
    ASSERT_TRUE(NavMesh::hasMesh());
    LoadScene(row.name, engine::LoadSceneMode::Additive);
    EXPECT_TRUE(NavMesh::hasMesh());  // beside the yard, the yard's mesh stays
    LoadScene(row.name);
    EXPECT_FALSE(NavMesh::hasMesh());
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(-5, 0, -5), hit, 2.0f));
  }
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "NavMesh"));
}

// Damaged files, as a shipped file in the folder (refused by the packer) and
// as the asset of a bundle damaged after packing (refused by the load).
TEST_F(NavMeshBundleTest, TruncatedOrDamagedBakedFilesAreClearErrorsAndNeverLoad) {
  ASSERT_TRUE(PackScene("Scenes_NavYard", Yard("Scenes_NavYard")).ok);
  const std::string bundleFile = dir_.str("data/Android/scenes_navyard");
  const Bytes good = MeshFileIn(bundleFile, "Scenes_NavYard");
  ASSERT_GT(good.size(), 200u);
  Bytes tile;
  ASSERT_TRUE(NavMesh::DecodeBakedFile(good, tile, nullptr));
  auto sceneText = assets::ReadFileBytes(dir_.str("res/scenes_navyard/Scenes_NavYard.scene.json"));
  ASSERT_TRUE(sceneText);

  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  Bytes wrongMagic = good;
  wrongMagic[0] = 'X';
  Bytes badTile = tile;
  badTile[0] ^= 0xff;  // Detour's own magic, behind a checksum that fits it
  Bytes longer = good;
  longer.push_back(0);
  // Tiles whose counts fit their bytes but whose indices lead outside
  // their arrays, each behind a checksum that fits it.
  dtMeshHeader head;
  std::memcpy(&head, tile.data(), sizeof head);
  ASSERT_GT(head.polyCount, 0);
  ASSERT_GT(head.bvNodeCount, 0);
  const auto a4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  const std::size_t polys = a4(sizeof(dtMeshHeader)) + a4(12u * static_cast<std::size_t>(head.vertCount));
  const std::size_t details = polys + a4(sizeof(dtPoly) * static_cast<std::size_t>(head.polyCount)) +
                              a4(sizeof(dtLink) * static_cast<std::size_t>(head.maxLinkCount));
  const std::size_t nodes = details + a4(sizeof(dtPolyDetail) * static_cast<std::size_t>(head.detailMeshCount)) +
                            a4(12u * static_cast<std::size_t>(head.detailVertCount)) +
                            a4(4u * static_cast<std::size_t>(head.detailTriCount));
  std::size_t leaf = nodes;  // the first leaf of the polygons' tree
  for (int k = 0; k < head.bvNodeCount; ++k, leaf += sizeof(dtBVNode)) {
    dtBVNode n;
    std::memcpy(&n, tile.data() + leaf, sizeof n);
    if (n.i >= 0) break;
  }
  constexpr const char* kNamesOutside = "the navigation mesh names a vertex, polygon or triangle it does not hold";
  struct Row {
    const char* name;
    Bytes file;
    const char* why;
  } rows[] = {
      {"empty", {}, "the baked file is truncated"},
      {"header only", Bytes(good.begin(), good.begin() + 20), "the baked file is truncated"},
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
       "the baked file is truncated"},
      {"one byte flipped", flipped, "the baked file is damaged"},
      {"another file", wrongMagic, "not a baked navigation mesh"},
      {"bytes beyond", longer, "the baked file has bytes beyond its mesh"},
      {"not a Detour tile", NavMesh::EncodeBakedFile(badTile), "not a navigation mesh"},
      {"a Detour tile cut short", NavMesh::EncodeBakedFile(Bytes(tile.begin(), tile.end() - 64)),
       "the navigation mesh is truncated"},
      {"a corner past the vertices", Edited<dtPoly>(tile, polys, [&](dtPoly& p) { p.verts[1] = static_cast<unsigned short>(head.vertCount); }),
       kNamesOutside},
      {"more corners than a polygon has", Edited<dtPoly>(tile, polys, [](dtPoly& p) { p.vertCount = DT_VERTS_PER_POLYGON + 1; }),
       kNamesOutside},
      {"a neighbour past the polygons",
       Edited<dtPoly>(tile, polys, [&](dtPoly& p) { p.neis[0] = static_cast<unsigned short>(head.polyCount + 1); }), kNamesOutside},
      {"detail triangles past their array",
       Edited<dtPolyDetail>(tile, details, [&](dtPolyDetail& d) { d.triBase = static_cast<unsigned>(head.detailTriCount); }),
       kNamesOutside},
      {"a tree leaf past the polygons", Edited<dtBVNode>(tile, leaf, [&](dtBVNode& n) { n.i = head.polyCount; }), kNamesOutside},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {  // Shipped in the folder: the packer refuses it and writes nothing.
      assets_test::TempDir src, out;
      src.Write("res/scenes_navyard/Scenes_NavYard.scene.json", *sceneText);
      src.Write("res/scenes_navyard/Scenes_NavYard.navmesh.bytes", std::string(row.file.begin(), row.file.end()));
      PackOptions o;
      o.outDir = out.str();
      o.bundleRoots = {src.str("res")};
      const PackResult r = PackBundles(o);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(HasError(r, std::string("of scene Scenes_NavYard: ") + row.why))
          << (r.errors.empty() ? "no error" : r.errors[0]);
      EXPECT_FALSE(std::filesystem::exists(out.path() / "Android" / "files.txt"));
    }
    // Damaged in the bundle after packing: the scene loads without a mesh.
    assets::BundleWriter w("scenes_navyard", true);
    w.AddAsset("Scenes_NavYard.scene.json", "scene", *sceneText);
    w.AddAsset("Scenes_NavYard.navmesh.bytes", "navmesh", std::string(row.file.begin(), row.file.end()));
    ASSERT_TRUE(w.Write(bundleFile));
    Unload("Scenes_NavYard");
    NavMesh::Clear();
    ASSERT_TRUE(NavMesh::LoadData(tile));  // a mesh from before: the bad file must not leave it either
    log_.Clear();
    LoadScene("Scenes_NavYard");
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, std::string("Scene 'Scenes_NavYard': its baked navigation mesh does not load (") +
                                                          row.why + "); the scene has no navigation mesh"));
    EXPECT_FALSE(NavMesh::hasMesh());
    engine::GameObject* walker = engine::GameObject::Find("Walker");
    ASSERT_TRUE(walker);  // the scene itself is there
    EXPECT_FALSE(walker->GetComponent<NavMeshAgent>()->SetDestination(Vector3(5, 0, -5)));
    Step();
  }
}

TEST_F(NavMeshBundleTest, GroundThatDoesNotBakeIsAPackingError) {
  // A 100-unit yard in 1 cm cells is more than one tile holds.
  const std::string text = R"({"format": 1, "name": "Scenes_Huge", "navigation": {"cellSize": 0.01}, "roots": [
    {"name": "Ground", "components": [{"type": "BoxCollider", "size": [100, 1, 100]}, {"type": "NavMeshSource"}]}]})";
  const PackResult r = PackScene("Scenes_Huge", text);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(HasError(r, "scene Scenes_Huge: its navigation mesh does not bake (the ground is too large for one tile"))
      << (r.errors.empty() ? "no error" : r.errors[0]);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data" / "Android" / "files.txt"));
}

}  // namespace
