// Turning models: the spinning behaviour on the frame clock, and the turn by
// touch on the camera layer's real recognizers, with touches injected
// through the engine's input and frames stepped at a fixed rate.
#include <memory>

#include "characters/rotate.h"
#include "characters/zorvik_rotate_controller.h"
#include "characters_fixture.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "ui/root/ui_manager.h"

namespace {

using characters::Rotate;
using characters::ZorvikRotateController;
using characters_test::CharactersFixture;
using characters_test::Yaw;

class Spin : public CharactersFixture {};

TEST_F(Spin, TurnsAHundredDegreesASecondKeepingItsTilt) {
  engine::GameObject* go = engine::GameObject::Create("Coin");
  go->transform()->SetEulerAngles({20, 30, 0});
  go->AddComponent<Rotate>();
  // 0.1 s frames: 36 of them after the start are 360 degrees.
  engine::Engine::Get().Step(0.1f);
  const float y0 = go->GetComponent<Rotate>()->currentEuler().y;
  for (int i = 0; i < 36; ++i) engine::Engine::Get().Step(0.1f);
  EXPECT_NEAR(go->GetComponent<Rotate>()->currentEuler().y - y0, 360.0f, 1e-3f);
  EXPECT_NEAR(engine::ToEuler(go->transform()->rotation()).x, 20.0f, 1e-3f);
  EXPECT_NEAR(Yaw(go->transform()->rotation()), Yaw(engine::Euler(20, y0, 0)), 1e-2f);
}

TEST_F(Spin, StandsStillWithTimeStoppedAndOverwritesOtherTurns) {
  engine::GameObject* go = engine::GameObject::Create("Coin");
  auto* r = go->AddComponent<Rotate>();
  Frames(1);
  engine::Time::SetTimeScale(0.0f);
  const float y = r->currentEuler().y;
  Frames(10);
  EXPECT_FLOAT_EQ(r->currentEuler().y, y);
  engine::Time::SetTimeScale(1.0f);
  go->transform()->SetEulerAngles({0, 90, 45});
  Frames(1);
  EXPECT_NEAR(engine::ToEuler(go->transform()->rotation()).z, 0.0f, 1e-3f);
  // Disabled, it stops where it is and continues from there.
  r->SetEnabled(false);
  const float held = r->currentEuler().y;
  Frames(5);
  EXPECT_FLOAT_EQ(r->currentEuler().y, held);
  r->SetEnabled(true);
  Frames(1);
  EXPECT_NEAR(r->currentEuler().y, held + 100.0f * kFrame, 1e-3f);
}

// A spinning prop of a scene that stays open for hours keeps its speed: the
// scene's template is played through long stretches (a frame of ten minutes
// stands for the hours the scene stood open), then one second of frames at
// 30 and at 60 frames a second turns it by a hundred degrees as it did at
// the start, not by a rounded step or not at all.
TEST_F(Spin, KeepsItsSpeedAfterHoursOpen) {
  auto tpl = engine::Template::Parse(R"({"name": "Coin", "rotation": [15, 40, 0],
      "components": [{"type": "Rotate"}]})");
  ASSERT_TRUE(tpl);
  struct Row {
    float hours;
    int fps;
  };
  const Row rows[] = {{0.0f, 60}, {1.0f, 60}, {12.0f, 60}, {30.0f, 60}, {100.0f, 60},
                      {12.0f, 30}, {30.0f, 30}, {200.0f, 30}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hours) + " h at " + std::to_string(r.fps) + " fps");
    engine::GameObject* go = engine::Object::Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    ASSERT_NE(go->GetComponent<Rotate>(), nullptr);
    Frames(1);
    for (int stretch = 0; stretch < static_cast<int>(r.hours * 6.0f); ++stretch) engine::Engine::Get().Step(600.0f);
    const float dt = 1.0f / static_cast<float>(r.fps);
    float turned = 0.0f;
    for (int i = 0; i < r.fps; ++i) {
      const float before = Yaw(go->transform()->rotation());
      engine::Engine::Get().Step(dt);
      float step = Yaw(go->transform()->rotation()) - before;
      while (step < -180.0f) step += 360.0f;
      while (step > 180.0f) step -= 360.0f;
      // Every frame turns by its own share, none by a rounded one.
      EXPECT_NEAR(step, 100.0f * dt, 0.01f) << "frame " << i;
      turned += step;
    }
    EXPECT_NEAR(turned, 100.0f, 0.1f);
    EXPECT_NEAR(engine::ToEuler(go->transform()->rotation()).x, 15.0f, 1e-2f);
    engine::Object::DestroyImmediate(go);
  }
}

// A camera at z = -10 looking along +z; the model at the origin with its
// collider on a direct child (the screen's centre), a grandchild collider to
// the right, and a crate of its own further right.
class TouchTurn : public CharactersFixture {
 protected:
  void SetUp() override {
    CharactersFixture::SetUp();
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    model = engine::GameObject::Create("Model");
    engine::GameObject* body = Child(model, "Body");
    body->AddComponent<engine::BoxCollider>()->set_size({2, 2, 2});
    engine::GameObject* arm = Child(Child(model, "Shoulder"), "Arm");
    arm->transform()->SetPosition({4, 0, 0});
    arm->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->transform()->SetPosition({-4, 0, 0});
    crate->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
    ctrl = engine::GameObject::Create("Viewer")->AddComponent<ZorvikRotateController>();
    ctrl->rotateGameObject = model;
  }
  static engine::GameObject* Child(engine::GameObject* parent, const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  engine::Vector3 Screen(const engine::Vector3& world) { return engine::Camera::main()->WorldToScreenPoint(world); }
  // A drag from (x, y): steps of dx pixels, one per frame, then lifted.
  void Drag(float x, float y, float dx, float dy, int steps) {
    Down(x, y);
    Frames();
    for (int i = 1; i <= steps; ++i) {
      Move(x + dx * static_cast<float>(i), y + dy * static_cast<float>(i));
      Frames();
    }
    Up(x + dx * static_cast<float>(steps), y + dy * static_cast<float>(steps));
    Frames();
  }
  float ModelYaw() { return Yaw(model->transform()->localRotation()); }

  engine::GameObject* model = nullptr;
  ZorvikRotateController* ctrl = nullptr;
};

// The pan is recognised after 0.5 cm (50 pixels); the first report carries
// that frame's move only, and each later frame its own.
TEST_F(TouchTurn, ADragThatBeganOnTheModelTurnsItByItsHorizontalPart) {
  Down(960, 540);
  Frames();
  EXPECT_TRUE(ctrl->isTouchOnModel);
  Move(990, 540);  // 30 px: not yet a pan
  Frames();
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  Move(1020, 540);  // 60 px in all: recognised, this frame's 30 px count
  Frames();
  EXPECT_NEAR(ModelYaw(), -12.0f, 1e-3f);
  for (int i = 1; i <= 4; ++i) {  // 100 px more, with a vertical part
    Move(1020.0f + 25.0f * static_cast<float>(i), 540.0f + 40.0f * static_cast<float>(i));
    Frames();
  }
  EXPECT_NEAR(ModelYaw(), -52.0f, 1e-3f);
  // Off the model the finger keeps turning it until it lifts.
  Move(1800, 700);
  Frames();
  EXPECT_NEAR(ModelYaw(), -52.0f - 0.4f * 680.0f + 360.0f, 1e-2f);
  Up(1800, 700);
  Frames();
  EXPECT_FALSE(ctrl->isTouchOnModel);
  const float after = ModelYaw();
  Down(1800, 700);
  Frames();
  Move(1900, 700);
  Frames();
  Up(1900, 700);
  Frames();
  EXPECT_FLOAT_EQ(ModelYaw(), after);
}

struct MissCase {
  const char* what;
  float x, y;
};

TEST_F(TouchTurn, DragsThatDidNotBeginOnADirectChildTurnNothing) {
  const engine::Vector3 arm = Screen({4, 0, 0}), crate = Screen({-4, 0, 0});
  const MissCase cases[] = {{"empty space", 100, 100}, {"a grandchild", arm.x, arm.y}, {"another object", crate.x, crate.y}};
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.what);
    Drag(c.x, c.y, 20, 0, 10);
    EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  }
  // A drag from empty space across the model, and one shorter than 0.5 cm.
  Drag(400, 540, 100, 0, 10);
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  Drag(960, 540, 10, 0, 4);
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  // A purely vertical one from the model.
  Drag(960, 540, 0, 20, 10);
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
}

TEST_F(TouchTurn, ADragThatBeganOverTheUiDoesNotTurnTheModel) {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  engine::GameObject* button = engine::GameObject::Create("Button", true);
  button->transform()->SetParent(canvas->transform(), false);
  button->rectTransform()->SetSizeDelta({300, 100});
  button->AddComponent<engine::Image>();
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  Down(960, 540);
  Frames();
  EXPECT_TRUE(ctrl->isTouchOnModel);  // the hit test does not ask the UI
  for (int i = 1; i <= 10; ++i) {
    Move(960.0f + 20.0f * static_cast<float>(i), 540);
    Frames();
  }
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  Up(1160, 540);
  Frames();
}

// Through the UI camera: the image's collider counts only when the main
// camera's ray met nothing and CanUICamera is set.
TEST_F(TouchTurn, TheImageIsHitThroughTheUiCameraOnlyWhenAllowed) {
  ASSERT_TRUE(ui::UIManager::GetInst());
  engine::Camera* uiCamera = ui::UIManager::GetInst()->UICamera();
  ASSERT_TRUE(uiCamera);
  Frames();  // the UI root has placed its camera
  engine::GameObject* image = engine::GameObject::Create("ModelImage");
  engine::GameObject* pad = Child(image, "Pad");
  const engine::Vector3 spot(150, 950, 0);
  const engine::Ray ray = uiCamera->ScreenPointToRay(spot);
  // Far along the UI camera's parallel ray, where the main camera's ray
  // through the same point has long turned away.
  pad->transform()->SetPosition(ray.origin + ray.direction * 500.0f);
  pad->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
  ctrl->RTTextureObj = image;
  ctrl->CanUICamera = false;
  Drag(spot.x, spot.y, 20, 0, 10);
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  ctrl->CanUICamera = true;
  Drag(spot.x, spot.y, 20, 0, 10);
  // 200 px dragged; the first 40 px (before 0.5 cm) turn nothing.
  EXPECT_NEAR(ModelYaw(), -0.4f * 160.0f, 1e-3f);
}

TEST_F(TouchTurn, EachEnablingMakesNewRecognizersAndDisablingUnregistersThem) {
  auto pan = ctrl->panRecognizer, any = ctrl->anyTouchRecognizer;
  ASSERT_TRUE(pan && any);
  ctrl->gameObject()->SetActive(false);
  Drag(960, 540, 20, 0, 10);
  EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  ctrl->gameObject()->SetActive(true);
  EXPECT_NE(ctrl->panRecognizer, pan);
  EXPECT_NE(ctrl->anyTouchRecognizer, any);
  Drag(960, 540, 20, 0, 10);
  EXPECT_NEAR(ModelYaw(), -0.4f * 160.0f, 1e-3f);
}

// A finger that held the model while its screen was hidden lifts unseen:
// the model is not held any more when the screen shows again, so a drag
// that begins on empty space (or elsewhere off the model) does not turn it.
TEST_F(TouchTurn, AHoldThatEndedWhileDisabledDoesNotTurnTheModelLater) {
  const engine::Vector3 crate = Screen({-4, 0, 0});
  const MissCase cases[] = {{"empty space", 100, 100}, {"another object", crate.x, crate.y}};
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.what);
    Down(960, 540);
    Frames();
    ASSERT_TRUE(ctrl->isTouchOnModel);
    ctrl->gameObject()->SetActive(false);
    Frames();
    Up(960, 540);
    Frames();
    ctrl->gameObject()->SetActive(true);
    Frames();
    EXPECT_FALSE(ctrl->isTouchOnModel);
    Drag(c.x, c.y, 20, 0, 10);
    EXPECT_FLOAT_EQ(ModelYaw(), 0.0f);
  }
  // A drag that begins on the model turns it as before.
  Drag(960, 540, 20, 0, 10);
  EXPECT_NEAR(ModelYaw(), -0.4f * 160.0f, 1e-3f);
}

// A screen template names the model and its image by paths below the
// controller's object.
TEST_F(TouchTurn, ATemplateNamesTheModelAndItsImage) {
  auto t = engine::Template::Parse(R"({"name": "Viewer2", "children": [{"name": "Stage", "children": [
      {"name": "Pad"}]},
      {"name": "Image"}],
    "components": [{"type": "ZorvikRotateController", "rotateGameObject": "Stage", "RTTextureObj": "Image",
                    "CanUICamera": true}]})");
  ASSERT_TRUE(t);
  ctrl->gameObject()->SetActive(false);
  engine::GameObject* viewer = engine::Object::Instantiate(*t);
  auto* c = viewer->GetComponent<ZorvikRotateController>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->rotateGameObject.get(), viewer->transform()->Find("Stage")->gameObject());
  EXPECT_EQ(c->RTTextureObj.get(), viewer->transform()->Find("Image")->gameObject());
  EXPECT_TRUE(c->CanUICamera);
  EXPECT_TRUE(c->panRecognizer && c->anyTouchRecognizer);
}

TEST_F(TouchTurn, ScriptsPointTheControllerAtTheirModel) {
  ctrl->rotateGameObject = nullptr;
  Start();
  ASSERT_TRUE(Run(R"(
    local c = GameObject.Find("Viewer"):GetComponent("ZorvikRotateController")
    c.rotateGameObject = GameObject.Find("Model")
    c.CanUICamera = true
    READ = c.rotateGameObject.name .. " " .. tostring(c.CanUICamera) .. " " .. tostring(c.RTTextureObj)
    local added = GameObject.Find("Crate"):AddComponent("ZorvikRotateController")
    ADDED = tostring(added.CanUICamera)
  )"));
  EXPECT_EQ(Str("READ"), "Model true nil");
  EXPECT_EQ(Str("ADDED"), "false");
  Drag(960, 540, 20, 0, 10);
  EXPECT_NEAR(ModelYaw(), -0.4f * 160.0f, 1e-3f);
}

}  // namespace
