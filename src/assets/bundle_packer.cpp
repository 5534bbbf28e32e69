/*
 * Turns asset folders, Lua script trees, JSON table trees and in-memory assets into bundle files
 * for one platform, plus a manifest bundle and the files.txt and files.md5 lists. PackBundles
 * first gathers the content into PendingBundle records, checking sources, scenes, names and
 * dependencies on the way and collecting the errors. Only when that list is empty does it write:
 * the bundles, then the manifest that needs their hashes, then the lists that need the finished
 * files. Lower-cased bundle names join the sources, so a folder, a script tree and a generated
 * asset can feed the same bundle.
 */
#include "assets/bundle_packer.h"

#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/scene_bundles.h"
#include "assets/table_columns.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/scene.h"
#include "engine/resources/json_fault.h"
#include "engine/resources/text_position.h"
#include "script/lua_loader.h"
#include "util/md5.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

// Why a script or a JSON file (a table, a template) cannot be read, naming
// the file and the line as a person opens it; none when it reads. Scripts
// are compiled, not run.
class SourceCheck {
 public:
  SourceCheck() : L_(luaL_newstate(), &lua_close) {}
  // Files other than .lua and .json are only tested for being readable. If no Lua state could be
  // created, scripts pass unchecked.
  std::optional<std::string> ErrorOf(const fs::path& file) {
    const std::optional<std::string> text = ReadFileBytes(file);
    if (!text) return file.string() + ": cannot be read";
    const std::string ext = ToLower(file.extension().string());
    if (ext == ".lua") {
      // The leading "@" tells Lua that the chunk name is a file name, so its messages start with
      // the path and line instead of quoting the source text.
      const std::string chunk = "@" + file.string();
      if (!L_ || luaL_loadbuffer(L_.get(), text->data(), text->size(), chunk.c_str()) == 0) {
        // A successful load leaves the compiled function on the stack; clearing it lets one state
        // serve many files.
        if (L_) lua_settop(L_.get(), 0);
        return std::nullopt;
      }
      // The message belongs to Lua, so it is copied into a string before the stack is cleared.
      std::string why = lua_tostring(L_.get(), -1) ? lua_tostring(L_.get(), -1) : "does not compile";
      lua_settop(L_.get(), 0);
      return "script " + why;  // "<file>:<line>: <reason>"
    }
    if (ext == ".json") {
      if (const std::optional<engine::JsonFault> fault = engine::FindJsonFault(*text)) {
        const engine::TextPosition at = engine::PositionOf(*text, fault->offset);
        return file.string() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
               ": not valid JSON (" + fault->why + ")";
      }
    }
    return std::nullopt;
  }

 private:
  std::unique_ptr<lua_State, void (*)(lua_State*)> L_;
};

// One bundle as gathered in memory, before anything is written. An asset without a source file has
// an empty path in files and its bytes in generated under exactly the same asset name.
struct PendingBundle {
  std::string name;
  bool scene = false;
  std::vector<std::string> deps;
  std::vector<std::pair<std::string, std::string>> files;  // asset name, source file
  std::map<std::string, std::string> generated;            // asset name to bytes (no source file)
};

// Purely textual, without touching the disk, and with forward slashes on every platform, which
// ScriptBundleName relies on to find the folder.
std::string Rel(const fs::path& p, const fs::path& root) { return p.lexically_relative(root).generic_string(); }

constexpr std::string_view kSceneSuffix = ".scene.json";

// A folder with a scene file is a scene bundle. The bundle module fetches a
// scene by its lower-cased name, so the bundle holds that one scene alone,
// named like the bundle, and the file must read as a scene.
// The scene's navigation mesh goes beside it: a baked file shipped in the
// folder ("<Scene>.navmesh.bytes") is checked and kept; otherwise the mesh is
// baked from the scene's walkable sources (none: the scene has no mesh).
void AddSceneNavMesh(PendingBundle& b, const engine::SceneDescription& scene, const std::string& sceneName,
                     const std::function<void(std::string)>& fail, std::vector<std::string>& baked) {
  const std::string meshName = sceneName + std::string(kNavMeshAssetSuffix);
  // A shipped mesh ends the function whether or not it decodes: a broken one is reported, not
  // replaced by a fresh bake.
  for (const auto& [asset, src] : b.files) {
    if (ToLower(asset) != ToLower(meshName)) continue;
    const auto bytes = ReadFileBytes(src);
    std::vector<std::uint8_t> tile;
    std::string why = "cannot read it";
    if (!bytes || !engine::NavMesh::DecodeBakedFile(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), tile, &why))
      fail("baked navigation mesh " + src + " of scene " + sceneName + ": " + why);
    return;
  }
  const std::vector<engine::NavMeshBox> boxes = engine::NavMesh::SourcesOf(scene);
  // Having nothing walkable is not an error; the bundle simply gets no mesh.
  if (std::none_of(boxes.begin(), boxes.end(), [](const engine::NavMeshBox& x) { return x.walkable; })) return;
  std::string error;
  const std::vector<std::uint8_t> tile = engine::NavMesh::Bake(boxes, engine::NavMesh::SettingsOf(scene), &error);
  if (tile.empty()) {
    fail("scene " + sceneName + ": its navigation mesh does not bake (" + error + ")");
    return;
  }
  const std::vector<std::uint8_t> file = engine::NavMesh::EncodeBakedFile(tile);
  // The empty source path pairs with the generated entry below, which the writing loop looks up
  // before it tries a file.
  b.files.emplace_back(meshName, std::string());
  b.generated[meshName] = std::string(file.begin(), file.end());
  baked.push_back(sceneName);
}

// Runs on a bundle folder once its files are gathered, since it counts them. Problems are recorded
// through fail and checking goes on, so one run can report several.
void CheckSceneBundle(PendingBundle& b, const std::function<void(std::string)>& fail, std::vector<std::string>& baked) {
  // Holds copies, not references: AddSceneNavMesh appends to b.files while the loop below is still
  // walking this list.
  std::vector<std::pair<std::string, std::string>> scenes;
  for (const auto& f : b.files)
    if (EndsWith(ToLower(f.first), std::string(kSceneSuffix))) scenes.push_back(f);
  if (scenes.empty()) {
    if (b.scene) fail("scene bundle " + b.name + " holds no scene file");
    return;
  }
  // A scene file makes this a scene bundle even if _bundle.json does not say so.
  b.scene = true;
  // Beside its one scene, a scene bundle may hold that scene's baked mesh.
  const std::string& first = scenes[0].first;
  // "Town.scene.json" loses its suffix and is lower-cased to "town", then gets the mesh suffix.
  // One scene plus one such mesh accounts for 2 files, so a third file fails the count below.
  const std::string ownMesh = ToLower(first.substr(0, first.size() - kSceneSuffix.size())) + std::string(kNavMeshAssetSuffix);
  const auto meshes = std::count_if(b.files.begin(), b.files.end(), [&](const auto& f) { return ToLower(f.first) == ownMesh; });
  if (scenes.size() + static_cast<std::size_t>(meshes) != b.files.size())
    fail("scene bundle " + b.name + " holds other assets beside its scene");
  if (scenes.size() > 1) fail("scene bundle " + b.name + " holds more than one scene");
  for (const auto& [asset, src] : scenes) {
    const std::string sceneName = asset.substr(0, asset.size() - kSceneSuffix.size());
    // The bundle name is already lower case, so only the scene's side is lowered. The scene's own
    // name, checked further down, must match the file name including case.
    if (ToLower(sceneName) != b.name) fail("scene " + sceneName + " must be packed in a bundle named " + ToLower(sceneName));
    auto text = ReadFileBytes(src);
    auto scene = text ? engine::SceneDescription::Parse(*text, src) : nullptr;
    if (!scene) {
      fail("bad scene file " + src);
    } else if (scene->name() != sceneName) {
      fail("scene file " + src + " names the scene " + scene->name() + ", not " + sceneName);
    } else if (scenes.size() == 1) {
      AddSceneNavMesh(b, *scene, sceneName, fail, baked);
    }
  }
}

}  // namespace

// Drops the last path segment and joins the folders with underscores: "UI/Login/Main" becomes
// "lua_ui_login". A path without a folder, such as "Main", goes to "lua".
std::string ScriptBundleName(const std::string& rel) {
  auto slash = rel.rfind('/');
  if (slash == std::string::npos || slash == 0) return "lua";
  std::string folder = rel.substr(0, slash);
  std::replace(folder.begin(), folder.end(), '/', '_');
  return ToLower("lua_" + folder);
}

PackResult PackBundles(const PackOptions& o) {
  PackResult r;
  std::map<std::string, PendingBundle> bundles;
  // The map sorts by name, so the order of creation is kept here; checks, writing and the result's
  // bundle list follow it.
  std::vector<std::string> order;
  // Finds or creates the bundle of that name. Map entries stay in place when others are added, so
  // a returned reference remains valid while more bundles are made.
  auto bundle = [&](const std::string& name) -> PendingBundle& {
    auto it = bundles.find(name);
    if (it == bundles.end()) {
      order.push_back(name);
      it = bundles.emplace(name, PendingBundle{name, false, {}, {}, {}}).first;
    }
    return it->second;
  };
  auto fail = [&](std::string e) { r.errors.push_back(std::move(e)); };
  SourceCheck sources;
  auto check = [&](const fs::path& file) {
    if (auto e = sources.ErrorOf(file)) fail(std::move(*e));
  };

  for (const auto& root : o.bundleRoots) {
    if (!fs::is_directory(root)) {
      fail("not a folder: " + root);
      continue;
    }
    std::vector<fs::path> dirs;
    // Only direct subfolders become bundles; loose files in the root are passed over.
    for (const auto& e : fs::directory_iterator(root))
      if (e.is_directory()) dirs.push_back(e.path());
    // Directory iteration has no fixed order. Sorting here and for the files below keeps the
    // bundle order and the content hashes the same from run to run.
    std::sort(dirs.begin(), dirs.end());
    for (const auto& d : dirs) {
      PendingBundle& b = bundle(ToLower(d.filename().string()));
      fs::path meta = d / "_bundle.json";
      if (fs::exists(meta)) {
        auto text = ReadFileBytes(meta);
        // Parsing without exceptions yields a discarded value on bad input; an unreadable file is
        // parsed as empty text and ends up the same way.
        auto j = nlohmann::json::parse(text ? *text : "", nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
          // Adds the line and column of a syntax error. For valid JSON that is not an object it
          // finds nothing, and the message below stands alone.
          check(meta);
          fail("broken " + meta.string());
        } else {
          b.scene = j.value("scene", false);
          if (j.contains("dependencies") && j["dependencies"].is_array())
            for (const auto& dep : j["dependencies"])
              if (dep.is_string()) b.deps.push_back(ToLower(dep.get<std::string>()));
        }
      }
      std::vector<fs::path> files;
      for (const auto& e : fs::recursive_directory_iterator(d))
        if (e.is_regular_file() && e.path().filename() != "_bundle.json") files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        check(f);
        // Subfolders are flattened, as the asset name is the bare file name. Equal names in two
        // subfolders therefore clash and are reported by the duplicate check later.
        b.files.emplace_back(f.filename().string(), f.string());
      }
      CheckSceneBundle(b, fail, r.bakedScenes);
    }
  }
  // What the client would refuse or misread is refused here, with the reason.
  auto checkScriptName = [&](const fs::path& file) {
    if (script::LuaLoader::IsRefusedName(file.filename().string()))
      fail(file.string() + ": a script named *_S, *_GS, *_GC, *_LS or *_C2S is the server's, and the client refuses "
                           "to run it (\"invalid client file\"); rename it");
  };
  auto checkTableColumns = [&](const fs::path& file, const std::string& table) {
    const std::optional<std::string> text = ReadFileBytes(file);
    // No message here, because check has already reported the unreadable file.
    if (!text) return;
    if (const std::optional<std::string> column = MissingTableColumn(table, *text))
      fail(file.string() + ": " + MissingColumnMessage(table, *column));
  };
  // Packs each file under root that ends in ext, which must be lower case because it is compared
  // with lowered names. With ScriptBundleName, "UI/Login.lua" becomes asset "Login.lua.bytes" in
  // bundle "lua_ui".
  auto addTree = [&](const std::string& root, const std::string& ext,
                     const std::function<std::string(const std::string&)>& bundleOf) {
    if (!fs::is_directory(root)) {
      fail("not a folder: " + root);
      return;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && EndsWith(ToLower(e.path().filename().string()), ext)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      check(f);
      std::string rel = Rel(f, root);
      // Cutting by length works for any letter case: "Main.LUA" also gives "Main".
      std::string noExt = rel.substr(0, rel.size() - ext.size());
      if (ext == ".lua") checkScriptName(f);
      if (ext == ".json") checkTableColumns(f, noExt);
      bundle(bundleOf(noExt)).files.emplace_back(f.filename().string() + ".bytes", f.string());
    }
  };
  for (const auto& root : o.scriptRoots) addTree(root, ".lua", ScriptBundleName);
  for (const auto& c : o.configRoots)
    addTree(c.dir, ".json", [&](const std::string& rel) {
      // The prefix keeps tables apart from scripts at the root: table "Item" goes to "lua_config",
      // and with variant "EN" to "lua_config.en".
      std::string n = ScriptBundleName("Config/" + rel);
      return c.variant.empty() ? n : n + "." + ToLower(c.variant);
    });
  // Comes after the folders and trees so that a generated asset replaces a gathered one of the
  // same name, ignoring case, instead of failing as a duplicate.
  for (const auto& [name, assetsOf] : o.generatedAssets) {
    PendingBundle& b = bundle(ToLower(name));
    for (const auto& [asset, bytes] : assetsOf) {
      const std::string lowerAsset = ToLower(asset);
      std::erase_if(b.files, [&](const auto& f) { return ToLower(f.first) == lowerAsset; });
      b.files.emplace_back(asset, std::string());
      b.generated[asset] = bytes;
    }
  }
  // Naming a bundle here creates it if no source did, so it is then packed with no assets.
  for (const auto& [name, deps] : o.extraDependencies)
    for (const auto& d : deps) bundle(ToLower(name)).deps.push_back(ToLower(d));

  // Names, dependencies and cycles. The bundles below a name are found in
  // the sorted names (those that start with "<name>/" lie between "<name>/"
  // and "<name>0") and named in the order the bundles were made, so that a
  // pack of many bundles does not compare every name with every other.
  std::map<std::string, std::size_t> madeAt;
  for (std::size_t i = 0; i < order.size(); ++i) madeAt.emplace(order[i], i);
  std::vector<std::size_t> below;
  for (const auto& n : order) {
    // The platform's name is reserved for the manifest bundle written at the end.
    if (!IsSafeRelativeName(n) || n == ToLower(o.platform)) fail("bad bundle name: " + n);
    // Bundle files lie under their bare names beside the file lists, so a
    // name may be neither a list's name nor the folder of another bundle.
    if (n == "files.txt" || n == "files.md5" || n == "files_verify.txt") fail("bad bundle name: " + n);
    below.clear();
    // '0' directly follows '/' in ASCII. For "ui" the range takes in "ui/login" but stops before
    // "ui_x".
    for (auto it = madeAt.lower_bound(n + "/"), end = madeAt.lower_bound(n + "0"); it != end; ++it)
      below.push_back(it->second);
    std::sort(below.begin(), below.end());
    for (std::size_t i : below) fail("bundle " + n + " is the folder of bundle " + order[i]);
    for (const auto& d : bundles[n].deps)
      if (!bundles.count(d)) fail("bundle " + n + " depends on missing bundle " + d);
    std::set<std::string> seen;
    for (const auto& [asset, src] : bundles[n].files) {
      // Names are compared in lower case, so "Icon.png" and "icon.png" count as the same asset.
      if (!seen.insert(ToLower(asset)).second) fail("bundle " + n + " has two assets named " + asset);
      if (ToLower(asset) == "index.json") fail("bundle " + n + " has an asset named index.json");
    }
  }
  std::map<std::string, int> state;  // 0 new, 1 on stack, 2 done
  // Depth-first walk that fails on meeting a bundle still on the stack. With a needing b and b
  // needing a, a and b are marked 1, then a is met again and the result is false. Missing
  // dependencies are skipped: they are already reported, and looking them up with [] would create
  // them.
  std::function<bool(const std::string&)> acyclic = [&](const std::string& n) {
    if (state[n] == 1) return false;
    if (state[n] == 2) return true;
    state[n] = 1;
    for (const auto& d : bundles[n].deps)
      if (bundles.count(d) && !acyclic(d)) return false;
    state[n] = 2;
    return true;
  };
  for (const auto& n : order)
    if (!acyclic(n)) {
      // Stops at the first cycle, because the bundles on the failed path keep state 1 and would
      // make later walks fail as well.
      fail("dependency cycle through bundle " + n);
      break;
    }
  // Up to here nothing has been written, so rejected input leaves the output folder as it was.
  // From here on the first failure returns at once, and files already written stay.
  if (!r.errors.empty()) return r;

  fs::path outPlat = fs::path(o.outDir) / o.platform;
  AssetBundleManifest manifest;
  std::vector<std::string> fileNames;
  for (const auto& n : order) {
    PendingBundle& b = bundles[n];
    BundleWriter w(n, b.scene);
    // The content hash covers the assets (names, kinds and bytes), not the
    // archive, so that packing the same content twice gives the same hash.
    std::string content = n + std::string(1, b.scene ? '\1' : '\0');
    for (const auto& [asset, src] : b.files) {
      auto made = b.generated.find(asset);
      auto bytes = made != b.generated.end() ? std::optional<std::string>(made->second) : ReadFileBytes(src);
      if (!bytes) {
        fail("cannot read " + src);
        return r;
      }
      const std::string kind = KindFromFileName(asset);
      // The size ahead of the bytes marks where one asset ends and the next begins. This must
      // precede AddAsset, which takes the bytes away by move.
      content += asset + '\0' + kind + '\0' + std::to_string(bytes->size()) + '\0' + *bytes;
      w.AddAsset(asset, kind, std::move(*bytes));
    }
    r.assetCount += w.assetCount();
    const std::string file = AssetBundleModule::BundleFileName(n);
    if (!w.Write((outPlat / file).string())) {
      fail("cannot write " + (outPlat / file).string());
      return r;
    }
    fileNames.push_back(file);
    manifest.AddBundle(n, b.deps);
    if (std::optional<Hash128> h = Hash128::Parse(util::Md5Hex(content))) manifest.SetAssetBundleHash(n, *h);
    r.bundles.push_back(n);
  }
  // Written last, since it lists the dependencies and hashes of all the bundles above. It joins
  // the file list but not the result's bundles or asset count.
  BundleWriter mw(o.platform);
  mw.AddAsset(std::string(kManifestAssetName), "manifest", manifest.ToJson());
  const std::string mfile = AssetBundleModule::BundleFileName(o.platform);
  if (!mw.Write((outPlat / mfile).string())) {
    fail("cannot write the manifest bundle");
    return r;
  }
  fileNames.push_back(mfile);
  // Sorted by name, so the list and its digest do not depend on the order in which bundles were
  // made.
  std::sort(fileNames.begin(), fileNames.end());
  std::ostringstream list;
  for (const auto& f : fileNames) {
    fs::path p = outPlat / f;
    // Each line reads name|size|MD5, taken from the finished file on disk; unlike the manifest's
    // content hash, this digest covers the archive itself.
    list << f << "|" << fs::file_size(p) << "|" << *util::Md5OfFile(p) << "\n";
  }
  // The file list and its digest, as the resource update reads them.
  const std::string listText = list.str();
  // The digest is computed from the same string that is stored, and is written only after
  // files.txt has succeeded.
  if (!WriteFileAtomic(outPlat / "files.txt", listText) ||
      !WriteFileAtomic(outPlat / "files.md5", util::Md5Hex(listText) + "\n")) {
    fail("cannot write files.txt");
    return r;
  }
  // Set only here, so each early return above leaves the result not ok, with its reasons in
  // errors.
  r.ok = true;
  return r;
}

}  // namespace assets
