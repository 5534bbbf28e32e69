// Speech bubbles on the shipped templates: the template table and its
// preload, the shared canvas, the elements and forced settings per kind,
// texts and the grey state, custom templates, release at once or a second
// later, and the per-frame placement with its camera view test.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text_effects.h"
#include "support/bubble_templates.h"
#include "ui/interaction/add_gui_overlay_shader.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/install.h"
#include "ui/interaction/joystick_axes.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using ui::BubbleInfo;
using Kind = BubbleInfo::BubbbleTypeEnum;

// Each test starts from a reset world with the bubble templates served by the test support. A test
// that needs a load to fail, a camera or a head mark replaces the matching entry of
// BubbleInfo::hooks() before it steps.
class BubbleInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ui::RegisterInteractionComponents();
    requests = test_support::ServeShippedBubbleTemplates();
  }
  void TearDown() override { engine::ResetWorld(); }
  // The default frame is a tenth of a second, so the loops of 15 steps below cover 1.5 seconds,
  // enough to pass the one-second delay of a delayed release.
  static void Step(float dt = 0.1f) { engine::Engine::Get().Step(dt); }
  // Gives null both when the bubble has no UI object yet and when the path leads nowhere. Tests
  // that use the result directly therefore need the object made first and the path to exist in the
  // template.
  static GameObject* Child(BubbleInfo* b, const char* path) {
    engine::Transform* t = b->uiObject() ? b->uiObject()->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
  static std::string TextAt(BubbleInfo* b, const char* path) {
    GameObject* go = Child(b, path);
    return go ? go->GetComponent<engine::Text>()->text() : "<none>";
  }
  BubbleInfo* Bubble(const char* name, Kind kind) {
    GameObject* go = GameObject::Create(name);
    auto* b = go->AddComponent<BubbleInfo>();
    // The kind is set after the component is added but before any frame runs. The UI object is
    // made during a later step, and its name, parts and forced settings follow from the kind.
    b->EBubbleType = kind;
    return b;
  }
  // A main camera at the origin looking down +z, seen through by the bubbles.
  engine::Camera* Camera() {
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->set_aspect(16.0f / 9.0f);
    // The hook holds a Ref and not a plain pointer, because a Ref notices when its object is
    // destroyed and the hook may outlive the camera.
    BubbleInfo::hooks().currentCamera = [ref = engine::Ref<engine::Camera>(cam)] { return ref.get(); };
    return cam;
  }
  // Names of the templates asked for, in order of asking; shared with the support code that serves
  // them, so it fills up while the test runs.
  std::shared_ptr<std::vector<std::string>> requests;
};

TEST_F(BubbleInfoTest, TemplatesAreRequestedOnceUntilTheTableIsCleared) {
  BubbleInfo::PreLoadPrefab();
  // The second call must add nothing: the list below is compared whole, so both a repeated request
  // and a changed order would fail.
  BubbleInfo::PreLoadPrefab();
  const std::vector<std::string> five = {"UI_BubbleInfo_Item", "UI_BubblePlayerName_Item", "UI_BubbleWord_Item",
                                         "UI_BubbleOrbeltTitle_Item", "UI_BubbleDrawEquip_Item"};
  EXPECT_EQ(*requests, five);
  for (Kind k : {Kind::BUBBLE_INFO, Kind::BUBBLE_WORD, Kind::BUBBLE_DRAWCARD})
    EXPECT_NE(BubbleInfo::TemplateOf(k)->Obj, nullptr) << BubbleInfo::TemplateName(k);
  // The custom kind has no entry in the table, since its template name comes with each call of
  // Create3DUIByCustomPrefab.
  EXPECT_EQ(BubbleInfo::TemplateOf(Kind::BUBBLE_CUSTOM), nullptr);
  // Released before the canvas exists: no script event, the table empties.
  BubbleInfo::ReleaseAllSubNode();
  EXPECT_FALSE(BubbleInfo::IsPreLoaded());
  EXPECT_EQ(BubbleInfo::TemplateOf(Kind::BUBBLE_INFO), nullptr);
  EXPECT_EQ(BubbleInfo::UICanvas3DObj(), nullptr);
  BubbleInfo::PreLoadPrefab();
  // An emptied table asks for all five again: 5 earlier requests + 5 new ones = 10.
  EXPECT_EQ(requests->size(), 10u);
}

TEST_F(BubbleInfoTest, AFailedTemplateIsRetriedALimitedNumberOfTimesAndLogged) {
  engine::LogCapture log;
  auto& load = BubbleInfo::hooks().loadTemplate;
  int asked = 0;
  // The replacement answers inside the call itself, handing over null before it returns its id, so
  // a failure is known at once and no frame is needed to deliver it.
  load = [&asked](const std::string&, auto done) {
    ++asked;
    done(nullptr);
    return asked;
  };
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_WORD);
  // Several frames run so that the count can be seen to stop. With the limit of 3 named in the
  // logged message, five kinds make 5 * 3 = 15 requests in all.
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(b->uiObject(), nullptr);
  EXPECT_EQ(asked, 5 * BubbleInfo::kTemplateRetries);  // each of the five kinds, a few times, then no more
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "UI_BubbleWord_Item did not load after 3 tries"));
}

TEST_F(BubbleInfoTest, ThePartsOfEachKindAndTheSharedCanvas) {
  struct Row {
    Kind kind;
    const char* name;
    const char* titlePath;
    bool autoSize, overlay, rotate;
  };
  const Row rows[] = {
      {Kind::BUBBLE_INFO, "Hero_BubbleInfo", "Node_Bubble/Image_BubbleBG/Text_Title", false, false, false},
      {Kind::BUBBLE_PLAYERNAME, "Hero_BubblePlayerName", "Node_Bubble/Text_UserName", true, true, false},
      {Kind::BUBBLE_WORD, "Hero_BubbleWord", "Node_Bubble/Image_BG/Text_Word", true, false, false},
      {Kind::BUBBLE_ORBELTTITLE, "Hero_BubbleOrbeltTitle", "Node_Bubble/Node_BubbleBG/Text_Title", false, true, true},
      {Kind::BUBBLE_DRAWCARD, "Hero_BubbleDrawCard", "Node_Bubble/Image_OneBG/Text_Message", false, false, false},
  };
  for (const Row& r : rows) {
    BubbleInfo* b = Bubble("Hero", r.kind);
    // Texts and the callback are given before the UI object exists. They have to be kept and used
    // when the step makes it, which is why the title can be read and the callback counted right
    // after one frame.
    b->SetText("t", "m");
    int loaded = 0;
    b->LoadUIObjCompleteCall = [&loaded](GameObject*) { ++loaded; };
    Step();
    ASSERT_NE(b->uiObject(), nullptr) << r.name;
    EXPECT_EQ(b->uiObject()->name(), r.name);
    EXPECT_EQ(loaded, 1) << r.name;
    EXPECT_TRUE(b->IsLoadOk);
    EXPECT_FALSE(b->uiObject()->activeSelf()) << "hidden until placed: " << r.name;
    EXPECT_EQ(TextAt(b, r.titlePath), "t") << r.name;
    EXPECT_EQ(b->IsAutoSize, r.autoSize) << r.name;
    EXPECT_EQ(b->m_NeedOverlayShader, r.overlay) << r.name;
    EXPECT_EQ(b->RotateSameCamera, r.rotate) << r.name;
    // The overlay component must be there exactly when the kind forces the flag, so the comparison
    // covers both its presence and its absence.
    EXPECT_EQ(b->uiObject()->GetComponent<ui::AddGUIOverlayShader>() != nullptr, r.overlay) << r.name;
    auto* own = b->uiObject()->GetComponent<engine::Canvas>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->overrideSorting);
    EXPECT_NE(b->uiObject()->GetComponent<engine::GraphicRaycaster>(), nullptr);
    // Destroyed at once and not at the end of a frame, so that the next row starts without this
    // bubble and the live count after the loop can be 0.
    engine::Object::DestroyImmediate(b->gameObject());
  }
  // The shared canvas does not belong to any one bubble: it is still there after all five have
  // been destroyed.
  GameObject* canvas = BubbleInfo::UICanvas3DObj();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->name(), "3DGUIRoot");
  EXPECT_EQ(canvas->transform()->parent()->gameObject()->name(), "3DGUINodeRoot");
  EXPECT_EQ(engine::LayerMask::LayerToName(canvas->layer()), "Bubble3DUI");
  // At a scale of 0.02, 50 canvas units make one world unit.
  EXPECT_EQ(canvas->transform()->localScale(), Vector3(0.02f));
  EXPECT_EQ(canvas->GetComponent<engine::Canvas>()->renderMode, engine::RenderMode::WorldSpace);
  auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
  EXPECT_EQ(scaler->referenceResolution, engine::Vector2(1334, 750));
  EXPECT_EQ(scaler->matchWidthOrHeight, 1.0f);
  EXPECT_EQ(BubbleInfo::LiveCount(), 0);
}

TEST_F(BubbleInfoTest, AnEmptyTitleHidesTheBackgroundAndALaterTitleBringsItBack) {
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_INFO);
  Step();
  // The UI object already exists here, so the texts apply within the call and are checked without
  // another step. The body is not empty, yet it disappears too, because its node lies inside the
  // hidden background.
  b->SetText("", "body");
  EXPECT_FALSE(Child(b, "Node_Bubble/Image_BubbleBG/Text_Title")->activeSelf());
  EXPECT_FALSE(Child(b, "Node_Bubble/Image_BubbleBG")->activeSelf());
  b->SetText("again", "body");
  EXPECT_TRUE(Child(b, "Node_Bubble/Image_BubbleBG/Text_Title")->activeSelf());
  EXPECT_TRUE(Child(b, "Node_Bubble/Image_BubbleBG")->activeSelf()) << "the texts lie inside the background";
  EXPECT_EQ(TextAt(b, "Node_Bubble/Image_BubbleBG/Text_Message"), "body");
  b->SetText("again", "");
  EXPECT_FALSE(Child(b, "Node_Bubble/Image_BubbleBG/Text_Message")->activeSelf());
}

TEST_F(BubbleInfoTest, AGreyTitlePlateShowsItsGreyNodeAndSwitchesTheTitleEffectsOff) {
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_ORBELTTITLE);
  b->SetTitleGray(true);  // before the UI object exists: applied when it is made
  b->SetText("Isle", "Lv 10");
  Step();
  EXPECT_FALSE(Child(b, "Node_Bubble/Node_BubbleBG")->activeSelf());
  EXPECT_TRUE(Child(b, "Node_Bubble/Node_BubbleBGGray")->activeSelf());
  // The grey state has its own text nodes, and the second text goes to the unlock level there,
  // while in the coloured state it goes to the description.
  EXPECT_EQ(TextAt(b, "Node_Bubble/Node_BubbleBGGray/Text_Title"), "Isle");
  EXPECT_EQ(TextAt(b, "Node_Bubble/Node_BubbleBGGray/Image_BubbleBGGray/Text_Unlock_Level"), "Lv 10");
  ASSERT_TRUE(b->TitleOutline && b->TitleShadow);
  EXPECT_FALSE(b->TitleOutline->enabled());
  EXPECT_FALSE(b->TitleShadow->enabled());
  // An Outline is itself a Shadow, as the cast shows, so a search for a Shadow could come back
  // with the outline. The two fields must hold different components, or switching one effect would
  // leave the other untouched.
  EXPECT_NE(static_cast<engine::Shadow*>(b->TitleOutline.get()), b->TitleShadow.get());
  b->SetTitleGray(false);
  EXPECT_TRUE(Child(b, "Node_Bubble/Node_BubbleBG")->activeSelf());
  EXPECT_FALSE(Child(b, "Node_Bubble/Node_BubbleBGGray")->activeSelf());
  EXPECT_TRUE(b->TitleOutline->enabled());
  // SetText is not called again after the switch, so the texts given earlier must already be in
  // the coloured nodes or be written there by the switch.
  EXPECT_EQ(TextAt(b, "Node_Bubble/Node_BubbleBG/Text_Title"), "Isle");
  EXPECT_EQ(TextAt(b, "Node_Bubble/Node_BubbleBG/Image_BubbleBG/Text_Desc"), "Lv 10");
}

TEST_F(BubbleInfoTest, ADelayedReleaseDestroysOnlyItsOwnObject) {
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_WORD);
  Step();
  // Held by Ref because the test asks about the object after its destruction, when a plain pointer
  // could no longer be used.
  engine::Ref<GameObject> first(b->uiObject());
  ASSERT_TRUE(first);
  b->Release3DUI(true);
  EXPECT_FALSE(b->TextTitle) << "the texts go at once";
  EXPECT_EQ(b->uiObject(), first.get()) << "the object stays for a second";
  EXPECT_EQ(BubbleInfo::LiveCount(), 0);
  // Disabled and enabled again within the second: a new object is made.
  b->SetEnabled(false);
  b->SetEnabled(true);
  Step();
  engine::Ref<GameObject> second(b->uiObject());
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), first.get());
  // Runs past the moment when the first release falls due. By then uiObject() points to the second
  // object, so the release has to remember the object it was started for and not destroy whatever
  // is current.
  for (int i = 0; i < 15; ++i) Step();
  EXPECT_FALSE(first);
  EXPECT_TRUE(second) << "the delayed release destroyed a newer object";
  EXPECT_EQ(b->uiObject(), second.get());
  // Delayed with nothing made since: gone after the second, and the bubble
  // does not make another while it stays enabled.
  b->Release3DUI(true);
  for (int i = 0; i < 15; ++i) Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(b->uiObject(), nullptr);
}

// A custom template whose load gives no object leaves the bubble empty and
// says so once: the bubble would otherwise just fail to show.
TEST_F(BubbleInfoTest, ACustomTemplateThatGivesNoObjectLeavesTheBubbleEmptyAndIsLogged) {
  BubbleInfo::hooks().loadTemplate = [](const std::string&, auto done) {
    done(nullptr);
    return 7;
  };
  engine::LogCapture log;
  BubbleInfo* b = Bubble("Npc", Kind::BUBBLE_INFO);
  int made = 0;
  b->Create3DUIByCustomPrefab("Npc_Quest", "UI_NotThere", false, [&made](GameObject*) { ++made; });
  Step();
  EXPECT_EQ(b->uiObject(), nullptr);
  EXPECT_EQ(made, 0);
  // IsLoadOk says that the request has been answered, not that there is an object: here it is true
  // while uiObject() is null.
  EXPECT_TRUE(b->IsLoadOk);
  // The count is exact, so the step after the failed request must not log the failure a second
  // time.
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[BubbleInfo] custom bubble template UI_NotThere is not an object template"));
}

TEST_F(BubbleInfoTest, ARepeatedCustomRequestReleasesTheEarlierObject) {
  std::vector<std::string> released;
  BubbleInfo::hooks().releaseTemplate = [&released](const std::string& n) { released.push_back(n); };
  BubbleInfo* b = Bubble("Npc", Kind::BUBBLE_INFO);
  std::vector<GameObject*> made;
  b->Create3DUIByCustomPrefab("Npc_Quest", "UI_BubbleWord_Item", true, [&made](GameObject* go) { made.push_back(go); });
  // The served load answers within the call, so the object exists before any step.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(b->EBubbleType, Kind::BUBBLE_CUSTOM);
  EXPECT_TRUE(b->RotateSameCamera && b->IsAutoSize);
  EXPECT_EQ(made[0]->name(), "Npc_Quest");
  EXPECT_NE(made[0]->GetComponent<ui::AddGUIOverlayShader>(), nullptr);
  EXPECT_FALSE(b->TextTitle) << "a custom object binds no elements";
  engine::Ref<GameObject> first(made[0]);
  b->Create3DUIByCustomPrefab("Npc_Quest2", "UI_BubbleInfo_Item", false, nullptr);
  // The earlier template is given back by name as part of the new request, once, and the new one
  // is not released with it.
  EXPECT_EQ(released, std::vector<std::string>{"UI_BubbleWord_Item"});
  // The replaced object is only checked after a frame, while its template was already released
  // during the call.
  Step();
  EXPECT_FALSE(first);
  ASSERT_NE(b->uiObject(), nullptr);
  EXPECT_EQ(b->uiObject()->name(), "Npc_Quest2");
  EXPECT_EQ(BubbleInfo::LiveCount(), 1);
  // Disabled and enabled: the template is asked for again with the saved name.
  b->SetEnabled(false);
  // Disabling releases the second template too, making two releases. The name and the template
  // stay saved in the bubble, which is how enabling alone can bring back Npc_Quest2.
  EXPECT_EQ(released.size(), 2u);
  b->SetEnabled(true);
  Step();
  ASSERT_NE(b->uiObject(), nullptr);
  EXPECT_EQ(b->uiObject()->name(), "Npc_Quest2");
}

TEST_F(BubbleInfoTest, TheViewTestOfTheCamera) {
  engine::Camera* cam = Camera();
  (void)cam;
  // A length of 0 switches the whole test off, so even a bubble at z = -10, behind the camera,
  // counts as seen. With a positive length the bubble must be in view and no further than the
  // limit, which is itself included: 20 passes and 20.01 does not.
  struct Row {
    const char* what;
    Vector3 at;
    float length;
    bool seen;
  };
  const Row rows[] = {
      {"no limit: seen wherever the camera looks", {0, 0, -10}, 0.0f, true},
      {"in front, within the limit", {0, 0, 10}, 20.0f, true},
      {"behind the camera", {0, 0, -10}, 20.0f, false},
      {"exactly at the limit", {0, 0, 20}, 20.0f, true},
      {"a hair beyond the limit", {0, 0, 20.01f}, 20.0f, false},
      {"far to the side: both probe points outside", {50, 0, 10}, 100.0f, false},
  };
  for (const Row& r : rows) {
    BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_WORD);
    b->gameObject()->transform()->SetPosition(r.at);
    b->CheckCameraCanViewLength = r.length;
    // The object exists after the first frame; the second gives the placement a full frame with it
    // before the result is read.
    Step();
    Step();
    ASSERT_NE(b->uiObject(), nullptr);
    EXPECT_EQ(b->canViewByCamera(), r.seen) << r.what;
    EXPECT_EQ(b->uiObject()->activeSelf(), r.seen) << r.what;
    engine::Object::DestroyImmediate(b->gameObject());
  }
}

TEST_F(BubbleInfoTest, PlacedAtItsAnchorTurnedAndScaledWithDepth) {
  engine::Camera* cam = Camera();
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_WORD);
  // The anchor stands off the camera's axis on purpose of the scale check: depth along the view is
  // 18 and gives 18 * 0.05 = 0.9, while the straight distance, about 18.03, would give 0.901,
  // outside the tolerance of 1e-4.
  b->gameObject()->transform()->SetPosition(Vector3(1, 0, 18));
  b->UIOffset = Vector3(0, 2, 0);
  b->RotateSameCamera = true;  // as the scene characters set it
  Step();
  Step();
  GameObject* ui = b->uiObject();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->activeSelf());
  // The anchor's position plus UIOffset: (1, 0, 18) + (0, 2, 0).
  EXPECT_EQ(ui->transform()->position(), Vector3(1, 2, 18));
  // A word bubble sizes itself: depth 18 at 0.05 per unit.
  EXPECT_NEAR(ui->transform()->localScale().x, 18 * 0.05f, 1e-4);
  EXPECT_EQ(BubbleInfo::UICanvas3DObj()->GetComponent<engine::Canvas>()->worldCamera(), cam);
  // Facing the camera or keeping the anchor's own rotation plus UIRotation.
  cam->transform()->SetRotation(engine::Euler(0, 30, 0));
  Step();
  // Compares the quaternions component by component. The negated quaternion stands for the same
  // rotation but would fail here, so the camera's rotation has to arrive with its sign unchanged.
  EXPECT_LT(glm::length(ui->transform()->rotation() - cam->transform()->rotation()), 1e-4f);
  b->RotateSameCamera = false;
  // With RotateSameCamera off the depth no longer enters the scale, although a word bubble has
  // IsAutoSize set: the result below is UIScale itself, exactly 2.
  b->UIScale = Vector3(2);
  b->UIRotation = Vector3(0, 10, 0);
  b->gameObject()->transform()->SetLocalEulerAngles(Vector3(0, 45, 0));
  Step();
  // The anchor's 45 degrees plus 10 from UIRotation; the camera's 30 takes no part any more.
  EXPECT_NEAR(ui->transform()->localEulerAngles().y, 55.0f, 1e-3);
  EXPECT_EQ(ui->transform()->localScale(), Vector3(2));
  // Switched off: hidden at once and kept hidden.
  b->Set3DUIShowState(false);
  EXPECT_FALSE(ui->activeSelf());
  Step();
  EXPECT_FALSE(ui->activeSelf());
  // With the canvas switched off a bubble that comes back leaves it hidden.
  BubbleInfo::SetUICanvas3DObjShow(false);
  b->Set3DUIShowState(true);
  Step();
  // activeSelf() is the object's own flag, so the bubble reads as active even though the canvas
  // above it is off and nothing is drawn.
  EXPECT_TRUE(ui->activeSelf());
  EXPECT_FALSE(BubbleInfo::UICanvas3DObj()->activeSelf());
}

TEST_F(BubbleInfoTest, AHeadMarkAnchorsTheBubbleWhereItIsDrawnAndTested) {
  Camera();
  GameObject* head = GameObject::Create("NAME_01");
  head->transform()->SetPosition(Vector3(0, 0, 30));
  int asked = 0;
  BubbleInfo::hooks().headMark = [&asked, ref = engine::Ref<GameObject>(head)](GameObject*) {
    ++asked;
    return ref ? ref->transform() : nullptr;
  };
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_WORD);
  // The limit of 20 lies between the bubble's own object at 5 and the head mark at 30, so the view
  // test gives opposite answers for the two anchors and shows which one was used.
  b->gameObject()->transform()->SetPosition(Vector3(0, 0, 5));
  b->CheckCameraCanViewLength = 20.0f;
  b->SetTransToHeadMarkPos(true);
  EXPECT_TRUE(b->followsHeadMark());
  Step();
  Step();
  ASSERT_NE(b->uiObject(), nullptr);
  // Two frames have run with a single lookup, so the mark found is kept and not searched for in
  // each frame.
  EXPECT_EQ(asked, 1) << "one look per request";
  EXPECT_EQ(b->uiObject()->transform()->position(), Vector3(0, 0, 30));
  // Drawn 30 units away with a limit of 20: not seen, though its own object is near.
  EXPECT_FALSE(b->canViewByCamera());
  b->SetTransToHeadMarkPos(false);
  Step();
  EXPECT_TRUE(b->canViewByCamera());
  EXPECT_EQ(b->uiObject()->transform()->position(), Vector3(0, 0, 5));
  EXPECT_FALSE(b->followsHeadMark());
}

TEST_F(BubbleInfoTest, NothingIsPlacedWithoutACamera) {
  BubbleInfo* b = Bubble("Hero", Kind::BUBBLE_WORD);
  // Away from the origin, so that a placement done by mistake would show as a local position other
  // than zero.
  b->gameObject()->transform()->SetPosition(Vector3(3, 0, 0));
  Step();
  Step();
  ASSERT_NE(b->uiObject(), nullptr);
  EXPECT_FALSE(b->uiObject()->activeSelf());
  EXPECT_EQ(b->uiObject()->transform()->localPosition(), Vector3(0));
}

TEST(JoystickAxesTest, AxesReadWhatWasWrittenAndZeroOtherwise) {
  engine::ResetWorld();
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
  ui::JoystickAxes::SetAxis("Horizontal", 0.5f);
  ui::JoystickAxes::SetAxis("Vertical", -1.0f);
  // A later write replaces the earlier one and does not add to it: -1 and then -0.25 reads as
  // -0.25.
  ui::JoystickAxes::SetAxis("Vertical", -0.25f);
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Vertical"), -0.25f);
  // Not a number is read back as 0, and it also replaces the 0.5 written before, so the old value
  // does not linger.
  ui::JoystickAxes::SetAxis("Horizontal", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
  // The axis values are shared by the whole program; the reset clears them, so none reach the next
  // test.
  engine::ResetWorld();
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Vertical"), 0.0f);
}

}  // namespace
