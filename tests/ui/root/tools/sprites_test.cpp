// Sprites by picture table type and id on images and button states, the
// grey looks of images and buttons: real bundles loaded by the real bundle
// module, answered by a picture table lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/bundle_packer.h"
#include "engine/core/application.h"
#include "engine/objects/template.h"
#include "tools_fixture.h"

namespace ui_tools_test {
namespace {

using ui::UITools;

class Sprites : public ToolsFixture {
 protected:
  // The packer's bundle "ui_pics" in the data folder: a sprite on a good
  // picture (Icon 20) and one on a picture cut short after its header (Icon 21).
  void PackPictures() {
    engine::Texture2D atlas(4, 4, engine::TextureFormat::RGBA32, false, "good_atlas");
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) atlas.SetPixel(x, y, engine::Color32{200, 30, 20, 255});
    const std::vector<std::uint8_t> png = atlas.EncodeToPNG();
    ASSERT_GT(png.size(), 33u);
    assets_test::TempDir src, out;
    src.Write("res/ui_pics/good_atlas.png", std::string(png.begin(), png.end()));
    src.Write("res/ui_pics/broken_atlas.png", std::string(png.begin(), png.begin() + 33));  // signature and IHDR
    src.Write("res/ui_pics/Icon_Good.sprite.json", R"({"texture":"good_atlas","rect":[0,0,4,4]})");
    src.Write("res/ui_pics/Icon_Broken.sprite.json", R"({"texture":"broken_atlas","rect":[0,0,4,4]})");
    assets::PackOptions o;
    o.outDir = out.str();
    o.bundleRoots = {src.str("res")};
    const assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    std::filesystem::copy_file(out.str("Android/ui_pics"), dir_.str("data/Android/ui_pics"));
    rows_[{kIcon, 20}] = Row(20, "ui_pics", "Icon_Good");
    rows_[{kIcon, 21}] = Row(21, "ui_pics", "Icon_Broken");
  }
};

TEST_F(Sprites, TheLatestRequestOfAnImageWinsWhicheverLoadEndsFirst) {
  for (bool secondEndsFirst : {false, true}) {
    SCOPED_TRACE(secondEndsFirst ? "second ends first" : "first ends first");
    UITools::ResetForTests();
    assets::AssetBundleModule::GetInst()->AssetBundleModuleReset();
    if (secondEndsFirst) Preload(kIcon, 11);  // icon_b cached: its request completes at once
    engine::Image* img = NewImage();
    std::vector<std::string> ran;
    UITools::SetImageSpriteWithCallback(img, kIcon, 10, [&] { ran.push_back("first"); });
    UITools::SetImageSpriteWithCallback(img, kIcon, 11, [&] { ran.push_back("second"); });
    if (secondEndsFirst) {
      EXPECT_EQ(ran, std::vector<std::string>{"second"});
    }
    Settle();
    EXPECT_EQ(SpriteOf(img), "icon_b");
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_TRUE(UITools::imageRequests().empty());
  }
}

// Two requests for one image with the same numbers: the first completion
// sets the sprite, runs the first callback and removes the entry; the
// second finds no entry, so its callback never runs.
TEST_F(Sprites, TheSameRequestTwiceRunsOnlyTheFirstsCallback) {
  engine::Image* img = NewImage();
  std::vector<std::string> ran;
  UITools::SetImageSpriteWithCallback(img, kIcon, 12, [&] { ran.push_back("first"); });
  UITools::SetImageSpriteWithCallback(img, kIcon, 12, [&] { ran.push_back("second"); });
  Settle();
  EXPECT_EQ(SpriteOf(img), "icon_c");
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  EXPECT_TRUE(UITools::imageRequests().empty());
}

TEST_F(Sprites, AnImageDestroyedBeforeItsLoadGetsNothingAndLeavesNoEntry) {
  engine::Image* img = NewImage();
  const auto key = img->GetInstanceID();
  bool ran = false;
  UITools::SetImageSpriteWithCallback(img, kIcon, 10, [&] { ran = true; });
  ASSERT_EQ(UITools::imageRequests().count(key), 1u);
  EXPECT_EQ(UITools::imageRequests().at(key).id, 10);
  engine::Object::DestroyImmediate(img->gameObject());
  Settle();
  EXPECT_FALSE(ran);
  EXPECT_EQ(UITools::imageRequests().count(key), 0u);
}

TEST_F(Sprites, ARequestWithoutARowNeverEndsUntilAValidOneReplacesIt) {
  engine::Image* img = NewImage();
  bool firstRan = false, secondRan = false;
  UITools::SetImageSpriteWithCallback(img, kIcon, 99, [&] { firstRan = true; });
  EXPECT_FALSE(assets::AssetBundleModule::GetInst()->IsLoadingAB());  // nothing was asked of the bundles
  Settle();
  ASSERT_EQ(UITools::imageRequests().size(), 1u);
  EXPECT_EQ(UITools::imageRequests().begin()->second.id, 99);
  UITools::SetImageSpriteWithCallback(img, kHead, 1, [&] { secondRan = true; });
  EXPECT_EQ(UITools::imageRequests().begin()->second.type, kHead);  // overwritten in place
  Settle();
  EXPECT_FALSE(firstRan);
  EXPECT_TRUE(secondRan);
  EXPECT_EQ(SpriteOf(img), "head_1");
  EXPECT_TRUE(UITools::imageRequests().empty());
}

// A load that fails leaves the image as it was and runs no callback: an
// asset its bundle lacks, and a sprite whose picture in its bundle does not
// decode (a picture file cut short after its header, packed as it was). Such
// a sprite is not kept: each request reads it again, and fails again.
TEST_F(Sprites, AFailedLoadLeavesTheImageAndNoEntry) {
  PackPictures();
  struct Case {
    int id;
    const char* error;
  };
  const Case cases[] = {
      {13, "[LoadSprite] sprite load error:ui_icons,no_such_icon"},
      {21, "[LoadSprite] sprite load error:ui_pics,Icon_Broken"},
      {21, "[LoadSprite] sprite load error:ui_pics,Icon_Broken"},  // asked again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    log_.Clear();
    engine::Image* img = NewImage();
    img->set_sprite(std::make_shared<engine::Sprite>("before"));
    bool ran = false;
    UITools::SetImageSpriteWithCallback(img, kIcon, c.id, [&] { ran = true; });
    Settle();
    EXPECT_FALSE(ran);
    EXPECT_EQ(SpriteOf(img), "before");
    EXPECT_TRUE(UITools::imageRequests().empty());
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.error));
  }
  const auto& loaded = assets::AssetBundleModule::GetInst()->loadedBundles();
  ASSERT_EQ(loaded.count("ui_pics"), 1u);
  EXPECT_FALSE(loaded.at("ui_pics")->hasCached("icon_broken"));
  // The bundle's other sprite draws from its own picture.
  engine::Image* good = NewImage();
  UITools::SetImageSprite(good, kIcon, 20);
  Settle();
  ASSERT_EQ(SpriteOf(good), "Icon_Good");
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Texture2D>(good->sprite()->textureAsset.value()));
}

TEST_F(Sprites, NoImageIsReportedAndRecordsNothing) {
  engine::GameObject* noImage = engine::GameObject::Create("Plain", true);
  engine::GameObject* parent = NewImage("Parent")->gameObject();
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"null image", [] { UITools::SetImageSprite(nullptr, kIcon, 10); }},
      {"null image, four numbers", [] { UITools::SetImageSprite(nullptr, kIcon, 10, 7); }},
      {"null object", [] { UITools::SetImageSpriteGo(nullptr, kIcon, 10, 0, ""); }},
      {"object without image", [&] { UITools::SetImageSpriteGo(noImage, kIcon, 10, 0, ""); }},
      {"path without child", [&] { UITools::SetImageSpriteGo(parent, kIcon, 10, 0, "Missing"); }},
  };
  for (const auto& c : cases) {
    log_.Clear();
    c.call();
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "ChangeImageSprite error: image is null")) << c.what;
    EXPECT_TRUE(UITools::imageRequests().empty()) << c.what;
  }
  EXPECT_EQ(lookups_, 0);
}

TEST_F(Sprites, TheObjectFormTakesTheChildAtThePathAndIgnoresItsFourthNumber) {
  for (int unused : {0, 12345}) {
    UITools::ResetForTests();
    engine::GameObject* root = engine::GameObject::Create("Root", true);
    engine::Image* child = NewImage("Icon");
    child->transform()->SetParent(root->transform());
    UITools::SetImageSpriteGo(root, kIcon, 11, unused, "Icon");
    engine::Image* own = NewImage("Own");
    UITools::SetImageSpriteGo(own->gameObject(), kIcon, 12, unused, "");
    Settle();
    EXPECT_EQ(SpriteOf(child), "icon_b");
    EXPECT_EQ(SpriteOf(own), "icon_c");
  }
}

class ButtonSprites : public ToolsFixture {
 protected:
  engine::Button* NewButton(engine::Selectable::Transition t = engine::Selectable::Transition::SpriteSwap) {
    auto* go = engine::GameObject::Create("Btn", true);
    go->AddComponent<engine::Image>();
    auto* b = go->AddComponent<engine::Button>();
    b->transition = t;
    return b;
  }
  static std::string Name(const std::shared_ptr<engine::Sprite>& s) { return s ? s->name() : ""; }
};

TEST_F(ButtonSprites, EachStateKeepsItsOwnRequest) {
  engine::Button* b = NewButton();
  UITools::SetButtonSpriteState(b->gameObject(), kIcon, 11, 1);  // pressed
  UITools::SetButtonSpriteState(b->gameObject(), kIcon, 10, 0);  // highlighted: does not replace it
  UITools::SetButtonSpriteState(b->gameObject(), kHead, 1, 2);   // disabled
  EXPECT_EQ(UITools::buttonSpriteRequests().size(), 3u);
  Settle();
  const auto st = b->spriteState();
  EXPECT_EQ(Name(st.highlightedSprite), "icon_a");
  EXPECT_EQ(Name(st.pressedSprite), "icon_b");
  EXPECT_EQ(Name(st.disabledSprite), "head_1");
  EXPECT_TRUE(UITools::buttonSpriteRequests().empty());
}

TEST_F(ButtonSprites, TheStatesOfTwoButtonsNeverShareAnEntry) {
  // Instance ids run in creation order, so one button's id plus its state
  // can equal another's id plus its own.
  auto* a = engine::GameObject::Create("A", true);
  auto* b = engine::GameObject::Create("B", true);
  auto* ba = a->AddComponent<engine::Button>();
  auto* bb = b->AddComponent<engine::Button>();
  ba->transition = bb->transition = engine::Selectable::Transition::SpriteSwap;
  ASSERT_EQ(bb->GetInstanceID(), ba->GetInstanceID() + 1);
  UITools::SetButtonSpriteState(b, kIcon, 10, 0);
  UITools::SetButtonSpriteState(a, kIcon, 11, 1);
  Settle();
  EXPECT_EQ(Name(bb->spriteState().highlightedSprite), "icon_a");
  EXPECT_EQ(Name(ba->spriteState().pressedSprite), "icon_b");
}

TEST_F(ButtonSprites, StateThreeLoadsButChangesNoSprite) {
  engine::Button* b = NewButton();
  UITools::SetButtonSpriteState(b->gameObject(), kIcon, 10, 3);
  EXPECT_EQ(UITools::buttonSpriteRequests().size(), 1u);
  EXPECT_TRUE(assets::AssetBundleModule::GetInst()->IsLoadingAB());
  Settle();
  const auto st = b->spriteState();
  EXPECT_FALSE(st.highlightedSprite || st.pressedSprite || st.disabledSprite);
  EXPECT_TRUE(UITools::buttonSpriteRequests().empty());
}

TEST_F(ButtonSprites, ADeadButtonStillGivesUpItsEntry) {
  engine::Button* b = NewButton();
  UITools::SetButtonSpriteState(b->gameObject(), kIcon, 10, 2);
  engine::Object::DestroyImmediate(b->gameObject());
  Settle();
  EXPECT_TRUE(UITools::buttonSpriteRequests().empty());
}

// As for an image: a load that fails leaves nothing behind, or every button
// of a list whose picture is missing would keep its entry for good.
TEST_F(ButtonSprites, AFailedLoadLeavesTheStateAndNoEntry) {
  engine::Button* b = NewButton();
  UITools::SetButtonSpriteState(b->gameObject(), kIcon, 13, 1);
  ASSERT_EQ(UITools::buttonSpriteRequests().size(), 1u);
  Settle();
  EXPECT_FALSE(b->spriteState().pressedSprite);
  EXPECT_TRUE(UITools::buttonSpriteRequests().empty());
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[LoadSprite] sprite load error:ui_icons,no_such_icon"));

  // A later request on the same state is served as before.
  UITools::SetButtonSpriteState(b->gameObject(), kIcon, 11, 1);
  Settle();
  EXPECT_EQ(Name(b->spriteState().pressedSprite), "icon_b");
  EXPECT_TRUE(UITools::buttonSpriteRequests().empty());
}

TEST_F(ButtonSprites, AnObjectThatIsNoSpriteSwapButtonLoadsNothing) {
  engine::Button* tint = NewButton(engine::Selectable::Transition::ColorTint);
  engine::GameObject* plain = engine::GameObject::Create("Plain", true);
  struct Case {
    engine::GameObject* go;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "SetButtonSpriteState error: button gameobject is null"},
      {plain, "SetButtonSpriteState error: button component is null or transition error"},
      {tint->gameObject(), "SetButtonSpriteState error: button component is null or transition error"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    UITools::SetButtonSpriteState(c.go, kIcon, 10, 0);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.message)) << c.message;
    EXPECT_TRUE(UITools::buttonSpriteRequests().empty());
    EXPECT_FALSE(assets::AssetBundleModule::GetInst()->IsLoadingAB());
  }
}

class GreyLooks : public ToolsFixture {
 protected:
  engine::Button* NewButton(std::shared_ptr<engine::Sprite> source, std::shared_ptr<engine::Sprite> disabled) {
    auto* go = engine::GameObject::Create("Btn", true);
    go->AddComponent<engine::Image>()->set_sprite(std::move(source));
    auto* b = go->AddComponent<engine::Button>();
    auto st = b->spriteState();
    st.disabledSprite = std::move(disabled);
    b->set_spriteState(st);
    return b;
  }
  void WriteGreyMaterial() { dir_.Write("data/Resources/Material/DefaultGray.mat.json", R"({"shader":"UI/Gray"})"); }
};

TEST_F(GreyLooks, AButtonsPairIsFixedByTheFirstCall) {
  auto normal = std::make_shared<engine::Sprite>("btn_normal");
  engine::Button* b = NewButton(normal, std::make_shared<engine::Sprite>("btn_grey"));
  engine::Image* img = b->GetComponent<engine::Image>();
  UITools::SetButtonGray(b->gameObject(), true);
  EXPECT_EQ(SpriteOf(img), "btn_grey");
  img->set_sprite(std::make_shared<engine::Sprite>("changed"));
  UITools::SetButtonGray(b->gameObject(), false);
  EXPECT_EQ(img->sprite(), normal);
  EXPECT_TRUE(b->GetComponent<ui::UIButtonHelper>());
}

TEST_F(GreyLooks, AMissingSpriteOnTheFirstCallIsReportedAndLeavesAnEmptyHelper) {
  struct Case {
    bool source, disabled;
    const char* message;
  };
  const Case cases[] = {
      {false, true, "Please Set Source Image for Btn"},
      {true, false, "Please Set Disabled Sprite for Btn"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    engine::Button* b = NewButton(c.source ? std::make_shared<engine::Sprite>("src") : nullptr,
                                  c.disabled ? std::make_shared<engine::Sprite>("off") : nullptr);
    engine::Image* img = b->GetComponent<engine::Image>();
    UITools::SetButtonGray(b->gameObject(), true);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.message)) << c.message;
    EXPECT_EQ(SpriteOf(img), c.source ? "src" : "");
    auto* helper = b->GetComponent<ui::UIButtonHelper>();
    ASSERT_TRUE(helper);
    EXPECT_FALSE(helper->normal || helper->gray);
    // The pair is still open: the next call reads the button again, finds
    // the same sprite missing and leaves the picture as it is.
    log_.Clear();
    UITools::SetButtonGray(b->gameObject(), false);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.message)) << c.message;
    EXPECT_EQ(SpriteOf(img), c.source ? "src" : "");
    EXPECT_FALSE(helper->normal || helper->gray);
  }
}

// A helper that comes with one sprite of its pair is completed from the
// image or the button; what it came with is kept.
TEST_F(GreyLooks, AHelperWithHalfAPairIsCompletedFromTheButton) {
  struct Case {
    bool normal, gray;
    const char* grey;
    const char* back;
  };
  const Case cases[] = {{true, false, "off", "kept_normal"}, {false, true, "kept_grey", "src"}};
  for (const auto& c : cases) {
    engine::Button* b = NewButton(std::make_shared<engine::Sprite>("src"), std::make_shared<engine::Sprite>("off"));
    engine::Image* img = b->GetComponent<engine::Image>();
    auto* helper = b->gameObject()->AddComponent<ui::UIButtonHelper>();
    if (c.normal) helper->normal = std::make_shared<engine::Sprite>("kept_normal");
    if (c.gray) helper->gray = std::make_shared<engine::Sprite>("kept_grey");
    UITools::SetButtonGray(b->gameObject(), true);
    EXPECT_EQ(SpriteOf(img), c.grey);
    UITools::SetButtonGray(b->gameObject(), false);
    EXPECT_EQ(SpriteOf(img), c.back);
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(GreyLooks, ATemplatesHelperIsUsedAsItIs) {
  auto tpl = engine::Template::Parse(R"({"name":"Btn","rect":true,"components":[
      {"type":"Image","sprite":"shown"},{"type":"Button"},
      {"type":"UIButtonHelper","normal":"tpl_normal","gray":"tpl_grey"}]})");
  ASSERT_TRUE(tpl);
  auto* go = engine::Object::Instantiate(*tpl);
  auto* img = go->GetComponent<engine::Image>();
  UITools::SetButtonGray(go, true);
  EXPECT_EQ(SpriteOf(img), "tpl_grey");
  UITools::SetButtonGray(go, false);
  EXPECT_EQ(SpriteOf(img), "tpl_normal");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  // Without an image or a button nothing happens at all.
  auto* bare = engine::GameObject::Create("Bare", true);
  bare->AddComponent<engine::Button>();
  UITools::SetButtonGray(bare, true);
  UITools::SetButtonGray(nullptr, true);
  EXPECT_FALSE(bare->GetComponent<ui::UIButtonHelper>());
}

TEST_F(GreyLooks, TheGreyMaterialIsLoadedOnceAndShared) {
  WriteGreyMaterial();
  engine::Image* a = NewImage("A");
  engine::Image* b = NewImage("B");
  EXPECT_TRUE(UITools::SetGrayImageType(a, true));
  EXPECT_TRUE(UITools::SetGrayImageType(b, true));
  EXPECT_EQ(a->material(), b->material());
  EXPECT_EQ(a->material()->shaderName(), "UI/Gray");
  // Kept by the library: no second load, even once the file and the cache are gone.
  std::filesystem::remove(dir_.path() / "data/Resources/Material/DefaultGray.mat.json");
  engine::Resources::ClearCache();
  engine::Image* c = NewImage("C");
  EXPECT_TRUE(UITools::SetGrayImageType(c, true));
  EXPECT_EQ(c->material(), a->material());
}

TEST_F(GreyLooks, RestoringGivesTheDefaultMaterialAndReportsFalse) {
  WriteGreyMaterial();
  engine::Image* img = NewImage();
  auto custom = std::make_shared<engine::Material>("Custom", "UI/Custom");
  img->set_material(custom);
  EXPECT_TRUE(UITools::SetGrayImageType(img, true));
  EXPECT_FALSE(UITools::SetGrayImageType(img, false));
  EXPECT_EQ(img->material()->name(), "Default UI Material");
  EXPECT_FALSE(UITools::SetGrayImageType(nullptr, true));
}

TEST_F(GreyLooks, AMissingMaterialIsTriedAgainNextTime) {
  engine::Image* img = NewImage();
  EXPECT_FALSE(UITools::SetGrayImageType(img, true));
  EXPECT_EQ(img->material()->name(), "Default UI Material");
  WriteGreyMaterial();
  EXPECT_TRUE(UITools::SetGrayImageType(img, true));
  EXPECT_EQ(img->material()->shaderName(), "UI/Gray");
}

TEST_F(GreyLooks, TheObjectFormGreysTheObjectOrItsChild) {
  WriteGreyMaterial();
  engine::Image* parent = NewImage("Parent");
  engine::Image* child = NewImage("Child");
  child->transform()->SetParent(parent->transform());
  UITools::SetGrayImageGo(parent->gameObject(), true, "Child");
  EXPECT_EQ(child->material(), UITools::grayMaterial());
  EXPECT_NE(parent->material(), UITools::grayMaterial());
  UITools::SetGrayImageGo(parent->gameObject(), true, "");
  EXPECT_EQ(parent->material(), UITools::grayMaterial());
  UITools::SetGrayImageGo(parent->gameObject(), true, "Nobody");  // no child: nothing
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  UITools::SetGrayImageGo(nullptr, true, "");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Go为空"));
}

// A list of icons rebuilt again and again whose table lacks a row: each
// request stays while its image or button lives (a valid one may replace
// it), and goes with it, so that the entries of images long gone do not
// pile up for the session.
TEST_F(ButtonSprites, RequestsWithoutARowGoWithTheirImagesAndButtons) {
  for (int i = 0; i < 20; ++i) {
    engine::Button* b = NewButton();
    UITools::SetImageSprite(b->GetComponent<engine::Image>(), kIcon, 99);
    UITools::SetButtonSpriteState(b->gameObject(), kIcon, 99, 1);
    engine::Object::Destroy(b->gameObject());
    engine::Engine::Get().Step(0.016f);  // the destroy takes effect with the frame
    Settle();
  }
  engine::Button* kept = NewButton();
  engine::Image* keptImage = kept->GetComponent<engine::Image>();
  UITools::SetImageSprite(keptImage, kIcon, 99);
  UITools::SetButtonSpriteState(kept->gameObject(), kIcon, 99, 1);
  Settle();
  ASSERT_EQ(UITools::imageRequests().size(), 1u);
  EXPECT_EQ(UITools::imageRequests().count(keptImage->GetInstanceID()), 1u);
  ASSERT_EQ(UITools::buttonSpriteRequests().size(), 1u);
  EXPECT_EQ(UITools::buttonSpriteRequests().begin()->first.first, kept->GetInstanceID());
}

}  // namespace
}  // namespace ui_tools_test
