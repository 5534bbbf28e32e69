// The played demo's screen captures (the client's --captures): the login
// screen, the town and the battle, each a PNG of the whole screen that
// differs from the others and from a flat colour; the login capture shows
// the login panel's buttons where its template places them on the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devtools/gameserver/game_server.h"
#include "engine/render/texture2d.h"
#include "support/png_file.h"
#include "ui/root/ui_manager.h"
#include "update_fixture.h"
#include "support/gpu.h"

namespace client_test {
namespace {

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";

namespace fs = std::filesystem;
using engine::Color32;

using test_support::Png;
using test_support::ReadPng;

// 8-bit channels of a colour in 0..1, rounded.
std::uint8_t Q(double v) { return static_cast<std::uint8_t>(std::lround(v * 255.0)); }

// Where the login panel's template puts a widget (a path below the panel):
// its centre and size in canvas units from the canvas centre, summed over
// the path's anchored positions (the widgets on the way are centre-anchored
// and the panel fills the canvas), and its image colour.
struct Placed {
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
  double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
};

Placed FromTemplate(const nlohmann::json& panel, const std::vector<std::string>& path) {
  Placed p;
  const nlohmann::json* node = &panel;
  for (const std::string& name : path) {
    const nlohmann::json* next = nullptr;
    for (const auto& c : node->at("children"))
      if (c.at("name") == name) next = &c;
    EXPECT_TRUE(next) << name;
    if (!next) return p;
    node = next;
    const auto pos = node->value("anchoredPosition", std::vector<double>{0.0, 0.0});
    p.x += pos[0];
    p.y += pos[1];
  }
  const auto size = node->at("sizeDelta").get<std::vector<double>>();
  p.w = size[0];
  p.h = size[1];
  for (const auto& c : node->at("components"))
    if (c.at("type") == "Image" && c.contains("color")) {
      const auto col = c.at("color").get<std::vector<double>>();
      p.r = col[0];
      p.g = col[1];
      p.b = col[2];
      p.a = col[3];
    }
  return p;
}

using DemoCaptures = DemoPlayFixture;

TEST_F(DemoCaptures, TheLoginTheTownAndTheBattleAreWrittenAndEachShowsItsOwnScreen) {
  ZQ_REQUIRE_GPU();
  capturesDir = tmp.str("captures");
  ASSERT_TRUE(PlayToTheEnd());
  EXPECT_EQ(engine::Application::exitCode(), 0);

  const std::vector<std::string> names = {"login", "town", "battle"};
  std::vector<Png> shots;
  for (const std::string& n : names) {
    const fs::path file = fs::path(capturesDir) / (n + ".png");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    shots.push_back(ReadPng(file));
    EXPECT_EQ(shots.back().width, engine::Screen::width()) << n;
    EXPECT_EQ(shots.back().height, engine::Screen::height()) << n;
    EXPECT_GT(shots.back().Colours().size(), 1u) << n << " is one flat colour";
  }
  // Nothing half-written is left beside them.
  for (const auto& e : fs::directory_iterator(capturesDir))
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
  for (std::size_t i = 0; i < shots.size(); ++i)
    for (std::size_t j = i + 1; j < shots.size(); ++j)
      EXPECT_NE(shots[i].rgb, shots[j].rgb) << names[i] << " and " << names[j] << " are the same picture";

  // The login panel's buttons, where its template puts them: the root
  // canvas matches the screen's height to the UI's reference height.
  std::ifstream in(kData + "/bundles/ui_login_panel/UI_Login_Panel.prefab.json");
  const nlohmann::json panel = nlohmann::json::parse(in);
  const Png& login = shots[0];
  const double scale = static_cast<double>(login.height) / ui::UIManager::ManualHeight;
  // Image_LoginBG stretches its sprite's picture over the whole screen, each
  // pixel the texel under its centre.
  const Png picture = ReadPng(kData + "/Resources/UIPrefab/Loa_BackPage_01.png");
  ASSERT_GT(picture.width, 0);
  auto background = [&](int x, int y) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(login.width);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(login.height);
    return picture.At(static_cast<int>(std::floor(u * static_cast<float>(picture.width))),
                      static_cast<int>(std::floor(v * static_cast<float>(picture.height))));
  };
  auto near = [](Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
  };
  auto text = [](Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  // The notice button is greyed (the grey UI material) while the demo has
  // no login notice.
  struct Widget {
    std::vector<std::string> path;
    bool gray = false;
  } widgets[] = {
      {{"Node_SwitchServer", "Button_ServerLogin"}},
      {{"Node_SwitchServer", "Button_SelectServer"}},
      {{"Node_OpenNotice", "Button_OpenNotice"}, true},
      {{"Node_ResetCache", "Button_ResetCache"}},
  };
  for (const Widget& w : widgets) {
    Placed p = FromTemplate(panel, w.path);
    if (w.gray) p.r = p.g = p.b = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
    // Its colour over the background there, rounded as the screen's 8 bits are.
    const std::uint8_t a = Q(p.a);
    auto inside = [&](int x, int y) {
      const Color32 under = background(x, y);
      auto over = [a](std::uint8_t s, std::uint8_t d) {
        return static_cast<std::uint8_t>(std::lround((s * a + d * (255.0 - a)) / 255.0));
      };
      return Color32{over(Q(p.r), under.r), over(Q(p.g), under.g), over(Q(p.b), under.b), 255};
    };
    const double cx = login.width / 2.0 + p.x * scale, cy = login.height / 2.0 + p.y * scale;
    const double hw = p.w * scale / 2.0, hh = p.h * scale / 2.0;
    const std::string what = w.path.back();
    // A few pixels in from each corner and at the centre, and a few out
    // beyond each edge (the texts on them leave no pixels).
    const int m = 4;
    const int left = static_cast<int>(cx - hw), right = static_cast<int>(cx + hw);
    const int bottom = static_cast<int>(cy - hh), top = static_cast<int>(cy + hh);
    for (auto [x, y] : {std::pair{left + m, bottom + m}, std::pair{right - m, top - m}, std::pair{left + m, top - m},
                        std::pair{right - m, bottom + m}, std::pair{static_cast<int>(cx), static_cast<int>(cy)}})
      EXPECT_TRUE(near(login.At(x, y), inside(x, y)))
          << what << " at " << x << "," << y << ": " << text(login.At(x, y)) << " for " << text(inside(x, y));
    for (auto [x, y] : {std::pair{left - m, static_cast<int>(cy)}, std::pair{right + m, static_cast<int>(cy)}})
      EXPECT_TRUE(near(login.At(x, y), background(x, y)))
          << what << " beside it at " << x << "," << y << ": " << text(login.At(x, y)) << " for "
          << text(background(x, y));
  }
}

}  // namespace
}  // namespace client_test
