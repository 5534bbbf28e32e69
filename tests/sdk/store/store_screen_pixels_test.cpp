// The store's pay-method screen as the booted client draws it, against the
// local publisher server: each pay method's button shows the icon the server
// serves (its texels where the icon's image stands), on the button's own
// picture (the nine-sliced corners of the shipped sprite, at their size),
// in a panel of its own picture. The pictures are decoded from their PNG
// files by the test and compared, where a texel's neighbours share its
// colour, with the pixels read back from the screen.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "devtools/publisher/publisher_server.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/store/purchase_control.h"
#include "support/booted_client.h"
#include "support/gpu.h"

namespace {

using engine::Color32;

std::shared_ptr<engine::Texture2D> Picture(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::string error;
  auto t = engine::Texture2D::DecodePNG(bytes, file, &error);
  EXPECT_TRUE(t) << error;
  return t;
}

class StoreScreen : public test_support::BootedClient {
 protected:
  void Configure(client::BootSettings& st) override {
    std::ifstream f(test_support::kShippedData + "/Resources/PublisherConfig.json");
    const nlohmann::json cfg = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(f), {}));
    devtools::PublisherOptions o;
    o.appId = cfg.at("AppId").get<std::string>();
    o.appKey = cfg.at("AppKey").get<std::string>();
    publisher = std::make_unique<devtools::PublisherServer>(o);
    std::string error;
    ASSERT_TRUE(publisher->Start(&error)) << error;
    st.publisherUrl = publisher->BaseUrl();
    st.publisherCertificate = publisher->CertificateFile();
  }
  void TearDown() override {
    BootedClient::TearDown();
    if (publisher) publisher->Stop();
  }

  // The opaque texels of `picture` inside `texels` (x, y, width, height
  // from its lower left corner) whose eight neighbours are within a few
  // steps of their colour (a filtered sample there gives that colour),
  // compared with the screen where `image` shows them: the texel (tx, ty)
  // at the point `place` gives in the image's rect. Returns the texels
  // compared; `wrong` counts those more than 12 a channel off.
  static int Compare(const engine::Image& image, const engine::Texture2D& picture, glm::ivec4 texels,
                     const std::function<engine::Vector2(int, int, const engine::Rect&)>& place, int& wrong) {
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    const engine::Canvas* root = image.canvas()->rootCanvas();
    const engine::Camera* cam = root->renderMode == engine::RenderMode::ScreenSpaceOverlay ? nullptr : root->worldCamera();
    const engine::Rect r = image.rectTransform()->rect();
    int compared = 0;
    for (int ty = texels.y + 1; ty < texels.y + texels.w - 1; ++ty)
      for (int tx = texels.x + 1; tx < texels.x + texels.z - 1; ++tx) {
        const Color32 c = picture.GetPixel(tx, ty);
        bool flat = c.a == 255;
        for (int dy = -1; dy <= 1 && flat; ++dy)
          for (int dx = -1; dx <= 1 && flat; ++dx) {
            const Color32 n = picture.GetPixel(tx + dx, ty + dy);
            flat = n.a == 255 && std::abs(n.r - c.r) <= 6 && std::abs(n.g - c.g) <= 6 && std::abs(n.b - c.b) <= 6;
          }
        if (!flat) continue;
        const engine::Vector2 local = place(tx, ty, r);
        const engine::Vector2 at = engine::RectTransformUtility::WorldToScreenPoint(
            cam, image.gameObject()->transform()->TransformPoint(engine::Vector3(local, 0.0f)));
        const Color32 got = screen.GetPixel(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
        ++compared;
        if (std::abs(got.r - c.r) <= 12 && std::abs(got.g - c.g) <= 12 && std::abs(got.b - c.b) <= 12) continue;
        if (++wrong <= 5)
          ADD_FAILURE() << image.gameObject()->name() << " texel (" << tx << ", " << ty << "): the screen shows "
                        << int(got.r) << "," << int(got.g) << "," << int(got.b) << ", the picture " << int(c.r) << ","
                        << int(c.g) << "," << int(c.b);
      }
    return compared;
  }

  std::unique_ptr<devtools::PublisherServer> publisher;
};

engine::Image* ImageAt(engine::GameObject* root, const std::string& path) {
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
}

TEST_F(StoreScreen, ThePayMethodsShowTheServersIconsOnTheButtonsPictures) {
  ZQ_REQUIRE_GPU();
  sdk::QNSDKConector* sdkObject = sdk::QNSDKConector::EnsureSdkObject();
  ASSERT_NE(sdkObject, nullptr);
  ASSERT_TRUE(FramesOverLoopback([] { return sdk::QNSDKConector::sdkInitSuccess; }, std::chrono::seconds(10)));
  sdkObject->Payment("gem_60", "store.gem60", false, 1, std::string("probe"), std::string("cb-1"));
  engine::GameObject* screen = nullptr;
  auto iconsIn = [&] {
    screen = engine::GameObject::Find("Purchase(Clone)");
    if (!screen) return false;
    for (const char* slot : {"0", "1"}) {
      engine::Image* icon = ImageAt(screen, std::string("Panel/Methods/") + slot + "/Icon");
      if (!icon || !icon->sprite() || !icon->sprite()->textureAsset) return false;
    }
    return true;
  };
  ASSERT_TRUE(FramesOverLoopback(iconsIn, std::chrono::seconds(10))) << "the icons did not arrive";
  Frames([] { return false; }, 3);
  ASSERT_GT(engine::RenderTargets::Screen().width(), 0) << engine::RenderTargets::failure();

  const std::string icons = std::string(ZQ_SOURCE_DIR) + "/src/devtools/publisher/icons/";
  const std::string sdkPictures = test_support::kShippedData + "/Resources/UI/QNSDK/";
  auto atlas = Picture(sdkPictures + "qnsdk_atlas.png");
  ASSERT_TRUE(atlas);
  struct Method {
    const char* slot;
    const char* icon;
  } methods[] = {{"0", "store.png"}, {"1", "qn.png"}};
  for (const Method& m : methods) {
    SCOPED_TRACE(m.slot);
    auto picture = Picture(icons + m.icon);
    ASSERT_TRUE(picture);
    // The icon over its image's rect.
    engine::Image* icon = ImageAt(screen, std::string("Panel/Methods/") + m.slot + "/Icon");
    ASSERT_NE(icon, nullptr);
    int wrong = 0;
    const int side = picture->width();
    const int compared = Compare(*icon, *picture, {0, 0, side, side}, [side](int tx, int ty, const engine::Rect& r) {
      return engine::Vector2(r.x + (static_cast<float>(tx) + 0.5f) * r.width / static_cast<float>(side),
                             r.y + (static_cast<float>(ty) + 0.5f) * r.height / static_cast<float>(side));
    }, wrong);
    EXPECT_GT(compared, 300);
    EXPECT_EQ(wrong, 0);
    // The button's sliced picture: its corners (20 texels of the border)
    // at one canvas unit a texel from the rect's corners (the lower left
    // one up to where the icon stands, 16 units in).
    engine::Image* button = ImageAt(screen, std::string("Panel/Methods/") + m.slot);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->type, engine::Image::Type::Sliced);
    const glm::vec4 rect = button->sprite()->rect;  // 0, 72, 128, 56 in the atlas
    const int sx = static_cast<int>(rect.x), sy = static_cast<int>(rect.y);
    const int sw = static_cast<int>(rect.z), sh = static_cast<int>(rect.w);
    wrong = 0;
    int corners = Compare(*button, *atlas, {sx, sy, 16, 20}, [sx, sy](int tx, int ty, const engine::Rect& r) {
      return engine::Vector2(r.x + static_cast<float>(tx - sx) + 0.5f, r.y + static_cast<float>(ty - sy) + 0.5f);
    }, wrong);
    corners += Compare(*button, *atlas, {sx + sw - 20, sy + sh - 20, 20, 20},
                       [sx, sy, sw, sh](int tx, int ty, const engine::Rect& r) {
                         return engine::Vector2(r.xMax() - static_cast<float>(sx + sw - tx) + 0.5f,
                                                r.yMax() - static_cast<float>(sy + sh - ty) + 0.5f);
                       },
                       wrong);
    EXPECT_GT(corners, 40);
    EXPECT_EQ(wrong, 0);
  }
  // The panel and the close button show their pictures.
  engine::Image* panel = ImageAt(screen, "Panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->sprite());
  EXPECT_EQ(panel->sprite()->name(), "Panel");
  EXPECT_TRUE(panel->sprite()->textureAsset);
  EXPECT_EQ(panel->type, engine::Image::Type::Sliced);
  engine::Image* close = ImageAt(screen, "Panel/ExitBtn");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->sprite());
  EXPECT_EQ(close->sprite()->name(), "Button_Close");
  EXPECT_TRUE(close->sprite()->textureAsset);
}

}  // namespace
