// packbundles: makes resource bundles, variants and the platform manifest.
//
//   packbundles --out DIR [--platform Android]
//               [--bundles SRC]...          one bundle per sub-folder of SRC
//               [--scripts DIR]...          Lua scripts, one bundle per folder
//               [--config DIR[:variant]]... JSON tables, one bundle per folder
//               [--dep BUNDLE=DEP]...       an extra direct dependency
//
// Writes DIR/<platform>/<bundle> (bare bundle names), the manifest bundle
// DIR/<platform>/<platform>, and DIR/<platform>/files.txt ("name|size|md5")
// with its digest DIR/<platform>/files.md5.
//
// A folder holding "<Scene>.scene.json" is a scene bundle. The scene's
// navigation mesh is baked here from its walkable ground and packed beside
// it as "<Scene>.navmesh.bytes" (loading the scene loads that mesh):
//   {"name": "Ground", "components": [
//      {"type": "BoxCollider", "size": [60, 1, 40]},
//      {"type": "NavMeshSource", "walkable": true}]}
// An object with a BoxCollider and a NavMeshSource takes part: "walkable"
// true (the default) makes the top of its box ground to walk on, false cuts
// the box out as an obstacle. Inactive objects and disabled colliders take
// no part. The scene file's optional "navigation" object sets the agent
// and the cells: {"agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4,
// "agentSlope": 45, "cellSize": 0.1, "cellHeight": 0.05}. A scene without
// walkable ground gets no mesh; ground that does not bake is an error. A
// "<Scene>.navmesh.bytes" already in the folder is checked and packed as is.
//
//   packbundles update --shipped DIR --newer DIR --out DIR --key FILE
//               [--platform Android] [--shipped-version 1.0.0]
//               [--newer-version 1.0.1] [--url URL] [--entries-per-archive 50]
//               [--bundles DIR]...          bundle sources of both sides
//               [--newer-bundles DIR]...    the newer side's, in place of those
//
// Packs both sides of a resource update (see assets/update_packer.h):
// OUT/package, OUT/package_zip and OUT/server, every file list signed with
// the Ed25519 private key in FILE (PEM).
//
//   packbundles keygen --private FILE --public FILE
//
// Makes a signing key pair: the private key (PEM, owner-only) and the
// public key as the 64 hexadecimal digits the client's settings take.
//
//   packbundles sign --key FILE --folder DIR
//
// Lists the files below DIR afresh: files.txt, files.md5 and files.txt.sig.
#include <cstdio>
#include <string>

#include "assets/bundle_packer.h"
#include "assets/update_packer.h"

namespace {

int Keygen(int argc, char** argv) {
  std::string priv, pub;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--private") priv = argv[i + 1];
    else if (a == "--public") pub = argv[i + 1];
    else priv.clear();
  }
  if (priv.empty() || pub.empty() || argc % 2 != 0) {
    std::fprintf(stderr, "usage: packbundles keygen --private FILE --public FILE\n");
    return 2;
  }
  std::string error;
  if (!assets::WriteKeyPair(priv, pub, &error)) {
    std::fprintf(stderr, "packbundles: %s\n", error.c_str());
    return 1;
  }
  std::printf("packbundles: key pair written (%s, %s)\n", priv.c_str(), pub.c_str());
  return 0;
}

int Sign(int argc, char** argv) {
  std::string keyFile, folder;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--key") keyFile = argv[i + 1];
    else if (a == "--folder") folder = argv[i + 1];
    else keyFile.clear();
  }
  if (keyFile.empty() || folder.empty() || argc % 2 != 0) {
    std::fprintf(stderr, "usage: packbundles sign --key FILE --folder DIR\n");
    return 2;
  }
  std::optional<std::string> key = assets::ReadKeyFile(keyFile);
  std::string error = "cannot read the key file " + keyFile;
  if (!key || !assets::WriteSignedFileList(folder, *key, &error)) {
    std::fprintf(stderr, "packbundles: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Update(int argc, char** argv) {
  assets::UpdatePackOptions o;
  std::string keyFile;
  auto usage = [] {
    std::fprintf(stderr,
                 "usage: packbundles update --shipped DIR --newer DIR --out DIR --key FILE [--platform NAME]\n"
                 "                   [--shipped-version V] [--newer-version V] [--url URL]\n"
                 "                   [--entries-per-archive N] [--bundles DIR]... [--newer-bundles DIR]...\n");
    return 2;
  };
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (a == "--shipped") o.shippedDir = v;
    else if (a == "--newer") o.newerDir = v;
    else if (a == "--out") o.outDir = v;
    else if (a == "--key") keyFile = v;
    else if (a == "--platform") o.platform = v;
    else if (a == "--shipped-version") o.shippedVersion = v;
    else if (a == "--newer-version") o.newerVersion = v;
    else if (a == "--url") o.fileServerUrl = v;
    else if (a == "--bundles") o.extraBundleRoots.push_back(v);
    else if (a == "--newer-bundles") o.newerBundleRoots.push_back(v);
    else if (a == "--entries-per-archive") {
      try {
        o.entriesPerArchive = std::stoi(v);
      } catch (const std::exception&) {
        return usage();
      }
    } else {
      return usage();
    }
  }
  if (keyFile.empty() || o.outDir.empty()) return usage();
  std::optional<std::string> key = assets::ReadKeyFile(keyFile);
  if (!key) {
    std::fprintf(stderr, "packbundles: cannot read the key file %s\n", keyFile.c_str());
    return 1;
  }
  o.privateKeyPem = std::move(*key);
  assets::UpdatePackResult r = assets::PackUpdate(o);
  for (const auto& e : r.errors) std::fprintf(stderr, "packbundles: %s\n", e.c_str());
  if (!r.ok) return 1;
  std::printf("packbundles: package %zu files (%zu archives), server %zu files -> %s\n", r.shippedFiles, r.archives,
              r.serverFiles, o.outDir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "keygen") return Keygen(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "update") return Update(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "sign") return Sign(argc, argv);
  assets::PackOptions o;
  auto usage = [] {
    std::fprintf(stderr,
                 "usage: packbundles --out DIR [--platform NAME] [--bundles SRC]... [--scripts DIR]...\n"
                 "                   [--config DIR[:variant]]... [--dep BUNDLE=DEP]...\n"
                 "A scene's navigation mesh is baked from its objects carrying a BoxCollider and a\n"
                 "NavMeshSource (\"walkable\": true is ground, false an obstacle); see the head of main.cpp.\n");
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (a == "--out") o.outDir = v;
    else if (a == "--platform") o.platform = v;
    else if (a == "--bundles") o.bundleRoots.push_back(v);
    else if (a == "--scripts") o.scriptRoots.push_back(v);
    else if (a == "--config") {
      auto c = v.rfind(':');
      if (c == std::string::npos) o.configRoots.push_back({v, ""});
      else o.configRoots.push_back({v.substr(0, c), v.substr(c + 1)});
    } else if (a == "--dep") {
      auto eq = v.find('=');
      if (eq == std::string::npos) return usage();
      o.extraDependencies[v.substr(0, eq)].push_back(v.substr(eq + 1));
    } else {
      return usage();
    }
  }
  if (o.outDir.empty()) return usage();
  assets::PackResult r = assets::PackBundles(o);
  for (const auto& e : r.errors) std::fprintf(stderr, "packbundles: %s\n", e.c_str());
  if (!r.ok) return 1;
  std::printf("packbundles: %zu bundles, %zu assets, %zu navigation meshes baked -> %s/%s\n", r.bundles.size(),
              r.assetCount, r.bakedScenes.size(), o.outDir.c_str(), o.platform.c_str());
  return 0;
}
