// Texts as the client's frame draws them, against FreeType's own bitmaps:
// under the real UI root (its camera canvas and UI camera, the black safe
// camera behind), white texts are stepped through frames, the screen (or a
// camera's target) is read back, and every pixel around them is compared,
// within a few steps of 255, with a picture this test composes itself from
// FT_Load_Char's bitmaps of the characters, placed at the layout's pens (or,
// where the layout's own choice is under test, at HarfBuzz's) as a texture
// sampled at the nearest texel places them. Latin, CJK and a glyph that
// reaches left of its pen ("j"); a text that changes after its first frame;
// a truncated row; a picture waiting to be read while the atlas lets its
// glyphs go; glyphs of many sizes and shapes filling the atlas's pages; a
// frame asking for more than the pages hold; twenty thousand glyphs at
// twenty sizes over many frames; and the sizes a world text scaling with
// its camera is drawn at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/text/font.h"
#include "engine/text/raw_font.h"
#include "engine/text/utf16.h"
#include "engine/ui/ui.h"
#include "support/glyph_reference.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
#include "ui/interaction/bubble_info.h"
#include "ui/root/ui_manager.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using test_support::AtLayoutPens;
using test_support::PixelOf;
using test_support::Placed;
using test_support::RawGlyphs;
using test_support::Reference;

// The set-up does not require the device: the atlas's packing reads no
// pixels; the tests that read them require it themselves.
class TextPixels : public test_support::UiPixels {
 protected:
  // A white text under `parent`, its rect's lower left corner at `corner`
  // canvas units from the parent's centre.
  static engine::Text* AddText(GameObject* parent, const std::string& name, Vector2 corner, Vector2 size,
                               const std::string& text, int fontSize) {
    auto* t = Add(parent, name, corner, size, kLowerLeft)->AddComponent<engine::Text>();
    t->color = {1.0f, 1.0f, 1.0f, 1.0f};
    t->fontSize = fontSize;
    t->set_text(text);
    return t;
  }
  // The text's rect in `cam`'s target, grown by `margin` pixels each way.
  static engine::PixelBox Around(const engine::Text& t, const engine::Camera* cam, int margin) {
    const engine::Rect r = t.rectTransform()->rect();
    const Vector2 lo = PixelOf(cam, t.gameObject(), r.min()), hi = PixelOf(cam, t.gameObject(), r.max());
    return {static_cast<int>(std::floor(lo.x)) - margin, static_cast<int>(std::floor(lo.y)) - margin,
            static_cast<int>(std::ceil(hi.x)) + margin, static_cast<int>(std::ceil(hi.y)) + margin};
  }
  // Pixels of the box that differ from FreeType's picture of the glyphs.
  int WrongPixels(const engine::PixelSurface& got, const std::vector<Placed>& glyphs, const engine::PixelBox& box,
                  double* ink = nullptr) {
    Reference ref(got.width(), got.height());
    ref.Compose(raw(), glyphs);
    if (ink) *ink = ref.ink();
    return ref.Wrong(got, box);
  }
  RawGlyphs& raw() {
    if (!raw_) raw_ = std::make_unique<RawGlyphs>(engine::FontLibrary::DefaultFontPath());
    return *raw_;
  }

  std::unique_ptr<RawGlyphs> raw_;
};

TEST_F(TextPixels, GlyphsAreFreeTypesBitmapsAtTheLayoutsPens) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(raw().ok());
  // "j" reaches left of its pen at these sizes: its left bearing is drawn too.
  for (int px : {36, 72}) EXPECT_LT(raw().Of(U'j', px).left, 0) << px;
  struct Case {
    const char* what;
    std::string text;
    int size;
  } cases[] = {
      {"Latin, small", "Quartz Jinx Vexed 789", 13}, {"Latin", "Quartz Jinx Vexed 789", 24},
      {"Latin, large", "Quartz Jinx", 57},           {"CJK", "晚安，冒险者们", 18},
      {"CJK, large", "晚安，冒险者们", 44},          {"negative left bearing", "jj j(j", 36},
      {"negative left bearing, large", "jaj", 72},   {"mixed", "晚安 Quartz jinx 789", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Text* t = AddText(root, "Label", {-600.0f, -100.0f}, {1200.0f, 240.0f}, c.text, c.size);
    Step(2);
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    ASSERT_GT(screen.width(), 0) << engine::RenderTargets::failure();
    double ink = 0.0;
    EXPECT_EQ(WrongPixels(screen, AtLayoutPens(*t, UiCamera()), Around(*t, UiCamera(), c.size), &ink), 0);
    EXPECT_GT(ink, 20.0);
    engine::Object::Destroy(t->gameObject());
    Step();
  }
}

TEST_F(TextPixels, ATextChangedAfterItsFirstFrameShowsItsNewGlyphs) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(raw().ok());
  engine::Text* t = AddText(root, "Label", {-300.0f, 0.0f}, {600.0f, 80.0f}, "I", 40);
  Step(2);
  EXPECT_EQ(WrongPixels(engine::RenderTargets::Screen(), AtLayoutPens(*t, UiCamera()), Around(*t, UiCamera(), 40)), 0);
  const std::int64_t uploaded = engine::GlyphAtlas::Get().uploadedPixels();
  EXPECT_GT(uploaded, 0);
  t->set_text("IWMQ");
  Step(2);
  double ink = 0.0;
  EXPECT_EQ(
      WrongPixels(engine::RenderTargets::Screen(), AtLayoutPens(*t, UiCamera()), Around(*t, UiCamera(), 40), &ink), 0);
  EXPECT_GT(ink, 300.0);
  // The three new glyphs went to the device as their own boxes, not as the
  // atlas's page again: well under three 64-pixel squares.
  const std::int64_t more = engine::GlyphAtlas::Get().uploadedPixels() - uploaded;
  EXPECT_GT(more, 0);
  EXPECT_LT(more, 3 * 64 * 64);
}

TEST_F(TextPixels, ATruncatedRowDrawsOnlyTheGlyphsThatFit) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(raw().ok());
  // Twenty-five characters, each a full em wide; the rect holds twenty on
  // its one line (and a third of the next): the rest wrap below its foot.
  enginetest::RawFont font;
  const int size = 30;
  const std::string chars = "晚安冒险者们好夜";
  std::string text;
  for (int i = 0; i < 25; ++i) text += chars.substr(static_cast<std::size_t>(i % 8) * 3, 3);
  const float width = font.Advance(text.substr(0, 20 * 3), static_cast<float>(size));
  ASSERT_GT(font.Advance(text.substr(0, 21 * 3), static_cast<float>(size)), width + 1.0f);
  const float height = font.Pitch(static_cast<float>(size)) * 1.3f;
  engine::Text* t = AddText(root, "Row", {-400.0f, 0.0f}, {width + 0.5f, height}, text, size);
  t->supportRichText = false;
  Step(2);
  // The pens HarfBuzz gives the first twenty on the line's baseline, one
  // ascent below the rect's top; nothing else.
  std::vector<Placed> shown;
  for (int i = 0; i < 20; ++i)
    shown.push_back({engine::ToUtf16(text.substr(static_cast<std::size_t>(i) * 3, 3))[0], size,
                     PixelOf(UiCamera(), t->gameObject(),
                             {font.PenAt(text, static_cast<std::size_t>(i) * 3, static_cast<float>(size)),
                              height - font.Ascent(static_cast<float>(size))})});
  engine::PixelBox box = Around(*t, UiCamera(), size);
  box.y0 -= 3 * size;  // the lines below the foot
  double ink = 0.0;
  EXPECT_EQ(WrongPixels(engine::RenderTargets::Screen(), shown, box, &ink), 0);
  EXPECT_GT(ink, 1000.0);
}

TEST_F(TextPixels, APictureWaitingToBeReadKeepsItsGlyphsWhileTheAtlasLetsThemGo) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(raw().ok());
  // A camera canvas drawn once into its camera's texture, which nobody
  // reads until the end: its drawing waits.
  auto rt = std::make_shared<engine::RenderTexture>(512, 96, 0, engine::RenderTextureFormat::ARGB32, "RT_Text");
  GameObject* camObj = GameObject::Create("TextCam");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  cam->orthographic = true;
  cam->set_targetTexture(rt);
  cam->SetEnabled(false);
  GameObject* canvasObj = GameObject::Create("InTexture", true);
  auto* canvas = canvasObj->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  canvas->set_worldCamera(cam);
  canvas->planeDistance = 5.0f;
  engine::Text* t = AddText(canvasObj, "Waiting", {-250.0f, -40.0f}, {500.0f, 80.0f}, "Quartz 晚安 Jinx", 40);
  Step();
  cam->Render();
  const std::vector<Placed> want = AtLayoutPens(*t, cam);
  t->gameObject()->SetActive(false);
  // Frames of new glyphs, each about six of the atlas's pages: the atlas
  // fills and lets go of every glyph those frames do not draw, the waiting
  // text's among them.
  std::vector<char32_t> cjk;
  for (char32_t cp = 0x4e00; cjk.size() < 1200; ++cp)
    if (t->HasGlyph(cp)) cjk.push_back(cp);
  for (int frame = 0; frame < 3; ++frame) {
    std::u16string line;
    for (int i = 0; i < 400; ++i) line += static_cast<char16_t>(cjk[static_cast<std::size_t>(frame * 400 + i)]);
    engine::Text* filler = AddText(root, "Filler", {-600.0f, -300.0f}, {1200.0f, 600.0f}, engine::ToUtf8(line), 120);
    filler->verticalOverflow = engine::VerticalWrapMode::Overflow;
    Step();
    engine::Object::Destroy(filler->gameObject());
  }
  EXPECT_GT(engine::GlyphAtlas::Get().evictions(), 0);
  EXPECT_EQ(engine::GlyphAtlas::Get().pageCount(), engine::GlyphAtlas::kMaxPages);
  double ink = 0.0;
  EXPECT_EQ(WrongPixels(engine::RenderTargets::Of(*rt), want, {0, 0, 512, 96}, &ink), 0);
  EXPECT_GT(ink, 300.0);
}

TEST_F(TextPixels, GlyphsOfManySizesAndShapesFillAPageBeforeAnotherIsAdded) {
  // As a game's screens and its world labels ask for them: a few glyphs,
  // tall, short, wide and thin (Latin letters, a figure, signs and a CJK
  // character), at each of many sizes from 12 to 240 pixels in no order, in
  // one frame.
  GameObject* holder = GameObject::Create("Holder", true);
  holder->SetLayer(root->layer());
  holder->transform()->SetParent(root->transform(), false);
  const engine::Text* sizer = holder->AddComponent<engine::Text>();
  std::u16string cjk;
  for (char16_t c = 0x4e00; cjk.size() < 100; ++c)
    if (sizer->HasGlyph(c)) cjk += c;
  int glyphs = 0;  // each character once a size
  for (int k = 0; k < 58; ++k) {
    const int size = 12 + (k * 23) % 58 * 4;
    const std::u16string text = u"Jinx, g7_" + cjk.substr(static_cast<std::size_t>(k), 1);
    engine::Text* t = AddText(root, "Line", {-600.0f, -300.0f}, {1200.0f, 600.0f}, engine::ToUtf8(text), size);
    t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    t->supportRichText = false;
    glyphs += static_cast<int>(std::set<char16_t>(text.begin(), text.end()).size());
  }
  Step();
  const engine::GlyphAtlas& atlas = engine::GlyphAtlas::Get();
  EXPECT_EQ(atlas.evictions(), 0);
  // Every glyph of the frame is held, and the pages before the last are
  // more than three quarters full of their glyphs' pixels.
  EXPECT_EQ(atlas.glyphCount(), glyphs);
  const double page = static_cast<double>(engine::GlyphAtlas::kPageSize) * engine::GlyphAtlas::kPageSize;
  ASSERT_GE(atlas.pageCount(), 2);
  EXPECT_GT(static_cast<double>(atlas.usedPixels()), 0.75 * page * (atlas.pageCount() - 1));
}

TEST_F(TextPixels, AFrameWithMoreGlyphsThanThePagesHoldKeepsThoseItDrewAndWarnsOnce) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(raw().ok());
  engine::LogCapture log;
  // A line drawn first, then far more large glyphs than the eight pages
  // hold, all in one frame (the filler stands off the screen: its glyphs
  // are asked for all the same).
  engine::Text* shown = AddText(root, "Shown", {-600.0f, 0.0f}, {1200.0f, 120.0f}, "Quartz 晚安 Jinx", 80);
  std::vector<char32_t> cjk;
  for (char32_t cp = 0x4f00; cjk.size() < 200; ++cp)
    if (shown->HasGlyph(cp)) cjk.push_back(cp);
  std::u16string many;
  for (char32_t cp : cjk) many += static_cast<char16_t>(cp);
  engine::Text* filler = AddText(root, "Filler", {-600.0f, 2000.0f}, {60000.0f, 400.0f}, engine::ToUtf8(many), 250);
  filler->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  Step();
  EXPECT_EQ(engine::GlyphAtlas::Get().pageCount(), engine::GlyphAtlas::kMaxPages);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "the glyph atlas is full"));
  // The line drawn before the pages ran out keeps its glyphs: no page it
  // was drawn from was emptied for the rest.
  EXPECT_EQ(
      WrongPixels(engine::RenderTargets::Screen(), AtLayoutPens(*shown, UiCamera()), Around(*shown, UiCamera(), 80)),
      0);
  // Once the frame asks for fewer, what it could not draw is drawn, and
  // the warning is not given again.
  engine::Object::Destroy(filler->gameObject());
  shown->set_text("Vexed 789 冒险者们");
  Step(2);
  EXPECT_EQ(
      WrongPixels(engine::RenderTargets::Screen(), AtLayoutPens(*shown, UiCamera()), Around(*shown, UiCamera(), 80)),
      0);
  std::size_t warnings = 0;
  for (const auto& l : log.lines()) warnings += l.text.find("glyph atlas") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(TextPixels, TwentyThousandGlyphsAtTwentySizesAreEachDrawn) {
  ZQ_REQUIRE_GPU();
  ASSERT_TRUE(raw().ok());
  engine::LogCapture log;
  // A thousand characters, Latin and CJK, at twenty sizes from 12 to 88
  // pixels: far more than the atlas's pages hold at once.
  GameObject* probe = GameObject::Create("Probe", true);
  probe->SetLayer(root->layer());
  probe->transform()->SetParent(root->transform(), false);
  auto* sizer = probe->AddComponent<engine::Text>();
  std::vector<char32_t> chars;
  for (char32_t cp = 0x21; cp < 0x7f; ++cp) chars.push_back(cp);
  for (char32_t cp = 0xc0; cp <= 0xff; ++cp)
    if (sizer->HasGlyph(cp)) chars.push_back(cp);
  for (char32_t cp = 0x4e00; chars.size() < 1000; ++cp)
    if (sizer->HasGlyph(cp)) chars.push_back(cp);
  const float w = static_cast<float>(ui::UIManager::ManualWidth), h = static_cast<float>(ui::UIManager::ManualHeight);
  int glyphs = 0, frames = 0, wrongGlyphs = 0;
  for (int size = 12; size <= 88; size += 4) {
    // Lines as long as the screen is wide, as many as it holds; a frame a screenful.
    const int perLine = static_cast<int>((w - 20.0f) / (static_cast<float>(size) * 1.05f));
    const int lines = static_cast<int>((h - 10.0f) / (static_cast<float>(size) * 1.5f));
    for (std::size_t next = 0; next < chars.size();) {
      std::vector<engine::Text*> texts;
      for (int l = 0; l < lines && next < chars.size(); ++l) {
        std::u16string line;
        for (int i = 0; i < perLine && next < chars.size(); ++i, ++next) {
          line += static_cast<char16_t>(chars[next]);
        }
        const float y = h * 0.5f - 10.0f - static_cast<float>(l + 1) * static_cast<float>(size) * 1.5f;
        engine::Text* t = AddText(root, "Line", {-w * 0.5f + 10.0f, y}, {w - 10.0f, static_cast<float>(size) * 1.5f},
                                  engine::ToUtf8(line), size);
        t->supportRichText = false;
        t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        t->verticalOverflow = engine::VerticalWrapMode::Overflow;
        texts.push_back(t);
      }
      Step();
      ++frames;
      const engine::PixelSurface& screen = engine::RenderTargets::Screen();
      ASSERT_GT(screen.width(), 0) << engine::RenderTargets::failure();
      std::vector<Placed> all;
      for (const engine::Text* t : texts) {
        const std::vector<Placed> placed = AtLayoutPens(*t, UiCamera());
        all.insert(all.end(), placed.begin(), placed.end());
      }
      Reference ref(screen.width(), screen.height());
      ref.Compose(raw(), all);
      // Each glyph's box on its own: a glyph missing, wrong or misplaced is one wrong glyph.
      for (const Placed& p : all) {
        const RawGlyphs::Bitmap& b = raw().Of(p.cp, p.px);
        if (b.width == 0) continue;
        ++glyphs;
        const int x0 = static_cast<int>(std::floor(p.pen.x)) + b.left - 1,
                  y1 = static_cast<int>(std::ceil(p.pen.y)) + b.top + 1;
        const engine::PixelBox box{x0, y1 - b.height - 2, x0 + b.width + 2, y1};
        if (ref.Wrong(screen, box) > 0 && ++wrongGlyphs >= 5) FAIL() << "more glyphs wrong; at size " << size;
      }
      for (engine::Text* t : texts) engine::Object::Destroy(t->gameObject());
    }
  }
  EXPECT_EQ(wrongGlyphs, 0);
  EXPECT_GE(glyphs, 19000);
  EXPECT_GT(frames, 40);
  const engine::GlyphAtlas& atlas = engine::GlyphAtlas::Get();
  EXPECT_GT(atlas.evictions(), 0);
  EXPECT_LE(atlas.pageCount(), engine::GlyphAtlas::kMaxPages);
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "glyph atlas"));
}

TEST_F(TextPixels, AWorldTextScalingWithItsCameraTakesFewSizesAndStaysSharp) {
  ZQ_REQUIRE_GPU();
  // An eleven-glyph label on the client's world canvas (the word bubbles'),
  // the main camera coming towards it and going back: it shows from 64 to
  // 240 pixels an em.
  GameObject* canvas = ui::BubbleInfo::UICanvas_3D_Obj();
  ASSERT_TRUE(canvas);
  GameObject* camObj = GameObject::Create("Main");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  engine::Text* t = AddText(canvas, "Label", {-300.0f, -30.0f}, {600.0f, 60.0f}, "Quartz Jinx", 32);
  t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  t->verticalOverflow = engine::VerticalWrapMode::Overflow;
  // The pixels an em of the text shows at, through the camera.
  auto shown = [&] {
    const Vector2 o = PixelOf(cam, t->gameObject(), {0.0f, 0.0f});
    const Vector2 x = PixelOf(cam, t->gameObject(), {1.0f, 0.0f}), y = PixelOf(cam, t->gameObject(), {0.0f, 1.0f});
    return static_cast<float>(t->fontSize) * 0.5f * (glm::length(x - o) + glm::length(y - o));
  };
  auto place = [&](float distance) { camObj->transform()->SetPosition({0.0f, 0.0f, -distance}); };
  // The distance at which it shows `px` pixels an em (they are inversely proportional).
  place(10.0f);
  Step();
  const float at10 = shown();
  auto distanceFor = [&](float px) { return 10.0f * at10 / px; };

  const int before = engine::GlyphAtlas::Get().rasterizations();
  std::vector<int> sizes;
  int changes = 0;
  const int frames = 120;
  for (int i = 0; i <= 2 * frames; ++i) {
    const float k = static_cast<float>(i <= frames ? i : 2 * frames - i) / frames;
    place(distanceFor(64.0f * std::pow(240.0f / 64.0f, k)));
    Step();
    const float want = shown();
    ASSERT_NEAR(want, 64.0f * std::pow(240.0f / 64.0f, k), 0.5f) << i;
    const int px = t->worldPixelSize();
    // Drawn from a raster no more than a tenth smaller than it shows, nor
    // much more than a step and a tenth larger.
    EXPECT_GE(static_cast<float>(px) * 1.1f, want * 0.999f) << i;
    EXPECT_LE(static_cast<float>(px), want * 1.26f * 1.1f + 1.0f) << i;
    if (!sizes.empty() && sizes.back() != px) ++changes;
    sizes.push_back(px);
  }
  std::vector<int> distinct = sizes;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_LE(distinct.size(), 7u);
  EXPECT_LE(changes, 2 * 7);
  // Each size was drawn into the atlas once for each of the ten glyphs (the
  // space has none to keep but is asked for too).
  EXPECT_LE(engine::GlyphAtlas::Get().rasterizations() - before, static_cast<int>(distinct.size()) * 11);

  // Held where one step gives way to the next and wobbling a few
  // hundredths either way, it changes its size once at most.
  const float edge = static_cast<float>(t->worldPixelSize());
  int last = t->worldPixelSize(), switches = 0;
  for (int i = 0; i < 60; ++i) {
    place(distanceFor(edge * (i % 2 ? 1.03f : 0.97f)));
    Step();
    switches += t->worldPixelSize() != last;
    last = t->worldPixelSize();
  }
  EXPECT_LE(switches, 1);
}

}  // namespace
