// The UI root's hierarchy (built or found), its screen scale, the camera
// reset with its shader globals, and the bubble canvas it shows.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "engine/input/input_module.h"
#include "engine/objects/scene.h"
#include "engine/ui/ui.h"
#include "root_fixture.h"

namespace ui_root_test {
namespace {

using engine::Camera;
using engine::GameObject;
using engine::LogType;
using ui::UIManager;

// A scene that brings its own UI canvas (with a scaler of 1334 x 750 at 100
// pixels per unit) and, on request, a GUI root beneath it and a camera that
// is only named "UICamera".
struct SceneUi {
  GameObject* canvas = nullptr;
  GameObject* guiRoot = nullptr;
  // Null unless asked for, like guiRoot; canvas is set in every scene made here.
  Camera* camera = nullptr;
};

// The three switches are independent, so that a test can leave out one part of the hierarchy and
// see how the search for it ends. The camera is given no tag here: a test that later reads
// "GuiCamera" from it knows that the lookup set the tag.
SceneUi MakeSceneUi(bool withCanvasComponents, bool withGuiRoot, bool withCamera) {
  SceneUi s;
  s.canvas = GameObject::Create("UICanvas", true);
  if (withCanvasComponents) {
    s.canvas->AddComponent<engine::Canvas>();
    auto* scaler = s.canvas->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    // Half the reference height over the pixels per unit, 750 / 2 / 100 = 3.75, is the
    // orthographic size that a camera reset puts back.
    scaler->referenceResolution = {1334.0f, 750.0f};
  }
  if (withGuiRoot) {
    s.guiRoot = GameObject::Create("GUIRoot", true);
    s.guiRoot->SetTag("GUIRoot");
    s.guiRoot->transform()->SetParent(s.canvas->transform(), false);
    // An offset that is not zero, so that a test can see the root being moved back to the origin
    // of its canvas.
    s.guiRoot->transform()->SetLocalPosition({5.0f, 6.0f, 7.0f});
  }
  if (withCamera) {
    // A root object, so that the canvas's placement never moves it.
    GameObject* cam = GameObject::Create("UICamera");
    // The distance of 10 to the plane z = 0 enters the field of view that the camera reset derives
    // from the orthographic size.
    cam->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    s.camera = cam->AddComponent<Camera>();
    s.camera->orthographic = true;
    s.camera->orthographicSize = 3.75f;
  }
  return s;
}

// Has no range check of its own: the caller asserts the child count first.
GameObject* ChildAt(GameObject* parent, int i) { return parent->transform()->GetChild(i)->gameObject(); }

// ---- the hierarchy ----

TEST_F(RootFixture, BuildsTheWholeHierarchyWhenTheSceneHasNone) {
  UIManager* root = UIManager::GetInst();
  ASSERT_NE(root, nullptr);
  // Building everything from nothing is a normal case and logs no line, unlike a scene that has a
  // canvas but lacks the parts beneath it.
  EXPECT_TRUE(log_.lines().empty());

  GameObject* canvasObj = UIManager::UICanvasObj();
  ASSERT_NE(canvasObj, nullptr);
  EXPECT_EQ(canvasObj->name(), "UICanvas");
  EXPECT_EQ(canvasObj->transform()->parent(), nullptr);
  EXPECT_EQ(canvasObj->layer(), 5);
  ASSERT_NE(canvasObj->rectTransform(), nullptr);
  auto* canvas = canvasObj->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(UIManager::UICanvas(), canvas);
  EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceCamera);
  EXPECT_FLOAT_EQ(canvas->planeDistance, 10.0f);
  auto* scaler = canvasObj->GetComponent<engine::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(UIManager::ScreenScaler(), scaler);
  EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler->referenceResolution, engine::Vector2(1334.0f, 750.0f));
  EXPECT_EQ(scaler->screenMatchMode, engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  // 1 lets the height govern. The component's start chooses between 0 and 1 from the screen's
  // shape.
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 1.0f);
  EXPECT_FLOAT_EQ(scaler->referencePixelsPerUnit, 100.0f);
  EXPECT_NE(canvasObj->GetComponent<engine::GraphicRaycaster>(), nullptr);

  // Children in the order of creation.
  ASSERT_EQ(canvasObj->transform()->childCount(), 4);
  GameObject* camObj = ChildAt(canvasObj, 0);
  GameObject* safeObj = ChildAt(canvasObj, 1);
  GameObject* guiRoot = ChildAt(canvasObj, 2);
  GameObject* esObj = ChildAt(canvasObj, 3);
  EXPECT_EQ(camObj->name(), "UICamera");
  EXPECT_EQ(safeObj->name(), "SafeCamera");
  EXPECT_EQ(guiRoot->name(), "GUIRoot");
  EXPECT_EQ(esObj->name(), "EventSystem");

  Camera* cam = root->UICamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->gameObject(), camObj);
  EXPECT_EQ(camObj->layer(), 5);
  EXPECT_EQ(camObj->tag(), "GuiCamera");
  EXPECT_EQ(camObj->transform()->localPosition(), engine::Vector3(0.0f, 0.0f, -1000.0f));
  EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Depth);
  EXPECT_EQ(cam->backgroundColor, engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
  // 0x120 is bit 5 and bit 8. Bit 5 is the layer that the canvas, this camera and the GUI root
  // carry, so without it the camera would not draw them.
  EXPECT_EQ(cam->cullingMask, 0x120);
  EXPECT_TRUE(cam->orthographic);
  // 750 / 2 / 100, from the scaler's reference height and pixels per unit checked above.
  EXPECT_FLOAT_EQ(cam->orthographicSize, 3.75f);
  EXPECT_FLOAT_EQ(cam->depth, 10.0f);
  EXPECT_EQ(canvas->worldCamera(), cam);

  auto* safe = safeObj->GetComponent<Camera>();
  ASSERT_NE(safe, nullptr);
  // A mask of 0 draws no layer, which leaves this camera only its clear to opaque black. Its depth
  // of -50 lies below the UI camera's 10, so it comes first and the UI is drawn over the cleared
  // screen.
  EXPECT_EQ(safe->cullingMask, 0);
  EXPECT_EQ(safe->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(safe->backgroundColor, engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(safe->depth, -50.0f);

  EXPECT_EQ(UIManager::GUIRoot(), guiRoot);
  EXPECT_EQ(guiRoot->tag(), "GUIRoot");
  EXPECT_EQ(guiRoot->layer(), 5);
  EXPECT_EQ(guiRoot->transform()->localScale(), engine::vec::one);
  engine::RectTransform* rt = guiRoot->rectTransform();
  ASSERT_NE(rt, nullptr);
  // Anchors from (0,0) to (1,1) with both offsets at zero stretch the root over the whole canvas,
  // whatever its size.
  EXPECT_EQ(rt->anchorMin(), engine::Vector2(0.0f, 0.0f));
  EXPECT_EQ(rt->anchorMax(), engine::Vector2(1.0f, 1.0f));
  EXPECT_EQ(rt->anchoredPosition(), engine::Vector2(0.0f, 0.0f));
  EXPECT_EQ(rt->offsetMin(), engine::Vector2(0.0f, 0.0f));
  EXPECT_EQ(rt->offsetMax(), engine::Vector2(0.0f, 0.0f));
  EXPECT_EQ(guiRoot->GetComponent<UIManager>(), root);
  EXPECT_EQ(core::MyComponentCtrl::Registered("_UIManager"), guiRoot);

  auto* es = esObj->GetComponent<engine::EventSystem>();
  ASSERT_NE(es, nullptr);
  EXPECT_EQ(UIManager::UIEventSystem(), es);
  EXPECT_EQ(es->pixelDragThreshold, 10);  // 420 dpi
  EXPECT_NE(esObj->GetComponent<engine::StandaloneInputModule>(), nullptr);

  // A second call finds the recorded root and makes nothing.
  const auto objects = GameObject::AllObjects().size();
  // The same pointer alone would not show a stray canvas or camera made on the way, hence the
  // count of all objects as well.
  EXPECT_EQ(UIManager::GetInst(), root);
  EXPECT_EQ(GameObject::AllObjects().size(), objects);

  // The hierarchy survives scene loads.
  engine::SceneManager::RegisterScene("Scenes_UiRootNext", [] { GameObject::Create("SceneThing"); });
  engine::SceneManager::LoadScene("Scenes_UiRootNext");
  Step();
  // The pointer comparisons below would also hold if no scene had been loaded, so the change of
  // the active scene is confirmed first.
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_UiRootNext");
  EXPECT_EQ(UIManager::UICanvasObj(), canvasObj);
  EXPECT_EQ(UIManager::GUIRoot(), guiRoot);
  EXPECT_EQ(UIManager::UIEventSystem(), es);
  EXPECT_EQ(UIManager::GetInst(), root);
}

// With a "UICanvas" in the scene GetInst takes the scene's parts instead of building its own, and
// completes them: the root's position is zeroed, the camera gets its tag and a missing event
// system is added.
TEST_F(RootFixture, FoundHierarchyTakesTheCameraNamedUICameraAndTagsIt) {
  SceneUi s = MakeSceneUi(true, true, true);
  // A component already on the GUI root is reused.
  UIManager* existing = s.guiRoot->AddComponent<UIManager>();
  // Counted after the scene and the extra component are in place, so that the difference further
  // down is what GetInst itself made.
  const auto objects = GameObject::AllObjects().size();

  UIManager* root = UIManager::GetInst();
  EXPECT_EQ(root, existing);
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(UIManager::UICanvasObj(), s.canvas);
  EXPECT_EQ(UIManager::GUIRoot(), s.guiRoot);
  // Was (5,6,7) when the scene was made.
  EXPECT_EQ(s.guiRoot->transform()->localPosition(), engine::vec::zero);
  EXPECT_EQ(root->UICamera(), s.camera);
  EXPECT_EQ(s.camera->gameObject()->tag(), "GuiCamera");
  EXPECT_EQ(GameObject::FindWithTag("GuiCamera"), s.camera->gameObject());
  EXPECT_EQ(UIManager::UICanvas(), s.canvas->GetComponent<engine::Canvas>());
  // The scene's scaler is only taken when the component starts.
  EXPECT_EQ(UIManager::ScreenScaler(), nullptr);
  // The scene had no event system: one is made beneath the canvas object.
  ASSERT_NE(UIManager::UIEventSystem(), nullptr);
  EXPECT_EQ(UIManager::UIEventSystem()->transform()->parent(), s.canvas->transform());
  EXPECT_EQ(GameObject::AllObjects().size(), objects + 1);
  // The second camera belongs to the built hierarchy only; a found one is not given it.
  EXPECT_EQ(CountNamed("SafeCamera"), 0);
  EXPECT_EQ(CountNamed("UICanvas"), 1);

  // The first frame runs the component's start, which takes the scaler from the canvas and
  // computes the scales. The scale of 1 is a screen width of 1334 over the reference of 1334.
  Step();
  EXPECT_EQ(UIManager::ScreenScaler(), s.canvas->GetComponent<engine::CanvasScaler>());
  EXPECT_FLOAT_EQ(UIManager::ScreenWidthScale(), 1.0f);
}

// A canvas object without its parts still counts as found, so nothing missing is built in its
// place. Each of the three missing parts logs its own error, and without a GUI root the result is
// null, yet the canvas object is recorded and the event system made.
TEST_F(RootFixture, MissingGuiRootLogsLeavesTheRootEmptyAndLogsAgain) {
  SceneUi s = MakeSceneUi(false, false, false);
  EXPECT_EQ(UIManager::GetInst(), nullptr);
  EXPECT_TRUE(log_.Contains(LogType::Error, "Can't find GUIRoot!!!"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "Can't find UICamera"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "UICanvas <Canvas> is not exist!!!"));
  EXPECT_EQ(UIManager::UICanvasObj(), s.canvas);
  EXPECT_NE(UIManager::UIEventSystem(), nullptr);

  // The next call searches again: a camera that appeared is found now.
  log_.Clear();
  // Carries the name only; the tag checked below is again the work of the lookup.
  GameObject* camObj = GameObject::Create("UICamera");
  Camera* cam = camObj->AddComponent<Camera>();
  EXPECT_EQ(UIManager::GetInst(), nullptr);
  // Two errors instead of three: the camera is no longer missed, the GUI root and the canvas
  // component still are.
  EXPECT_EQ(log_.Count(LogType::Error), 2u);
  EXPECT_TRUE(log_.Contains(LogType::Error, "Can't find GUIRoot!!!"));
  EXPECT_TRUE(log_.Contains(LogType::Error, "UICanvas <Canvas> is not exist!!!"));
  EXPECT_EQ(camObj->tag(), "GuiCamera");
  // The event system of the first failed call is kept, so repeated failing calls do not pile up
  // objects.
  EXPECT_EQ(CountNamed("EventSystem"), 1);

  // Without a root there is no camera reset and no shader global.
  UIManager::ResetUICameraOrthographicSize();
  UIManager::SetUICameraOrthographicSize(9.0f);
  EXPECT_FALSE(engine::Shader::HasGlobal("_PerspCamProj"));
  // 5 is the size a new camera starts with. A 9 here would mean that the setter had reached the
  // camera without a root.
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5.0f);

  // The messages follow the logging library's switch.
  log_.Clear();
  util::DebugLog::SetEnableState(false, false);
  // The switch silences the messages only: the search still fails and still returns null.
  EXPECT_EQ(UIManager::GetInst(), nullptr);
  EXPECT_TRUE(log_.lines().empty());
}

// One event system anywhere in the scene is enough to stop GetInst from making another, even when
// it builds all the rest.
TEST_F(RootFixture, AnEventSystemOfTheSceneIsKept) {
  GameObject* esObj = GameObject::Create("SceneEventSystem");
  esObj->AddComponent<engine::EventSystem>();
  ASSERT_NE(UIManager::GetInst(), nullptr);
  // The accessor knows only an event system that GetInst made, so callers have to expect null when
  // the scene brought its own.
  EXPECT_EQ(UIManager::UIEventSystem(), nullptr);
  EXPECT_EQ(CountNamed("EventSystem"), 0);
  EXPECT_EQ(GameObject::FindObjectsOfType<engine::EventSystem>().size(), 1u);
  // The UI camera, the safe camera and the GUI root: the four children of a fully built hierarchy
  // less the event system.
  EXPECT_EQ(UIManager::UICanvasObj()->transform()->childCount(), 3);
}

TEST_F(RootFixture, DragThresholdIsTheTruncatedDpiOver42) {
  struct Case {
    float dpi;
    int threshold;
  };
  // The values just below a multiple of 42 tell truncation from rounding: 83.9 / 42 = 1.998 gives
  // 1 and 41.9 / 42 = 0.998 gives 0, where rounding would give 2 and 1. A dpi of 0 gives a
  // threshold of 0.
  for (const Case& c : {Case{420.0f, 10}, Case{83.0f, 1}, Case{83.9f, 1}, Case{41.9f, 0}, Case{0.0f, 0}}) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(UIManager::PixelDragThresholdFor(c.dpi), c.threshold);
  }
  // The event system made for the screen takes the screen's dpi.
  for (const Case& c : {Case{83.0f, 1}, Case{41.0f, 0}}) {
    SCOPED_TRACE(c.dpi);
    Fresh();
    // The threshold is fixed when the event system is made, so the dpi has to be set before
    // GetInst, and on a world that has no root yet.
    engine::Screen::SetDpi(c.dpi);
    ASSERT_NE(UIManager::GetInst(), nullptr);
    EXPECT_EQ(UIManager::UIEventSystem()->pixelDragThreshold, c.threshold);
  }
}

TEST_F(RootFixture, ResetFindsTheSameObjectsAndMakesNoSecondRoot) {
  UIManager* root = UIManager::GetInst();
  // The scaler is known only once the component has started; without this frame the pointer saved
  // below would be null and the comparison after the reset would prove nothing.
  Step();
  Camera* cam = root->UICamera();
  engine::CanvasScaler* scaler = UIManager::ScreenScaler();
  engine::EventSystem* es = UIManager::UIEventSystem();
  const auto objects = GameObject::AllObjects().size();
  const std::size_t attached = core::MyComponentCtrl::Count();

  root->Reset();
  // A frame after the reset, so that work put off to the next update is also covered by the counts
  // below.
  Step();
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(UIManager::GetInst(), root);
  EXPECT_EQ(root->UICamera(), cam);
  EXPECT_EQ(UIManager::ScreenScaler(), scaler);
  EXPECT_EQ(UIManager::UIEventSystem(), es);
  EXPECT_EQ(GameObject::AllObjects().size(), objects);
  // The component registry must not grow either: a second registration of the same root would show
  // here, though no object was added.
  EXPECT_EQ(core::MyComponentCtrl::Count(), attached);
  EXPECT_EQ(CountNamed("UICanvas"), 1);
  EXPECT_EQ(CountNamed("GUIRoot"), 1);
  EXPECT_EQ(GameObject::FindObjectsOfType<UIManager>().size(), 1u);
  EXPECT_FLOAT_EQ(UIManager::ScreenWidthScale(), 1.0f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 3.75f);
}

// ---- screen scale ----

TEST_F(RootFixture, ScreenScaleAgainstTheReferenceAndTheAxisThatGoverns) {
  struct Case {
    int width, height;
    float widthScale, heightScale, match;
  };
  // The scales are width / 1334 and height / 750. The height governs (match 1) when the width
  // scale is at least the height scale, otherwise the width does (match 0). For 1920 x 1080 that
  // is 1.43928 against 1.44, so 0; at the reference size both are 1, and the tie gives 1.
  const Case cases[] = {
      {1334, 750, 1.0f, 1.0f, 1.0f},
      {2436, 1125, 1.8261f, 1.5f, 1.0f},
      {1920, 1080, 1.43928f, 1.44f, 0.0f},  // a 16:9 screen is slightly narrower than the reference
      {1024, 768, 0.76762f, 1.024f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Fresh();
    // Set before the component starts, since that is when the screen is measured against the
    // reference.
    engine::Screen::SetResolution(c.width, c.height);
    ASSERT_NE(UIManager::GetInst(), nullptr);
    // Nothing is computed before the component starts.
    EXPECT_EQ(UIManager::ScreenWidthScale(), 0.0f);
    EXPECT_EQ(UIManager::ScreenHeightScale(), 0.0f);
    Step();
    EXPECT_NEAR(UIManager::ScreenWidthScale(), c.widthScale, 1e-4);
    EXPECT_NEAR(UIManager::ScreenHeightScale(), c.heightScale, 1e-4);
    EXPECT_EQ(UIManager::ScreenScaler()->matchWidthOrHeight, c.match);
  }
}

TEST_F(RootFixture, ScreenScaleEdgeCases) {
  // A reference width that is not above 0 leaves the scales as they were.
  {
    SceneUi s = MakeSceneUi(true, true, true);
    // Changed before the first frame, because the start reads the reference once it takes the
    // scaler. The scales stay at their initial 0 and no error is logged.
    s.canvas->GetComponent<engine::CanvasScaler>()->referenceResolution = {0.0f, 750.0f};
    ASSERT_NE(UIManager::GetInst(), nullptr);
    Step();
    EXPECT_EQ(UIManager::ScreenWidthScale(), 0.0f);
    EXPECT_EQ(UIManager::ScreenHeightScale(), 0.0f);
    EXPECT_TRUE(log_.lines().empty());
  }
  // A quotient of exactly 0 is logged and becomes 1.
  {
    Fresh();
    SceneUi s = MakeSceneUi(true, true, true);
    // An infinite width passes the test for being above 0, and a finite screen width divided by it
    // is exactly 0. The height is left alone, 750 / 750 = 1, so only the width's message may
    // appear.
    s.canvas->GetComponent<engine::CanvasScaler>()->referenceResolution = {INFINITY, 750.0f};
    ASSERT_NE(UIManager::GetInst(), nullptr);
    Step();
    EXPECT_TRUE(log_.Contains(LogType::Error, "m_ScreenWidthScale = 0!!"));
    EXPECT_FALSE(log_.Contains("m_ScreenHeightScale = 0!!"));
    EXPECT_EQ(UIManager::ScreenWidthScale(), 1.0f);
    EXPECT_EQ(UIManager::ScreenHeightScale(), 1.0f);
  }
  // A GUI root without a parent has nowhere to look: nothing is computed.
  {
    Fresh();
    // The block above logged an error on purpose; it is cleared so that the check for an empty log
    // speaks for this block alone.
    log_.Clear();
    SceneUi s = MakeSceneUi(true, true, true);
    // The scaler is looked for on the root's parent. The canvas still has one, but with the link
    // cut it is not reached, and GetInst itself still succeeds.
    s.guiRoot->transform()->SetParent(nullptr);
    ASSERT_NE(UIManager::GetInst(), nullptr);
    Step();
    EXPECT_EQ(UIManager::ScreenWidthScale(), 0.0f);
    EXPECT_EQ(UIManager::ScreenScaler(), nullptr);
    EXPECT_TRUE(log_.lines().empty());
  }
}

// ---- camera reset and shader globals ----

float FovOf(const engine::Matrix4x4& m) { return glm::degrees(2.0f * std::atan(1.0f / m[1][1])); }

// A reset works in two steps whose order matters: it publishes a perspective matrix made from the
// size the camera has at that moment, and only then sets the size to the one derived from the
// scaler.
TEST_F(RootFixture, CameraResetPublishesThePerspectiveOfTheOrthographicView) {
  SceneUi s = MakeSceneUi(true, true, true);
  UIManager* root = UIManager::GetInst();
  ASSERT_NE(root, nullptr);
  Step();

  UIManager::ResetUICameraOrthographicSize();
  // Size 3.75 seen from z = -10: half angle 0.35877 rad, 41.112 degrees in all.
  const engine::Matrix4x4 m = engine::Shader::GetGlobalMatrix("_PerspCamProj");
  // Checks the worked angle itself, so that a failure of the next line points at the matrix and
  // not at the expected number.
  EXPECT_NEAR(std::atan2(3.75f, 10.0f), 0.35877f, 1e-5);
  EXPECT_NEAR(FovOf(m), 41.112f, 1e-3);
  // Aspect and clip planes come from the camera under test, which leaves the field of view as the
  // only figure stated by hand.
  const engine::Matrix4x4 expected = glm::perspective(glm::radians(41.112f), s.camera->aspect(),
                                                      s.camera->nearClipPlane, s.camera->farClipPlane);
  // The first index of a glm matrix is the column, the second the row.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-4) << c << "," << r;
  const std::vector<float> light = engine::Shader::GetGlobalFloatArray("_GlobalCharLight");
  // Asserted before the elements are read, since an unset array comes back empty.
  ASSERT_EQ(light.size(), 3u);
  // The three values make a vector of length 1: 0.0395 + 0.2963 + 0.6642 = 1.
  EXPECT_NEAR(light[0], -0.1987f, 1e-3);
  EXPECT_NEAR(light[1], 0.5443f, 1e-3);
  EXPECT_NEAR(light[2], -0.8150f, 1e-3);
  EXPECT_FLOAT_EQ(s.camera->orthographicSize, 3.75f);

  // A size set in between shapes the next reset's matrix; the reset then
  // puts the size back.
  UIManager::SetUICameraOrthographicSize(5.0f);
  EXPECT_FLOAT_EQ(s.camera->orthographicSize, 5.0f);
  root->Reset();
  // The camera still had the size 5 when the matrix was made: 2 * atan(5 / 10) = 53.13 degrees.
  EXPECT_NEAR(FovOf(engine::Shader::GetGlobalMatrix("_PerspCamProj")), glm::degrees(2.0f * std::atan2(5.0f, 10.0f)),
              1e-3);
  EXPECT_FLOAT_EQ(s.camera->orthographicSize, 3.75f);
  // Only a second reset sees the 3.75 that the first one put back, so the matrix returns to 41.112
  // degrees one reset later than the size.
  root->Reset();
  EXPECT_NEAR(FovOf(engine::Shader::GetGlobalMatrix("_PerspCamProj")), 41.112f, 1e-3);
}

TEST_F(RootFixture, CameraResetWithoutAKnownScalerKeepsTheSize) {
  SceneUi s = MakeSceneUi(false, true, true);
  // Added by hand, because the helper's switch would bring a scaler along with the canvas
  // component.
  s.canvas->AddComponent<engine::Canvas>();
  // Neither the derived 3.75 nor a new camera's 5, so any write to the size would show.
  s.camera->orthographicSize = 2.0f;
  ASSERT_NE(UIManager::GetInst(), nullptr);
  Step();
  UIManager::ResetUICameraOrthographicSize();
  // The globals do not depend on the scaler; only the step that restores the size is skipped.
  EXPECT_TRUE(engine::Shader::HasGlobal("_PerspCamProj"));
  EXPECT_EQ(engine::Shader::GetGlobalFloatArray("_GlobalCharLight").size(), 3u);
  EXPECT_FLOAT_EQ(s.camera->orthographicSize, 2.0f);
}

TEST_F(RootFixture, CameraResetRefusesAScalerWithoutPixelsPerUnit) {
  SceneUi s = MakeSceneUi(true, true, true);
  ASSERT_NE(UIManager::GetInst(), nullptr);
  Step();
  // Changed after the first frame, as the accessor returns null before the component has started.
  UIManager::ScreenScaler()->referencePixelsPerUnit = 0.0f;
  UIManager::ResetUICameraOrthographicSize();
  EXPECT_TRUE(log_.Contains(LogType::Error, "reference pixels per unit"));
  EXPECT_FLOAT_EQ(s.camera->orthographicSize, 3.75f);  // not 375 / 0
  // The refusal covers the size alone: the shader globals are still published.
  EXPECT_TRUE(engine::Shader::HasGlobal("_GlobalCharLight"));
}

TEST(GpuProjection, ScreenKeepsTheMatrixAndTexturesFlipY) {
  const engine::Matrix4x4 p = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
  EXPECT_EQ(engine::GL::GetGPUProjectionMatrix(p, false), p);
  // Drawing into a texture turns the image upside down, which shows as a change of sign in
  // clip-space y.
  const engine::Matrix4x4 t = engine::GL::GetGPUProjectionMatrix(p, true);
  // Lies in front of a camera that looks along -z, and has an x and y other than zero so that a
  // flip of either would show.
  const engine::Vector4 point(1.0f, 2.0f, -5.0f, 1.0f);
  const engine::Vector4 a = p * point, b = t * point;
  EXPECT_FLOAT_EQ(b.x, a.x);
  EXPECT_FLOAT_EQ(b.y, -a.y);
  EXPECT_FLOAT_EQ(b.z, a.z);
  EXPECT_FLOAT_EQ(b.w, a.w);
}

TEST(ShaderGlobals, UnsetNamesReadAsAShaderWouldAndResetForgets) {
  // Globals outlive a single test and no fixture clears them here, so the test starts from an
  // empty table and leaves one behind.
  engine::Shader::ResetGlobalsForTests();
  // An unset matrix reads as the identity and an unset array as empty; HasGlobal is the way to
  // tell these from values that were set.
  EXPECT_EQ(engine::Shader::GetGlobalMatrix("_None"), engine::Matrix4x4(1.0f));
  EXPECT_TRUE(engine::Shader::GetGlobalFloatArray("_None").empty());
  EXPECT_FALSE(engine::Shader::HasGlobal("_None"));
  engine::Shader::SetGlobalFloatArray("_A", {1.0f, 2.0f});
  // The shorter array replaces the whole earlier one; no 2.0 is left over at the end.
  engine::Shader::SetGlobalFloatArray("_A", {3.0f});
  EXPECT_EQ(engine::Shader::GetGlobalFloatArray("_A"), std::vector<float>{3.0f});
  engine::Shader::SetGlobalFloat("_F", 0.5f);
  EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_F"), 0.5f);
  engine::Shader::ResetGlobalsForTests();
  EXPECT_FALSE(engine::Shader::HasGlobal("_A"));
  EXPECT_FALSE(engine::Shader::HasGlobal("_F"));
}

// ---- the bubble canvas ----

TEST_F(RootFixture, StartingTheRootShowsTheBubbleCanvas) {
  GameObject* bubbles = GameObject::Create("UICanvas3D");
  ui::BubbleInfo::SetUICanvas3DObj(bubbles);
  // A new object is active already, so it is hidden first to make the later change visible.
  ui::BubbleInfo::SetUICanvas3DObjShow(false);
  EXPECT_FALSE(bubbles->activeSelf());
  EXPECT_FALSE(ui::BubbleInfo::UICanvas3DObjShow());
  ASSERT_NE(UIManager::GetInst(), nullptr);
  // Checked without a frame in between: the canvas is shown within the GetInst call itself.
  EXPECT_TRUE(bubbles->activeSelf());
  EXPECT_TRUE(ui::BubbleInfo::UICanvas3DObjShow());

  // The flag is kept while no canvas exists and applied when one registers.
  engine::Object::DestroyImmediate(bubbles);
  ui::BubbleInfo::SetUICanvas3DObjShow(false);
  // A destroyed canvas reads as null, so the accessor does not hand out a pointer to a dead
  // object.
  EXPECT_EQ(ui::BubbleInfo::UICanvas3DObj(), nullptr);
  GameObject* again = GameObject::Create("UICanvas3D");
  ui::BubbleInfo::SetUICanvas3DObj(again);
  // The object was active when created; registering it applied the false that was stored while
  // there was no canvas.
  EXPECT_FALSE(again->activeSelf());
}

}  // namespace
}  // namespace ui_root_test
