// The pictures of the text with links: the image children its picture tags
// get, their sizes and places on the mesh the engine builds from the
// display text, and the pictures loaded into them by the real bundle module
// from real bundle files, named through a picture table lookup of the
// test's own as the UI root's tables would answer it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/module_fixture.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/text/raw_font.h"
#include "engine/ui/ui.h"
#include "ui/richtext/inline_pic_text.h"

namespace {

using engine::GameObject;
using engine::Image;
using engine::Vector2;
using ui::InlinePicText;

class InlinePictures : public assets_test::ModuleFixture {
 protected:
  void SetUp() override {
    assets_test::ModuleFixture::SetUp();
    ui::RegisterRichTextComponents();
    engine::Screen::SetResolution(800, 600);
    Pack({{"ui_icons", {}, {{"icon_a", "sprite"}, {"icon_b", "sprite"}}}, {"ui_heads", {}, {{"head_1", "sprite"}}}});
    // The icon table's row 7 is icon_b; the head table's row 7 is head_1.
    rows_["icon_a"] = Row(3, "ui_icons", "icon_a");
    rows_["head_1"] = Row(7, "ui_heads", "head_1");
    assets::AssetBundleModule::SetUIConfigLookup([](int, int id) -> std::shared_ptr<const assets::UIABConfigClass> {
      return id == 7 ? Row(7, "ui_icons", "icon_b") : nullptr;
    });
    InlinePicText::SetPictureRowLookup([this](const std::string& name) -> std::shared_ptr<const assets::UIABConfigClass> {
      lookups_.push_back(name);
      auto it = rows_.find(name);
      return it == rows_.end() ? nullptr : it->second;
    });
    Init();
    canvas = GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    GameObject* go = GameObject::Create("Notice", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->rectTransform()->SetSizeDelta({400, 200});
    go->SetLayer(5);
    text = go->AddComponent<InlinePicText>();
    text->fontSize = 20;
  }
  void TearDown() override {
    InlinePicText::SetPictureRowLookup(nullptr);
    assets_test::ModuleFixture::TearDown();
  }
  static std::shared_ptr<const assets::UIABConfigClass> Row(int id, std::string ab, std::string asset) {
    return std::make_shared<assets::UIABConfigClass>(id, std::move(ab), std::move(asset));
  }
  Image* Child(const std::string& name) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(text->transform(), false);
    return go->AddComponent<Image>();
  }
  static std::string SpriteOf(const Image* img) { return img && img->sprite() ? img->sprite()->name() : ""; }
  static Vector2 Size(const Image* img) { return img->rectTransform()->sizeDelta(); }
  // Where the picture's rect has its centre, in the text's own space.
  Vector2 CentreInText(const Image* img) const {
    const engine::RectTransform* rt = img->rectTransform();
    const engine::Vector3 world = rt->TransformPoint(engine::Vector3(rt->rect().center(), 0.0f));
    return Vector2(text->transform()->InverseTransformPoint(world));
  }
  void Show(const std::string& t) {
    text->set_text(t);
    text->SetVerticesDirty();
  }

  std::map<std::string, std::shared_ptr<const assets::UIABConfigClass>> rows_;
  std::vector<std::string> lookups_;
  GameObject* canvas = nullptr;
  InlinePicText* text = nullptr;
  enginetest::RawFont raw;
};

TEST_F(InlinePictures, AChildPresentServesTheTagAndIsPlacedOnItsQuad) {
  Image* child = Child("Pic");
  Show("a<quad name=icon_a size=30 width=1 />b");
  EXPECT_EQ(text->quadVertexIndices(), std::vector<std::int32_t>{7});
  ASSERT_EQ(text->quadImages(), std::vector<Image*>{child});
  EXPECT_EQ(Size(child), Vector2(30, 30));
  EXPECT_TRUE(child->enabled());
  Settle();
  EXPECT_EQ(SpriteOf(child), "icon_a");
  EXPECT_EQ(lookups_, std::vector<std::string>{"icon_a"});

  // The tag's quad takes the picture's room (30 by 30 on the baseline) and
  // is collapsed onto its upper left corner; the picture stands centred in
  // that room.
  const engine::VertexHelper& vh = text->mesh();
  ASSERT_GE(vh.currentVertCount(), 8);
  engine::UIVertex first, v;
  vh.PopulateUIVertex(first, 4);
  for (int j = 5; j <= 7; ++j) {
    vh.PopulateUIVertex(v, j);
    EXPECT_EQ(v.position, first.position) << j;
  }
  const float penX = -200.0f + raw.PenAt("a", 1, 20.0f);
  EXPECT_NEAR(first.position.x, penX, 1e-3f);
  const float baseline = 100.0f - raw.Ascent(20.0f);
  EXPECT_NEAR(first.position.y, baseline + 30.0f, 1e-3f);
  const Vector2 centre = CentreInText(child);
  EXPECT_NEAR(centre.x, penX + 15.0f, 1e-3f);
  EXPECT_NEAR(centre.y, baseline + 15.0f, 1e-3f);
  // "b" starts past the picture's room.
  const int b = static_cast<int>(std::string("a<quad name=icon_a size=30 width=1 />").size());
  vh.PopulateUIVertex(v, 4 * b);
  EXPECT_NEAR(v.position.x, penX + 30.0f, 1e-3f);

  // The preferred width is the text's with the picture's room.
  EXPECT_NEAR(text->preferredWidth(), raw.Advance("ab", 20.0f) + 30.0f, 1e-3f);

  // Marked dirty again with the same name: not asked for again.
  text->SetVerticesDirty();
  EXPECT_EQ(lookups_, std::vector<std::string>{"icon_a"});
}

TEST_F(InlinePictures, EachPictureStandsCentredInTheGapItsTagLeaves) {
  // The gap: from the pen HarfBuzz gives the tag, `size` high (the font
  // size's share for a percentage) and `size` times `width` wide, on the
  // line's baseline, one ascent below the rect's top. The picture is S by S
  // (the font size for a percentage), whatever its anchors and pivot.
  struct Case {
    const char* tag;
    float gapWidth, gapHeight, picture;
  } cases[] = {
      {"<quad name=icon_a size=30 width=1 />", 30.0f, 30.0f, 30.0f},
      {"<quad name=icon_a size=24 width=2.5 />", 60.0f, 24.0f, 24.0f},
      {"<quad name=icon_a size=50% width=1 />", 10.0f, 10.0f, 20.0f},
  };
  for (bool ownChild : {false, true}) {
    // A child a template gave the text, anchored and pivoted at its lower
    // left, on a text pivoted at its own lower left.
    Image* child = nullptr;
    if (ownChild) {
      for (Image* made : text->quadImages()) engine::Object::DestroyImmediate(made->gameObject());
      child = Child("Pic");
      child->rectTransform()->SetAnchorMin({0.0f, 0.0f});
      child->rectTransform()->SetAnchorMax({0.0f, 0.0f});
      child->rectTransform()->SetPivot({0.0f, 0.0f});
      text->rectTransform()->SetPivot({0.0f, 0.0f});
    }
    const engine::Rect r = text->rectTransform()->rect();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tag) + (ownChild ? " on a template's child" : ""));
      const std::string before = "ab ";
      Show(before + c.tag + "cd");
      ASSERT_EQ(text->quadImages().size(), 1u);
      Image* img = text->quadImages()[0];
      if (child) {
        EXPECT_EQ(img, child);
      }
      text->mesh();
      EXPECT_EQ(Size(img), Vector2(c.picture, c.picture));
      const float left = r.x + raw.PenAt(before + c.tag + "cd", before.size(), 20.0f);
      const float baseline = r.yMax() - raw.Ascent(20.0f);
      const Vector2 centre = CentreInText(img);
      EXPECT_NEAR(centre.x, left + 0.5f * c.gapWidth, 1e-3f);
      EXPECT_NEAR(centre.y, baseline + 0.5f * c.gapHeight, 1e-3f);
    }
  }
}

TEST_F(InlinePictures, ChildrenAreMadeReusedAndDisabledByTagCount) {
  Show("<quad name=icon_a size=30 width=1 /><quad name=icon_a size=20 width=1 /><quad name=x size=10 width=1 />");
  const std::vector<Image*> made = text->quadImages();
  ASSERT_EQ(made.size(), 3u);
  ASSERT_EQ(text->transform()->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text->transform()->GetChild(i)->gameObject(), made[static_cast<std::size_t>(i)]->gameObject());
    EXPECT_EQ(made[static_cast<std::size_t>(i)]->gameObject()->layer(), 5);
  }
  EXPECT_EQ(Size(made[2]), Vector2(10, 10));

  // Five children, two tags: the last three are disabled and stay.
  Child("Extra1");
  Child("Extra2");
  Show("<quad name=icon_a size=30 width=1 /><quad name=icon_a size=20 width=1 />");
  const std::vector<Image*> five = text->quadImages();
  ASSERT_EQ(five.size(), 3u) << "the list is only refilled from the children when it is empty";
  Show("plain");
  for (Image* img : text->quadImages()) EXPECT_FALSE(img->enabled());
  EXPECT_EQ(text->transform()->childCount(), 5);
}

TEST_F(InlinePictures, FiveFoundChildrenTwoTags) {
  std::vector<Image*> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(Child("C" + std::to_string(i)));
  Show("<quad name=icon_a size=30 width=1 /> <quad name=icon_a size=30 width=1 />");
  ASSERT_EQ(text->quadImages(), kids);
  EXPECT_TRUE(kids[0]->enabled());
  EXPECT_TRUE(kids[1]->enabled());
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(kids[static_cast<std::size_t>(i)]->enabled()) << i;
  EXPECT_EQ(text->transform()->childCount(), 5);
}

TEST_F(InlinePictures, TagsAndSizes) {
  struct Case {
    const char* name;
    std::string tag;
    bool picture;
    float size;
  } cases[] = {
      {"a number", "<quad name=icon_a size=30 width=1 />", true, 30},
      {"a point then a digit", "<quad name=icon_a size=.5 width=1 />", true, 0.5f},
      {"a percentage is the font size", "<quad name=icon_a size=50% width=1 />", true, 20},
      {"no width", "<quad name=icon_a size=30 />", false, 0},
      {"no blank before the slash", "<quad name=icon_a size=30 width=1/>", false, 0},
      {"quotes around the number", "<quad name=icon_a size=\"30\" width=1 />", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show("x" + c.tag);
    EXPECT_EQ(text->displayText(), "x" + c.tag) << "the tag stays for the layout";
    ASSERT_EQ(text->quadVertexIndices().size(), c.picture ? 1u : 0u);
    if (c.picture) {
      EXPECT_EQ(Size(text->quadImages()[0]), Vector2(c.size, c.size));
    }
  }
}

// A notice or a chat line is outside input: a long text after an unclosed
// tag (which ran the picture tags' old matcher out of stack) shows no
// picture, and a tag after it still shows one.
TEST_F(InlinePictures, ALongTextAfterAnUnclosedTagShowsNoPictureAndATagAfterItDoes) {
  std::string t = "<quad name=";
  for (int i = 0; i < 40000; ++i) t += "news ";
  Show(t);
  EXPECT_TRUE(text->quadVertexIndices().empty());
  EXPECT_EQ(text->displayText(), t);
  Show(t + "<quad name=icon_a size=30 width=1 />");
  ASSERT_EQ(text->quadVertexIndices().size(), 1u);
  EXPECT_EQ(Size(text->quadImages()[0]), Vector2(30, 30));
}

TEST_F(InlinePictures, ANameIsTrimmedOnceAndLoadedFromItsOwnRow) {
  Show("<quad name= head_1  size=30 width=1 />");
  text->SetVerticesDirty();
  Settle();
  EXPECT_EQ(lookups_, std::vector<std::string>{"head_1"}) << "trimmed, and not asked for again";
  // The head table's row, not the icon table's row with the same id.
  EXPECT_EQ(SpriteOf(text->quadImages()[0]), "head_1");

  // A name without a row loads nothing and keeps the picture shown.
  Show("<quad name=unknown size=12 width=1 />");
  Settle();
  EXPECT_EQ(SpriteOf(text->quadImages()[0]), "head_1");
  EXPECT_EQ(Size(text->quadImages()[0]), Vector2(12, 12));
  EXPECT_TRUE(text->quadImages()[0]->enabled());
}

TEST_F(InlinePictures, AnOlderLoadEndingLastDoesNotOverwriteTheNewerPicture) {
  // head_1 is cached: its request completes at once, while icon_a's, asked
  // for first, is still loading.
  assets::AssetBundleModule::GetInst()->LoadSprite("ui_heads", "head_1", nullptr, true);
  Settle();
  Show("<quad name=icon_a size=30 width=1 />");
  Show("<quad name=head_1 size=30 width=1 />");
  EXPECT_EQ(SpriteOf(text->quadImages()[0]), "head_1");
  Settle();
  EXPECT_EQ(SpriteOf(text->quadImages()[0]), "head_1");
}

TEST_F(InlinePictures, EveryBuildPlacesThePicturesAndADestroyedChildIsReplaced) {
  Show("abc<quad name=icon_a size=30 width=1 />");
  Image* img = text->quadImages()[0];
  text->mesh();
  const float x0 = img->rectTransform()->anchoredPosition().x;
  // A narrower rect centres nothing but moves its left edge: a second
  // build after the one dirty marking moves the picture along.
  text->rectTransform()->SetSizeDelta({200, 200});
  text->mesh();
  EXPECT_NEAR(img->rectTransform()->anchoredPosition().x, x0 + 100.0f, 1e-3f);

  engine::Object::DestroyImmediate(img->gameObject());
  text->mesh();  // the destroyed image is skipped
  text->SetVerticesDirty();
  ASSERT_EQ(text->quadImages().size(), 1u);
  EXPECT_NE(text->quadImages()[0], nullptr);
  EXPECT_TRUE(text->quadImages()[0]->enabled());
}

// A copy of a text with pictures (Instantiate, as a panel's template is
// made into a panel) and a template saved from it both come with the
// pictures' children and use those: none is made twice, and the copy's
// are placed on its own quads and show their pictures.
TEST_F(InlinePictures, ACopyAndATemplateUseTheChildrenTheyComeWith) {
  Show("a<quad name=icon_a size=30 width=1 />b<quad name=head_1 size=20 width=1 />");
  Settle();
  text->mesh();
  ASSERT_EQ(text->transform()->childCount(), 2);
  const engine::Template saved = engine::Template::FromObject(text->gameObject());
  GameObject* copies[] = {engine::Object::Instantiate(text->gameObject(), canvas->transform()),
                          engine::Object::Instantiate(saved, canvas->transform())};
  Settle();
  for (GameObject* copy : copies) {
    SCOPED_TRACE(copy == copies[0] ? "copy" : "template");
    ASSERT_NE(copy, nullptr);
    auto* t = copy->GetComponent<InlinePicText>();
    ASSERT_NE(t, nullptr);
    t->mesh();
    EXPECT_EQ(copy->transform()->childCount(), 2);
    const std::vector<Image*> images = t->quadImages();
    ASSERT_EQ(images.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(images[static_cast<std::size_t>(i)]->gameObject(), copy->transform()->GetChild(i)->gameObject()) << i;
      EXPECT_EQ(images[static_cast<std::size_t>(i)]->rectTransform()->anchoredPosition(),
                text->quadImages()[static_cast<std::size_t>(i)]->rectTransform()->anchoredPosition())
          << i;
    }
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(SpriteOf(images[static_cast<std::size_t>(i)]), SpriteOf(text->quadImages()[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(SpriteOf(images[0]), "icon_a");
  }
}

TEST_F(InlinePictures, APictureInsideALink) {
  Show("<a href=u>go<quad name=icon_a size=30 width=1 />on</a>");
  ASSERT_EQ(text->hrefs().size(), 1u);
  EXPECT_EQ(text->quadVertexIndices(), std::vector<std::int32_t>{4 * 2 + 3});
  EXPECT_EQ(text->hrefs()[0].startIndex, 0);
  ASSERT_EQ(text->hrefs()[0].boxes.size(), 1u);
  // The link's box spans its text and the picture's room between.
  EXPECT_NEAR(text->hrefs()[0].boxes[0].width, raw.PenAt("goon", 4, 20.0f) + 30.0f, 1e-3f);
}

}  // namespace
