// The main job's captures as the played demo leaves them (with the local
// publisher server, so that its store stage plays too): one capture of each
// screen it plays, each the screen's size; once the scenes are drawn, each
// of many colours, the characters of the town and the battle in their own
// colours where their cameras put them (read from the captures at the
// frames that wrote them), the widget stage's picture drawn mirrored and
// its shrink text's lines, the town's name plates and word bubbles facing
// the camera over the heads and clear of each other, none of them under the
// store screen, and the adventure level's ground down to the screen's
// bottom; after the last stage, a new line of text drawn as FreeType draws
// it, and the glyph atlas never full.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "devtools/publisher/publisher_server.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "characters/doll_control.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/text/font.h"
#include "engine/ui/ui.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_town_scene_control.h"
#include "support/glyph_reference.h"
#include "ui/interaction/bubble_info.h"
#include "support/png_file.h"
#include "ui/richtext/emoji_text.h"
#include "ui/root/ui_manager.h"
#include "ui/text/shrink_text.h"
#include "update_fixture.h"

// The scenes and the widgets' meshes are drawn by the OpenGL ES renderer; a
// build that still paints the UI by hand (and leaves the scenes in their
// cameras' clear colours) skips the checks that read them.
#if __has_include("support/gpu.h")
#include "support/gpu.h"
#define ZQ_WAITS_FOR_THE_RENDERER() ZQ_REQUIRE_GPU()
#else
#define ZQ_WAITS_FOR_THE_RENDERER() \
  GTEST_SKIP() << "this build paints the UI by hand and draws no meshes: the captures show no scene"
#endif

namespace client_test {
namespace {

namespace fs = std::filesystem;
using engine::Color32;
using engine::Vector3;
using test_support::Png;
using test_support::ReadPng;

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";

// What the main job captures (docs/demo.md lists them).
const std::vector<std::string> kCaptures = {"login",     "login_blur",     "town",          "battle", "battle_hit",
                                            "adventure", "lists",          "rich_text",     "labels",
                                            "mirrored_image", "screen_switch", "bubbles",   "mirror", "store"};

// The publisher server as ./run.sh starts it: the application's id and
// signing key from the demo's settings, a certificate made at start.
devtools::PublisherOptions DemoPublisher() {
  std::ifstream in(kData + "/Resources/PublisherConfig.json");
  const nlohmann::json cfg = nlohmann::json::parse(in);
  devtools::PublisherOptions o;
  o.appId = cfg.at("AppId").get<std::string>();
  o.appKey = cfg.at("AppKey").get<std::string>();
  return o;
}

class MainJobCaptures : public DemoPlayFixture {
 protected:
  void SetUp() override {
    DemoPlayFixture::SetUp();
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;
    publisherUrl = publisher.BaseUrl();
    publisherCertificate = publisher.CertificateFile();
    capturesDir = tmp.str("captures");
  }
  void TearDown() override {
    publisher.Stop();
    DemoPlayFixture::TearDown();
  }

  // Plays the demo to its end (false when the frames ran out first); at the
  // end of each frame that wrote captures, `written` hears each one's name.
  // Each frame of 1/60 s gets a millisecond of real time: the publisher's
  // requests go over HTTPS, and its stage waits ten seconds of frames.
  bool Play(const std::function<void(const std::string&)>& written = {}) {
    Prepare(0, "DEMO_LOGIN_ADDR=127.0.0.1:" + std::to_string(game.loginPort()) +
                   " DEMO_GAME_ADDR=127.0.0.1:" + std::to_string(game.gamePort()));
    Boot("demo/shipped", /*play=*/true);
    std::set<std::string> seen;
    for (int i = 0; i < 30000 && !engine::Application::quitRequested(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Step(1.0f / 60.0f);
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(capturesDir, ec)) {
        if (e.path().extension() != ".png" || !seen.insert(e.path().stem().string()).second) continue;
        if (written) written(e.path().stem().string());
      }
    }
    return engine::Application::quitRequested();
  }

  Png Capture(const std::string& name) const { return ReadPng(fs::path(capturesDir) / (name + ".png")); }

  // The first number in the log line that starts with `head`; -1 when none does.
  int LoggedNumber(const std::string& head) const {
    for (const auto& l : log.lines())
      if (l.text.rfind(head, 0) == 0) return std::atoi(l.text.c_str() + head.size());
    return -1;
  }

  devtools::PublisherServer publisher{DemoPublisher()};
};

TEST_F(MainJobCaptures, EachScreenTheMainJobPlaysIsCapturedAtTheScreensSize) {
  // The rich text as the frame that caught it had it: its known emoji names
  // are emoji quads.
  int emoji = -1;
  ASSERT_TRUE(Play([&](const std::string& name) {
    if (name != "rich_text") return;
    engine::GameObject* go = engine::GameObject::Find("UI_Widgets_Panel/Group_RichText/Text_Emoji");
    auto* text = go ? go->GetComponent<ui::EmojiText>() : nullptr;
    ASSERT_NE(text, nullptr);
    emoji = 0;
    for (int q = 0; q < text->quadCount(); ++q) emoji += text->IsEmojiQuad(q) ? 1 : 0;
  })) << "the player scripts never finished";
  EXPECT_EQ(engine::Application::exitCode(), 0);
  std::map<std::string, std::vector<std::uint8_t>> pictures;
  for (const std::string& name : kCaptures) {
    SCOPED_TRACE(name);
    const Png p = Capture(name);
    ASSERT_GT(p.width, 0) << "no capture " << name;
    EXPECT_EQ(p.width, engine::Screen::width());
    EXPECT_EQ(p.height, engine::Screen::height());
    for (const auto& [other, rgb] : pictures) EXPECT_NE(rgb, p.rgb) << name << " is the same picture as " << other;
    pictures[name] = p.rgb;
  }
  // Nothing else and nothing half-written beside them.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(capturesDir)) {
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
    ++files;
  }
  EXPECT_EQ(files, kCaptures.size());
  // "[smile]", "[heart]", "[star]" and "[gem]".
  EXPECT_EQ(emoji, 4);
  // The long list's capture shows its cells (their colour, 0.3 0.4 0.6),
  // not the grouped list's headers (0.5 0.35 0.2) that come after it.
  const Png lists = Capture("lists");
  std::size_t cells = 0, headers = 0;
  for (std::size_t i = 0; i + 2 < lists.rgb.size(); i += 3) {
    cells += lists.rgb[i] == 77 && lists.rgb[i + 1] == 102 && lists.rgb[i + 2] == 153;
    headers += lists.rgb[i] == 128 && lists.rgb[i + 1] == 89 && lists.rgb[i + 2] == 51;
  }
  EXPECT_GT(cells, lists.rgb.size() / 3 / 10);
  EXPECT_EQ(headers, 0u);
}

// Whether a capture shows a picture: many colours, none of them covering
// nine tenths of the screen (a camera's clear colour with a few marks on it
// does).
void ExpectAPicture(const Png& p, const std::string& name) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    ++counts[static_cast<std::uint32_t>(p.rgb[i]) << 16 | static_cast<std::uint32_t>(p.rgb[i + 1]) << 8 | p.rgb[i + 2]];
  std::size_t most = 0;
  for (const auto& [c, n] : counts) most = std::max(most, n);
  EXPECT_GT(counts.size(), 64u) << name << " has few colours";
  EXPECT_LT(most, p.rgb.size() / 3 * 9 / 10) << "nine tenths of " << name << " is one colour";
}

// ---- the characters where their cameras put them -----------------------------

// A part of one of the demo's models as the frame had it: its body (its
// material "Demo_<Model>_Body") or its head, the model it belongs to, and
// its world box's centre and corners.
struct Part {
  std::string material;
  const engine::Transform* model = nullptr;
  bool body = false;
  Vector3 centre{0.0f};
  std::vector<Vector3> corners;
};

std::vector<Part> VisibleParts() {
  std::vector<Part> out;
  for (const engine::Renderer* r : engine::Renderer::all()) {
    const engine::GameObject* go = r->gameObject();
    if (!go || !go->activeInHierarchy() || !r->enabled() || !r->sharedMaterial()) continue;
    if (go->name() != "Body" && go->name() != "Head") continue;
    const std::string& m = r->sharedMaterial()->name();
    if (m.rfind("Demo_", 0) != 0) continue;
    Part p;
    p.material = m;
    p.model = go->transform()->parent();
    p.body = go->name() == "Body";
    if (p.body && (m.size() < 5 || m.compare(m.size() - 5, 5, "_Body") != 0)) continue;
    const engine::Matrix4x4 toWorld = go->transform()->localToWorldMatrix();
    p.centre = Vector3(toWorld * engine::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (int i = 0; i < 8; ++i)
      p.corners.emplace_back(toWorld * engine::Vector4((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                       (i & 4) ? 0.5f : -0.5f, 1.0f));
    out.push_back(std::move(p));
  }
  return out;
}

// A part seen by a camera: its centre's screen point and depth, and the
// screen rectangle its box covers.
struct Seen {
  Part part;
  Vector3 at{0.0f};
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

std::vector<Seen> SeenBy(const std::function<Vector3(const Vector3&)>& toScreen) {
  std::vector<Seen> out;
  for (Part& b : VisibleParts()) {
    Seen s;
    s.at = toScreen(b.centre);
    s.x0 = s.y0 = 1e9f;
    s.x1 = s.y1 = -1e9f;
    for (const Vector3& c : b.corners) {
      const Vector3 p = toScreen(c);
      s.x0 = std::min(s.x0, p.x);
      s.y0 = std::min(s.y0, p.y);
      s.x1 = std::max(s.x1, p.x);
      s.y1 = std::max(s.y1, p.y);
    }
    s.part = std::move(b);
    out.push_back(std::move(s));
  }
  return out;
}

// The main colour of a built-in material, from its file.
std::vector<double> FileColour(const std::string& material) {
  std::ifstream in(kData + "/Resources/Material/" + material + ".mat.json");
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return {};
  return j.at("colors").at("_Color").get<std::vector<double>>();
}

// Whether a pixel is the colour lit by white light: the same hue (the
// channels in the same proportions) at some brightness.
bool LitAs(Color32 px, const std::vector<double>& c) {
  const double p[3] = {px.r / 255.0, px.g / 255.0, px.b / 255.0};
  double dot = 0.0, pp = 0.0, cc = 0.0;
  for (int i = 0; i < 3; ++i) {
    dot += p[i] * c[i];
    pp += p[i] * p[i];
    cc += c[i] * c[i];
  }
  if (pp <= 0.0 || cc <= 0.0) return false;
  const double k = std::sqrt(pp / cc);
  return dot / std::sqrt(pp * cc) >= 0.985 && k > 0.15 && k < 1.4;
}

// Checks each body that no nearer part of another model covers: the 9 x 9
// pixels around its centre's screen point are mostly its colour. Returns
// how many were checked.
int ExpectBodiesInTheirColours(const Png& shot, const std::vector<Seen>& seen, const std::string& what) {
  int checked = 0;
  for (const Seen& s : seen) {
    if (!s.part.body) continue;
    SCOPED_TRACE(what + ": " + s.part.material);
    if (s.at.z <= 0.0f || s.at.x < 5 || s.at.y < 5 || s.at.x > shot.width - 6 || s.at.y > shot.height - 6) continue;
    const bool covered = std::any_of(seen.begin(), seen.end(), [&](const Seen& o) {
      return o.part.model != s.part.model && o.at.z < s.at.z && s.at.x >= o.x0 && s.at.x <= o.x1 && s.at.y >= o.y0 &&
             s.at.y <= o.y1;
    });
    if (covered) continue;
    const std::vector<double> colour = FileColour(s.part.material);
    if (colour.size() != 4) {
      ADD_FAILURE() << "no colour in the material file";
      continue;
    }
    int hits = 0;
    const int cx = static_cast<int>(std::floor(s.at.x)), cy = static_cast<int>(std::floor(s.at.y));
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) hits += LitAs(shot.At(x, y), colour) ? 1 : 0;
    const Color32 mid = shot.At(cx, cy);
    EXPECT_GE(hits, 49) << "at " << cx << "," << cy << " (" << int(mid.r) << "," << int(mid.g) << "," << int(mid.b)
                        << ") only " << hits << " of 81 pixels are the body's colour";
    ++checked;
  }
  return checked;
}

TEST_F(MainJobCaptures, EachCaptureShowsAPictureAndTheCharactersStandInTheirColoursWhereTheirCamerasPutThem) {
  ZQ_WAITS_FOR_THE_RENDERER();
  // Where the bodies stood, seen by the cameras that drew the captures, in
  // the frames that wrote them: the town's through the town's own point
  // conversion (the one its taps use), the battle's through the main camera.
  std::vector<Seen> town, battle;
  ASSERT_TRUE(Play([&](const std::string& name) {
    if (name == "town") {
      scenes::GameTownSceneControl* t = scenes::GameTownSceneControl::GetInst();
      ASSERT_NE(t, nullptr);
      town = SeenBy([t](const Vector3& p) { return t->WorldToScreenPoint(p); });
    } else if (name == "battle") {
      const engine::Camera* cam = engine::Camera::main();
      ASSERT_NE(cam, nullptr);
      battle = SeenBy([cam](const Vector3& p) { return cam->WorldToScreenPoint(p); });
    }
  }));
  EXPECT_EQ(engine::Application::exitCode(), 0);
  for (const std::string& name : kCaptures) ExpectAPicture(Capture(name), name);
  const auto materials = [](const std::vector<Seen>& seen) {
    std::set<std::string> out;
    for (const Seen& s : seen)
      if (s.part.body) out.insert(s.part.material);
    return out;
  };
  // The own player and the two wanderers in the town; the hero, his target
  // and its neighbour in the battle.
  const std::set<std::string> all = {"Demo_Hero_Body", "Demo_Traveler_Body", "Demo_Merchant_Body"};
  EXPECT_EQ(materials(town), all);
  EXPECT_EQ(materials(battle), all);
  EXPECT_GE(ExpectBodiesInTheirColours(Capture("town"), town, "town"), 3);
  EXPECT_GE(ExpectBodiesInTheirColours(Capture("battle"), battle, "battle"), 2);
}

// ---- the battle's effects ------------------------------------------------------

// The effect of the template (a pooled copy, named after it) out of its pool now.
const engine::GameObject* ShownEffect(const std::string& templ) {
  for (const engine::Renderer* r : engine::Renderer::all()) {
    const engine::GameObject* go = r->gameObject();
    if (go && go->activeInHierarchy() && go->name().rfind(templ, 0) == 0) return go;
  }
  return nullptr;
}

// The bolt's core, where the main camera put it as the battle capture was
// written, shows the bolt's colour (its unlit "_Color" 1 0.95 0.5 with its
// sparks added over it); as the hit capture was written, the hit's sparks
// (additive, warm) show where the camera put many of them.
TEST_F(MainJobCaptures, TheBattleCapturesShowTheBoltInFlightAndTheHitsSparks) {
  ZQ_WAITS_FOR_THE_RENDERER();
  Vector3 core{0.0f};
  bool sawBolt = false;
  std::vector<Vector3> sparks;
  ASSERT_TRUE(Play([&](const std::string& name) {
    if (name != "battle" && name != "battle_hit") return;
    const engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    if (name == "battle") {
      const engine::GameObject* bolt = ShownEffect("Effect_Demo_Bolt");
      ASSERT_NE(bolt, nullptr);
      const engine::Transform* c = bolt->transform()->Find("Core");
      ASSERT_NE(c, nullptr);
      core = cam->WorldToScreenPoint(c->position());
      sawBolt = true;
    } else if (name == "battle_hit") {
      const engine::GameObject* hit = ShownEffect("Effect_Demo_Hit");
      ASSERT_NE(hit, nullptr);
      const auto* ps = hit->GetComponent<engine::ParticleSystem>();
      ASSERT_NE(ps, nullptr);
      const engine::Matrix4x4 toWorld = hit->transform()->localToWorldMatrix();
      for (int i = 0; i < ps->particleCount(); ++i)
        sparks.push_back(cam->WorldToScreenPoint(Vector3(toWorld * engine::Vector4(ps->GetParticle(i).position, 1.0f))));
    }
  }));
  ASSERT_TRUE(sawBolt);
  const Color32 c = Capture("battle").At(static_cast<int>(core.x), static_cast<int>(core.y));
  EXPECT_GE(c.r, 250) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  EXPECT_GE(c.g, 235) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  EXPECT_GE(c.b, 120) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  ASSERT_GE(sparks.size(), 20u);
  const Png hit = Capture("battle_hit");
  std::size_t bright = 0;
  for (const Vector3& s : sparks) {
    const Color32 p = hit.At(static_cast<int>(s.x), static_cast<int>(s.y));
    bright += p.r >= 235 && p.g >= 150 ? 1 : 0;
  }
  // Some fly inside or behind the bodies; a third of them and more show
  // (nothing else in the battle is that bright and warm).
  EXPECT_GE(bright * 3, sparks.size()) << bright << " of " << sparks.size() << " sparks show";
}

// ---- the widget stage ---------------------------------------------------------

// A widget's centre and size in screen pixels from the widget panel's
// template: the panel and its groups fill the canvas, whose scaler matches
// the screen's height to the UI's reference height.
struct Rect {
  double cx = 0.0, cy = 0.0, w = 0.0, h = 0.0;
};
Rect WidgetRect(const std::vector<std::string>& path) {
  std::ifstream in(kData + "/bundles/ui_widgets_panel/UI_Widgets_Panel.prefab.json");
  const nlohmann::json panel = nlohmann::json::parse(in);
  const nlohmann::json* node = &panel;
  double x = 0.0, y = 0.0;
  for (const std::string& name : path) {
    const nlohmann::json* next = nullptr;
    for (const auto& c : node->at("children"))
      if (c.at("name") == name) next = &c;
    if (!next) {
      ADD_FAILURE() << "no " << name << " in the widget panel";
      return {};
    }
    node = next;
    const auto pos = node->value("anchoredPosition", std::vector<double>{0.0, 0.0});
    x += pos[0];
    y += pos[1];
  }
  const auto size = node->at("sizeDelta").get<std::vector<double>>();
  const double scale = static_cast<double>(engine::Screen::height()) / ui::UIManager::ManualHeight;
  return {engine::Screen::width() / 2.0 + x * scale, engine::Screen::height() / 2.0 + y * scale, size[0] * scale,
          size[1] * scale};
}

TEST_F(MainJobCaptures, TheWidgetStageDrawsItsMirroredPictureAndCountsItsShrinkTextsLines) {
  ZQ_WAITS_FOR_THE_RENDERER();
  int lines = -1;
  ASSERT_TRUE(Play([&](const std::string& name) {
    if (name != "labels") return;
    engine::GameObject* go = engine::GameObject::Find("UI_Widgets_Panel/Group_Labels/Shrink_Frame/Text");
    auto* text = go ? go->GetComponent<ui::ShrinkText>() : nullptr;
    ASSERT_NE(text, nullptr);
    lines = text->VisibleLines();
  })) << "the player scripts never finished";
  EXPECT_EQ(engine::Application::exitCode(), 0);
  // The mirrored image: its right half is its left half mirrored, pixel for
  // pixel about its centre line, and the half holds a picture (the stored
  // half drawn stretched over the whole rectangle is no mirror of itself).
  const Png shot = Capture("mirrored_image");
  ASSERT_GT(shot.width, 0);
  const Rect r = WidgetRect({"Group_Mirror", "Image_Mirrored"});
  const int mid = static_cast<int>(std::lround(r.cx));
  int samples = 0, mirrored = 0;
  std::set<std::uint32_t> colours;
  for (int y = static_cast<int>(r.cy - r.h * 0.45); y <= static_cast<int>(r.cy + r.h * 0.45); y += 3)
    for (int d = 3; d < static_cast<int>(r.w * 0.45); d += 3) {
      const Color32 a = shot.At(mid - 1 - d, y), b = shot.At(mid + d, y);
      ++samples;
      mirrored += std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12 ? 1 : 0;
      colours.insert(static_cast<std::uint32_t>(a.r / 32) << 6 | static_cast<std::uint32_t>(a.g / 32) << 3 | a.b / 32);
    }
  ASSERT_GT(samples, 100);
  EXPECT_GE(mirrored * 100, samples * 95) << mirrored << " of " << samples << " samples are mirrored";
  EXPECT_GE(colours.size(), 6u) << "the mirrored image shows no picture";
  // The shrink text counted the lines its fitted text took, and the stage
  // read the same count through the scripts.
  EXPECT_GT(lines, 0);
  EXPECT_EQ(LoggedNumber("[DemoWidgets] the shrink text fits its box on "), lines);
}

TEST_F(MainJobCaptures, AfterTheLastStageANewTextShowsEveryGlyphAndTheAtlasNeverFilled) {
  ZQ_WAITS_FOR_THE_RENDERER();
  ASSERT_TRUE(Play()) << "the player scripts never finished";
  EXPECT_EQ(engine::Application::exitCode(), 0);
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "glyph atlas"));
  // A stage after the store, as docs/howto.md adds one: a line of new
  // characters on a black panel under the UI root, compared with FreeType's
  // bitmaps at the layout's pens. The UI is drawn at the screen's height
  // over the reference height: 50 units are 72 pixels.
  engine::GameObject* root = ui::UIManager::GUIRoot();
  ASSERT_NE(root, nullptr);
  const double scale = static_cast<double>(engine::Screen::height()) / ui::UIManager::ManualHeight;
  ASSERT_NEAR(50.0 * scale, 72.0, 1e-3) << "the demo's screen is no longer 1080 pixels high";
  auto add = [&](const std::string& name, engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->SetLayer(root->layer());
    go->transform()->SetParent(root->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    return go;
  };
  add("NightPanel", {1100.0f, 160.0f})->AddComponent<engine::Image>()->color = {0.0f, 0.0f, 0.0f, 1.0f};
  auto* text = add("NightText", {1000.0f, 80.0f})->AddComponent<engine::Text>();
  text->color = {1.0f, 1.0f, 1.0f, 1.0f};
  text->fontSize = 50;
  text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  text->set_text("晚安，冒险者们 Quartz Jinx Vexed 789");
  for (int i = 0; i < 2; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  ASSERT_GT(screen.width(), 0) << engine::RenderTargets::failure();
  const engine::Camera* cam = ui::UIManager::GetInst()->UICamera();
  const std::vector<test_support::Placed> glyphs = test_support::AtLayoutPens(*text, cam, 72);
  test_support::RawGlyphs raw(text->fontFile()->path());
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(std::count_if(glyphs.begin(), glyphs.end(),
                          [&](const test_support::Placed& p) { return raw.Of(p.cp, p.px).width > 0; }),
            25);
  test_support::Reference ref(screen.width(), screen.height());
  ref.Compose(raw, glyphs);
  const engine::Vector2 lo = test_support::PixelOf(cam, text->gameObject(), {-540.0f, -70.0f});
  const engine::Vector2 hi = test_support::PixelOf(cam, text->gameObject(), {540.0f, 70.0f});
  EXPECT_EQ(ref.Wrong(screen, {static_cast<int>(lo.x), static_cast<int>(lo.y), static_cast<int>(hi.x),
                               static_cast<int>(hi.y)}),
            0);
  EXPECT_GT(ref.ink(), 5000.0);
}

// ---- the town's words and names, the store over them, the adventure's ground -------

// A UI element's rectangle on the screen as a camera shows it: its four world
// corners projected by the camera.
struct ScreenRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double skew = 0;  // how far its top and left edges lean from the screen's axes, in pixels
  std::string name;
  bool Overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
ScreenRect OnScreen(const engine::Camera& cam, const engine::RectTransform& rt, const std::string& name) {
  const engine::Rect r = rt.rect();
  const Vector3 bl = cam.WorldToScreenPoint(rt.TransformPoint(Vector3(r.xMin(), r.yMin(), 0.0f)));
  const Vector3 tl = cam.WorldToScreenPoint(rt.TransformPoint(Vector3(r.xMin(), r.yMax(), 0.0f)));
  const Vector3 tr = cam.WorldToScreenPoint(rt.TransformPoint(Vector3(r.xMax(), r.yMax(), 0.0f)));
  const Vector3 br = cam.WorldToScreenPoint(rt.TransformPoint(Vector3(r.xMax(), r.yMin(), 0.0f)));
  ScreenRect s;
  s.x0 = std::min({bl.x, tl.x, tr.x, br.x});
  s.x1 = std::max({bl.x, tl.x, tr.x, br.x});
  s.y0 = std::min({bl.y, tl.y, tr.y, br.y});
  s.y1 = std::max({bl.y, tl.y, tr.y, br.y});
  s.skew = std::max(std::abs(tl.y - tr.y), std::abs(tl.x - bl.x));
  s.name = name;
  return s;
}

// The blend of a colour of the given alpha over a pixel, each channel rounded
// as the screen's eight bits keep it.
Color32 Over(const std::vector<double>& c, Color32 under) {
  auto ch = [&](int i, std::uint8_t u) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(c[i] * 255.0 * c[3] + u * (1.0 - c[3]), 0.0, 255.0)));
  };
  return {ch(0, under.r), ch(1, under.g), ch(2, under.b), 255};
}
int Apart(Color32 a, Color32 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The store screen's two layers from its template: the dimming backdrop and
// the panel over it (colour and alpha, 0 to 1).
std::vector<std::vector<double>> StoreLayers() {
  std::ifstream in(kData + "/Resources/UIPrefab/QNSDK/Purchase.prefab.json");
  const nlohmann::json screen = nlohmann::json::parse(in);
  auto colour = [](const nlohmann::json& node) {
    for (const auto& c : node.at("components"))
      if (c.at("type") == "Image") return c.at("color").get<std::vector<double>>();
    return std::vector<double>{};
  };
  std::vector<std::vector<double>> out{colour(screen)};
  for (const auto& c : screen.at("children"))
    if (c.at("name") == "Panel") out.push_back(colour(c));
  return out;
}

// The scene camera's picture of this frame, read back (drawn again into a
// texture of the screen's size).
std::vector<Color32> SceneNow(engine::Camera& cam) {
  auto rt = std::make_shared<engine::RenderTexture>(engine::Screen::width(), engine::Screen::height(), 24);
  cam.set_targetTexture(rt);
  engine::RenderCamera(cam);
  cam.set_targetTexture(nullptr);
  const engine::PixelSurface& s = engine::RenderTargets::Of(*rt);
  std::vector<Color32> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(s.GetPixel(x, y));
  engine::RenderTargets::Release(*rt);
  return out;
}

// The widget stage's words in the town: each of the three characters' name
// plate and word bubble is shown, faces the camera (its edges on the
// screen's axes), stands in the view above the top of the head as the
// camera shows it, and none covers another (screen rectangles from the
// camera's projection, in the frame of the capture).
TEST_F(MainJobCaptures, TheTownsWordsFaceTheCameraOverTheHeadsClearOfEachOther) {
  ZQ_WAITS_FOR_THE_RENDERER();
  std::vector<ScreenRect> words;
  std::vector<double> heads;  // the heads' tops, screen y, one for each plate and its bubble
  int characters = 0;
  ASSERT_TRUE(Play([&](const std::string& name) {
    if (name != "bubbles") return;
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    for (auto* ctrl : engine::GameObject::FindObjectsOfType<scenes::PlayerMoveController>()) {
      ui::BubbleInfo* plate = ctrl->BubblePlayerName();
      ui::BubbleInfo* word = ctrl->BubbleHeadWord();
      engine::GameObject* model = ctrl->PlayerDoll() ? ctrl->PlayerDoll()->ModelObj() : nullptr;
      if (!plate || !model) continue;
      ++characters;
      const std::string who = ctrl->gameObject()->name();
      ASSERT_NE(word, nullptr) << who << " says nothing";
      for (auto [bubble, part] :
           {std::pair{plate, "Node_Bubble/Text_UserName"}, std::pair{word, "Node_Bubble/Image_BG"}}) {
        ASSERT_NE(bubble->uiObject(), nullptr) << who;
        EXPECT_TRUE(bubble->uiObject()->activeInHierarchy()) << who << "'s " << part << " is not shown";
        engine::Transform* t = bubble->uiObject()->transform()->Find(part);
        ASSERT_NE(t, nullptr) << part;
        words.push_back(OnScreen(*cam, *t->gameObject()->rectTransform(), who + " " + part));
      }
      engine::Renderer* head = model->transform()->Find("Head")->GetComponent<engine::Renderer>();
      ASSERT_NE(head, nullptr);
      const engine::Bounds b = head->bounds();
      heads.push_back(cam->WorldToScreenPoint(Vector3(b.center.x, b.max().y, b.center.z)).y);
    }
  }));
  EXPECT_EQ(engine::Application::exitCode(), 0);
  EXPECT_EQ(characters, 3);
  ASSERT_EQ(words.size(), 2u * heads.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const ScreenRect& r = words[i];
    EXPECT_LT(r.skew, 1.0) << r.name << " leans away from the camera";
    EXPECT_GE(r.x0, 0.0) << r.name;
    EXPECT_LE(r.x1, engine::Screen::width()) << r.name;
    EXPECT_LE(r.y1, engine::Screen::height()) << r.name;
    EXPECT_GT(r.y0, heads[i / 2]) << r.name << " comes down to " << r.y0 << ", the head's top is at " << heads[i / 2];
    for (std::size_t k = i + 1; k < words.size(); ++k)
      EXPECT_FALSE(r.Overlaps(words[k])) << r.name << " covers " << words[k].name;
  }
}

// Under the store screen the town's words are not seen: where they lie
// under its panel, the capture's pixels are the screen's two layers (the
// dimming backdrop and the panel, from its template) blended over the
// scene without the words, not over the scene with them (both drawn again
// by the scene camera in the frame of the capture). The panel's picture is
// of one colour along a row inside its border, so each such pixel is
// measured against a pixel of its own row where no word lies: the two
// differ by what lies under them alone.
TEST_F(MainJobCaptures, TheStoreScreenShowsNoneOfTheTownsWordsUnderIt) {
  ZQ_WAITS_FOR_THE_RENDERER();
  struct StorePixel {
    int x, y;     // where a word lies under the panel
    int refX;     // a pixel of the same row where none does
    Color32 unseen, seen, refUnder;  // the layers over the scene without and with the words; at refX
  };
  std::vector<StorePixel> store;
  ASSERT_TRUE(Play([&](const std::string& name) {
    if (name != "store") return;
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const std::vector<std::vector<double>> layers = StoreLayers();
    ASSERT_EQ(layers.size(), 2u);
    engine::GameObject* canvas = ui::BubbleInfo::UICanvas3DObj();
    ASSERT_NE(canvas, nullptr);
    const bool shown = canvas->activeSelf();
    canvas->SetActive(false);
    const std::vector<Color32> without = SceneNow(*cam);
    canvas->SetActive(true);
    const std::vector<Color32> with = SceneNow(*cam);
    canvas->SetActive(shown);
    // The panel's own pixels: inside its box and its picture's border, off its widgets.
    engine::PixelBox panel{};
    std::vector<engine::PixelBox> widgets;
    for (const engine::UiDraw& d : engine::RenderLog::uiDraws()) {
      if (d.objectName == "Panel") {
        panel = d.box;
      } else if (d.canvasName == "QNSDKCanvas" && d.objectName != "Purchase(Clone)") {
        widgets.push_back(d.box);
      }
    }
    ASSERT_FALSE(panel.empty());
    constexpr int kRim = 40;  // past the picture's border and rounded corners on the screen
    const int w = engine::Screen::width();
    auto onWidget = [&](int x, int y) {
      for (const engine::PixelBox& b : widgets)
        if (x >= b.x0 - 2 && x < b.x1 + 2 && y >= b.y0 - 2 && y < b.y1 + 2) return true;
      return false;
    };
    auto at = [&](const std::vector<Color32>& v, int x, int y) {
      return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    for (int y = panel.y0 + kRim; y < panel.y1 - kRim; ++y) {
      std::vector<int> clear;  // the row's pixels with no word under them
      std::vector<int> words;
      for (int x = panel.x0 + kRim; x < panel.x1 - kRim; ++x) {
        if (onWidget(x, y)) continue;
        const Color32 unseen = Over(layers[1], Over(layers[0], at(without, x, y)));
        const Color32 seen = Over(layers[1], Over(layers[0], at(with, x, y)));
        if (Apart(at(without, x, y), at(with, x, y)) == 0) clear.push_back(x);
        else if (Apart(unseen, seen) >= 3) words.push_back(x);
      }
      for (int x : words) {
        int ref = -1;
        for (int c : clear)
          if (ref < 0 || std::abs(c - x) < std::abs(ref - x)) ref = c;
        if (ref < 0) continue;
        store.push_back({x, y, ref, Over(layers[1], Over(layers[0], at(without, x, y))),
                         Over(layers[1], Over(layers[0], at(with, x, y))),
                         Over(layers[1], Over(layers[0], at(without, ref, y)))});
      }
    }
  }));
  EXPECT_EQ(engine::Application::exitCode(), 0);
  const Png shot = Capture("store");
  ASSERT_GT(shot.width, 0);
  EXPECT_GT(store.size(), 200u) << "the town's words lie under too little of the store's panel to tell";
  // Png rows count from the bottom, as the screen's do.
  auto shift = [](Color32 ref, Color32 from, Color32 to) {
    auto ch = [](int r, int f, int t) { return static_cast<std::uint8_t>(std::clamp(r + t - f, 0, 255)); };
    return Color32{ch(ref.r, from.r, to.r), ch(ref.g, from.g, to.g), ch(ref.b, from.b, to.b), 255};
  };
  int wrong = 0;
  for (const StorePixel& p : store) {
    const Color32 ref = shot.At(p.refX, p.y);
    const Color32 got = shot.At(p.x, p.y);
    const Color32 hidden = shift(ref, p.refUnder, p.unseen);
    const Color32 through = shift(ref, p.refUnder, p.seen);
    if (Apart(got, hidden) > 1 && ++wrong <= 5)
      ADD_FAILURE() << "the store at " << p.x << "," << p.y << " is " << int(got.r) << "," << int(got.g) << ","
                    << int(got.b) << "; over the scene it would be " << int(hidden.r) << "," << int(hidden.g) << ","
                    << int(hidden.b) << ", over the town's words " << int(through.r) << "," << int(through.g) << ","
                    << int(through.b);
  }
  EXPECT_EQ(wrong, 0) << "of " << store.size();
}

// The adventure level's ground reaches the screen's bottom row: every
// column of that row has the grass's colour (the commonest colour of the
// row a third of the way up, between the dialogue box and the horizon: a
// flat lit plane is of one colour).
TEST_F(MainJobCaptures, TheAdventureLevelsGroundReachesTheBottomOfTheScreen) {
  ZQ_WAITS_FOR_THE_RENDERER();
  ASSERT_TRUE(Play());
  EXPECT_EQ(engine::Application::exitCode(), 0);
  const Png level = Capture("adventure");
  ASSERT_GT(level.width, 0);
  std::map<std::uint32_t, int> count;
  const int row = level.height / 3;
  for (int x = 0; x < level.width; ++x) {
    const Color32 c = level.At(x, row);
    ++count[static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b];
  }
  const auto most =
      std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const Color32 grass{static_cast<std::uint8_t>(most->first >> 16), static_cast<std::uint8_t>(most->first >> 8 & 255),
                      static_cast<std::uint8_t>(most->first & 255), 255};
  int onGrass = 0, columns = 0;
  for (int x = 0; x < level.width; x += 16) {
    ++columns;
    onGrass += Apart(level.At(x, 0), grass) <= 2 ? 1 : 0;
  }
  EXPECT_EQ(onGrass, columns) << "the ground reaches the bottom row in " << onGrass << " of " << columns
                              << " columns";
}

}  // namespace
}  // namespace client_test
