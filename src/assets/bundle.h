#pragma once
// The resource bundle container and the platform manifest.
//
// A bundle is a zip archive (stored under its bare name) holding "index.json"
// and one entry per asset:
//   {"format": 1, "name": "<bundle name>", "scene": false,
//    "assets": [{"name": "Main.lua.bytes", "kind": "text"}, ...]}
// The entry of an asset is stored under its name. Kinds: "text" (text or
// byte asset: engine::TextAsset), "template" (an object template as JSON:
// engine::TemplateAsset), "sprite" (sprite
// descriptor JSON), "clip" (audio clip descriptor JSON: {"length": s,
// "frequency": hz, "channels": n}, silent), "audio" (a sound file, ".wav",
// ".ogg" or ".flac", decoded into an engine::AudioClip), "scene" (a scene file:
// engine::SceneAsset; a bundle flagged "scene" holds one, named like the
// bundle),
// "navmesh" (the baked navigation mesh of the bundle's scene, engine::
// NavMesh::EncodeBakedFile, read as a byte asset: engine::TextAsset),
// "texture" (a PNG picture, ".png": engine::Texture2D with its pixels; a
// sprite of the bundle whose "texture" names it draws from it), "manifest"
// (the platform manifest JSON). Asset names match without regard to case.
//
// The platform manifest is the bundle named after the platform ("Android")
// holding the asset "AssetBundleManifest":
//   {"format": 1, "bundles": [{"name": "ui/login.big", "dependencies": ["shaders"],
//                             "hash": "<32 hex digits>"}, ...]}
// It lists every bundle with its direct dependencies and its 128-bit content
// hash (the hash may be absent: it then reads as all zero); the variant of a bundle
// is the part of its name after the first "."; all dependencies are computed.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/audio/audio.h"
#include "engine/resources/resources.h"

namespace assets {

// The bundle extension: bundle files carry none, but full names that do are
// shortened without it.
inline constexpr std::string_view kBundleExtension = ".kyrel3d";
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

// The 128-bit content hash of a bundle. Two hashes are equal when all bits are.
struct Hash128 {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const Hash128&) const = default;
  bool isValid() const;  // not all zero
  // 32 lower-case hexadecimal digits.
  std::string ToString() const;
  // Exactly 32 hexadecimal digits (either case); nullopt otherwise.
  static std::optional<Hash128> Parse(std::string_view hex);
};

class AssetBundleManifest : public engine::Asset {
 public:
  explicit AssetBundleManifest(std::string name = std::string(kManifestAssetName)) : Asset(std::move(name)) {}
  // Parses the manifest JSON; nullptr (and a log line) when it is malformed.
  static std::shared_ptr<AssetBundleManifest> Parse(std::string_view json);
  // Fills `out` (empty) from the JSON; false (and a log line) when malformed.
  static bool ParseInto(std::string_view json, AssetBundleManifest& out);
  std::string ToJson() const;

  void AddBundle(std::string name, std::vector<std::string> directDependencies);
  // Every bundle name in manifest order.
  const std::vector<std::string>& GetAllAssetBundles() const { return names_; }
  // The names that carry a variant ("base.variant"), in manifest order.
  const std::vector<std::string>& GetAllAssetBundlesWithVariant() const { return withVariant_; }
  const std::vector<std::string>& GetDirectDependencies(std::string_view name) const;
  // Direct and indirect dependencies, each once, nearest first; cycles end the walk.
  std::vector<std::string> GetAllDependencies(std::string_view name) const;
  bool Contains(std::string_view name) const { return deps_.count(std::string(name)) != 0; }
  // The content hash of a bundle; all zero for a bundle the manifest does
  // not list or lists without a hash.
  Hash128 GetAssetBundleHash(std::string_view name) const;
  void SetAssetBundleHash(std::string_view name, const Hash128& hash);

 private:
  std::map<std::string, Hash128, std::less<>> hashes_;
  std::vector<std::string> names_;
  std::vector<std::string> withVariant_;
  std::map<std::string, std::vector<std::string>, std::less<>> deps_;
};

// Builds the engine object for one asset entry of a kind. The object model
// can register its own loader for "template".
using AssetKindLoader =
    std::function<std::shared_ptr<engine::Asset>(const std::string& name, std::string bytes)>;

// A loaded bundle: the archive (its file, or the bytes it was given) and the
// objects read from it.
class Bundle {
 public:
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  // Reads and checks a bundle file; nullptr (and a log line) when the file
  // is missing, not a zip archive, or its index is broken.
  static std::unique_ptr<Bundle> LoadFromFile(const std::string& path);
  static std::unique_ptr<Bundle> LoadFromMemory(std::string bytes, const std::string& where = "memory");
  // The most bytes one asset may take once read: an entry that declares
  // more, or inflates past it, is refused before room is made for it.
  static constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{256} << 20;

  const std::string& name() const { return name_; }
  bool isStreamedSceneAssetBundle() const { return scene_; }
  std::vector<std::string> GetAllAssetNames() const;
  bool unloaded() const { return unloaded_; }

  // The asset of that name (any case), or nullptr when absent or damaged.
  // `kind` filters by the index kind when not empty.
  std::shared_ptr<engine::Asset> LoadAsset(std::string_view assetName, std::string_view kind = {}) const;
  // The lower-cased name of the entry a request of the lower-cased name and
  // kind reads (the name itself, else the bare name with a packed file's
  // suffix, the first that fits the kind when one is given), or nullptr.
  // Allocates nothing once warm.
  const std::string* EntryKey(std::string_view lowerName, std::string_view kind = {}) const;
  std::vector<std::shared_ptr<engine::Asset>> LoadAllAssets() const;
  // Drops the archive; with unloadAllObjects every object read from it is
  // destroyed as well (handles to them read absent).
  void Unload(bool unloadAllObjects);

  static void RegisterKindLoader(std::string kind, AssetKindLoader loader);

 private:
  Bundle() = default;
  // Reads and checks the index of an archive just opened (or not).
  static std::unique_ptr<Bundle> Opened(std::unique_ptr<Bundle> b, const std::string& where);
  // The picture a sprite of this bundle names (its "texture", packed from
  // "<name>.png" beside it), shared with the other sprites that name it
  // while one of them holds it; null when the bundle has no such picture,
  // and null with `damaged` set when it has one that does not load.
  std::shared_ptr<engine::Texture> TextureOf(const std::string& name, bool* damaged) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  bool scene_ = false;
  bool unloaded_ = false;
  struct Entry {
    std::string name;
    std::string kind;
  };
  std::vector<Entry> entries_;
  std::map<std::string, std::size_t, std::less<>> byLowerName_;  // lower-cased asset name -> entry
};

// Writes bundle files.
class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName, bool scene = false)
      : name_(std::move(bundleName)), scene_(scene) {}
  void AddAsset(std::string assetName, std::string kind, std::string bytes);
  // Writes the archive atomically (temporary file, then rename); false on failure.
  bool Write(const std::string& path) const;
  std::size_t assetCount() const { return assets_.size(); }

 private:
  struct Item {
    std::string name, kind, bytes;
  };
  std::string name_;
  bool scene_;
  std::vector<Item> assets_;
};

// The kind an asset file gets from its name when packed.
std::string KindFromFileName(std::string_view fileName);

}  // namespace assets
