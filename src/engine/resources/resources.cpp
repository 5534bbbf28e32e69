/*
 * Turns a resource path into a cached asset by trying file suffixes below Root() in a fixed order.
 * LoadMatching is the centre: it checks the path, walks the list from Candidates(), takes the
 * asset from the cache or runs that suffix's loader, and returns the first asset the caller
 * accepts. LoadAllMatching reduces a folder's files to such paths and sends them through
 * LoadMatching. LoadSpriteOffFrame reads the descriptor at once but leaves the picture to
 * PictureDecoder, and fills the same cache when the pixels arrive. Loaders and cache share one
 * State, keyed by full file name, so an asset stays cached until it is unloaded or the cache is
 * cleared.
 */
#include "engine/resources/resources.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/core/resets.h"
#include "engine/resources/picture_decoder.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A loader the game registered, with the file ending it handles. RegisterLoader keeps at most one
// entry per suffix.
struct LoaderEntry {
  std::string suffix;
  Resources::Loader load;
};

struct State {
  // The order is the order of registration, and Candidates() tries them in that order.
  std::vector<LoaderEntry> loaders;
  // The key includes the suffix, so Icon.png and Icon.sprite.json are two entries although both
  // answer to the path "Icon". Failed loads are not stored.
  std::map<std::string, std::shared_ptr<Asset>> cache;  // by file path
};

// Built on the first call, so code that runs during static initialisation can already register a
// loader.
State& S() {
  static State s;
  return s;
}

// Tried after the descriptor kinds, so "Icon.sprite.json" is taken as the sprite "Icon" before
// ".json" could make it a text named "Icon.sprite".
const char* const kTextSuffixes[] = {".txt", ".bytes", ".json", ".xml", ".csv", ".lua", ".html", ".yaml", ".md"};

// Reads the whole file in binary mode, so line ends and NUL bytes arrive unchanged. An empty file
// gives an empty string; nullopt means that it could not be opened or that reading broke off.
std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// "UI/Common/Icon" gives "Icon"; a path without a slash is returned whole.
std::string LeafName(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The pixels of a PNG file, or null (logged) when it does not decode or is
// too large a picture.
std::shared_ptr<Texture2D> DecodeImage(const fs::path& file, const std::string& name) {
  auto bytes = ReadFile(file);
  // A file that cannot be read gives null without a log line here; the line below is for bytes
  // that were read but refused by the decoder.
  if (!bytes) return nullptr;
  std::string error;
  auto tex = Texture2D::DecodePNG(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), name, &error);
  if (!tex) Debug::LogError("Resources: " + file.string() + " is refused: " + error);
  return tex;
}

// The sprite's descriptor; its picture (a file beside it) decoded here, or,
// given `pictureFile`, only found and named there for a decode elsewhere.
std::shared_ptr<Sprite> ReadSprite(const fs::path& file, const std::string& name, fs::path* pictureFile) {
  auto text = ReadFile(file);
  if (!text) return nullptr;
  // With exceptions switched off, broken JSON comes back as a discarded value, which the next test
  // catches together with a top level that is not an object.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Debug::LogError("Resources: bad sprite descriptor " + file.string());
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>(j.value("name", name));
  try {
    sprite->texture = j.value("texture", std::string());
    // Copies a fixed-length number array into a field. A missing key leaves the field at its
    // default, but a wrong length or a non-number throws, and the catch below then refuses the
    // whole sprite: "rect":[0,0,32] has 3 entries instead of 4 and logs "bad rect".
    auto vec = [&](const char* key, auto& out, std::size_t n) {
      if (!j.contains(key)) return;
      const auto& a = j[key];
      if (!a.is_array() || a.size() != n) throw std::runtime_error(std::string("bad ") + key);
      for (std::size_t i = 0; i < n; ++i) out.edit()[static_cast<int>(i)] = a[i].get<float>();
    };
    vec("rect", sprite->rect, 4);
    vec("pivot", sprite->pivot, 2);
    vec("border", sprite->border, 4);
    sprite->pixelsPerUnit = j.value("pixelsPerUnit", 100.0f);
  } catch (const std::exception& e) {
    Debug::LogError("Resources: bad sprite descriptor " + file.string() + ": " + e.what());
    return nullptr;
  }
  // The sprite's picture beside it, when there is one (a plain file name only).
  if (const std::string& t = sprite->texture;
      !t.empty() && t != "." && t != ".." && t.find_first_of("/\\") == std::string::npos && t.find('\0') == std::string::npos) {
    std::error_code ec;
    // The texture "Icon" in UI/Button.sprite.json is looked for as UI/Icon.png. The test above
    // keeps the name from pointing into another folder.
    const fs::path picture = file.parent_path() / (t + ".png");
    // A missing picture is no error: the sprite still loads, with its texture name set and no
    // textureAsset.
    if (fs::is_regular_file(picture, ec)) {
      if (pictureFile)
        *pictureFile = picture;
      else
        sprite->textureAsset = DecodeImage(picture, t);
    }
  }
  return sprite;
}

// Fits ReadSprite to the loader signature. The null pictureFile makes it decode the picture before
// returning.
std::shared_ptr<Asset> LoadSprite(const fs::path& file, const std::string& name) {
  return ReadSprite(file, name, nullptr);
}

// Builds a material from its descriptor. Absent groups are skipped, while a value of the wrong
// type inside a group throws and refuses the whole material, so no half-filled one is returned.
std::shared_ptr<Asset> LoadMaterial(const fs::path& file, const std::string& name) {
  auto text = ReadFile(file);
  if (!text) return nullptr;
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Debug::LogError("Resources: bad material descriptor " + file.string());
    return nullptr;
  }
  try {
    auto m = std::make_shared<Material>(j.value("name", name), j.value("shader", std::string("Standard")));
    m->set_renderQueue(j.value("renderQueue", -1));
    if (auto it = j.find("floats"); it != j.end())
      for (const auto& [k, v] : it->items()) m->SetFloat(k, v.get<float>());
    if (auto it = j.find("colors"); it != j.end())
      for (const auto& [k, v] : it->items()) {
        // Alpha is required: [1, 0, 0] has 3 entries and is refused.
        if (!v.is_array() || v.size() != 4) throw std::runtime_error("bad colour " + k);
        m->SetColor(k, Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()));
      }
    if (auto it = j.find("textures"); it != j.end())
      for (const auto& [k, v] : it->items()) m->SetTexture(k, v.get<std::string>());
    if (auto it = j.find("keywords"); it != j.end())
      for (const auto& k : *it) m->EnableKeyword(k.get<std::string>());
    return m;
  } catch (const std::exception& e) {
    Debug::LogError("Resources: bad material descriptor " + file.string() + ": " + e.what());
    return nullptr;
  }
}

// One row of the list LoadMatching walks. Registered and built-in loaders take the same form here,
// so the lookup need not tell them apart.
struct Candidate {
  std::string suffix;
  std::function<std::shared_ptr<Asset>(const fs::path&, const std::string&)> load;
};

// Parses the text as an object template and moves it into the asset, which then owns it. The file
// name goes to the parser along with the text.
std::shared_ptr<Asset> LoadTemplateFile(const fs::path& file, const std::string& name) {
  auto text = ReadFile(file);
  if (!text) return nullptr;
  auto tpl = Template::Parse(*text, file.string());
  if (!tpl) return nullptr;  // Parse logged why
  return std::make_shared<TemplateAsset>(name, std::move(*tpl));
}

// Builds the list of kinds in the order they are tried: registered loaders first, then the
// built-in ones. Order decides twice, as LoadMatching returns the first match and LoadAllMatching
// strips the first suffix that fits.
std::vector<Candidate> Candidates() {
  std::vector<Candidate> out;
  bool ownTemplates = false;
  for (const auto& l : S().loaders) {
    out.push_back({l.suffix, l.load});
    ownTemplates = ownTemplates || l.suffix == ".prefab.json";
  }
  // Left out when the game has its own template loader, so a file that loader rejects is not tried
  // again as a built-in template.
  if (!ownTemplates) out.push_back({".prefab.json", LoadTemplateFile});
  out.push_back({".sprite.json", LoadSprite});
  out.push_back({".mat.json", LoadMaterial});
  // A PNG brings its pixels (the renderer draws from them); a picture that
  // does not decode, and a JPEG, are known by name only.
  out.push_back({".png", [](const fs::path& f, const std::string& name) -> std::shared_ptr<Asset> {
                   if (auto tex = DecodeImage(f, name)) return tex;
                   return std::make_shared<Texture>(name);
                 }});
  out.push_back({".jpg", [](const fs::path&, const std::string& name) { return std::make_shared<Texture>(name); }});
  for (const char* t : kTextSuffixes) {
    out.push_back({t, [](const fs::path& f, const std::string& name) -> std::shared_ptr<Asset> {
                     auto text = ReadFile(f);
                     if (!text) return nullptr;
                     return std::make_shared<TextAsset>(name, std::move(*text));
                   }});
  }
  return out;
}

}  // namespace

// Splits the path at slashes and checks the segments one by one. Names that merely contain dots,
// such as "a..b", pass.
bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The bound is <= so that a trailing slash is seen: for "UI/" the second round starts at 3,
  // equal to the size, and finds an empty segment. For "UI/Icon" the last round sets start to 8,
  // past the size of 7, and the loop ends.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto seg = path.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

fs::path Resources::Root() { return fs::path(Application::dataPath()) / "Resources"; }

void Resources::LoadSpriteOffFrame(std::string_view path, std::function<void(std::shared_ptr<Sprite>)> done) {
  // Hands over a result that is already known through the decoder's queue, so the caller gets it
  // by the same route as a decoded picture. It moves `done` away, so it may run once per call; the
  // paths below return right after it.
  auto later = [&done](std::shared_ptr<Sprite> sprite) {
    PictureDecoder::Later([done = std::move(done), sprite = std::move(sprite)](PictureDecoder::Result&) {
      if (done) done(sprite);
    });
  };
  if (!IsSafePath(path)) {
    Debug::LogError("Resources: refused path \"" + std::string(path) + "\"");
    return later(nullptr);
  }
  fs::path file = Root() / std::string(path);
  file += ".sprite.json";
  const std::string key = file.string();
  auto& cache = S().cache;
  if (auto it = cache.find(key); it != cache.end()) return later(std::dynamic_pointer_cast<Sprite>(it->second));
  std::error_code ec;
  const bool ownLoader = std::any_of(S().loaders.begin(), S().loaders.end(),
                                     [](const LoaderEntry& l) { return l.suffix == ".sprite.json"; });
  // A loader of the game's own for sprites, or no descriptor (another kind
  // may still give a sprite): the load on the frame decides.
  if (ownLoader || !fs::is_regular_file(file, ec)) return later(Load<Sprite>(path));
  RegisterUiComponents();
  fs::path picture;
  std::shared_ptr<Sprite> sprite = ReadSprite(file, LeafName(path), &picture);
  // Without a picture to decode the sprite is complete and is cached now. A null sprite is not
  // cached, so the next request reads the file again.
  if (!sprite || picture.empty()) {
    if (sprite) cache[key] = sprite;
    return later(std::move(sprite));
  }
  // The callback holds the sprite alive while the picture decodes. The sprite is not in the cache
  // until then, so two requests made meanwhile both decode, and the one that finishes second hands
  // out the first one's sprite.
  PictureDecoder::DecodeFile(picture, sprite->texture,
                             [sprite, key, picture, done = std::move(done)](PictureDecoder::Result& r) {
                               if (!r.texture && !r.error.empty())
                                 Debug::LogError("Resources: " + picture.string() + " is refused: " + r.error);
                               // Null after a failed decode; the sprite is still delivered,
                               // without pixels.
                               sprite->textureAsset = std::move(r.texture);
                               // A load on the frame may have come first: its sprite stays the one.
                               auto& c = S().cache;
                               std::shared_ptr<Sprite> kept = sprite;
                               if (auto it = c.find(key); it != c.end()) {
                                 if (auto s = std::dynamic_pointer_cast<Sprite>(it->second)) kept = s;
                               } else {
                                 c[key] = sprite;
                               }
                               if (done) done(kept);
                             });
}

// Returns the first asset at the path that `accept` takes; a null `accept` takes whichever comes
// first. A file that is missing or fails to load passes the turn to the next kind.
std::shared_ptr<Asset> Resources::LoadMatching(std::string_view path,
                                               const std::function<bool(const Asset&)>& accept) {
  if (!IsSafePath(path)) {
    Debug::LogError("Resources: refused path \"" + std::string(path) + "\"");
    return nullptr;
  }
  RegisterUiComponents();  // templates may name the built-in component types
  const fs::path base = Root() / std::string(path);
  const std::string name = LeafName(path);
  auto& cache = S().cache;
  for (const auto& c : Candidates()) {
    fs::path file = base;
    // Appends to the last name instead of replacing an extension, so "v1.2" becomes "v1.2.png".
    file += c.suffix;
    const std::string key = file.string();
    std::shared_ptr<Asset> asset;
    // A hit does not look at the disk, so a file changed or deleted since keeps giving the loaded
    // asset until it leaves the cache.
    if (auto it = cache.find(key); it != cache.end()) {
      asset = it->second;
    } else {
      std::error_code ec;
      if (!fs::is_regular_file(file, ec)) continue;
      asset = c.load(file, name);
      if (!asset) continue;
      // Stored before the accept test, so a rejected asset stays cached too. Loading "Icon" as a
      // TextAsset beside both Icon.sprite.json and Icon.txt caches the sprite, rejects it and goes
      // on to the text.
      cache[key] = asset;
    }
    if (!accept || accept(*asset)) return asset;
  }
  return nullptr;
}

std::shared_ptr<Asset> Resources::Load(std::string_view path) { return LoadMatching(path, nullptr); }

std::vector<std::shared_ptr<Asset>> Resources::LoadAllMatching(std::string_view folder,
                                                               const std::function<bool(const Asset&)>& accept) {
  std::vector<std::shared_ptr<Asset>> out;
  if (!IsSafePath(folder)) {
    Debug::LogError("Resources: refused path \"" + std::string(folder) + "\"");
    return out;
  }
  const fs::path dir = Root() / std::string(folder);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  // The resource paths below the folder: each file's path without the
  // suffix of its kind; files of no known kind are not resources.
  const auto candidates = Candidates();
  // A set, so Icon.png and Icon.sprite.json give one "Icon", and the results come out sorted
  // whatever order the directory lists them in.
  std::set<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string rel = fs::relative(it->path(), dir, ec).generic_string();
    if (ec) continue;
    for (const auto& c : candidates) {
      // The size must be greater, not equal, so a file named just ".png" has no name left and is
      // skipped.
      if (rel.size() > c.suffix.size() && rel.compare(rel.size() - c.suffix.size(), c.suffix.size(), c.suffix) == 0) {
        paths.insert(rel.substr(0, rel.size() - c.suffix.size()));
        break;
      }
    }
  }
  for (const std::string& rel : paths) {
    const std::string path = std::string(folder) + "/" + rel;
    // "sub/.png" leaves "sub/", whose last segment is empty. Testing here skips it quietly, where
    // LoadMatching would log an error.
    if (!IsSafePath(path)) continue;
    if (auto a = LoadMatching(path, accept)) out.push_back(std::move(a));
  }
  return out;
}

void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) {
  if (!asset) return;
  // Compares pointers, not paths, so the caller need not know the key, and an asset stored under
  // several keys loses them all.
  std::erase_if(S().cache, [&](const auto& kv) { return kv.second == asset; });
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
  auto t = Load<TextAsset>(path);
  if (!t) return std::nullopt;
  return t->text();
}

void Resources::UnloadUnusedAssets() {
  // A count of 1 means the cache holds the last reference.
  std::erase_if(S().cache, [](const auto& kv) { return kv.second.use_count() == 1; });
}

void Resources::ClearCache() { S().cache.clear(); }

// An empty loader removes the suffix's entry; removing the one for ".prefab.json" brings the
// built-in template loader back. Assets already cached under the suffix are kept, so a new loader
// affects files loaded after it.
void Resources::RegisterLoader(std::string suffix, Loader loader) {
  auto& loaders = S().loaders;
  if (!loader) {
    std::erase_if(loaders, [&](const LoaderEntry& l) { return l.suffix == suffix; });
    return;
  }
  for (auto& l : loaders) {
    if (l.suffix == suffix) {
      // Replaced in place, so the suffix keeps its turn in the order.
      l.load = std::move(loader);
      return;
    }
  }
  loaders.push_back({std::move(suffix), std::move(loader)});
}

namespace {
// Loaded built-in resources.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::Resources", engine::reset_rank::kEngine + 3, [] { Resources::ClearCache(); }};
}  // namespace

}  // namespace engine
