// A UI graphic changed after the frame that first drew it, as the client's
// frame draws it: under the real UI root (its camera canvas and UI camera,
// the black safe camera behind), a few graphics are drawn and read back
// once, then one of them is moved (to an empty place, or under a graphic
// drawn after it), widened far past the screen, recoloured, re-texted, given another
// sprite of the same texture, faded by its canvas group or moved into one,
// or its texture's pixels are edited (SetPixel and Apply), or its parent is
// moved, its text re-sized, it is given another material or texture, it is
// disabled, a mask is put above it, a canvas of its own that sorts above
// the rest is put on it, or it is renamed (the render log), and the next
// frame read back must show the new state where the test computes it, and
// the others unchanged. The renderer keeps each canvas's vertices and
// batches between frames and uploads only what changed, so each of these is
// a change it must see. Also: a graphic the game's code changes amid the
// frame's drawing shows in that frame; changes made over frames nobody read all show
// in the frame that is read at last, and a text left as it is keeps its
// glyphs while other texts fill the glyph atlas and make it reuse pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/gpu_context.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
#include "ui/root/ui_manager.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

using test_support::kBlack;
using test_support::Near;
using test_support::Str;
constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Color32 kYellow{255, 255, 0, 255}, kMagenta{255, 0, 255, 255}, kCyan{0, 255, 255, 255};

class RedrawPixels : public test_support::UiPixels {
 protected:
  void SetUp() override {
    // Pixel tests fail where the device cannot start (they have nothing to
    // read), unless ZQ_NO_GPU=1 says the machine has no GPU stack.
    ZQ_REQUIRE_GPU();
    UiPixels::SetUp();
  }
  // A texture of one colour, sampled at the nearest texel.
  static std::shared_ptr<engine::Texture2D> Plain(Color32 c, const std::string& name) {
    auto tex = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false, name);
    tex->filterMode = engine::FilterMode::Point;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, c);
    tex->Apply();
    return tex;
  }
  // A sprite of the texture's pixels x, y, width, height.
  static std::shared_ptr<engine::Sprite> SpriteOf(const std::shared_ptr<engine::Texture2D>& tex, engine::Vector4 rect) {
    auto s = std::make_shared<engine::Sprite>(tex->name());
    s->texture = tex->name();
    s->textureAsset = tex;
    s->rect = rect;
    return s;
  }
  static Color32 AtCentre(const GameObject* go) { return At(ScreenOf(go, {0.0f, 0.0f})); }
  // Whether any pixel of the object's local box [x0, x1] x [y0, y1] shows light.
  static bool Lit(const GameObject* go, float x0, float y0, float x1, float y1) {
    const Vector2 a = ScreenOf(go, {x0, y0}), b = ScreenOf(go, {x1, y1});
    const auto& screen = engine::RenderTargets::Screen();
    for (int y = static_cast<int>(std::min(a.y, b.y)); y <= static_cast<int>(std::max(a.y, b.y)); ++y)
      for (int x = static_cast<int>(std::min(a.x, b.x)); x <= static_cast<int>(std::max(a.x, b.x)); ++x) {
        const Color32 c = screen.GetPixel(x, y);
        if (std::max({c.r, c.g, c.b}) > 128) return true;
      }
    return false;
  }
};

// The graphics each case starts from, side by side.
struct Scene {
  GameObject* holder = nullptr;
  engine::Image* square = nullptr;    // red, to be moved
  engine::Image* paint = nullptr;     // blue, to be recoloured
  engine::RawImage* picture = nullptr;  // a green texture, to be edited
  std::shared_ptr<engine::Texture2D> pictureTexture;
  engine::Image* icon = nullptr;      // a yellow sprite, to be given a cyan one
  std::shared_ptr<engine::Sprite> cyanSprite;
  engine::Image* faded = nullptr;     // white in a canvas group, to be faded
  engine::CanvasGroup* group = nullptr;
  GameObject* dim = nullptr;          // a canvas group at half alpha, holding nothing yet
  engine::Text* label = nullptr;      // "M", to be re-texted
  std::shared_ptr<engine::Texture2D> named;  // a texture a material names by a write
  std::shared_ptr<engine::Texture2D> icons;  // the icon's texture: yellow left, cyan right
};

TEST_F(RedrawPixels, AGraphicChangedAfterItsFirstDrawnFrameShowsItsNewState) {
  struct Case {
    const char* name;
    const char* changes;  // the object it changes
    std::function<void(Scene&)> change;
    // What the frame after the change must show.
    std::function<void(const Scene&)> check;
  } cases[] = {
      {"moved", "Square",
       [](Scene& s) { s.square->rectTransform()->SetAnchoredPosition({-300.0f, -120.0f}); },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.square->gameObject()), kRed)) << Str(AtCentre(s.square->gameObject()));
         // Where it stood: the screen behind.
         const Vector2 was = ScreenOf(s.holder, {-300.0f, 100.0f});
         EXPECT_TRUE(Near(At(was), kBlack)) << Str(At(was));
       }},
      {"moved under a graphic drawn after it that looks otherwise", "Picture",
       [](Scene& s) { s.picture->rectTransform()->SetAnchoredPosition({100.0f, 100.0f}); },
       [](const Scene& s) {
         // The white image drawn after it covers it now: its plain look's
         // batch, drawn before the picture's while nothing overlapped, must
         // come after it.
         EXPECT_TRUE(Near(AtCentre(s.picture->gameObject()), {255, 255, 255, 255}))
             << Str(AtCentre(s.picture->gameObject()));
         const Vector2 was = ScreenOf(s.holder, {-100.0f, 100.0f});
         EXPECT_TRUE(Near(At(was), kBlack)) << Str(At(was));
       }},
      {"widened far past the screen, under graphics drawn after it that look otherwise", "Picture",
       [](Scene& s) {
         engine::RectTransform* rt = s.picture->rectTransform();
         rt->SetPivot({0.0f, 0.5f});
         rt->SetAnchoredPosition({-120.0f, 100.0f});
         rt->SetSizeDelta({1.0e12f, 40.0f});
       },
       [](const Scene& s) {
         // It covers its row to the screen's edge; the icon and the faded
         // white, drawn after it, stay over it (the loop below reads them).
         const Vector2 far = ScreenOf(s.holder, {450.0f, 100.0f});
         EXPECT_TRUE(Near(At(far), kGreen)) << Str(At(far));
       }},
      {"recoloured", "Paint", [](Scene& s) { s.paint->color = {0.0f, 1.0f, 0.0f, 1.0f}; },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kGreen)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"its texture's pixels edited", "Picture",
       [](Scene& s) {
         for (int y = 0; y < 2; ++y)
           for (int x = 0; x < 2; ++x) s.pictureTexture->SetPixel(x, y, kMagenta);
         s.pictureTexture->Apply();
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.picture->gameObject()), kMagenta)) << Str(AtCentre(s.picture->gameObject()));
       }},
      {"given another sprite of its texture", "Icon", [](Scene& s) { s.icon->set_sprite(s.cyanSprite); },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.icon->gameObject()), kCyan)) << Str(AtCentre(s.icon->gameObject()));
       }},
      {"faded by its canvas group", "Faded", [](Scene& s) { s.group->alpha = 0.4f; },
       [](const Scene& s) {
         // White at 0.4 over black.
         const Color32 want{102, 102, 102, 255};
         EXPECT_TRUE(Near(AtCentre(s.faded->gameObject()), want)) << Str(AtCentre(s.faded->gameObject()));
       }},
      {"moved into a canvas group", "Paint",
       [](Scene& s) { s.paint->transform()->SetParent(s.dim->transform(), true); },
       [](const Scene& s) {
         // Where it stood, at the group's half alpha over black.
         const Color32 want{0, 0, 128, 255};
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), want)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"re-texted longer", "Label", [](Scene& s) { s.label->set_text("MM"); },
       [](const Scene& s) {
         // The second letter stands past the first's advance.
         const float w = s.label->preferredWidth() / 2.0f;
         EXPECT_TRUE(Lit(s.label->gameObject(), -100.0f + w + 3.0f, -10.0f, -100.0f + 2.0f * w - 3.0f, 20.0f));
       }},
      {"re-texted empty", "Label", [](Scene& s) { s.label->set_text(""); },
       [](const Scene& s) { EXPECT_FALSE(Lit(s.label->gameObject(), -100.0f, -30.0f, 100.0f, 30.0f)); }},
      {"re-sized smaller", "Label", [](Scene& s) { s.label->fontSize = 20; },
       [](const Scene& s) {
         // Half as wide: where the second half of the letter stood is dark.
         const float w = s.label->preferredWidth();
         EXPECT_TRUE(Lit(s.label->gameObject(), -100.0f, -8.0f, -100.0f + w, 8.0f));
         EXPECT_FALSE(Lit(s.label->gameObject(), -100.0f + w + 3.0f, -30.0f, 100.0f, 30.0f));
       }},
      {"its parent moved", "Holder",
       [](Scene& s) { s.holder->rectTransform()->SetAnchoredPosition({0.0f, -150.0f}); },
       [](const Scene& s) {
         // Every graphic stands where the moved parent puts it (the loop
         // below reads each at its centre), and where the square stood is
         // the screen behind.
         const Vector2 was = ScreenOf(s.holder, {-300.0f, 250.0f});
         EXPECT_TRUE(Near(At(was), kBlack)) << Str(At(was));
         EXPECT_TRUE(Near(AtCentre(s.square->gameObject()), kRed)) << Str(AtCentre(s.square->gameObject()));
       }},
      {"given a material that writes no colour", "Paint",
       [](Scene& s) {
         auto m = std::make_shared<engine::Material>("NoColour", "UI/Default");
         m->SetFloat("_ColorMask", 0.0f);
         s.paint->set_material(m);
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlack)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"its material named a main texture after it was drawn with it", "Paint",
       [](Scene& s) {
         auto m = std::make_shared<engine::Material>("RedrawPlain", "UI/Default");
         s.paint->color = {1.0f, 1.0f, 1.0f, 1.0f};
         s.paint->set_material(m);
         Step();
         s.named = Plain(kGreen, "RedrawNamed");
         m->SetTexture("_MainTex", "RedrawNamed");
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kGreen)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"its material's shader set to the grey one after it was drawn with it", "Paint",
       [](Scene& s) {
         auto m = std::make_shared<engine::Material>("RedrawTurning", "UI/Default");
         s.paint->set_material(m);
         Step();
         m->set_shaderName("UI/DefaultGray");
       },
       [](const Scene& s) {
         // Blue drawn grey: its three channels alike, lighter than black.
         const Color32 c = AtCentre(s.paint->gameObject());
         EXPECT_TRUE(std::abs(c.r - c.b) <= 2 && std::abs(c.g - c.b) <= 2 && c.b > 5) << Str(c);
       }},
      {"given another texture", "Picture", [](Scene& s) { s.picture->texture = Plain(kBlue, "RedrawOther"); },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.picture->gameObject()), kBlue)) << Str(AtCentre(s.picture->gameObject()));
       }},
      // Changes of fields and shared objects after frames in which nothing
      // changed, which the canvas's drawing did not look at a graphic in.
      {"its sprite's rect moved in place after frames with no change", "Icon",
       [](Scene& s) {
         Step(2);
         s.icon->sprite()->rect = engine::Vector4(1.0f, 0.0f, 1.0f, 2.0f);
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.icon->gameObject()), kCyan)) << Str(AtCentre(s.icon->gameObject()));
       }},
      {"its uvRect moved after frames with no change", "Picture",
       [](Scene& s) {
         s.picture->texture = s.icons;
         s.picture->uvRect = engine::Vector4(0.0f, 0.0f, 0.5f, 1.0f);
         Step(2);
         EXPECT_TRUE(Near(AtCentre(s.picture->gameObject()), kYellow)) << Str(AtCentre(s.picture->gameObject()));
         s.picture->uvRect = engine::Vector4(0.5f, 0.0f, 0.5f, 1.0f);
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.picture->gameObject()), kCyan)) << Str(AtCentre(s.picture->gameObject()));
       }},
      {"its fill's origin turned after frames with no change", "Paint",
       [](Scene& s) {
         s.paint->type = engine::Image::Type::Filled;
         s.paint->fillMethod = engine::Image::FillMethod::Horizontal;
         s.paint->set_fillAmount(0.5f);
         Step(2);
         EXPECT_TRUE(Near(At(ScreenOf(s.paint->gameObject(), {-10.0f, 0.0f})), kBlue));
         EXPECT_TRUE(Near(At(ScreenOf(s.paint->gameObject(), {10.0f, 0.0f})), kBlack));
         s.paint->fillOrigin = 1;
       },
       [](const Scene& s) {
         // Filled from the right now: the left half is the screen behind.
         const Color32 left = At(ScreenOf(s.paint->gameObject(), {-10.0f, 0.0f}));
         const Color32 right = At(ScreenOf(s.paint->gameObject(), {10.0f, 0.0f}));
         EXPECT_TRUE(Near(left, kBlack)) << Str(left);
         EXPECT_TRUE(Near(right, kBlue)) << Str(right);
       }},
      {"clipped by its own rectangle after frames with no change", "Paint",
       [](Scene& s) {
         Step(2);
         s.paint->SetClipRect(engine::Rect{5000.0f, 5000.0f, 10.0f, 10.0f}, true);
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlack)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"its material's colour writes turned off after frames with no change", "Paint",
       [](Scene& s) {
         auto m = std::make_shared<engine::Material>("RedrawMasking", "UI/Default");
         s.paint->set_material(m);
         Step(2);
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlue)) << Str(AtCentre(s.paint->gameObject()));
         m->SetFloat("_ColorMask", 0.0f);
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlack)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"recoloured in part after frames with no change", "Paint",
       [](Scene& s) {
         Step(2);
         s.paint->color.edit().g = 1.0f;
       },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kCyan)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"disabled", "Paint", [](Scene& s) { s.paint->SetEnabled(false); },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlack)) << Str(AtCentre(s.paint->gameObject()));
       }},
      {"clipped by a mask put on its parent", "Square",
       [](Scene& s) { s.holder->AddComponent<engine::RectMask2D>()->padding = {250.0f, 0.0f, 0.0f, 0.0f}; },
       [](const Scene& s) {
         EXPECT_TRUE(Near(AtCentre(s.square->gameObject()), kBlack)) << Str(AtCentre(s.square->gameObject()));
       }},
      {"put under a canvas of its own that sorts above", "Square",
       [](Scene& s) {
         auto* c = s.square->gameObject()->AddComponent<engine::Canvas>();
         c->overrideSorting = true;
         c->sortingOrder = 5;
       },
       [](const Scene& s) {
         // The log names the square's own canvas, after every other graphic.
         const auto draws = engine::RenderLog::uiDraws();
         auto it = std::find_if(draws.begin(), draws.end(), [&s](const engine::UiDraw& d) {
           return d.graphic.get() == s.square;
         });
         ASSERT_NE(it, draws.end());
         EXPECT_EQ(it->canvasName, "Square");
         EXPECT_EQ(it->canvas.get(), s.square->gameObject()->GetComponent<engine::Canvas>());
         for (auto o = it + 1; o != draws.end(); ++o)
           EXPECT_EQ(o->canvasName, "Square") << o->objectName << " drawn after the square";
         EXPECT_TRUE(Near(AtCentre(s.square->gameObject()), kRed)) << Str(AtCentre(s.square->gameObject()));
       }},
      {"renamed", "Paint", [](Scene& s) { s.paint->gameObject()->SetName("Repainted"); },
       [](const Scene& s) {
         // The log names it anew, the rest as they were.
         const auto draws = engine::RenderLog::uiDraws();
         int named = 0;
         for (const engine::UiDraw& d : draws) {
           EXPECT_NE(d.objectName, "Paint");
           if (d.graphic.get() == s.paint) {
             EXPECT_EQ(d.objectName, "Repainted");
             ++named;
           }
           if (d.graphic.get() == s.square) {
             EXPECT_EQ(d.objectName, "Square");
           }
         }
         EXPECT_EQ(named, 1);
         EXPECT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlue)) << Str(AtCentre(s.paint->gameObject()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.holder = Add(root, "Holder", {0.0f, 0.0f}, {1000.0f, 600.0f});
    s.square = AddImage(s.holder, "Square", {-300.0f, 100.0f}, {40.0f, 40.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    s.paint = AddImage(s.holder, "Paint", {-200.0f, 100.0f}, {40.0f, 40.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    s.pictureTexture = Plain(kGreen, "RedrawPicture");
    s.picture = Add(s.holder, "Picture", {-100.0f, 100.0f}, {40.0f, 40.0f})->AddComponent<engine::RawImage>();
    s.picture->texture = s.pictureTexture;
    // Two sprites of one texture: its yellow left half and its cyan right half.
    auto icons = Plain(kYellow, "RedrawIcons");
    icons->SetPixel(1, 0, kCyan);
    icons->SetPixel(1, 1, kCyan);
    icons->Apply();
    s.icons = icons;
    s.icon = AddImage(s.holder, "Icon", {0.0f, 100.0f}, {40.0f, 40.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    s.icon->set_sprite(SpriteOf(icons, {0.0f, 0.0f, 1.0f, 2.0f}));
    s.cyanSprite = SpriteOf(icons, {1.0f, 0.0f, 1.0f, 2.0f});
    GameObject* group = Add(s.holder, "Group", {100.0f, 100.0f}, {40.0f, 40.0f});
    s.group = group->AddComponent<engine::CanvasGroup>();
    s.faded = AddImage(group, "Faded", {0.0f, 0.0f}, {40.0f, 40.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    s.dim = Add(s.holder, "Dim", {200.0f, 100.0f}, {40.0f, 40.0f});
    s.dim->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    s.label = Add(s.holder, "Label", {0.0f, -100.0f}, {200.0f, 60.0f})->AddComponent<engine::Text>();
    s.label->fontSize = 40;
    s.label->alignment = engine::TextAnchor::MiddleLeft;
    s.label->set_text("M");

    // The first drawn frame, read: the device has taken its vertices and pictures.
    Step(2);
    ASSERT_TRUE(Near(AtCentre(s.square->gameObject()), kRed)) << Str(AtCentre(s.square->gameObject()));
    ASSERT_TRUE(Near(AtCentre(s.paint->gameObject()), kBlue));
    ASSERT_TRUE(Near(AtCentre(s.picture->gameObject()), kGreen));
    ASSERT_TRUE(Near(AtCentre(s.icon->gameObject()), kYellow));
    ASSERT_TRUE(Near(AtCentre(s.faded->gameObject()), {255, 255, 255, 255}));
    const float w = s.label->preferredWidth();
    ASSERT_GT(w, 10.0f);
    ASSERT_TRUE(Lit(s.label->gameObject(), -100.0f, -15.0f, -100.0f + w, 15.0f));
    ASSERT_FALSE(Lit(s.label->gameObject(), -100.0f + w + 3.0f, -30.0f, 100.0f, 30.0f));
    const Color32 before[] = {AtCentre(s.square->gameObject()), AtCentre(s.paint->gameObject()),
                              AtCentre(s.picture->gameObject()), AtCentre(s.icon->gameObject()),
                              AtCentre(s.faded->gameObject())};

    c.change(s);
    Step();
    c.check(s);
    // What the case did not change shows as it did.
    const GameObject* others[] = {s.square->gameObject(), s.paint->gameObject(), s.picture->gameObject(),
                                  s.icon->gameObject(), s.faded->gameObject()};
    for (std::size_t i = 0; i < std::size(others); ++i) {
      if (others[i]->name() == c.changes) continue;
      EXPECT_TRUE(Near(AtCentre(others[i]), before[i])) << others[i]->name() << ": " << Str(AtCentre(others[i]));
    }
    engine::Object::Destroy(s.holder);
    Step();
  }
}

TEST_F(RedrawPixels, ChangesOverFramesNobodyReadAllShowInTheFrameReadAtLast) {
  GameObject* holder = Add(root, "Holder", {0.0f, 0.0f}, {1000.0f, 600.0f});
  std::vector<engine::Image*> images;
  for (int i = 0; i < 6; ++i)
    images.push_back(AddImage(holder, "Image" + std::to_string(i), {-250.0f + 100.0f * static_cast<float>(i), 0.0f},
                              {40.0f, 40.0f}, {1.0f, 0.0f, 0.0f, 1.0f}));
  Step(2);
  for (engine::Image* img : images) ASSERT_TRUE(Near(AtCentre(img->gameObject()), kRed));
  // One change a frame, no frame read, each frame's drawing left waiting
  // or dropped; then one frame read.
  images[0]->color = {0.0f, 1.0f, 0.0f, 1.0f};
  Step();
  images[2]->rectTransform()->SetAnchoredPosition({-50.0f, 150.0f});
  Step();
  images[4]->color = {0.0f, 0.0f, 1.0f, 1.0f};
  Step();
  images[5]->gameObject()->SetActive(false);
  Step();
  EXPECT_TRUE(Near(AtCentre(images[0]->gameObject()), kGreen)) << Str(AtCentre(images[0]->gameObject()));
  EXPECT_TRUE(Near(AtCentre(images[1]->gameObject()), kRed));
  EXPECT_TRUE(Near(AtCentre(images[2]->gameObject()), kRed));
  EXPECT_TRUE(Near(At(ScreenOf(holder, {-50.0f, 0.0f})), kBlack)) << Str(At(ScreenOf(holder, {-50.0f, 0.0f})));
  EXPECT_TRUE(Near(AtCentre(images[3]->gameObject()), kRed));
  EXPECT_TRUE(Near(AtCentre(images[4]->gameObject()), kBlue)) << Str(AtCentre(images[4]->gameObject()));
  EXPECT_TRUE(Near(At(ScreenOf(holder, {250.0f, 0.0f})), kBlack));
  // And back, read every frame.
  images[5]->gameObject()->SetActive(true);
  images[0]->color = {1.0f, 0.0f, 0.0f, 1.0f};
  Step();
  EXPECT_TRUE(Near(AtCentre(images[0]->gameObject()), kRed));
  EXPECT_TRUE(Near(AtCentre(images[5]->gameObject()), kRed));
  images[2]->rectTransform()->SetAnchoredPosition({-50.0f, 0.0f});
  Step();
  EXPECT_TRUE(Near(AtCentre(images[2]->gameObject()), kRed));
  EXPECT_TRUE(Near(At(ScreenOf(holder, {-50.0f, 150.0f})), kBlack));
}

// The game's code that runs amid the frame's drawing (a behaviour told its
// object is about to be drawn) changes a graphic the frame has already
// checked (a text's size, set without marking anything): the UI camera's
// draw after it shows the change.
class ResizeOnDraw : public engine::Behaviour {
 public:
  engine::Text* label = nullptr;
  void OnWillRenderObject() override {
    if (label) label->fontSize = 20;
  }
};

TEST_F(RedrawPixels, AGraphicChangedByTheGameAmidTheFramesDrawingShowsInThatFrame) {
  GameObject* holder = Add(root, "Holder", {0.0f, 0.0f}, {1000.0f, 600.0f});
  engine::Image* square = AddImage(holder, "Square", {-200.0f, 0.0f}, {40.0f, 40.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
  auto* label = Add(holder, "Label", {100.0f, 0.0f}, {200.0f, 60.0f})->AddComponent<engine::Text>();
  label->fontSize = 40;
  label->alignment = engine::TextAnchor::MiddleLeft;
  label->set_text("M");
  // Told by the UI camera, on its layer, before that camera's draw; idle
  // until the drawing has settled.
  GameObject* watcher = Add(root, "Watcher", {400.0f, 250.0f}, {10.0f, 10.0f});
  watcher->AddComponent<engine::MeshRenderer>();
  auto* resize = watcher->AddComponent<ResizeOnDraw>();
  Step(3);
  ASSERT_TRUE(Near(AtCentre(square->gameObject()), kRed));
  const float wide = label->preferredWidth();
  ASSERT_TRUE(Lit(label->gameObject(), -100.0f + wide * 0.75f, -8.0f, -100.0f + wide - 2.0f, 8.0f));

  resize->label = label;
  Step();
  EXPECT_TRUE(Near(AtCentre(square->gameObject()), kRed)) << Str(AtCentre(square->gameObject()));
  // Half as wide: where the second half of the letter stood is dark.
  EXPECT_FALSE(Lit(label->gameObject(), -100.0f + wide * 0.75f, -8.0f, -100.0f + wide - 2.0f, 8.0f));
  EXPECT_TRUE(Lit(label->gameObject(), -100.0f, -8.0f, -100.0f + label->preferredWidth(), 8.0f));

  // Outside the frame's drawing, a mesh checked holds nothing for the next
  // draw: the game may change anything before it.
  (void)square->mesh();
  EXPECT_FALSE(square->meshHolds());
}

TEST_F(RedrawPixels, AStillTextKeepsItsGlyphsWhileOtherTextsFillTheAtlasPastItsPage) {
  // A text that does not change, drawn from its kept batches for longer than
  // the atlas waits before it reuses a page no frame has drawn from.
  GameObject* holder = Add(root, "Holder", {0.0f, 0.0f}, {1334.0f, 750.0f});
  auto* still = Add(holder, "Still", {-400.0f, 300.0f}, {400.0f, 80.0f})->AddComponent<engine::Text>();
  still->fontSize = 40;
  still->set_text("Still words");
  Step(engine::GlyphAtlas::kIdleFrames + 10);
  const auto& first = engine::RenderTargets::Screen();
  const Vector2 a = ScreenOf(still->gameObject(), {-200.0f, -40.0f}), b = ScreenOf(still->gameObject(), {200.0f, 40.0f});
  std::vector<Color32> before;
  for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
    for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) before.push_back(first.GetPixel(x, y));
  ASSERT_TRUE(Lit(still->gameObject(), -200.0f, -40.0f, 200.0f, 40.0f));

  // Then another text draws new glyphs every frame, at a new size each,
  // until the atlas has filled pages past the still text's and reused some.
  auto* filler = Add(holder, "Filler", {0.0f, -250.0f}, {1300.0f, 200.0f})->AddComponent<engine::Text>();
  filler->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  filler->verticalOverflow = engine::VerticalWrapMode::Overflow;
  filler->set_text("ABCDEFGHKMW");
  const int evictions = engine::GlyphAtlas::Get().evictions();
  for (int size = 100; size < 256 && engine::GlyphAtlas::Get().evictions() == evictions; ++size) {
    filler->fontSize = size;
    Step();
  }
  ASSERT_GT(engine::GlyphAtlas::Get().evictions(), evictions) << "the atlas never reused a page";
  filler->gameObject()->SetActive(false);
  Step();
  const auto& after = engine::RenderTargets::Screen();
  int wrong = 0;
  std::size_t i = 0;
  for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
    for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x, ++i)
      if (!Near(after.GetPixel(x, y), before[i]) && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << Str(after.GetPixel(x, y)) << ", was "
                      << Str(before[i]);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
