#pragma once
// Packs folders into bundle files, variants and the platform manifest; the
// packbundles tool is a thin command line over this.
#include <map>
#include <string>
#include <vector>

namespace assets {

struct PackOptions {
  std::string platform = "Android";
  std::string outDir;
  // Each sub-folder is one bundle named after the folder, lower-cased; a
  // folder "base.variant" is a variant of "base". Every file below it is an
  // asset named by its file name. An optional "_bundle.json" in the folder
  // gives {"dependencies": [...], "scene": false} and is not packed. A
  // folder holding "<Scene>.scene.json" (engine/objects/scene.h) is a scene bundle:
  // it holds that scene alone, its folder is the scene's name lower-cased,
  // and the file must read as a scene named <Scene>. The scene's navigation
  // mesh is baked here and stored beside it as "<Scene>.navmesh.bytes"
  // (assets/scene_bundles.h), from the scene's walkable ground: objects
  // carrying a "BoxCollider" and a "NavMeshSource" component, whose
  // "walkable" true (the default) makes the box's top ground to walk on
  // and false cuts the box out as an obstacle. Objects that start inactive
  // and disabled colliders take no part; the scene file's "navigation"
  // object sets agentRadius, agentHeight, agentClimb, agentSlope,
  // cellSize and cellHeight. A scene without walkable ground gets no mesh;
  // one whose ground does not bake is an error. A baked file already in the
  // folder under that name is checked and packed instead.
  std::vector<std::string> bundleRoots;
  // Lua script trees: "Base/Game_C.lua" becomes asset "Game_C.lua.bytes" of
  // bundle "lua_base"; files at the top go to bundle "lua".
  std::vector<std::string> scriptRoots;
  // Configuration trees with an optional variant: "ui/UIPanelConfig.json"
  // becomes asset "UIPanelConfig.json.bytes" of "lua_config_ui" (or
  // "lua_config_ui.<variant>").
  struct ConfigRoot {
    std::string dir;
    std::string variant;
  };
  std::vector<ConfigRoot> configRoots;
  // Extra direct dependencies by bundle name.
  std::map<std::string, std::vector<std::string>> extraDependencies;
  // Assets made by the caller: bundle name to asset name to bytes. Such an
  // asset replaces a same-named one read from the folders.
  std::map<std::string, std::map<std::string, std::string>> generatedAssets;
};

struct PackResult {
  bool ok = false;
  std::vector<std::string> errors;
  std::vector<std::string> bundles;  // names, manifest order
  std::size_t assetCount = 0;
  std::vector<std::string> bakedScenes;  // scenes whose navigation mesh was baked here
};

// Writes <out>/<platform>/<name> for every bundle (files carry the bare
// bundle name), the manifest bundle <out>/<platform>/<platform>, and the
// file list <out>/<platform>/files.txt with one line "<name>|<size>|<md5>"
// per bundle file (the manifest under the platform's name) and its digest
// <out>/<platform>/files.md5. Missing or cyclic dependencies and unsafe or
// clashing names are errors; nothing is written then.
PackResult PackBundles(const PackOptions& options);

// The bundle and asset a script or configuration file goes to.
std::string ScriptBundleName(const std::string& relPathNoExt);

}  // namespace assets
