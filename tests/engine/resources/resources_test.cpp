#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/render/texture2d.h"
#include "engine/resources/picture_decoder.h"
#include "engine/resources/resources.h"

namespace {

namespace fs = std::filesystem;
using engine::Resources;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    dir_ = fs::temp_directory_path() / ("zq_res_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Resources" / "UI");
    engine::Application::SetDataPath(dir_.string());
  }
  void TearDown() override {
    engine::ResetWorld();
    fs::remove_all(dir_);
  }
  void Put(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ / "Resources" / rel, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(ResourcesTest, TextAssetsBySuffixlessPath) {
  Put("BundleVer.txt", "1.2.3\n");
  Put("UI/table.bytes", std::string("\x01\x00\x02", 3));
  auto ver = Resources::Load<engine::TextAsset>("BundleVer");
  ASSERT_TRUE(ver);
  EXPECT_EQ(ver->text(), "1.2.3\n");
  EXPECT_EQ(ver->name(), "BundleVer");
  EXPECT_EQ(Resources::Load<engine::TextAsset>("BundleVer"), ver);  // cached
  auto bytes = Resources::Load<engine::TextAsset>("UI/table");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->bytes().size(), 3u);
  EXPECT_EQ(Resources::LoadText("UI/table")->size(), 3u);
}

TEST_F(ResourcesTest, SpriteDescriptorsAndKindSelection) {
  Put("UI/Icon.sprite.json", R"({"texture":"atlas0","rect":[1,2,30,40],"pivot":[0,1],"border":[2,2,2,2]})");
  Put("UI/Icon.txt", "also a text");
  auto any = Resources::Load("UI/Icon");
  auto sprite = std::dynamic_pointer_cast<engine::Sprite>(any);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->name(), "Icon");
  EXPECT_EQ(sprite->texture, "atlas0");
  EXPECT_EQ(sprite->rect.value().z, 30.0f);
  EXPECT_EQ(sprite->pivot.value().y, 1.0f);
  EXPECT_EQ(Resources::LoadText("UI/Icon"), "also a text");
}

// A sprite whose picture lies beside it as a PNG brings that picture's
// pixels (encoded here by the engine's own encoder, read back by its decoder);
// a file that is not a PNG, or a picture of too many pixels, leaves the sprite
// known by its texture's name.
TEST_F(ResourcesTest, ASpritesPictureBesideItBringsItsPixels) {
  engine::Texture2D picture(3, 2, engine::TextureFormat::RGBA32, false, "atlas1");
  picture.SetPixel(0, 0, {255, 0, 0, 255});
  picture.SetPixel(2, 1, {0, 0, 255, 128});
  const std::vector<std::uint8_t> png = picture.EncodeToPNG();
  ASSERT_FALSE(png.empty());
  Put("UI/atlas1.png", std::string(png.begin(), png.end()));
  Put("UI/Gem.sprite.json", R"({"texture":"atlas1","rect":[0,0,3,2]})");
  auto sprite = Resources::Load<engine::Sprite>("UI/Gem");
  ASSERT_TRUE(sprite);
  auto tex = std::dynamic_pointer_cast<engine::Texture2D>(sprite->textureAsset.value());
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  for (auto [x, y] : {std::pair{0, 0}, {2, 1}, {1, 0}}) {
    const engine::Color32 want = picture.GetPixel(x, y), got = tex->GetPixel(x, y);
    EXPECT_EQ(got.r, want.r) << x << "," << y;
    EXPECT_EQ(got.b, want.b) << x << "," << y;
    EXPECT_EQ(got.a, want.a) << x << "," << y;
  }
  Put("UI/atlas2.png", "not a picture");
  Put("UI/Bad.sprite.json", R"({"texture":"atlas2"})");
  engine::LogCapture cap;
  auto bad = Resources::Load<engine::Sprite>("UI/Bad");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->textureAsset, nullptr);
  EXPECT_EQ(bad->texture, "atlas2");
  EXPECT_TRUE(cap.Contains(engine::LogType::Error, "is not a PNG picture"));
  // A picture past the decoder's limit of pixels is refused with its size.
  const engine::Texture2D wide(2049, 2048, engine::TextureFormat::RGBA32, false, "atlas3");
  const std::vector<std::uint8_t> widePng = wide.EncodeToPNG();
  Put("UI/atlas3.png", std::string(widePng.begin(), widePng.end()));
  Put("UI/Wide.sprite.json", R"({"texture":"atlas3"})");
  auto tooWide = Resources::Load<engine::Sprite>("UI/Wide");
  ASSERT_TRUE(tooWide);
  EXPECT_EQ(tooWide->textureAsset, nullptr);
  EXPECT_TRUE(cap.Contains(engine::LogType::Error, "atlas3.png is refused: it has 2049 x 2048 pixels"));
}

// Steps frames until `done` holds; the real-time bound only keeps a broken
// worker from hanging the test.
bool FramesUntil(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    engine::Engine::Get().Step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// A sprite loaded off the frame: the call returns before anything is
// decoded, the picture is decoded on another thread than the frame's, and
// the sprite comes at the start of a later frame with the picture's pixels,
// cached as a load on the frame caches it. A picture that does not decode
// is logged as on the frame; a path with no sprite gives null; what a world
// asked for goes with it at a reset.
TEST_F(ResourcesTest, ASpritesPictureIsDecodedOffTheFrame) {
  engine::Texture2D picture(5, 3, engine::TextureFormat::RGBA32, false, "atlas1");
  picture.SetPixel(0, 0, {255, 0, 0, 255});
  picture.SetPixel(4, 2, {0, 0, 255, 128});
  const std::vector<std::uint8_t> png = picture.EncodeToPNG();
  Put("UI/atlas1.png", std::string(png.begin(), png.end()));
  Put("UI/Gem.sprite.json", R"({"texture":"atlas1","rect":[0,0,5,3]})");
  std::shared_ptr<engine::Sprite> got;
  int calls = 0;
  Resources::LoadSpriteOffFrame("UI/Gem", [&](std::shared_ptr<engine::Sprite> s) {
    ++calls;
    got = std::move(s);
  });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->texture, "atlas1");
  auto tex = std::dynamic_pointer_cast<engine::Texture2D>(got->textureAsset.value());
  ASSERT_TRUE(tex);
  ASSERT_EQ(tex->width(), 5);
  ASSERT_EQ(tex->height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(tex->GetPixel(x, y), picture.GetPixel(x, y)) << x << "," << y;
  EXPECT_EQ(Resources::Load<engine::Sprite>("UI/Gem"), got);

  // Which thread decoded it.
  std::thread::id decodedOn;
  std::shared_ptr<engine::Texture2D> direct;
  engine::PictureDecoder::DecodeFile(dir_ / "Resources" / "UI" / "atlas1.png", "atlas1",
                                     [&](engine::PictureDecoder::Result& r) {
                                       decodedOn = r.decodedOn;
                                       direct = r.texture;
                                     });
  ASSERT_TRUE(FramesUntil([&] { return direct != nullptr; }));
  EXPECT_NE(decodedOn, std::thread::id());
  EXPECT_NE(decodedOn, std::this_thread::get_id());
  EXPECT_EQ(direct->GetPixel(4, 2), picture.GetPixel(4, 2));

  Put("UI/atlas2.png", "not a picture");
  Put("UI/Bad.sprite.json", R"({"texture":"atlas2"})");
  engine::LogCapture cap;
  std::shared_ptr<engine::Sprite> bad;
  Resources::LoadSpriteOffFrame("UI/Bad", [&](std::shared_ptr<engine::Sprite> s) { bad = std::move(s); });
  ASSERT_TRUE(FramesUntil([&] { return bad != nullptr; }));
  EXPECT_EQ(bad->textureAsset, nullptr);
  EXPECT_TRUE(cap.Contains(engine::LogType::Error, "atlas2.png is refused: it is not a PNG picture"));

  bool none = false;
  Resources::LoadSpriteOffFrame("UI/Nothing", [&](std::shared_ptr<engine::Sprite> s) { none = s == nullptr; });
  EXPECT_FALSE(none);
  ASSERT_TRUE(FramesUntil([&] { return none; }));

  Put("UI/Late.sprite.json", R"({"texture":"atlas1"})");
  bool late = false;
  Resources::LoadSpriteOffFrame("UI/Late", [&](std::shared_ptr<engine::Sprite>) { late = true; });
  engine::ResetWorld();
  engine::Application::SetDataPath(dir_.string());
  EXPECT_EQ(engine::PictureDecoder::pending(), 0);
  for (int i = 0; i < 20; ++i) {
    engine::Engine::Get().Step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(late);
}

// Pictures in flight come back in the order they were asked for, a sprite
// that cannot be had among them: its answer, ready at once, waits for the
// picture the worker is still reading (a pipe here, written only once
// frames have passed).
TEST_F(ResourcesTest, PicturesInFlightComeBackInTheOrderAskedWhenOneFails) {
  engine::Texture2D picture(4, 4, engine::TextureFormat::RGBA32, false, "atlas1");
  const std::vector<std::uint8_t> png = picture.EncodeToPNG();
  Put("UI/atlas1.png", std::string(png.begin(), png.end()));
  Put("UI/Gem.sprite.json", R"({"texture":"atlas1"})");
  const fs::path slow = dir_ / "slow.png";
  ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
  std::vector<std::string> order;
  engine::PictureDecoder::DecodeFile(slow, "slow", [&](engine::PictureDecoder::Result& r) {
    order.push_back(r.texture ? "slow" : "slow without a picture");
  });
  // The worker has the slow picture in hand once it opens the pipe.
  int fd = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((fd = ::open(slow.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(fd, 0);
  Resources::LoadSpriteOffFrame("UI/Nothing", [&](std::shared_ptr<engine::Sprite> s) {
    order.push_back(s ? "a sprite for nothing" : "nothing");
  });
  Resources::LoadSpriteOffFrame("UI/Gem", [&](std::shared_ptr<engine::Sprite> s) {
    order.push_back(s && s->textureAsset.value() ? "gem" : "gem without a picture");
  });
  for (int i = 0; i < 5; ++i) {
    engine::Engine::Get().Step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(order.empty());
  ASSERT_EQ(::write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
  ::close(fd);
  ASSERT_TRUE(FramesUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"slow", "nothing", "gem"}));
  EXPECT_EQ(engine::PictureDecoder::pending(), 0);
}

TEST_F(ResourcesTest, MissingBadAndEscapingPathsGiveNull) {
  Put("Broken.sprite.json", "{\"rect\":[1,2]}");
  fs::create_directories(dir_ / "outside");
  std::ofstream(dir_ / "secret.txt") << "no";
  engine::LogCapture cap;
  EXPECT_EQ(Resources::Load("Nothing"), nullptr);
  EXPECT_FALSE(Resources::LoadText("Nothing"));
  EXPECT_EQ(Resources::Load<engine::Sprite>("Broken"), nullptr);
  EXPECT_TRUE(cap.Contains(engine::LogType::Error, "bad sprite descriptor"));
  for (const char* p : {"../secret", "/etc/passwd", "UI/../../secret", "", "UI//x", "a\\b"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Resources::Load(p), nullptr);
  }
  EXPECT_TRUE(cap.Contains(engine::LogType::Error, "refused path"));
}

TEST_F(ResourcesTest, TemplatesLoadAndInstantiate) {
  Put("UI/Panel.prefab.json", R"({"name": "Panel", "children": [{"name": "Title"}]})");
  Put("UI/Broken.prefab.json", R"({"name": )");
  auto tpl = Resources::LoadTemplate("UI/Panel");
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->get().name(), "Panel");
  engine::LogCapture cap;
  EXPECT_EQ(Resources::LoadTemplate("UI/Broken"), nullptr);
  EXPECT_EQ(cap.Count(engine::LogType::Error), 1u);
}

TEST_F(ResourcesTest, RegisteredLoaderAndUnloadUnused) {
  int loads = 0;
  Resources::RegisterLoader(".prefab.json", [&](const fs::path&, const std::string& name) {
    ++loads;
    return std::make_shared<engine::TextAsset>(name, "template");
  });
  Put("Panel.prefab.json", "{}");
  EXPECT_EQ(Resources::LoadText("Panel"), "template");
  Resources::UnloadUnusedAssets();
  EXPECT_EQ(Resources::LoadText("Panel"), "template");
  EXPECT_EQ(loads, 2);
  Resources::RegisterLoader(".prefab.json", nullptr);
}

}  // namespace
