// Lookups, colours and sizes of UI elements, hiding the whole UI and screen
// captures written as PNG files (decoded back with libpng), with the UI the
// render phase painted.
#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/core/time.h"
#include "tools_fixture.h"
#include "support/file_size_limit.h"
#include "support/gpu.h"

namespace ui_tools_test {
namespace {

namespace fs = std::filesystem;
using engine::Color32;
using engine::GameObject;
using ui::UITools;

// The true flag gives the object a rect transform, which the anchor, pivot and size calls in the
// tests below rely on. The parent must not be null.
GameObject* Child(GameObject* parent, const std::string& name) {
  auto* go = GameObject::Create(name, true);
  go->transform()->SetParent(parent->transform());
  return go;
}

// Builds the tree Root with the children A and Hidden, and Deep under A. Deep and Hidden both
// carry an Image, but Hidden is inactive, so a search that ignores the active state gives a
// different answer from one that respects it.
class Lookups : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    root_ = GameObject::Create("Root", true);
    a_ = Child(root_, "A");
    deep_ = Child(a_, "Deep");
    deep_->AddComponent<engine::Image>();
    hidden_ = Child(root_, "Hidden");
    hidden_->AddComponent<engine::Image>();
    hidden_->SetActive(false);
  }
  GameObject *root_ = nullptr, *a_ = nullptr, *deep_ = nullptr, *hidden_ = nullptr;
};

TEST_F(Lookups, FindChildLooksUnderTheParentOnlyOrSceneWideWithout) {
  struct Case {
    GameObject* parent;
    const char* name;
    GameObject* expected;
  };
  // Each row pairs a parent (null for the whole scene) with a name or a slash path. "Deep" appears
  // both under Root, where it must fail, and scene-wide, where it must succeed, so the two search
  // modes cannot be mixed up unnoticed.
  const Case cases[] = {
      {root_, "A", a_},
      {root_, "Deep", nullptr},  // a deeper descendant by its bare name is not found
      {root_, "A/Deep", deep_},
      {root_, "Hidden", hidden_},  // a direct child, active or not
      {nullptr, "Deep", deep_},    // scene-wide
      {nullptr, "Root/A/Deep", deep_},
      {nullptr, "Hidden", nullptr},  // scene-wide finds active objects only
      {root_, "Nobody", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(UITools::GetObjByFindChild(c.parent, c.name), c.expected) << c.name;
}

TEST_F(Lookups, TheActiveFormSetsTheFoundObjectOnlyAndComponentsByTypeName) {
  // The third argument is the active state to give the found object. Hidden is found although it
  // is inactive, because the search has a parent, and it is then switched on.
  EXPECT_EQ(UITools::GetObjByFindChild(root_, "Hidden", true), hidden_);
  EXPECT_TRUE(hidden_->activeSelf());
  EXPECT_EQ(UITools::GetObjByFindChild(root_, "A", false), a_);
  EXPECT_FALSE(a_->activeSelf());
  EXPECT_EQ(UITools::GetObjByFindChild(root_, "Deep", false), nullptr);
  EXPECT_TRUE(deep_->activeSelf());  // no match: nothing changed

  // A was switched off above. It has to be active again before the depth-first searches below,
  // which pass through active objects only and would otherwise never reach Deep.
  a_->SetActive(true);
  EXPECT_EQ(UITools::GetComponentByFindChild(root_, "A/Deep", "Image"), deep_->GetComponent<engine::Image>());
  // Only the object at the path itself is asked: A has no Image, and the one on its child Deep
  // does not count.
  EXPECT_EQ(UITools::GetComponentByFindChild(root_, "A", "Image"), nullptr);
  // A was created with a rect transform, yet the plain name "Transform" still finds it.
  EXPECT_EQ(UITools::GetComponentByFindChild(root_, "A", "Transform"), a_->transform());
  EXPECT_EQ(UITools::GetComponentByFindChild(root_, "Nobody", "Image"), nullptr);
  // Depth first through active objects: the inactive child's image is skipped.
  hidden_->SetActive(false);
  // Puts Hidden ahead of A, so a search that did not skip inactive objects would meet Hidden's
  // image first and fail the next checks.
  hidden_->transform()->SetAsFirstSibling();
  EXPECT_EQ(UITools::GetComponentInChildren(root_, "Image"), deep_->GetComponent<engine::Image>());
  EXPECT_EQ(UITools::GetComponentInChildren<engine::Image>(root_), deep_->GetComponent<engine::Image>());
  EXPECT_EQ(UITools::GetComponentInChildren(root_, "NoSuchType"), nullptr);
  EXPECT_EQ(UITools::GetComponentInChildren(nullptr, "Image"), nullptr);
}

TEST_F(Lookups, ColoursReachActiveImagesAndSizesFollowTheAnchors) {
  // These fractions are exact in binary floating point, so the colours can be compared with plain
  // equality.
  UITools::SetImagesColorInChildren(root_, 0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_EQ(deep_->GetComponent<engine::Image>()->color, engine::Color(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(hidden_->GetComponent<engine::Image>()->color, engine::Color(1.0f));
  UITools::SetImagesColorInChildren(nullptr, 0, 0, 0, 0);

  auto* rt = deep_->rectTransform();
  ASSERT_TRUE(rt);
  // With the anchors apart on x, the parent's width is part of the rect's width, so the wanted 120
  // cannot simply be stored as the size delta. On y the anchors coincide, and the height depends
  // on the size delta alone. The two expectations below therefore cover both ways of working out a
  // size.
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({1.0f, 0.0f});  // stretched across the parent's width
  UITools::SetRectSize(deep_, 120.0f, 48.0f);
  EXPECT_FLOAT_EQ(rt->rect().width, 120.0f);
  EXPECT_FLOAT_EQ(rt->rect().height, 48.0f);
  auto* plain = GameObject::Create("Plain");  // no UI rectangle: nothing
  UITools::SetRectSize(plain, 1.0f, 1.0f);
  UITools::SetRectSize(nullptr, 1.0f, 1.0f);
}

class WholeUi : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    camera_ = GameObject::Create("UICamera")->AddComponent<engine::Camera>();
    events_ = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    // The lambda captures the fixture and reads events_ when it is called, so it must not be
    // called once this test object is gone.
    UITools::SetEventSystemSource([this] { return events_; });
  }
  // With present false the source still exists but returns null, which is how the tests stand for
  // a UI without a camera. The pointer is captured by value, so a later change to camera_ needs
  // another call.
  void UseCamera(bool present) {
    engine::Camera* cam = present ? camera_ : nullptr;
    script::PanelManager::SetUiRoot({}, [cam] { return cam; });
  }
  engine::Camera* camera_ = nullptr;
  engine::EventSystem* events_ = nullptr;
};

TEST_F(WholeUi, HidingTurnsTheCameraAndTheEventsOffAndBackOn) {
  UseCamera(true);
  UITools::HideAllUI(true);
  EXPECT_FALSE(camera_->enabled());
  EXPECT_FALSE(events_->enabled());
  UITools::HideAllUI(false);
  EXPECT_TRUE(camera_->enabled());
  EXPECT_TRUE(events_->enabled());
}

TEST_F(WholeUi, WithoutAUiCameraNothingChangesTheEventsIncluded) {
  UseCamera(false);
  // Switches the events off first, so that the next call has something it could wrongly turn back
  // on: HideAllUI(false) enables them when there is a camera, and must leave them off here.
  UITools::EnableUIEvent(false);
  UITools::HideAllUI(false);
  EXPECT_FALSE(events_->enabled());
  UITools::HideAllUI(true);
  EXPECT_TRUE(camera_->enabled());
  UITools::EnableUIEvent(true);
  EXPECT_TRUE(events_->enabled());
  // No event system: nothing to switch.
  UITools::SetEventSystemSource({});
  // With the source cleared there is nothing to reach, so events_ keeps the enabled state it got
  // just before.
  UITools::EnableUIEvent(false);
  EXPECT_TRUE(events_->enabled());
}

struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top-down rows
  // Three bytes per pixel, rows without padding: in an image 100 wide, At(0, 49) starts at byte
  // (49 * 100 + 0) * 3 = 14700. The coordinates must lie inside the image. Alpha is set to 255
  // because the file is read as RGB.
  Color32 At(int x, int yFromTop) const {
    const std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width) + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
  }
};

// Returns a Png of size 0 x 0 when the file cannot be opened or decoded, since the width and
// height are filled in last. Tests check the size before they trust the pixels.
Png ReadPng(const fs::path& file) {
  Png p;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) return p;
  // The format must be set between the two read calls: the first fills in the file's own format,
  // the second converts to the one asked for, and PNG_IMAGE_SIZE depends on it.
  img.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return p;
  p.width = static_cast<int>(img.width);
  p.height = static_cast<int>(img.height);
  return p;
}

class Capture : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    // The pixel positions in the tests below assume this 200 x 100 screen.
    engine::Screen::SetResolution(200, 100);
    // A capture does not create the folder itself; without it the write fails, as the last test
    // shows.
    fs::create_directories(engine::Application::persistentDataPath());
  }
  // Worked out anew at each call, because a test may move the persistent folder.
  fs::path File() const { return fs::path(engine::Application::persistentDataPath()) / "ScreenShot.png"; }
  // Paints the screen as a camera that clears to the colour would.
  void PaintScreen(engine::Color c) {
    auto* cam = GameObject::Create("Main")->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = c;
    engine::RenderCamera(*cam);
    // Removed at once, so this camera cannot paint again in a later frame or capture.
    engine::Object::DestroyImmediate(cam->gameObject());
  }
  // Throws if the folder does not exist, so callers must check that first where it may be missing.
  static bool TempLeft(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
    return false;
  }
};

TEST_F(Capture, TheScreenIsReadAtWholePixelsAndEachCaptureReplacesTheFile) {
  ZQ_REQUIRE_GPU();
  PaintScreen({1.0f, 0.0f, 0.0f, 1.0f});
  // A single pixel in the corner: if the capture were flipped or shifted, the green would turn up
  // elsewhere.
  engine::RenderTargets::Fill(nullptr, {0, 0, 1, 1}, {0, 255, 0, 255});  // lower left of the screen
  // Fractions are cut off, not rounded: 100.7 gives 100 and 50.2 gives 50.
  auto tex = UITools::CaptureScreen({0.0f, 0.0f, 100.7f, 50.2f});
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 100);
  EXPECT_EQ(tex->height(), 50);
  EXPECT_EQ(tex->format(), engine::TextureFormat::RGB24);
  EXPECT_FALSE(tex->mipChain());
  EXPECT_EQ(tex->applyCount(), 1);
  Png first = ReadPng(File());
  ASSERT_EQ(first.width, 100);
  ASSERT_EQ(first.height, 50);
  EXPECT_EQ(first.At(0, 49), (Color32{0, 255, 0, 255}));  // the bottom row comes last in the file
  EXPECT_EQ(first.At(99, 0), (Color32{255, 0, 0, 255}));

  // Another colour and another size than the first capture, so reading the old file again would
  // show at once.
  PaintScreen({0.0f, 0.0f, 1.0f, 1.0f});
  auto again = UITools::CaptureScreen({10.0f, 10.0f, 20.0f, 30.0f});
  Png second = ReadPng(File());
  EXPECT_EQ(second.width, 20);
  EXPECT_EQ(second.height, 30);
  EXPECT_EQ(second.At(5, 5), (Color32{0, 0, 255, 255}));
  EXPECT_FALSE(TempLeft(File().parent_path()));
  // The file goes to the persistent folder, as everything the client
  // writes; nothing goes into the data folder it ships with.
  EXPECT_NE(fs::path(engine::Application::persistentDataPath()), fs::path(engine::Application::dataPath()));
  EXPECT_FALSE(fs::exists(fs::path(engine::Application::dataPath()) / "ScreenShot.png"));
}

TEST_F(Capture, TheCameraFormRendersIntoItsOwnTextureAndLeavesTheScreenTarget) {
  ZQ_REQUIRE_GPU();
  PaintScreen({1.0f, 1.0f, 1.0f, 1.0f});
  auto* tools = GameObject::Create("Tools")->AddComponent<UITools>();
  auto* cam = GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  // Half intensity becomes 0.5 * 255 = 127.5, stored as 128 in the checks below.
  cam->backgroundColor = {0.0f, 0.5f, 0.0f, 1.0f};
  // Smaller than the requested area, so a capture of 64 x 32 cannot have come from this texture.
  auto previous = std::make_shared<engine::RenderTexture>(8, 8, 24);
  cam->set_targetTexture(previous);
  auto tex = tools->CaptureScreen(cam, {0.0f, 0.0f, 64.9f, 32.0f});
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 64);
  // The last column and row of the 64 x 32 texture; 64.9 was cut down to 64.
  EXPECT_EQ(tex->GetPixel(63, 31), (Color32{0, 128, 0, 255}));
  EXPECT_EQ(cam->targetTexture().get(), previous.get());  // back to what it drew into before
  EXPECT_FALSE(engine::RenderTargets::active());
  EXPECT_EQ(engine::RenderTargets::Screen().GetPixel(0, 0), (Color32{255, 255, 255, 255}));  // untouched
  Png file = ReadPng(File());
  EXPECT_EQ(file.width, 64);
  EXPECT_EQ(file.At(0, 0), (Color32{0, 128, 0, 255}));

  engine::LogCapture log;
  // A null camera gives an empty result and a logged error, not an exception as a failed write
  // does.
  EXPECT_FALSE(tools->CaptureScreen(nullptr, {0.0f, 0.0f, 4.0f, 4.0f}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the camera is null"));
}

// An image on a canvas, its lower-left corner at (x, y) of the canvas.
engine::Image* CanvasImage(GameObject* canvas, float x, float y, float w, float h, engine::Color c) {
  GameObject* go = Child(canvas, "Image");
  engine::RectTransform* rt = go->rectTransform();
  // Anchors and pivot all at zero make the anchored position the image's lower-left corner. At
  // (10, 10) with size 40 x 20 it covers the columns 10 to 49 and the rows 10 to 29, counted from
  // the bottom.
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({0.0f, 0.0f});
  rt->SetPivot({0.0f, 0.0f});
  rt->SetAnchoredPosition({x, y});
  rt->SetSizeDelta({w, h});
  auto* img = go->AddComponent<engine::Image>();
  img->color = c;
  return img;
}

TEST_F(Capture, BothFormsShowTheUiAsTheFrameDrewIt) {
  ZQ_REQUIRE_GPU();
  auto* main = GameObject::Create("Main")->AddComponent<engine::Camera>();
  main->clearFlags = engine::CameraClearFlags::SolidColor;
  main->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  GameObject* overlay = GameObject::Create("Overlay", true);
  overlay->AddComponent<engine::Canvas>();
  CanvasImage(overlay, 10, 10, 40, 20, {1.0f, 0.0f, 0.0f, 1.0f});
  // A canvas that only the capture camera renders.
  auto* cam = GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  cam->orthographic = true;
  // Disabled, so the frame itself does not draw with this camera; its blue background must appear
  // in its own capture and not on the screen.
  cam->SetEnabled(false);
  GameObject* own = GameObject::Create("Own", true);
  auto* ownCanvas = own->AddComponent<engine::Canvas>();
  ownCanvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  ownCanvas->set_worldCamera(cam);
  CanvasImage(own, 4, 4, 8, 8, {0.0f, 1.0f, 0.0f, 1.0f});
  // One whole frame has to run first, so that the UI is painted before the screen is read.
  engine::Engine::Get().Step(1.0f / 60.0f);

  UITools::CaptureScreen({0.0f, 0.0f, 200.0f, 100.0f});
  Png screen = ReadPng(File());
  ASSERT_EQ(screen.width, 200);
  EXPECT_EQ(screen.At(10, 99 - 10), (Color32{255, 0, 0, 255}));  // rows top-down in the file
  // (49, 29) is the image's last pixel, the opposite corner from (10, 10); column 50 is the first
  // one outside it.
  EXPECT_EQ(screen.At(49, 99 - 29), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(screen.At(50, 99 - 10), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(screen.At(5, 99 - 5), (Color32{0, 0, 0, 255}));

  auto* tools = GameObject::Create("Tools")->AddComponent<UITools>();
  auto tex = tools->CaptureScreen(cam, {0.0f, 0.0f, 64.0f, 32.0f});
  ASSERT_TRUE(tex);
  EXPECT_FALSE(cam->targetTexture());  // a camera of the screen draws to the screen again
  EXPECT_EQ(tex->GetPixel(4, 4), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(tex->GetPixel(11, 11), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(tex->GetPixel(12, 12), (Color32{0, 0, 255, 255}));
  // This point lies inside the red overlay's area on the screen, so blue here shows that the
  // overlay was left out.
  EXPECT_EQ(tex->GetPixel(20, 15), (Color32{0, 0, 255, 255}));  // the overlay is the screen's alone
}

TEST_F(Capture, AFileThatCannotBeWrittenIsAnErrorAndNoTexture) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    engine::Rect rect;
    rlim_t diskLeft = 0;  // bytes a file may take (0: the disk has room)
  };
  // Leaves a known file in place before the size limit starts, so the test can tell whether a
  // failed capture damaged it.
  auto earlier = [&] { std::ofstream(File(), std::ios::binary) << "the earlier shot"; };
  const Case cases[] = {
      {"a disk that fills in the middle of the file", earlier, {0, 0, 200, 100}, 64},
      {"no persistent folder", [&] { engine::Application::SetPersistentDataPath(dir_.str("missing/folder")); },
       {0, 0, 4, 4}},
      {"a folder in the file's place",
       [&] { fs::create_directories(fs::path(engine::Application::persistentDataPath()) / "ScreenShot.png" / "x"); },
       {0, 0, 4, 4}},
      {"nothing to encode", [] {}, {0, 0, 0.9f, 4}},
  };
  // The cases run in order and share state: the second moves the persistent folder to a path that
  // does not exist, and the third creates its blocking folder under that new path. The last fails
  // because a width of 0.9 is cut to 0.
  for (const auto& c : cases) {
    c.arrange();
    std::unique_ptr<engine::Texture2D> tex;
    {
      // Engaged only for the case that sets a limit, and ended with this block, so it covers the
      // capture and not the checks after it.
      std::optional<test_support::FileSizeLimit> disk;
      if (c.diskLeft) disk.emplace(c.diskLeft);
      // The assignment never happens when the call throws, so tex stays null.
      EXPECT_THROW(tex = UITools::CaptureScreen(c.rect), std::runtime_error) << c.what;
    }
    EXPECT_FALSE(tex);
    if (fs::exists(engine::Application::persistentDataPath())) {
      EXPECT_FALSE(TempLeft(engine::Application::persistentDataPath())) << c.what;
    }
    if (c.diskLeft) {
      // The earlier content must survive whole, which rules out a capture that writes straight
      // over the old file.
      std::ifstream in(File(), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier shot") << c.what;
    }
  }
}

}  // namespace
}  // namespace ui_tools_test
