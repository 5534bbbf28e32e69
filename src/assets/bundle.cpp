#include "assets/bundle.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "assets/file_util.h"
#include "engine/core/debug.h"
#include "engine/objects/scene.h"
#include "engine/render/texture2d.h"
#include "util/json_nesting.h"

namespace assets {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Objects read from a bundle can be destroyed by the bundle's unload.
struct BundleObject {
  virtual ~BundleObject() = default;
  virtual void DestroyFromBundle() = 0;
};
template <class T>
struct Owned final : T, BundleObject {
  template <class... A>
  explicit Owned(A&&... a) : T(std::forward<A>(a)...) {}
  void DestroyFromBundle() override { this->MarkDestroyed(); }
};

// The endings of the files that assets are packed from, which a request by
// the asset's bare name ("Icon_Gem", "ui_icon_atlas") leaves out.
constexpr const char* kBareSuffixes[] = {".prefab.json", ".sprite.json", ".clip.json", ".scene.json",
                                         ".wav",         ".ogg",         ".flac",      ".png"};

std::map<std::string, AssetKindLoader>& KindLoaders() {
  static std::map<std::string, AssetKindLoader> m;
  return m;
}
std::mutex& KindMutex() {
  static std::mutex m;
  return m;
}

// How deep a template's JSON may nest: an object tree as deep as the engine
// builds (256 levels, each an object and its children list) with room for
// its components' values.
constexpr int kMaxTemplateNesting = 1024;

// How deep a scene file may nest: objects as deep as the engine reads them
// (128 levels, each an object and its children list), their components'
// values and the navigation settings.
constexpr int kMaxSceneNesting = 1024;

// Whether a JSON text nests past `maxDepth` levels (the outermost array or
// object is level 1), read by the library's event reader without building
// the value. A broken text is not: its reader says why.
bool NestsDeeperThan(std::string_view text, int maxDepth) {
  struct Depth final : json::json_sax_t {
    int depth = 0;
    int max = 0;
    bool tooDeep = false;
    bool Enter() {
      if (++depth <= max) return true;
      tooDeep = true;
      return false;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(json::number_integer_t) override { return true; }
    bool number_unsigned(json::number_unsigned_t) override { return true; }
    bool number_float(json::number_float_t, const json::string_t&) override { return true; }
    bool string(json::string_t&) override { return true; }
    bool binary(json::binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(json::string_t&) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } depth;
  depth.max = maxDepth;
  json::sax_parse(text, &depth);
  return depth.tooDeep;
}

// Logs the field of an asset that does not fit its kind; the asset reads as damaged.
std::shared_ptr<engine::Asset> Unfit(const std::string& bundle, const std::string& name, const char* kind,
                                     const std::string& field) {
  engine::Debug::LogError("[AssetBundleLoad]" + std::string(kind) + " asset " + name + " in bundle " + bundle +
                          " does not fit its format: " + field);
  return nullptr;
}

std::shared_ptr<engine::Asset> BuiltIn(const std::string& bundle, const std::string& kind, const std::string& name,
                                       std::string bytes) {
  if (kind == "template") {
    // A template's tree is copied where its prototype is made, one call
    // deeper per level: one nested past what any object tree needs is
    // damaged, not read.
    bool tooDeep = false;
    nlohmann::json tree = util::ParseNestedWithin(bytes, kMaxTemplateNesting, tooDeep);
    if (tooDeep)
      return Unfit(bundle, name, "template", "nested deeper than " + std::to_string(kMaxTemplateNesting) + " levels");
    if (tree.is_discarded() || !tree.is_object()) {
      engine::Template::Parse(bytes, name);  // says why
      return Unfit(bundle, name, "template", "not a template");
    }
    return std::make_shared<Owned<engine::TemplateAsset>>(name, engine::Template(std::move(tree)));
  }
  if (kind == "scene") {
    // Its description is copied when the baked mesh beside it is attached,
    // one call deeper per level.
    if (NestsDeeperThan(bytes, kMaxSceneNesting))
      return Unfit(bundle, name, "scene", "nested deeper than " + std::to_string(kMaxSceneNesting) + " levels");
    auto scene = engine::SceneDescription::Parse(bytes, name);
    if (!scene) return Unfit(bundle, name, "scene", "not a scene file");
    return std::make_shared<Owned<engine::SceneAsset>>(name, std::move(scene));
  }
  if (kind == "manifest") {
    auto out = std::make_shared<Owned<AssetBundleManifest>>(name);
    if (!AssetBundleManifest::ParseInto(bytes, *out)) return Unfit(bundle, name, "manifest", "not a manifest");
    return out;
  }
  if (kind == "sprite") {
    json j = json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Unfit(bundle, name, "sprite", "not a JSON object");
    auto s = std::make_shared<Owned<engine::Sprite>>(name);
    if (j.contains("texture")) {
      if (!j["texture"].is_string()) return Unfit(bundle, name, "sprite", "texture");
      s->texture = j["texture"].get<std::string>();
    }
    // Absent keeps the default; present must be an array of n numbers.
    auto numbers = [&](const char* key, std::size_t n, float* out) {
      if (!j.contains(key)) return true;
      const auto& a = j[key];
      if (!a.is_array() || a.size() != n) return false;
      for (std::size_t i = 0; i < n; ++i)
        if (!a[i].is_number()) return false;
      for (std::size_t i = 0; i < n; ++i) out[i] = a[i].get<float>();
      return true;
    };
    float rect[4], border[4], pivot[2];
    if (!numbers("rect", 4, rect)) return Unfit(bundle, name, "sprite", "rect");
    if (!numbers("border", 4, border)) return Unfit(bundle, name, "sprite", "border");
    if (!numbers("pivot", 2, pivot)) return Unfit(bundle, name, "sprite", "pivot");
    if (j.contains("rect")) s->rect = {rect[0], rect[1], rect[2], rect[3]};
    if (j.contains("border")) s->border = {border[0], border[1], border[2], border[3]};
    if (j.contains("pivot")) s->pivot = {pivot[0], pivot[1]};
    if (j.contains("pixelsPerUnit") && !j["pixelsPerUnit"].is_number()) return Unfit(bundle, name, "sprite", "pixelsPerUnit");
    s->pixelsPerUnit = j.value("pixelsPerUnit", 100.0f);
    return s;
  }
  if (kind == "clip") {
    json j = json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Unfit(bundle, name, "clip", "not a JSON object");
    if (j.contains("length") && !j["length"].is_number()) return Unfit(bundle, name, "clip", "length");
    for (const char* key : {"frequency", "channels"}) {
      if (!j.contains(key)) continue;
      const auto& v = j[key];
      if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 1 << 24)
        return Unfit(bundle, name, "clip", key);
    }
    return std::make_shared<Owned<engine::AudioClip>>(name, j.value("length", 0.0f), j.value("frequency", 44100),
                                                      j.value("channels", 2));
  }
  // A picture: its pixels (a sprite of the bundle that names it draws from them).
  if (kind == "texture") {
    auto tex = engine::Texture2D::DecodePNG(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name);
    if (!tex) return Unfit(bundle, name, "texture", "not a PNG picture");
    return tex;
  }
  // A sound file, decoded into a clip (one that does not decode is silent,
  // its error logged with its name).
  if (kind == "audio")
    return std::make_shared<Owned<engine::AudioClip>>(name, engine::EncodedSound{std::move(bytes), "bundle " + bundle});
  return std::make_shared<Owned<engine::TextAsset>>(name, std::move(bytes));
}

}  // namespace

// ---- manifest ----

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view text) {
  auto m = std::make_shared<AssetBundleManifest>();
  if (!ParseInto(text, *m)) return nullptr;
  return m;
}

bool AssetBundleManifest::ParseInto(std::string_view text, AssetBundleManifest& out) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("bundles") || !j["bundles"].is_array()) {
    engine::Debug::LogError("[AssetBundleManifest]malformed manifest");
    return false;
  }
  AssetBundleManifest* m = &out;
  for (const auto& b : j["bundles"]) {
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
      engine::Debug::LogError("[AssetBundleManifest]malformed bundle entry");
      return false;
    }
    std::vector<std::string> deps;
    if (b.contains("dependencies") && b["dependencies"].is_array())
      for (const auto& d : b["dependencies"])
        if (d.is_string()) deps.push_back(d.get<std::string>());
    std::string name = b["name"].get<std::string>();
    m->AddBundle(name, std::move(deps));
    if (b.contains("hash")) {
      std::optional<Hash128> h = b["hash"].is_string() ? Hash128::Parse(b["hash"].get<std::string>()) : std::nullopt;
      // A damaged hash reads as unknown: the bundle then matches no local copy.
      if (h)
        m->SetAssetBundleHash(name, *h);
      else
        engine::Debug::LogError("[AssetBundleManifest]bad hash of bundle " + name);
    }
  }
  return true;
}

std::string AssetBundleManifest::ToJson() const {
  json j;
  j["format"] = 1;
  j["bundles"] = json::array();
  for (const auto& n : names_) {
    json b;
    b["name"] = n;
    b["dependencies"] = deps_.at(n);
    if (auto h = hashes_.find(n); h != hashes_.end()) b["hash"] = h->second.ToString();
    j["bundles"].push_back(b);
  }
  return j.dump(1);
}

void AssetBundleManifest::AddBundle(std::string name, std::vector<std::string> deps) {
  if (deps_.count(name)) {
    deps_[name] = std::move(deps);
    return;
  }
  if (name.find('.') != std::string::npos) withVariant_.push_back(name);
  names_.push_back(name);
  deps_.emplace(std::move(name), std::move(deps));
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view name) const {
  auto it = hashes_.find(name);
  return it == hashes_.end() ? Hash128{} : it->second;
}

void AssetBundleManifest::SetAssetBundleHash(std::string_view name, const Hash128& hash) {
  hashes_.insert_or_assign(std::string(name), hash);
}

bool Hash128::isValid() const {
  for (std::uint8_t b : bytes)
    if (b) return true;
  return false;
}

std::string Hash128::ToString() const {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::optional<Hash128> Hash128::Parse(std::string_view hex) {
  if (hex.size() != 32) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Hash128 h;
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    h.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return h;
}

const std::vector<std::string>& AssetBundleManifest::GetDirectDependencies(std::string_view name) const {
  static const std::vector<std::string> none;
  auto it = deps_.find(name);
  return it == deps_.end() ? none : it->second;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view name) const {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen{std::string(name)};
  std::vector<std::string> frontier{std::string(name)};
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    for (const auto& d : GetDirectDependencies(frontier[i])) {
      if (seen.insert(d).second) {
        out.push_back(d);
        frontier.push_back(d);
      }
    }
  }
  return out;
}

// ---- bundle ----

// Deflate expands at most 1032 to 1, and bundles are written with deflate;
// anything larger than this is a damaged or hostile archive.
std::uint64_t MaxEntrySize(std::size_t archiveBytes) {
  return static_cast<std::uint64_t>(archiveBytes) * 1100u + 64u * 1024u;
}

// One decompressor per thread, kept: making one costs more than a small asset.
libdeflate_decompressor* Decompressor() {
  struct Owned {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Owned() { libdeflate_free_decompressor(d); }
  };
  static thread_local Owned owned;
  return owned.d;
}

struct Bundle::Impl {
  std::string bytes;  // the archive, when it was handed over in memory
  std::uint64_t archiveBytes = 0;
  zip_t* za = nullptr;
  mutable std::vector<std::weak_ptr<engine::Asset>> handedOut;
  ~Impl() { Close(); }
  void Close() {
    if (za) zip_discard(za);
    za = nullptr;
    bytes.clear();
    bytes.shrink_to_fit();
  }
  // A deflated entry in one pass of libdeflate: its compressed bytes as
  // stored, inflated straight into a buffer of the declared size, which must
  // be exactly filled and match the entry's CRC.
  template <class Fail>
  std::optional<std::string> Inflate(zip_int64_t idx, const zip_stat_t& st, Fail& fail) const {
    if (st.comp_size > archiveBytes) return fail("compressed size " + std::to_string(st.comp_size) + " past the archive");
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(idx), ZIP_FL_COMPRESSED);
    if (!f) return fail(std::string("cannot open entry: ") + zip_strerror(za));
    std::string packed(static_cast<std::size_t>(st.comp_size), '\0');
    const zip_int64_t got = packed.empty() ? 0 : zip_fread(f, packed.data(), packed.size());
    std::string error;
    if (got < 0) error = std::string("read error: ") + zip_file_strerror(f);
    zip_fclose(f);
    if (!error.empty()) return fail(std::move(error));
    if (static_cast<zip_uint64_t>(got) != st.comp_size) return fail("compressed data cut short");
    std::string out(static_cast<std::size_t>(st.size), '\0');
    std::size_t actual = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress(Decompressor(), packed.data(), packed.size(), out.data(), out.size(), &actual);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return fail("entry grows past its declared size " + std::to_string(st.size));
    if (r != LIBDEFLATE_SUCCESS) return fail("damaged deflate data");
    if (actual != out.size())
      return fail("entry ends at " + std::to_string(actual) + " bytes, declared " + std::to_string(st.size));
    if (libdeflate_crc32(0, out.data(), out.size()) != st.crc) return fail("CRC mismatch");
    return out;
  }

  // Reads an entry up to its real end, in chunks: the size an entry declares
  // is only a hint, since a damaged or hostile archive can declare any size.
  // No entry may grow past MaxEntrySize of the archive's size, nor past
  // kMaxEntryBytes.
  std::optional<std::string> Read(const std::string& entry, std::string* why = nullptr) const {
    auto fail = [&](std::string text) -> std::optional<std::string> {
      if (why) *why = std::move(text);
      return std::nullopt;
    };
    if (!za) return fail("archive closed");
    zip_int64_t idx = zip_name_locate(za, entry.c_str(), 0);  // exact names from the index: hashed
    if (idx < 0) return fail("no such entry");
    zip_stat_t st;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(idx), 0, &st) != 0) return fail("cannot stat entry");
    // However large the archive, no asset is larger than kMaxEntryBytes: a
    // bundle of a few megabytes could otherwise inflate to gigabytes.
    const std::uint64_t limit = std::min(MaxEntrySize(static_cast<std::size_t>(archiveBytes)), kMaxEntryBytes);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
      return fail("declared size " + std::to_string(st.size) + " exceeds the limit " + std::to_string(limit));
    // Nor may it declare more than its own packed bytes can give (stored as
    // they are, or deflated): room for the size it declares is made before
    // a byte of it is read.
    const zip_uint64_t sizes = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & sizes) == sizes && (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE)) {
      if (st.comp_size > archiveBytes)
        return fail("compressed size " + std::to_string(st.comp_size) + " past the archive");
      const std::uint64_t most =
          st.comp_method == ZIP_CM_STORE ? st.comp_size : MaxEntrySize(static_cast<std::size_t>(st.comp_size));
      if (st.size > most)
        return fail("declared size " + std::to_string(st.size) + " exceeds what its " + std::to_string(st.comp_size) +
                    " packed bytes can hold");
    }
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if ((st.valid & need) == need && st.comp_method == ZIP_CM_DEFLATE) return Inflate(idx, st, fail);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(idx), 0);
    if (!f) return fail(std::string("cannot open entry: ") + zip_strerror(za));
    std::string out;
    if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
    constexpr std::size_t kChunk = 64 * 1024;
    std::string error;
    for (;;) {
      const std::size_t at = out.size();
      out.resize(at + kChunk);
      const zip_int64_t got = zip_fread(f, out.data() + at, kChunk);
      if (got < 0) {
        error = std::string("read error: ") + zip_file_strerror(f);
        break;
      }
      out.resize(at + static_cast<std::size_t>(got));
      if (got == 0) break;
      if (out.size() > limit) {
        error = "entry grows past the limit " + std::to_string(limit);
        break;
      }
    }
    zip_fclose(f);
    if (!error.empty()) return fail(std::move(error));
    if ((st.valid & ZIP_STAT_SIZE) && out.size() != st.size)
      return fail("entry ends at " + std::to_string(out.size()) + " bytes, declared " + std::to_string(st.size));
    return out;
  }
};

Bundle::~Bundle() = default;

// A bundle read from its file: libzip reads the central directory and then
// each entry from the file as it is asked for, so a large bundle is never in
// memory whole.
std::unique_ptr<Bundle> Bundle::LoadFromFile(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || !std::filesystem::is_regular_file(path, ec)) {
    engine::Debug::LogError("[AssetBundleLoad]cannot read bundle file:" + path);
    return nullptr;
  }
  std::unique_ptr<Bundle> b(new Bundle());
  b->impl_ = std::make_unique<Impl>();
  Impl& im = *b->impl_;
  im.archiveBytes = size;
  int error = 0;
  im.za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!im.za && error == ZIP_ER_OPEN) {
    engine::Debug::LogError("[AssetBundleLoad]cannot read bundle file:" + path);
    return nullptr;
  }
  return Opened(std::move(b), path);
}

std::unique_ptr<Bundle> Bundle::LoadFromMemory(std::string bytes, const std::string& where) {
  std::unique_ptr<Bundle> b(new Bundle());
  b->impl_ = std::make_unique<Impl>();
  Impl& im = *b->impl_;
  im.bytes = std::move(bytes);
  im.archiveBytes = im.bytes.size();
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(im.bytes.data(), im.bytes.size(), 0, &ze);
  if (src) {
    im.za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!im.za) zip_source_free(src);
  }
  zip_error_fini(&ze);
  return Opened(std::move(b), where);
}

std::unique_ptr<Bundle> Bundle::Opened(std::unique_ptr<Bundle> b, const std::string& where) {
  Impl& im = *b->impl_;
  if (!im.za) {
    engine::Debug::LogError("[AssetBundleLoad]not a bundle archive:" + where);
    return nullptr;
  }
  std::string why;
  auto index = im.Read("index.json", &why);
  if (!index) {
    engine::Debug::LogError("[AssetBundleLoad]bundle index missing or broken:" + where + " (index.json: " + why + ")");
    return nullptr;
  }
  json j = json::parse(*index, nullptr, false);
  // The field of the index that does not fit its format, or empty.
  auto badField = [&]() -> std::string {
    if (j.is_discarded() || !j.is_object()) return "index.json";
    if (!j.contains("name") || !j["name"].is_string()) return "name";
    if (j.contains("scene") && !j["scene"].is_boolean()) return "scene";
    if (!j.contains("assets") || !j["assets"].is_array()) return "assets";
    for (std::size_t i = 0; i < j["assets"].size(); ++i) {
      const auto& a = j["assets"][i];
      const std::string at = "assets[" + std::to_string(i) + "]";
      if (!a.is_object()) return at;
      if (!a.contains("name") || !a["name"].is_string()) return at + ".name";
      if (a.contains("kind") && !a["kind"].is_string()) return at + ".kind";
    }
    return {};
  };
  if (const std::string field = badField(); !field.empty()) {
    engine::Debug::LogError("[AssetBundleLoad]bundle index missing or broken:" + where + " (field " + field + ")");
    return nullptr;
  }
  b->name_ = j["name"].get<std::string>();
  b->scene_ = j.value("scene", false);
  for (const auto& a : j["assets"]) {
    b->entries_.push_back({a["name"].get<std::string>(), a.value("kind", std::string("text"))});
    b->byLowerName_.emplace(ToLower(b->entries_.back().name), b->entries_.size() - 1);
  }
  return b;
}

std::vector<std::string> Bundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

std::shared_ptr<engine::Asset> Bundle::LoadAsset(std::string_view assetName, std::string_view kind) const {
  if (unloaded_) return nullptr;
  const std::string* key = EntryKey(ToLower(assetName), kind);
  if (!key) return nullptr;
  {
    const Entry& e = entries_[byLowerName_.find(*key)->second];
    std::string why;
    auto bytes = impl_->Read(e.name, &why);
    if (!bytes) {
      engine::Debug::LogError("[AssetBundleLoad]damaged asset " + e.name + " in bundle " + name_ + " (" + why + ")");
      return nullptr;
    }
    std::shared_ptr<engine::Asset> obj;
    AssetKindLoader custom;
    {
      std::lock_guard<std::mutex> lk(KindMutex());
      auto it = KindLoaders().find(e.kind);
      if (it != KindLoaders().end()) custom = it->second;
    }
    // An asset packed from a file carries its bare name ("Icon_Gem"), as
    // it does when it comes from the built-in resources.
    std::string shown = e.name;
    for (const char* suffix : kBareSuffixes) {
      const std::size_t n = std::char_traits<char>::length(suffix);
      if (shown.size() > n && ToLower(shown.substr(shown.size() - n)) == suffix) {
        shown.resize(shown.size() - n);
        break;
      }
    }
    try {
      obj = custom ? custom(shown, std::move(*bytes)) : BuiltIn(name_, e.kind, shown, std::move(*bytes));
    } catch (const std::exception& ex) {  // a loader must never take the caller down with a bad asset
      engine::Debug::LogError("[AssetBundleLoad]asset " + e.name + " in bundle " + name_ + " does not fit its format: " +
                              ex.what());
      obj = nullptr;
    }
    if (auto* sprite = dynamic_cast<engine::Sprite*>(obj.get()); sprite && !sprite->textureAsset) {
      bool damaged = false;
      sprite->textureAsset = TextureOf(sprite->texture, &damaged);
      // Its picture is in the bundle but does not load: the sprite would draw
      // blank, so it reads as damaged too (and is read again next time).
      if (damaged) {
        engine::Debug::LogError("[AssetBundleLoad]sprite asset " + e.name + " in bundle " + name_ +
                                " is damaged: its picture " + sprite->texture.value() + " does not load");
        return nullptr;
      }
    }
    if (obj) impl_->handedOut.push_back(obj);
    return obj;
  }
  return nullptr;
}

const std::string* Bundle::EntryKey(std::string_view lowerName, std::string_view kind) const {
  auto fits = [&](auto it) { return it != byLowerName_.end() && (kind.empty() || entries_[it->second].kind == kind); };
  if (auto it = byLowerName_.find(lowerName); fits(it)) return &it->first;
  // Assets packed from folders keep their file names ("UI_Login_Panel.
  // prefab.json"); panels, sprites and clips are asked for by the bare
  // name, as the built-in resources are. One bare name may stand for files
  // of several kinds (a panel and its picture): a request of a kind reads
  // the file of that kind.
  thread_local std::string probe;
  for (const char* suffix : kBareSuffixes) {
    probe.assign(lowerName).append(suffix);
    if (auto it = byLowerName_.find(std::string_view(probe)); fits(it)) return &it->first;
  }
  return nullptr;
}

std::shared_ptr<engine::Texture> Bundle::TextureOf(const std::string& name, bool* damaged) const {
  if (name.empty()) return nullptr;
  // The sprites of an atlas share its pixels while any of them is held.
  for (const auto& w : impl_->handedOut)
    if (auto a = w.lock(); a && a->IsAlive() && ToLower(a->name()) == ToLower(name))
      if (auto tex = std::dynamic_pointer_cast<engine::Texture>(a)) return tex;
  auto found = byLowerName_.find(ToLower(name) + ".png");
  if (found == byLowerName_.end() || entries_[found->second].kind != "texture") return nullptr;
  auto tex = std::dynamic_pointer_cast<engine::Texture>(LoadAsset(entries_[found->second].name, "texture"));
  if (!tex) *damaged = true;
  return tex;
}

std::vector<std::shared_ptr<engine::Asset>> Bundle::LoadAllAssets() const {
  std::vector<std::shared_ptr<engine::Asset>> out;
  for (const auto& e : entries_)
    if (auto a = LoadAsset(e.name)) out.push_back(std::move(a));
  return out;
}

void Bundle::Unload(bool unloadAllObjects) {
  if (unloadAllObjects)
    for (auto& w : impl_->handedOut)
      if (auto a = w.lock())
        if (auto* bo = dynamic_cast<BundleObject*>(a.get())) bo->DestroyFromBundle();
  impl_->handedOut.clear();
  impl_->Close();
  unloaded_ = true;
}

void Bundle::RegisterKindLoader(std::string kind, AssetKindLoader loader) {
  std::lock_guard<std::mutex> lk(KindMutex());
  KindLoaders()[std::move(kind)] = std::move(loader);
}

// ---- writer ----

void BundleWriter::AddAsset(std::string assetName, std::string kind, std::string bytes) {
  assets_.push_back({std::move(assetName), std::move(kind), std::move(bytes)});
}

bool BundleWriter::Write(const std::string& path) const {
  json index;
  index["format"] = 1;
  index["name"] = name_;
  index["scene"] = scene_;
  index["assets"] = json::array();
  for (const auto& a : assets_) index["assets"].push_back({{"name", a.name}, {"kind", a.kind}});
  std::string indexText = index.dump(1);

  // Build the archive in memory, then write it atomically.
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!out) return false;
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
  zip_error_fini(&ze);
  if (!za) {
    zip_source_free(out);
    return false;
  }
  auto add = [&](const std::string& name, const std::string& bytes) {
    zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    if (!s) return false;
    zip_int64_t i = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(s);
      return false;
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(i), 0, 0);  // reproducible bundles
    return true;
  };
  bool ok = add("index.json", indexText);
  for (const auto& a : assets_) ok = ok && add(a.name, a.bytes);
  if (!ok) {
    engine::Debug::LogError("[BundleWriter]cannot add asset to " + name_ + ": " + zip_strerror(za));
    zip_discard(za);
    zip_source_free(out);
    return false;
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    zip_source_free(out);
    return false;
  }
  std::string bytes;
  zip_stat_t st;
  if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
    bytes.resize(static_cast<std::size_t>(st.size));
    zip_int64_t got = zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    if (got < 0 || static_cast<std::size_t>(got) != bytes.size()) ok = false;
  } else {
    ok = false;
  }
  zip_source_free(out);
  return ok && WriteFileAtomic(path, bytes);
}

std::string KindFromFileName(std::string_view fileName) {
  std::string n = ToLower(fileName);
  if (EndsWith(n, ".prefab.json") || EndsWith(n, ".prefab.json.bytes")) return "template";
  if (EndsWith(n, ".sprite.json")) return "sprite";
  if (EndsWith(n, ".clip.json")) return "clip";
  if (EndsWith(n, ".wav") || EndsWith(n, ".ogg") || EndsWith(n, ".flac")) return "audio";
  if (EndsWith(n, ".scene.json")) return "scene";
  if (EndsWith(n, ".navmesh.bytes")) return "navmesh";
  if (EndsWith(n, ".png")) return "texture";
  return "text";
}

}  // namespace assets
