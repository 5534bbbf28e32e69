#pragma once
// Built-in resources: assets shipped in the data folder's "Resources/"
// folder, addressed by their path below it without the extension
// ("BundleVer", "UI/Common/Icon"). A path that names nothing loads as null;
// one that would leave the folder is refused with a log line and loads as
// null too; nothing is thrown.
//
// File kinds, tried in this order for a path P:
//   P.prefab.json  object template (TemplateAsset; broken JSON is an error line and null)
//   P.sprite.json  sprite descriptor {"texture", "rect":[x,y,w,h], "pivot":[x,y],
//                  "border":[l,b,r,t], "pixelsPerUnit"}
//   P.mat.json     material {"shader", "renderQueue", "floats":{name:n},
//                  "colors":{name:[r,g,b,a]}, "textures":{name:texture}, "keywords":[...]}
//   P.png / P.jpg  texture (by name; the image is not decoded)
//   P.txt, P.bytes, P.json, P.xml, P.csv, P.lua, P.html, P.yaml, P.md  text asset
// Loaded assets are cached by path until UnloadUnusedAssets.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/objects/template.h"

namespace engine {

// An object template loaded as a resource.
class TemplateAsset : public Asset {
 public:
  TemplateAsset(std::string name, Template tpl) : Asset(std::move(name)), tpl_(std::move(tpl)) {}
  const Template& get() const { return tpl_; }

 private:
  Template tpl_;
};

class Resources {
 public:
  // The first asset found at the path, of any kind.
  static std::shared_ptr<Asset> Load(std::string_view path);
  // The first asset at the path that is a T (a text asset when both a
  // sprite and a text file exist and T is TextAsset).
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(LoadMatching(path, [](const Asset& a) {
      return dynamic_cast<const T*>(&a) != nullptr;
    }));
  }
  // Every asset below the folder (its subfolders too) that is a T, one per
  // path as Load<T> gives it, in the order of the paths. A folder that does
  // not exist gives none.
  template <class T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& a : LoadAllMatching(folder, [](const Asset& a) { return dynamic_cast<const T*>(&a) != nullptr; }))
      out.push_back(std::dynamic_pointer_cast<T>(a));
    return out;
  }
  // The sprite at the path (P.sprite.json) with its picture decoded off the
  // frame (engine/resources/picture_decoder.h): `done` gets it, or null when
  // there is none, on the main thread at the start of a later frame, and the
  // sprite is cached as Load<Sprite> caches it (one cached already is given
  // as it is).
  static void LoadSpriteOffFrame(std::string_view path, std::function<void(std::shared_ptr<Sprite>)> done);
  // Drops the asset from the cache (its holders keep it); the next load of
  // its path reads the file again.
  static void UnloadAsset(const std::shared_ptr<Asset>& asset);
  // The template at the path (P.prefab.json), or null.
  static std::shared_ptr<TemplateAsset> LoadTemplate(std::string_view path) { return Load<TemplateAsset>(path); }
  // The content of the text asset at the path, or nothing.
  static std::optional<std::string> LoadText(std::string_view path);

  // Where built-in resources live: "<Application::dataPath()>/Resources".
  static std::filesystem::path Root();

  // Drops cached assets that nobody else holds.
  static void UnloadUnusedAssets();
  static void ClearCache();

  // A loader for files ending in `suffix`; tried before the built-in kinds
  // (one registered for ".prefab.json" replaces the template loader).
  using Loader = std::function<std::shared_ptr<Asset>(const std::filesystem::path& file,
                                                      const std::string& asset_name)>;
  static void RegisterLoader(std::string suffix, Loader loader);

  // A resource path that stays inside the folder: relative, no "..", no
  // empty or "." segments, no backslashes, no NUL.
  static bool IsSafePath(std::string_view path);

 private:
  static std::shared_ptr<Asset> LoadMatching(std::string_view path,
                                             const std::function<bool(const Asset&)>& accept);
  static std::vector<std::shared_ptr<Asset>> LoadAllMatching(std::string_view folder,
                                                             const std::function<bool(const Asset&)>& accept);
};

}  // namespace engine
