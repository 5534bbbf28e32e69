// The counts of writes to what UI graphics are drawn from and of marks of
// their meshes dirty (engine/core/drawn.h), in the client's own frame (tests/ui/client_frame.h):
// each kind of write, made to the shipped widget panel's graphics and to
// graphics placed under the real UI root, by the game's code and by a script
// in the game's state, moves it; frames in which nothing is written leave it
// where it was, which is what lets a frame skip reading the graphics.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "engine/core/drawn.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/resources/picture_decoder.h"
#include "engine/ui/graphics.h"
#include "ui/client_frame.h"
#include "ui/richtext/emoji_text.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector4;

class DrawnWrites : public ui_test::ClientFrame {
 protected:
  // Both counts: the writes, and the marks of meshes dirty (a text's text,
  // an image's fill).
  static std::uint64_t Count() { return engine::detail::drawnWrites + engine::detail::meshMarks; }
  // The login scene's demo panel plays a scripted sequence once it is up (a
  // press of its button half a second in, a picture set, the waiting overlay
  // for a second, a fade to black and back): those are writes of the game's
  // own. Past it, nothing the client runs on its own writes what a graphic
  // is drawn from, frame after frame.
  void ExpectStillFrames(const char* when) {
    Step(240);
    // The picture the sequence sets comes from a bundle whose pixels are
    // decoded off the frame, in real time: on a loaded machine the frames
    // above can pass before it lands.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto loading = [] {
      const assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
      return engine::PictureDecoder::pending() > 0 ||
             (m && (m->pendingBundleLoads() > 0 || m->pendingAssetLoads() > 0));
    };
    while (loading() && std::chrono::steady_clock::now() < until) Step();
    Step(2);
    const std::uint64_t still = Count();
    for (int i = 0; i < 30; ++i) {
      Step();
      EXPECT_EQ(Count(), still) << when << ": frame " << i << " wrote what a graphic is drawn from";
    }
  }
  template <class C>
  static C* Part(GameObject* panel, const std::string& path) {
    engine::Transform* t = panel->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject()->GetComponent<C>() : nullptr;
  }
};

TEST_F(DrawnWrites, EveryKindOfWriteMovesTheCountAndStillFramesLeaveIt) {
  GameObject* panel = OpenPanel("UI_Widgets_Panel");
  ASSERT_NE(panel, nullptr);
  auto* backdrop = panel->GetComponent<engine::Image>();
  auto* title = Part<engine::Text>(panel, "Title");
  auto* emoji = Part<ui::EmojiText>(panel, "Group_RichText/Text_Emoji");
  ASSERT_TRUE(backdrop && title && emoji);

  // A raw image and an image of a sprite of their own, under the UI root.
  auto pixels = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32, false, "Probe_Pixels");
  auto other = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false, "Probe_Other");
  auto* raw = UiObject("Probe_Raw", Vector2(-100.0f, 0.0f), Vector2(64.0f))->AddComponent<engine::RawImage>();
  raw->texture = pixels;
  auto material = std::make_shared<engine::Material>("Probe_Material", "UI/Default");
  raw->set_material(material);
  auto sprite = std::make_shared<engine::Sprite>("Probe_Sprite");
  sprite->texture = pixels->name();
  sprite->textureAsset = pixels;
  sprite->rect = Vector4(0.0f, 0.0f, 4.0f, 4.0f);
  auto* image = UiObject("Probe_Image", Vector2(100.0f, 0.0f), Vector2(64.0f))->AddComponent<engine::Image>();
  image->set_sprite(sprite);
  ASSERT_TRUE(Run(R"(
    panel = GameObject.Find("UI_Widgets_Panel")
    title = GameObject.Find("Title"):GetComponent("Text")
    emoji = GameObject.Find("Text_Emoji"):GetComponent("EmojiText")
  )"));
  ExpectStillFrames("with the panel up");

  GameObject* copy = nullptr;
  struct Row {
    const char* what;
    std::function<void()> write;  // the game's code, or null
    const char* script;           // a script's chunk, or null
    const char* check;            // what the script then reads back (true), or null
  };
  const std::vector<Row> rows = {
      {"the shipped backdrop's colour", [&] { backdrop->color = engine::Color(0.2f, 0.3f, 0.4f, 1.0f); }, nullptr,
       nullptr},
      {"a part of the shipped backdrop's colour", [&] { backdrop->color.edit().a = 0.5f; }, nullptr, nullptr},
      {"a text's colour by a script", nullptr, "title:SetColor(1, 0, 0, 0.5)", nullptr},
      {"the colours under the panel by a script", nullptr, "UITools.SetImagesColorInChildren(panel, 1, 1, 1, 0.75)",
       nullptr},
      {"an image's type", [&] { image->type = engine::Image::Type::Filled; }, nullptr, nullptr},
      {"an image's fill origin", [&] { image->fillOrigin = 2; }, nullptr, nullptr},
      {"an image's fill amount", [&] { image->set_fillAmount(0.5f); }, nullptr, nullptr},
      {"a raw image's texture", [&] { raw->texture = other; }, nullptr, nullptr},
      {"a raw image's uvRect", [&] { raw->uvRect = Vector4(0.25f, 0.25f, 0.5f, 0.5f); }, nullptr, nullptr},
      {"the shipped title's font size", [&] { title->fontSize = title->fontSize + 2; }, nullptr, nullptr},
      {"the shipped title's alignment", [&] { title->alignment = engine::TextAnchor::LowerRight; }, nullptr, nullptr},
      {"a text's font size by a script", nullptr, "title.fontSize = 23",
       "title.fontSize == 23 and type(title.fontSize) == 'number'"},
      {"a text's alignment by a script", nullptr, "title.alignment = 4",
       "title.alignment == 4 and type(title.alignment) == 'number'"},
      {"an emoji text's font size by a script", nullptr, "emoji.fontSize = 19",
       "emoji.fontSize == 19 and type(emoji.fontSize) == 'number'"},
      {"a text's text by a script", nullptr, "emoji.text = 'drawn again'", "emoji.text == 'drawn again'"},
      {"a sprite's rect", [&] { sprite->rect = Vector4(1.0f, 1.0f, 2.0f, 2.0f); }, nullptr, nullptr},
      {"a sprite's border, in part", [&] { sprite->border.edit().x = 1.0f; }, nullptr, nullptr},
      {"a material property", [&] { material->SetColor("_Color", engine::Color(0.5f)); }, nullptr, nullptr},
      {"a texture's pixels (SetPixel and Apply)",
       [&] {
         pixels->SetPixel(1, 1, engine::Color32{255, 0, 0, 255});
         pixels->Apply();
       },
       nullptr, nullptr},
      {"a clip rect", [&] { image->SetClipRect(engine::Rect{0.0f, 0.0f, 10.0f, 10.0f}, true); }, nullptr, nullptr},
      {"a copy of the shipped backdrop",
       [&] { copy = engine::Object::Instantiate(backdrop->gameObject(), ui::UIManager::GUIRoot()->transform()); },
       nullptr, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::uint64_t before = Count();
    if (r.write) r.write();
    if (r.script) {
      ASSERT_TRUE(Run(r.script));
    }
    EXPECT_GT(Count(), before) << r.what << " did not move the count";
    if (r.check) {
      ASSERT_TRUE(Run(std::string("checked = ") + r.check));
      EXPECT_TRUE(Global("checked").AsBool()) << r.check;
    }
    Step();
  }

  // The copy took the marked fields as they were.
  ASSERT_NE(copy, nullptr);
  const auto* copied = copy->GetComponent<engine::Image>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->color.value(), backdrop->color.value());
  EXPECT_EQ(copied->type.value(), backdrop->type.value());

  // Frames with nothing written: the count stays.
  ExpectStillFrames("after the writes");
}

}  // namespace
