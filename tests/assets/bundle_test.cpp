// The bundle container, the manifest and the packing of folders.
#include "assets/bundle.h"

#include <gtest/gtest.h>

#include <set>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assets/bundle_packer.h"
#include "assets/file_util.h"
#include "assets/test_util.h"
#include "assets/update_packer.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/debug.h"
#include "engine/objects/scene.h"
#include "engine/render/texture2d.h"
#include "support/process.h"
#include "util/md5.h"

using namespace assets;
using assets_test::TempDir;

TEST(BundleTest, WriterAndReaderRoundTripEveryKind) {
  TempDir t;
  BundleWriter w("ui/login.big");
  w.AddAsset("Main.lua.bytes", "text", "print('hi')");
  w.AddAsset("UI_Login_Panel", "template", R"({"name":"UI_Login_Panel"})");
  w.AddAsset("icon", "sprite", R"({"texture":"atlas","rect":[1,2,3,4],"pivot":[0,1]})");
  w.AddAsset("click", "clip", R"({"length":1.5})");
  ASSERT_TRUE(w.Write(t.str("b")));
  auto b = Bundle::LoadFromFile(t.str("b"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name(), "ui/login.big");
  EXPECT_FALSE(b->isStreamedSceneAssetBundle());
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset("MAIN.LUA.BYTES"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "print('hi')");
  EXPECT_EQ(text->name(), "Main.lua.bytes");
  auto tpl = std::dynamic_pointer_cast<engine::TemplateAsset>(b->LoadAsset("ui_login_panel"));
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->get().name(), "UI_Login_Panel");
  auto sp = std::dynamic_pointer_cast<engine::Sprite>(b->LoadAsset("icon", "sprite"));
  ASSERT_TRUE(sp);
  EXPECT_EQ(sp->texture, "atlas");
  EXPECT_FLOAT_EQ(sp->rect.value()[3], 4);
  EXPECT_FALSE(b->LoadAsset("icon", "text"));  // a kind filter that does not match
  auto clip = std::dynamic_pointer_cast<engine::AudioClip>(b->LoadAsset("click"));
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->length, 1.5f);
  EXPECT_FALSE(b->LoadAsset("absent"));
  EXPECT_EQ(b->LoadAllAssets().size(), 4u);
}

TEST(BundleTest, UnloadWithObjectsDestroysWhatWasReadAndWithoutKeepsIt) {
  TempDir t;
  BundleWriter w("x");
  w.AddAsset("a", "text", "A");
  ASSERT_TRUE(w.Write(t.str("x")));
  for (bool all : {true, false}) {
    auto b = Bundle::LoadFromFile(t.str("x"));
    auto a = b->LoadAsset("a");
    engine::Ref<engine::Asset> handle(a.get());
    b->Unload(all);
    EXPECT_EQ(static_cast<bool>(handle), !all);
    EXPECT_FALSE(b->LoadAsset("a"));
  }
}

TEST(BundleTest, BadFilesAreReportedNotCrashed) {
  TempDir t;
  BundleWriter w("good");
  w.AddAsset("a", "text", std::string(10000, 'q'));
  ASSERT_TRUE(w.Write(t.str("good")));
  std::string whole = t.Read("good");
  t.Write("truncated", whole.substr(0, whole.size() / 2));
  t.Write("garbage", "definitely not a zip");
  struct {
    const char* file;
  } cases[] = {{"missing"}, {"truncated"}, {"garbage"}};
  for (const auto& c : cases) {
    engine::LogCapture log;
    EXPECT_FALSE(Bundle::LoadFromFile(t.str(c.file))) << c.file;
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << c.file;
  }
}

namespace {

// A zip archive with exactly these entries (deflate), as a bundle file.
std::string RawBundle(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
  zip_error_fini(&ze);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    zip_file_add(za, name.c_str(), s, 0);
  }
  zip_close(za);
  zip_stat_t st;
  zip_source_stat(out, &st);
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  zip_source_open(out);
  zip_source_read(out, bytes.data(), bytes.size());
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

}  // namespace

TEST(BundleTest, AnIndexOfTheWrongShapeIsAFailedLoadNamingTheBundleAndField) {
  const struct {
    const char* index;
    const char* field;
  } cases[] = {
      {R"({"name":"b","scene":1,"assets":[]})", "field scene"},
      {R"({"name":"b","assets":[{"name":"a","kind":5}]})", "field assets[0].kind"},
      {R"({"name":"b","assets":[{"name":7}]})", "field assets[0].name"},
      {R"({"name":"b","assets":[3]})", "field assets[0]"},
      {R"({"name":["b"],"assets":[]})", "field name"},
      {R"({"name":"b","assets":{}})", "field assets"},
      {R"([1,2])", "field index.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    engine::LogCapture log;
    EXPECT_FALSE(Bundle::LoadFromMemory(RawBundle({{"index.json", c.index}, {"a", "A"}}), "shape"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "shape"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.field));
  }
}

TEST(BundleTest, AnAssetOfTheWrongShapeIsADamagedAssetNamingTheBundleAndField) {
  const struct {
    const char* kind;
    const char* bytes;
    const char* field;
  } cases[] = {
      {"sprite", R"({"texture":"atlas","rect":"0,0,4,4"})", "rect"},
      {"sprite", R"({"texture":"atlas","rect":["a","b","c","d"]})", "rect"},
      {"sprite", R"({"texture":5})", "texture"},
      {"sprite", R"({"pivot":[0,"x"]})", "pivot"},
      {"sprite", R"({"border":[0,0,0]})", "border"},
      {"sprite", R"({"pixelsPerUnit":"100"})", "pixelsPerUnit"},
      {"sprite", R"([])", "not a JSON object"},
      {"clip", R"({"length":"1.5"})", "length"},
      {"clip", R"({"frequency":"44100"})", "frequency"},
      {"clip", R"({"channels":-1})", "channels"},
      {"template", R"({"name":)", "not a template"},
      {"manifest", R"({"bundles":7})", "not a manifest"},
      {"texture", "\x89PNG but no picture", "not a PNG picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.bytes);
    const std::string index = std::string(R"({"name":"shapes","assets":[{"name":"a","kind":")") + c.kind +
                              R"("},{"name":"ok","kind":"text"}]})";
    auto b = Bundle::LoadFromMemory(RawBundle({{"index.json", index}, {"a", c.bytes}, {"ok", "fine"}}));
    ASSERT_TRUE(b);
    engine::LogCapture log;
    EXPECT_FALSE(b->LoadAsset("a"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "in bundle shapes"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.field));
    EXPECT_TRUE(b->LoadAsset("ok"));  // the rest of the bundle still reads
  }
}

TEST(BundleTest, AnEntryDeclaringAHugeSizeIsRefusedBeforeAnyAllocation) {
  // 156 bytes whose index.json declares 4294967294 bytes: the reader used to
  // size its buffer from that.
  static const char kHuge[] =
      "\x50\x4b\x03\x04\x14\x00\x00\x00\x08\x00\x00\x00\x00\x00\x1e\x16"
      "\xb4\x9f\x26\x00\x00\x00\xfe\xff\xff\xff\x0a\x00\x00\x00\x69\x6e"
      "\x64\x65\x78\x2e\x6a\x73\x6f\x6e\xab\x56\xca\x4b\xcc\x4d\x55\xb2"
      "\x52\x4a\x52\xd2\x51\x4a\x2c\x2e\x4e\x2d\x29\x56\xb2\x8a\x8e\x05"
      "\xb2\x93\x92\x53\x52\xd3\xd2\x33\x32\x95\xac\x0c\x6a\x01\x50\x4b"
      "\x01\x02\x14\x00\x14\x00\x00\x00\x08\x00\x00\x00\x00\x00\x1e\x16"
      "\xb4\x9f\x26\x00\x00\x00\xfe\xff\xff\xff\x0a\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x69\x6e\x64\x65"
      "\x78\x2e\x6a\x73\x6f\x6e\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00"
      "\x01\x00\x38\x00\x00\x00\x4e\x00\x00\x00\x00\x00"
  ;
  const std::string huge(kHuge, sizeof kHuge - 1);
  ASSERT_EQ(huge.size(), 156u);
  engine::LogCapture log;
  EXPECT_FALSE(Bundle::LoadFromMemory(huge, "huge"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "huge"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "exceeds the limit"));

  // An asset whose real end lies past its declared size, or short of it, is damaged too.
  const std::string index = R"({"name":"b","assets":[{"name":"a"}]})";
  std::string good = RawBundle({{"index.json", index}, {"a", std::string(5000, 'z')}});
  ASSERT_TRUE(Bundle::LoadFromMemory(good));
  // Patch the declared size of "a" (local and central headers) down to 100.
  for (std::size_t at = 0; (at = good.find("\x88\x13\x00\x00", at)) != std::string::npos; at += 4)
    good.replace(at, 4, std::string("\x64\x00\x00\x00", 4));
  auto b = Bundle::LoadFromMemory(good);
  ASSERT_TRUE(b);
  engine::LogCapture log2;
  EXPECT_FALSE(b->LoadAsset("a"));
  EXPECT_TRUE(log2.Contains(engine::LogType::Error, "damaged asset a in bundle b"));
}

namespace {

// A libzip source of `size` zero bytes, made as they are read: an archive
// holding a large entry is written without the entry in memory.
zip_int64_t Zeros(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* left = static_cast<std::pair<zip_uint64_t, zip_uint64_t>*>(state);  // size, bytes still to give
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      left->second = left->first;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = std::min(len, left->second);
      std::memset(data, 0, static_cast<std::size_t>(n));
      left->second -= n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = left->first;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

}  // namespace

// A bundle of a few hundred kilobytes whose text entry inflates past what any
// asset holds (deflate packs zeros a thousand to one): the entry is refused
// with an error naming it and the bound, before room is made for it, and the
// rest of the bundle still reads.
TEST(BundleTest, AnEntryInflatingPastTheBoundOfAnyAssetIsRefusedBeforeItsRoomIsMade) {
  TempDir t;
  const std::string index = R"({"name":"bomb","assets":[{"name":"big","kind":"text"},{"name":"ok","kind":"text"}]})";
  std::pair<zip_uint64_t, zip_uint64_t> zeros{Bundle::kMaxEntryBytes + 1, 0};
  {
    int error = 0;
    zip_t* za = zip_open(t.str("bomb").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(za);
    ASSERT_GE(zip_file_add(za, "index.json", zip_source_buffer(za, index.data(), index.size(), 0), 0), 0);
    ASSERT_GE(zip_file_add(za, "big", zip_source_function(za, Zeros, &zeros), 0), 0);
    ASSERT_GE(zip_file_add(za, "ok", zip_source_buffer(za, "fine", 4, 0), 0), 0);
    ASSERT_EQ(zip_close(za), 0);
  }
  EXPECT_LT(t.Read("bomb").size(), Bundle::kMaxEntryBytes / 500);  // the archive is small
  auto b = Bundle::LoadFromFile(t.str("bomb"));
  ASSERT_TRUE(b);
  engine::LogCapture log;
  EXPECT_FALSE(b->LoadAsset("big"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "big in bundle bomb"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "exceeds the limit " + std::to_string(Bundle::kMaxEntryBytes)));
  auto ok = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset("ok"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), "fine");
}

TEST(ManifestTest, DirectAndComputedDependenciesVariantsAndCycles) {
  AssetBundleManifest m;
  m.AddBundle("a", {"b", "c"});
  m.AddBundle("b", {"d"});
  m.AddBundle("c", {"d"});
  m.AddBundle("d", {"a"});  // a cycle back to the start
  m.AddBundle("ui/login.big", {});
  m.AddBundle("ui/login.main", {});
  auto parsed = AssetBundleManifest::Parse(m.ToJson());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->GetAllAssetBundles(), m.GetAllAssetBundles());
  EXPECT_EQ(parsed->GetDirectDependencies("a"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(parsed->GetAllDependencies("a"), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(parsed->GetAllDependencies("b"), (std::vector<std::string>{"d", "a", "c"}));
  EXPECT_EQ(parsed->GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"ui/login.big", "ui/login.main"}));
  EXPECT_TRUE(parsed->GetDirectDependencies("nope").empty());
  engine::LogCapture log;
  EXPECT_FALSE(AssetBundleManifest::Parse("{\"bundles\": 3}"));
  EXPECT_FALSE(AssetBundleManifest::Parse("[broken"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST(PackTest, PacksScriptsConfigVariantsAndFoldersWithManifestAndFileList) {
  TempDir src, out;
  src.Write("lua/Main.lua", "Main = function() end");
  src.Write("lua/Base/Game_C.lua", "Game = {}");
  src.Write("cfg/ui/UIPanelConfig.json", "[]");
  src.Write("cfg/Unit.json", "{}");
  src.Write("cfg_big/ui/UIPanelConfig.json", "[1]");
  src.Write("res/shaders/s.txt", "shader");
  src.Write("res/ui_login_panel/UI_Login_Panel.prefab.json", "{}");
  src.Write("res/ui_login_panel/_bundle.json", R"({"dependencies":["shaders"]})");
  src.Write("res/ui_icon/Icon_Gem.sprite.json", R"({"texture":"atlas","rect":[0,0,64,64]})");
  PackOptions o;
  o.outDir = out.str();
  o.scriptRoots = {src.str("lua")};
  o.configRoots = {{src.str("cfg"), ""}, {src.str("cfg_big"), "big"}};
  o.bundleRoots = {src.str("res")};
  PackResult r = PackBundles(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  auto mb = Bundle::LoadFromFile(out.str("Android/Android"));
  ASSERT_TRUE(mb);
  auto m = std::dynamic_pointer_cast<AssetBundleManifest>(mb->LoadAsset("AssetBundleManifest"));
  ASSERT_TRUE(m);
  for (const char* n : {"lua", "lua_base", "lua_config_ui", "lua_config", "lua_config_ui.big", "shaders",
                        "ui_login_panel", "ui_icon"})
    EXPECT_TRUE(m->Contains(n)) << n;
  EXPECT_EQ(m->GetDirectDependencies("ui_login_panel"), std::vector<std::string>{"shaders"});
  auto ui = Bundle::LoadFromFile(out.str("Android/lua_config_ui"));
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->LoadAsset("UIPanelConfig.json.bytes"));
  auto base = Bundle::LoadFromFile(out.str("Android/lua_base"));
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::TextAsset>(base->LoadAsset("Game_C.lua.bytes")));
  auto panel = Bundle::LoadFromFile(out.str("Android/ui_login_panel"));
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::TemplateAsset>(panel->LoadAsset("UI_Login_Panel.prefab.json")));
  // ... and by its bare name, the way the panel manager asks for it.
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::TemplateAsset>(panel->LoadAsset("UI_Login_Panel", "template")));
  EXPECT_FALSE(panel->LoadAsset("UI_Login"));
  // A sprite packed from a file carries its bare name, as a built-in one does.
  auto icons = Bundle::LoadFromFile(out.str("Android/ui_icon"));
  ASSERT_TRUE(icons);
  auto gem = icons->LoadAsset("Icon_Gem", "sprite");
  ASSERT_TRUE(std::dynamic_pointer_cast<engine::Sprite>(gem));
  EXPECT_EQ(gem->name(), "Icon_Gem");
  // Every line of the file list in the platform folder names a real file
  // there with its size and MD5, under the bundle's manifest name (the
  // manifest under the platform's); the digest file proves the list.
  const std::string listText = out.Read("Android/files.txt");
  std::istringstream list(listText);
  std::string line;
  std::set<std::string> listed;
  while (std::getline(list, line)) {
    auto a = line.find('|'), b = line.rfind('|');
    std::string name = line.substr(0, a);
    EXPECT_EQ(std::stoull(line.substr(a + 1, b - a - 1)), std::filesystem::file_size(out.path() / "Android" / name));
    EXPECT_EQ(line.substr(b + 1), *util::Md5OfFile(out.path() / "Android" / name));
    listed.insert(name);
  }
  std::set<std::string> expected{"Android"};
  for (const auto& n : m->GetAllAssetBundles()) expected.insert(n);
  EXPECT_EQ(listed, expected);  // eight bundles and the manifest
  EXPECT_EQ(out.Read("Android/files.md5"), util::Md5Hex(listText) + "\n");
}

// An atlas packed beside its sprites: each sprite draws from the atlas's
// pixels, one decoded picture for all of them; a sprite naming a picture
// the bundle lacks is known by its name only.
TEST(PackTest, APicturePackedBesideItsSpritesGivesThemItsPixels) {
  TempDir src, out;
  engine::Texture2D atlas(4, 2, engine::TextureFormat::RGBA32, false, "atlas");
  const engine::Color32 red{200, 30, 20, 255}, blue{20, 40, 220, 128};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) atlas.SetPixel(x, y, x < 2 ? red : blue);
  const std::vector<std::uint8_t> png = atlas.EncodeToPNG();
  ASSERT_FALSE(png.empty());
  src.Write("res/ui_icon/ui_icon_atlas.png", std::string(png.begin(), png.end()));
  src.Write("res/ui_icon/Icon_Coin.sprite.json", R"({"texture":"ui_icon_atlas","rect":[0,0,2,2]})");
  src.Write("res/ui_icon/Icon_Gem.sprite.json", R"({"texture":"UI_Icon_Atlas","rect":[2,0,2,2]})");
  src.Write("res/ui_icon/Icon_Lost.sprite.json", R"({"texture":"absent","rect":[0,0,2,2]})");
  PackOptions o;
  o.outDir = out.str();
  o.bundleRoots = {src.str("res")};
  PackResult r = PackBundles(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_EQ(KindFromFileName("ui_icon_atlas.PNG"), "texture");
  auto icons = Bundle::LoadFromFile(out.str("Android/ui_icon"));
  ASSERT_TRUE(icons);
  engine::LogCapture log;
  auto coin = std::dynamic_pointer_cast<engine::Sprite>(icons->LoadAsset("Icon_Coin", "sprite"));
  auto gem = std::dynamic_pointer_cast<engine::Sprite>(icons->LoadAsset("Icon_Gem", "sprite"));
  auto lost = std::dynamic_pointer_cast<engine::Sprite>(icons->LoadAsset("Icon_Lost", "sprite"));
  ASSERT_TRUE(coin && gem && lost);
  auto pixels = std::dynamic_pointer_cast<engine::Texture2D>(coin->textureAsset.value());
  ASSERT_TRUE(pixels);
  EXPECT_EQ(gem->textureAsset, coin->textureAsset);
  EXPECT_EQ(pixels->name(), "ui_icon_atlas");
  EXPECT_EQ(pixels->width(), 4);
  EXPECT_EQ(pixels->height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixels->GetPixel(x, y), x < 2 ? red : blue) << x << "," << y;
  EXPECT_FALSE(lost->textureAsset);
  // The picture itself, by its bare name.
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Texture2D>(icons->LoadAsset("ui_icon_atlas", "texture")));
  for (const auto& l : log.lines()) EXPECT_NE(l.type, engine::LogType::Error) << l.text;
}

// A sound file packed into a bundle whose header claims more frames than it
// holds (a FLAC stream's frame count and rate are its own say): the clip
// decodes what is there and holds memory for that, not for the claim.
TEST(PackTest, ASoundFileClaimingMoreFramesThanItHoldsCostsOnlyWhatItHolds) {
  std::vector<float> tone(4410 * 2);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(static_cast<float>(i / 2) * 0.06f);
  const std::string flac = engine::EncodeSoundFile(tone, 2, 44100, engine::SoundFileFormat::Flac);
  ASSERT_GT(flac.size(), 8u + 4u + 18u);
  // STREAMINFO follows "fLaC" and its block's head: 20 bits of rate, 3 of
  // channels, 5 of bits per sample and 36 of frames from its 11th byte.
  const auto claim = [&](std::uint32_t rate, std::uint64_t frames) {
    std::string b = flac;
    auto* si = reinterpret_cast<std::uint8_t*>(b.data() + 8 + 10);
    si[0] = static_cast<std::uint8_t>(rate >> 12);
    si[1] = static_cast<std::uint8_t>(rate >> 4);
    si[2] = static_cast<std::uint8_t>(((rate & 0xf) << 4) | (si[2] & 0x0f));
    si[3] = static_cast<std::uint8_t>((si[3] & 0xf0) | ((frames >> 32) & 0xf));
    for (int k = 0; k < 4; ++k) si[4 + k] = static_cast<std::uint8_t>(frames >> (24 - 8 * k));
    return b;
  };
  const struct {
    const char* file;
    std::string bytes;
  } rows[] = {{"se_hit.flac", flac},
              {"se_twelve_seconds.flac", claim(1048575, 12ull * 1048575)},
              {"se_eleven_seconds.flac", claim(655350, 11ull * 655350)}};
  TempDir src, out;
  for (const auto& r : rows) src.Write(std::string("res/audiose/") + r.file, r.bytes);
  PackOptions o;
  o.outDir = out.str();
  o.bundleRoots = {src.str("res")};
  PackResult packed = PackBundles(o);
  ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
  auto sounds = Bundle::LoadFromFile(out.str("Android/audiose"));
  ASSERT_TRUE(sounds);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string name = std::string(r.file).substr(0, std::string(r.file).size() - 5);
    auto clip = std::dynamic_pointer_cast<engine::AudioClip>(sounds->LoadAsset(name));
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->loadFailed());
    EXPECT_FALSE(clip->streamed());
    EXPECT_EQ(clip->data().size(), tone.size());
    EXPECT_LE(clip->data().capacity(), 2 * tone.size());
  }
}

// A short clip is decoded whole, and its file's own rate says how many
// samples its seconds are: packed in a bundle, a file of a rate of hundreds
// of kilohertz whose silence compresses to nothing is refused once its
// samples pass the clip's limit, with an error naming it, and stays silent.
// One at an ordinary rate beside it decodes.
TEST(PackTest, AShortClipWhoseSamplesPassTheLimitIsRefused) {
  constexpr int kRate = 655350;  // the most a FLAC file written by libsndfile takes
  constexpr std::size_t kFrames = 11 * static_cast<std::size_t>(kRate);  // 11 s: short enough to decode whole
  static_assert(kFrames * sizeof(float) > engine::AudioClip::kMaxDecodedBytes);
  const std::string wide = engine::EncodeSoundFile(std::vector<float>(kFrames, 0.0f), 1, kRate,
                                                   engine::SoundFileFormat::Flac);
  ASSERT_FALSE(wide.empty());
  ASSERT_LT(wide.size(), 1u << 20);
  const std::string plain =
      engine::EncodeSoundFile(std::vector<float>(44100, 0.25f), 1, 44100, engine::SoundFileFormat::Flac);
  TempDir src, out;
  src.Write("res/audiose/se_wide.flac", wide);
  src.Write("res/audiose/se_plain.flac", plain);
  PackOptions o;
  o.outDir = out.str();
  o.bundleRoots = {src.str("res")};
  PackResult packed = PackBundles(o);
  ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
  auto sounds = Bundle::LoadFromFile(out.str("Android/audiose"));
  ASSERT_TRUE(sounds);
  engine::LogCapture log;
  auto clip = std::dynamic_pointer_cast<engine::AudioClip>(sounds->LoadAsset("se_wide"));
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->loadFailed());
  EXPECT_FALSE(clip->hasSamples());
  EXPECT_EQ(clip->length, 0.0f);
  EXPECT_LE(clip->data().capacity() * sizeof(float), engine::AudioClip::kMaxDecodedBytes);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "se_wide in bundle audiose does not decode: its samples pass " +
                                                       std::to_string(engine::AudioClip::kMaxDecodedBytes) + " bytes"));
  auto ok = std::dynamic_pointer_cast<engine::AudioClip>(sounds->LoadAsset("se_plain"));
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->loadFailed());
  EXPECT_EQ(ok->data().size(), 44100u);
}

TEST(PackTest, MissingDependencyAndCycleAreErrorsAndWriteNothing) {
  TempDir src, out;
  src.Write("res/a/x.txt", "x");
  src.Write("res/b/y.txt", "y");
  struct {
    std::map<std::string, std::vector<std::string>> deps;
    std::string error;
  } cases[] = {{{{"a", {"zz"}}}, "depends on missing bundle zz"},
               {{{"a", {"b"}}, {"b", {"a"}}}, "dependency cycle"}};
  for (const auto& c : cases) {
    PackOptions o;
    o.outDir = out.str();
    o.bundleRoots = {src.str("res")};
    o.extraDependencies = c.deps;
    PackResult r = PackBundles(o);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
    EXPECT_FALSE(std::filesystem::exists(out.path() / "Android" / "files.txt"));
  }
}

// A bundle may not be the folder of another (its file would stand where the
// other's folder goes): each such pair is named once, the folder's bundle in
// the order the bundles were made, then each bundle below it in that order.
TEST(PackTest, ABundleThatIsTheFolderOfAnotherIsRefusedForEachBundleBelowIt) {
  TempDir src, out;
  src.Write("res/ui/x.txt", "x");
  src.Write("res/uikit/y.txt", "y");
  PackOptions o;
  o.outDir = out.str();
  o.bundleRoots = {src.str("res")};
  // Made after "ui" and "uikit": the generated bundles, then those the
  // dependencies name.
  o.generatedAssets = {{"ui/z", {{"z.txt", "z"}}}, {"ui-x", {{"w.txt", "w"}}}};
  o.extraDependencies = {{"ui/main/deep", {"uikit"}}, {"ui/a", {"uikit"}}, {"uikit/b", {"ui"}}, {"ui0", {"ui"}}};
  PackResult r = PackBundles(o);
  EXPECT_FALSE(r.ok);
  const std::vector<std::string> want = {
      "bundle ui is the folder of bundle ui/z",
      "bundle ui is the folder of bundle ui/a",
      "bundle ui is the folder of bundle ui/main/deep",
      "bundle uikit is the folder of bundle uikit/b",
  };
  EXPECT_EQ(r.errors, want);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "Android" / "files.txt"));
}

// A table, a script or a template that does not read is refused with its
// file and line, and nothing is written.
TEST(PackTest, SourcesThatDoNotReadAreRefusedWithTheirFileAndLine) {
  struct Case {
    const char* file;  // below scripts/, config/ or res/
    const char* text;
    std::string said;  // after the file's path
  } cases[] = {
      {"config/client/client.json", "{\n  \"version\": \"1.0\",\n  oops\n}\n", ":3:3: not valid JSON"},
      {"config/normal/Table.json", "[1, 2,", ":1:7: not valid JSON"},
      {"scripts/Base/Game_C.lua", "function Game.OnInitOK()\n  if x then\nend\n", ":4: 'end' expected"},
      {"res/ui_panel/UI_Panel.json", "{\"name\": \"UI_Panel\",, }", ":1:21: not valid JSON"},
      // A number beyond double range is named where it starts.
      {"config/normal/Big.json", "{\"id\": [1],\n \"hp\": [1e400]}", ":2:9: not valid JSON (number overflow parsing '1e400')"},
      {"config/normal/Small.json", "[-1e400]", ":1:2: not valid JSON (number overflow parsing '-1e400')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir src, out;
    src.Write("scripts/Main.lua", "function Main() end\n");
    src.Write("config/ui/Good.json", "{}");
    src.Write("res/other/Other.json", "{}");
    src.Write(c.file, c.text);
    PackOptions o;
    o.outDir = out.str();
    o.scriptRoots = {src.str("scripts")};
    o.configRoots = {{src.str("config"), ""}};
    o.bundleRoots = {src.str("res")};
    PackResult r = PackBundles(o);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find(src.str(c.file) + c.said), std::string::npos) << r.errors[0];
    EXPECT_FALSE(std::filesystem::exists(out.path() / "Android" / "files.txt"));
  }
}

// What the client would refuse to run or read wrong is refused at packing,
// with the reason: a script whose name marks it as the server's (the client
// refuses it with "invalid client file"), and a table that lacks a column the
// client reads. Names differing only in case count alike; a table the
// client reads no column of packs whatever its columns.
TEST(PackTest, AServerScriptAndATableLackingAClientColumnAreRefusedWithTheReason) {
  struct Case {
    const char* file;  // below scripts/ or config/
    const char* text;
    std::string said;  // after the file's path; empty: it packs
  } cases[] = {
      {"scripts/Demo/Shop_S.lua", "return 1\n", ": a script named *_S, *_GS, *_GC, *_LS or *_C2S is the server's"},
      {"scripts/Battle_gs.lua", "return 1\n", ": a script named *_S"},
      {"scripts/Net/Login_C2S.lua", "return 1\n", ": a script named *_S"},
      {"scripts/Demo/Shop_Status.lua", "return 1\n", ""},
      {"config/ui/UIPanelConfig.json", R"({"id":[1],"layer_name":["Default"],"layer_ordr":[100]})",
       ": the table ui/UIPanelConfig has no column \"layer_order\", which the client reads"},
      {"config/string/StringConfig_Hint.json", R"({"id":[1],"text":["hello"]})",
       ": the table string/StringConfig_Hint has no column \"string\""},
      {"config/normal/pushchannel.json", R"({"id":[1],"package_name":["p"]})",
       ": the table normal/pushchannel has no column \"push_app_id\""},
      {"config/ui/UIPanelConfig.json", R"({"id":[1],"layer_name":["Default"],"layer_order":[100]})", ""},
      {"config/normal/Anything.json", R"({"id":[1],"whatever":[2]})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir src, out;
    src.Write("scripts/Main.lua", "function Main() end\n");
    src.Write("config/ui/Good.json", "{}");
    src.Write(c.file, c.text);
    PackOptions o;
    o.outDir = out.str();
    o.scriptRoots = {src.str("scripts")};
    o.configRoots = {{src.str("config"), ""}};
    PackResult r = PackBundles(o);
    if (c.said.empty()) {
      EXPECT_TRUE(r.ok) << ::testing::PrintToString(r.errors);
      continue;
    }
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find(src.str(c.file) + c.said), std::string::npos) << r.errors[0];
    EXPECT_FALSE(std::filesystem::exists(out.path() / "Android" / "files.txt"));
  }
}

// The tool says it in one line and fails, for the shipped demo's own table
// with a column renamed.
TEST(PackTest, TheToolNamesTheTableAndTheColumnOfARenamedColumn) {
  TempDir src, out;
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/config/ui/AudioConfig.json", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t at = text.find("\"priority\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "\"priorty\"");
  src.Write("config/ui/AudioConfig.json", text);
  test_support::Process tool({std::string(ZQ_BINARY_DIR) + "/tools/packbundles/packbundles", "--out", out.str(),
                              "--config", src.str("config")});
  EXPECT_TRUE(tool.RestOfOutput().empty());
  EXPECT_EQ(tool.Wait(), 1);
  EXPECT_EQ(tool.Errors(), "packbundles: " + src.str("config/ui/AudioConfig.json") +
                               ": the table ui/AudioConfig has no column \"priority\", which the client reads "
                               "(renamed or left out?)\n");
}

// The packing tool as run by hand or by the build: a table that does not
// read is one line naming the file and the line, and a non-zero status.
TEST(PackTest, TheToolRefusesATableThatDoesNotRead) {
  TempDir src, out;
  src.Write("config/client/client.json", "{\n  \"version\": 1,,\n}\n");
  test_support::Process tool({std::string(ZQ_BINARY_DIR) + "/tools/packbundles/packbundles", "--out", out.str(),
                              "--config", src.str("config")});
  EXPECT_TRUE(tool.RestOfOutput().empty());
  EXPECT_NE(tool.Wait(), 0);
  EXPECT_EQ(tool.Errors().rfind("packbundles: " + src.str("config/client/client.json") + ":2:16: not valid JSON", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "Android"));
}

// The update's packing over a newer table that holds a number beyond double
// range: one line naming the file, the line and the column, and status 1
// (the tool used to abort on the JSON library's exception).
TEST(PackTest, TheUpdateToolNamesATableWithANumberBeyondRange) {
  TempDir shipped, newer, out, keys;
  shipped.Write("config/normal/Table.json", "{\"id\": [1]}");
  newer.Write("config/normal/Table.json", "{\"id\": [1],\n \"hp\": [1e400]}");
  ASSERT_TRUE(WriteKeyPair(keys.path() / "k.pem", keys.path() / "k.pub", nullptr));
  test_support::Process tool({std::string(ZQ_BINARY_DIR) + "/tools/packbundles/packbundles", "update", "--shipped",
                              shipped.str(), "--newer", newer.str(), "--out", out.str(), "--key", keys.str("k.pem")});
  EXPECT_TRUE(tool.RestOfOutput().empty());
  EXPECT_EQ(tool.Wait(), 1);
  EXPECT_NE(tool.Errors().find(newer.str("config/normal/Table.json") + ":2:9: not valid JSON"), std::string::npos)
      << tool.Errors();
}

TEST(ScriptBundleNameTest, FileToBundleRule) {
  EXPECT_EQ(ScriptBundleName("Main"), "lua");
  EXPECT_EQ(ScriptBundleName("/Main"), "lua");
  EXPECT_EQ(ScriptBundleName("Base/Game_C"), "lua_base");
  EXPECT_EQ(ScriptBundleName("Config/ui/UIPanelConfig"), "lua_config_ui");
  EXPECT_EQ(ScriptBundleName("a/b/c"), "lua_a_b");
}

TEST(PackTest, ASceneFolderBecomesASceneBundleWhoseSceneLoadsByItsBareName) {
  TempDir src, out;
  src.Write("res/scenes_town/Scenes_Town.scene.json",
            R"({"format": 1, "name": "Scenes_Town", "roots": [{"name": "Square", "children": [{"name": "Npc"}]}]})");
  src.Write("res/shaders/s.txt", "shader");
  PackOptions o;
  o.outDir = out.str();
  o.bundleRoots = {src.str("res")};
  PackResult r = PackBundles(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  auto town = Bundle::LoadFromFile(out.str("Android/scenes_town"));
  ASSERT_TRUE(town);
  EXPECT_TRUE(town->isStreamedSceneAssetBundle());
  EXPECT_FALSE(Bundle::LoadFromFile(out.str("Android/shaders"))->isStreamedSceneAssetBundle());
  auto scene = std::dynamic_pointer_cast<engine::SceneAsset>(town->LoadAsset("Scenes_Town", "scene"));
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->name(), "Scenes_Town");
  ASSERT_TRUE(scene->scene());
  EXPECT_EQ(scene->scene()->objectCount(), 2u);
}

TEST(PackTest, SceneBundlesThatCannotBeLoadedByTheirSceneNameAreErrors) {
  const std::string good = R"({"name": "Scenes_Home", "roots": []})";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path below res/, content
    const char* error;
  } cases[] = {
      {"another asset beside the scene",
       {{"scenes_home/Scenes_Home.scene.json", good}, {"scenes_home/notes.txt", "x"}},
       "scene bundle scenes_home holds other assets beside its scene"},
      {"two scenes",
       {{"scenes_home/Scenes_Home.scene.json", good}, {"scenes_home/Scenes_Yard.scene.json", good}},
       "scene bundle scenes_home holds more than one scene"},
      {"a folder not named after its scene",
       {{"home/Scenes_Home.scene.json", good}},
       "scene Scenes_Home must be packed in a bundle named scenes_home"},
      {"a broken scene file", {{"scenes_home/Scenes_Home.scene.json", "{\"roots\": 1}"}}, "bad scene file"},
      {"a file naming another scene",
       {{"scenes_home/Scenes_Home.scene.json", R"({"name": "Scenes_Yard", "roots": []})"}},
       "names the scene Scenes_Yard, not Scenes_Home"},
      {"a scene flag without a scene",
       {{"scenes_home/_bundle.json", R"({"scene": true})"}, {"scenes_home/a.txt", "a"}},
       "scene bundle scenes_home holds no scene file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir src, out;
    for (const auto& [path, text] : c.files) src.Write("res/" + path, text);
    PackOptions o;
    o.outDir = out.str();
    o.bundleRoots = {src.str("res")};
    engine::LogCapture cap;
    PackResult r = PackBundles(o);
    EXPECT_FALSE(r.ok);
    bool found = false;
    for (const auto& e : r.errors) found = found || e.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << (r.errors.empty() ? "no error" : r.errors[0]);
    EXPECT_FALSE(std::filesystem::exists(out.path() / "Android" / "files.txt"));
  }
}
