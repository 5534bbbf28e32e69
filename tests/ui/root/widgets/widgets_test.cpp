// World-anchored texts follow their target through two cameras; the layout
// readout reports its close button every frame.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/panel_manager.h"
#include "ui/root/widgets/install_widgets.h"
#include "ui/root/widgets/ui_test_full_panel.h"
#include "ui/root/widgets/ui_world_text_update.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Vector3;

// Compares the squared distance, so 1e-6 allows the points to lie up to 0.001 units apart.
bool Near(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f;
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1334, 750);
    ui::InstallWidgets();
  }
  void TearDown() override { engine::ResetWorld(); }
  // Sets both a name and a tag, as the cameras are looked up in different ways: the main one by
  // its tag, the UI one by the name "UICamera". The orthographic size has an effect only when
  // ortho is true.
  static Camera* MakeCamera(const char* name, const char* tag, Vector3 pos, bool ortho) {
    GameObject* go = GameObject::Create(name);
    go->SetTag(tag);
    go->transform()->SetPosition(pos);
    auto* cam = go->AddComponent<Camera>();
    cam->orthographic = ortho;
    cam->orthographicSize = 3.75f;
    return cam;
  }
  void Step() { engine::Engine::Get().Step(0.016f); }
};

// The label keeps the target's place on the screen and its distance from the main camera, but
// measured from the UI camera: the target is 5 - (-10) = 15 in front, so the label lands at z =
// -1000 + 15 = -985, on the UI camera's x of 100.
TEST_F(Widgets, WorldTextSitsOnTheUICameraAxisAtTheTargetsDistancePlusItsOffset) {
  MakeCamera("Main", "MainCamera", {0, 0, -10}, false);
  Camera* uiCam = MakeCamera("UICamera", "GuiCamera", {100, 0, -1000}, true);
  GameObject* target = GameObject::Create("Hero");
  target->transform()->SetPosition({0, 0, 5});  // on the main camera's axis, 15 in front
  GameObject* label = GameObject::Create("Label");
  auto* w = label->AddComponent<ui::UI_WorldText_Update>();
  w->target.set(target->transform());
  // One frame covers both the start, which finds the UI camera, and the first placement.
  Step();
  EXPECT_EQ(w->uiCamera(), uiCam);
  EXPECT_TRUE(Near(label->transform()->position(), {100, 0, -985})) << label->transform()->position().z;

  // Added to the result in world units, after the projection: y becomes 0.5 and z stays at -985.
  w->offset = {0, 0.5f, 0};
  Step();
  EXPECT_TRUE(Near(label->transform()->position(), {100, 0.5f, -985}));

  // The main camera moves, the target stays: the label moves with the projection.
  Camera::main()->transform()->SetPosition({0, 0, -5});
  // The target is now 5 - (-5) = 10 in front, which gives z = -1000 + 10 = -990.
  Step();
  EXPECT_TRUE(Near(label->transform()->position(), {100, 0.5f, -990}));
}

// Two separate reasons to stay put: the UI camera is looked up once at the start and not again,
// and a target may be destroyed while the label still refers to it.
TEST_F(Widgets, WorldTextStaysPutWithoutACameraOrTarget) {
  GameObject* target = GameObject::Create("Hero");
  GameObject* label = GameObject::Create("Label");
  label->transform()->SetPosition({7, 8, 9});
  auto* w = label->AddComponent<ui::UI_WorldText_Update>();
  w->target.set(target->transform());
  Step();  // no "UICamera" when it starts: never moves, even once one exists
  MakeCamera("Main", "MainCamera", {0, 0, -10}, false);
  MakeCamera("UICamera", "GuiCamera", {0, 0, -1000}, true);
  Step();
  EXPECT_TRUE(Near(label->transform()->position(), {7, 8, 9}));

  // Both cameras exist by now, so the second label can be held in place only by its missing
  // target.
  GameObject* label2 = GameObject::Create("Label2");
  label2->transform()->SetPosition({1, 1, 1});
  auto* w2 = label2->AddComponent<ui::UI_WorldText_Update>();
  w2->target.set(target->transform());
  // Destroyed at once, before the label's first frame, so the label has to notice that the target
  // is gone and not read its position.
  engine::Object::DestroyImmediate(target);
  Step();
  EXPECT_TRUE(Near(label2->transform()->position(), {1, 1, 1}));
}

TEST_F(Widgets, ReadoutReportsTheCloseButtonEveryFrame) {
  Camera* uiCam = MakeCamera("UICamera", "GuiCamera", {0, 0, -1000}, true);
  uiCam->orthographicSize = 5.0f;
  // The panel takes its UI camera from this callback, so the test can withdraw the camera later
  // without destroying it.
  script::PanelManager::SetUiRoot([] {}, [uiCam] { return uiCam; });

  auto tpl = engine::Template::Parse(R"({"name": "UI_TestFull_Panel", "rect": true, "sizeDelta": [20, 40],
    "components": [{"type": "UI_TestFull_Panel", "Text_Desc": "Text_Desc", "Button_Close": "Button_Close"}],
    "children": [
      {"name": "Text_Desc", "components": [{"type": "Text"}]},
      {"name": "Button_Close", "anchorMin": [0, 1], "anchorMax": [0, 1], "anchoredPosition": [10, -20],
       "components": [{"type": "Image"}, {"type": "Button"}]}
    ]})");
  // Stops the test on a parse failure, before the template is dereferenced.
  ASSERT_TRUE(tpl);
  GameObject* panel = engine::Object::Instantiate(*tpl);
  GameObject* button = panel->transform()->Find("Button_Close")->gameObject();
  auto* desc = panel->transform()->Find("Text_Desc")->gameObject()->GetComponent<engine::Text>();
  // Anchored (10,-20) from the parent's top-left corner (-10,20) is local
  // (0,0,0); the parent placed at (1,2,3) gives that world position.
  panel->transform()->SetPosition({1, 2, 3});
  Step();
  // The lines are the button's name, world position, local position and anchored position, then
  // the UI camera's orthographic size; whole numbers are printed without decimals.
  EXPECT_EQ(desc->text(), "name[Button_Close]\np[1,2,3]\nlp[0,0,0]\nap[10,-20]\nsize[5]");

  // Both a button value and a camera value change between frames, which shows that the text is
  // built anew and not kept from the first frame.
  button->SetName("Close2");
  uiCam->orthographicSize = 3.75f;
  Step();
  // "name[Close2]" is 12 characters and the line break is the 13th.
  EXPECT_EQ(desc->text().substr(0, 13), "name[Close2]\n");
  EXPECT_NE(desc->text().find("size[3.75]"), std::string::npos);

  // Without a UI camera the frame is skipped and the text keeps its content.
  const std::string before = desc->text();
  script::PanelManager::SetUiRoot([] {}, [] { return static_cast<Camera*>(nullptr); });
  // Renamed so that a frame that did write would change the text; otherwise an unchanged text
  // would prove nothing.
  button->SetName("Close3");
  Step();
  EXPECT_EQ(desc->text(), before);
}

}  // namespace
