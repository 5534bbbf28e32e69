#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/objects/template.h"
#include "engine/text/raw_font.h"
#include "engine/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::Input;
using engine::Vector2;

class WidgetTest : public uitest::UiTest {};

TEST_F(WidgetTest, ValueEventsFireOnlyOnChange) {
  GameObject* go = AddRect(canvasObject, "W", {0, 0}, {200, 20});
  auto* toggle = go->AddComponent<engine::Toggle>();
  std::vector<bool> toggled;
  toggle->onValueChanged.AddListener([&](bool on) { toggled.push_back(on); });
  toggle->set_isOn(true);  // already on
  toggle->set_isOn(false);
  toggle->set_isOn(false);
  toggle->SetIsOnWithoutNotify(true);
  toggle->set_isOn(true);
  EXPECT_EQ(toggled, std::vector<bool>{false});
  EXPECT_TRUE(toggle->isOn());

  GameObject* sgo = AddRect(canvasObject, "S", {0, 100}, {200, 20});
  auto* slider = sgo->AddComponent<engine::Slider>();
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  slider->set_maxValue(10.0f);
  slider->set_value(3.0f);
  slider->set_value(3.0f);
  slider->set_value(25.0f);   // clamped to 10
  slider->set_value(12.0f);   // still 10: no event
  slider->SetValueWithoutNotify(4.4f);
  slider->set_wholeNumbers(true);  // 4.4 rounds to 4: an event
  slider->set_value(4.2f);         // rounds to 4: no event
  EXPECT_EQ(values, (std::vector<float>{3.0f, 10.0f, 4.0f}));
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);

  auto* dd = go->AddComponent<engine::Dropdown>();
  std::vector<int> picked;
  dd->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
  dd->AddOptions(std::vector<std::string>{"a", "b", "c"});
  dd->set_value(0);
  dd->set_value(2);
  dd->set_value(7);  // clamped to 2: no event
  EXPECT_EQ(picked, std::vector<int>{2});

  auto* field = go->AddComponent<engine::InputField>();
  std::vector<std::string> texts, ended;
  field->onValueChanged.AddListener([&](std::string t) { texts.push_back(t); });
  field->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });
  field->set_characterLimit(3);
  field->set_text("名字很长");  // cut by characters, not bytes
  field->set_text("名字很");
  EXPECT_EQ(field->text(), "名字很");
  EXPECT_EQ(texts, std::vector<std::string>{"名字很"});
  field->ActivateInputField();
  field->DeactivateInputField();
  field->DeactivateInputField();
  EXPECT_EQ(ended, std::vector<std::string>{"名字很"});
  // A password shows one mask character per character, broken bytes included.
  auto* shown = AddRect(canvasObject, "Shown", {0, 0}, {100, 20})->AddComponent<engine::Text>();
  field->set_textComponent(shown);
  field->contentType = engine::InputField::ContentType::Password;
  field->set_text(std::string("a\xff名"));
  EXPECT_EQ(shown->text(), "***");
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOnAndClicksFlipToggles) {
  GameObject* groupObj = AddRect(canvasObject, "Group", {0, 0}, {400, 100});
  auto* group = groupObj->AddComponent<engine::ToggleGroup>();
  engine::Toggle* t[3];
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    GameObject* g = AddRect(groupObj, "T" + std::to_string(i), {-120.0f + 120.0f * static_cast<float>(i), 0}, {100, 100});
    g->AddComponent<engine::Image>();
    t[i] = g->AddComponent<engine::Toggle>();
    t[i]->SetIsOnWithoutNotify(i == 0);
    t[i]->set_group(group);
    t[i]->onValueChanged.AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
  }
  Input::InjectTap(0, At(120, 0));  // T2
  Step();
  EXPECT_TRUE(t[2]->isOn());
  EXPECT_FALSE(t[0]->isOn());
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
  log.clear();
  Input::InjectTap(0, At(120, 0));  // the only one on stays on
  Step();
  EXPECT_TRUE(t[2]->isOn());
  EXPECT_TRUE(log.empty());
  group->allowSwitchOff = true;
  Input::InjectTap(0, At(120, 0));
  Step();
  EXPECT_FALSE(t[2]->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetTest, SliderFollowsThePointer) {
  GameObject* go = AddRect(canvasObject, "S", {0, 0}, {200, 20});
  go->AddComponent<engine::Image>();
  auto* slider = go->AddComponent<engine::Slider>();
  slider->set_maxValue(100.0f);
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Input::InjectPointerDown(0, At(-50, 0));  // a quarter along
  Step();
  Input::InjectPointerMove(0, At(50, 0));
  Step();
  Input::InjectPointerMove(0, At(500, 0));  // beyond the end: clamped
  Step();
  Input::InjectPointerUp(0, At(500, 0));
  Step();
  EXPECT_EQ(values, (std::vector<float>{25.0f, 75.0f, 100.0f}));
}

TEST_F(WidgetTest, ScrollRectDragsAndReportsItsPosition) {
  GameObject* view = AddRect(canvasObject, "View", {0, 0}, {200, 200});
  view->AddComponent<engine::Image>();
  view->AddComponent<engine::RectMask2D>();
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = engine::ScrollRect::MovementType::Clamped;
  scroll->inertia = false;
  GameObject* content = AddRect(view, "Content", {0, 0}, {200, 600});
  auto* crt = content->rectTransform();
  crt->SetAnchorMin({0, 1});
  crt->SetAnchorMax({1, 1});
  crt->SetPivot({0.5f, 1});
  crt->SetSizeDelta({0, 600});
  crt->SetAnchoredPosition({0, 0});
  scroll->set_content(crt);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // top in view
  std::vector<Vector2> positions;
  scroll->onValueChanged.AddListener([&](Vector2 p) { positions.push_back(p); });
  // A button in the content gets no click when the press turns into a scroll.
  GameObject* item = AddRect(content, "Item", {0, -50}, {200, 100});
  item->AddComponent<engine::Image>();
  int clicks = 0;
  item->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  Input::InjectPointerDown(0, At(0, 50));
  Step();
  Input::InjectPointerMove(0, At(0, 150));
  Step();
  Input::InjectPointerUp(0, At(0, 150));
  Step();
  EXPECT_EQ(clicks, 0);
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 100.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.75f);
  ASSERT_FALSE(positions.empty());
  // Clamped: dragging far down stops at the bottom.
  Input::InjectPointerDown(0, At(0, 0));
  Step();
  Input::InjectPointerMove(0, At(0, 90));
  Step();
  Input::InjectPointerMove(0, At(0, 2000));
  Step();
  Input::InjectPointerUp(0, At(0, 2000));
  Step();
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 400.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
  scroll->set_verticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 200.0f);
  // Outside the mask the content is not hit.
  EXPECT_EQ(Input::RaycastUI(At(0, 150)), nullptr);
}

TEST_F(WidgetTest, CanvasScalerAndRootPlacement) {
  auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {400, 600};
  scaler->matchWidthOrHeight = 0.0f;  // width: 800/400
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
  scaler->matchWidthOrHeight = 0.5f;  // between 2 (width) and 1 (height), in log space
  EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2.0f), 1e-5f);
  scaler->matchWidthOrHeight = 0.0f;
  canvas->UpdateRootPlacement();
  const engine::Rect r = canvasObject->rectTransform()->rect();
  EXPECT_FLOAT_EQ(r.width, 400.0f);
  EXPECT_FLOAT_EQ(r.height, 300.0f);
  // A full-stretch child covers the whole screen whatever the scale.
  GameObject* full = AddRect(canvasObject, "Full", {0, 0}, {0, 0});
  full->rectTransform()->SetAnchorMin({0, 0});
  full->rectTransform()->SetAnchorMax({1, 1});
  full->AddComponent<engine::Image>();
  EXPECT_EQ(Input::RaycastUI({1, 1}), full);
  EXPECT_EQ(Input::RaycastUI({799, 599}), full);
  EXPECT_EQ(Input::RaycastUI({801, 300}), nullptr);
  // The root follows a change of screen size at the next frame.
  engine::Screen::SetResolution(1000, 600);
  Step();
  EXPECT_FLOAT_EQ(canvasObject->rectTransform()->rect().width, 400.0f);  // matched on width
  EXPECT_FLOAT_EQ(canvasObject->rectTransform()->rect().height, 240.0f);
}

// The UI root's shape: the canvas's camera hangs below the canvas, whose
// scale (from a view 5.8 high) would put it 9.67 in front of the camera,
// not at planeDistance 10. Placing the canvas in front of its camera moved
// both every frame; the canvas keeps its place, the camera rides with it,
// and the camera still sees the canvas where the screen mapping puts it.
TEST_F(WidgetTest, ACameraBelowItsCanvasKeepsBothInPlace) {
  GameObject* camObj = GameObject::Create("UICamera");
  camObj->transform()->SetParent(canvasObject->transform(), false);
  camObj->transform()->SetLocalPosition({0, 0, -1000});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 2.9f;
  canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  canvas->planeDistance = 10;
  canvas->set_worldCamera(cam);
  GameObject* btn = AddRect(canvasObject, "Btn", {150, 0}, {100, 100});
  btn->AddComponent<engine::Image>();
  for (int i = 0; i < 20; ++i) Step();
  const engine::Vector3 canvasAt = canvasObject->transform()->position(), cameraAt = camObj->transform()->position();
  for (int i = 20; i < 400; ++i) Step();
  EXPECT_EQ(canvasObject->transform()->position(), canvasAt);
  EXPECT_EQ(camObj->transform()->position(), cameraAt);
  EXPECT_NEAR(canvasObject->transform()->lossyScale().y, 5.8f / 600.0f, 1e-7f);
  const Vector2 sp = engine::RectTransformUtility::WorldToScreenPoint(cam, btn->transform()->position());
  EXPECT_NEAR(sp.x, 550.0f, 1e-2f);
  EXPECT_NEAR(sp.y, 300.0f, 1e-2f);
  EXPECT_EQ(Input::RaycastUI(At(190, 40)), btn);
}

TEST_F(WidgetTest, CameraAndWorldCanvasesMapThroughTheirCamera) {
  GameObject* camObj = GameObject::Create("UICamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  camObj->transform()->SetPosition({100, 50, -20});
  camObj->transform()->SetEulerAngles({0, 30, 0});
  canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  canvas->set_worldCamera(cam);
  canvas->planeDistance = 10;
  GameObject* btn = AddRect(canvasObject, "Btn", {150, 0}, {100, 100});
  btn->AddComponent<engine::Image>();
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    cam->orthographic = ortho;
    cam->orthographicSize = 3;
    EXPECT_EQ(Input::RaycastUI(At(150, 0)), btn);
    EXPECT_EQ(Input::RaycastUI(At(190, 40)), btn);
    EXPECT_EQ(Input::RaycastUI(At(0, 0)), nullptr);
    // The UI camera sees the button where the screen mapping puts it.
    const Vector2 sp = engine::RectTransformUtility::WorldToScreenPoint(cam, btn->transform()->position());
    EXPECT_NEAR(sp.x, 550.0f, 1e-2f);
    EXPECT_NEAR(sp.y, 300.0f, 1e-2f);
    Vector2 local;
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(btn->rectTransform(), At(160, -20),
                                                                                 nullptr, local));
    EXPECT_NEAR(local.x, 10.0f, 1e-2f);
    EXPECT_NEAR(local.y, -20.0f, 1e-2f);
  }
  // A world-space canvas is hit through the main camera.
  canvas->set_worldCamera(nullptr);
  canvas->renderMode = engine::RenderMode::WorldSpace;
  camObj->SetTag("MainCamera");
  cam->orthographic = false;
  camObj->transform()->SetPosition({0, 0, 0});
  camObj->transform()->SetRotation(engine::kIdentity);
  auto* crt = canvasObject->rectTransform();
  crt->SetSizeDelta({100, 100});
  crt->SetLocalScale({0.01f, 0.01f, 0.01f});
  crt->SetPosition({0, 0, 10});
  btn->rectTransform()->SetAnchoredPosition({0, 0});
  EXPECT_EQ(Input::RaycastUI({400, 300}), btn);
  EXPECT_EQ(Input::RaycastUI({10, 10}), nullptr);
  camObj->transform()->SetEulerAngles({0, 180, 0});  // looking away
  EXPECT_EQ(Input::RaycastUI({400, 300}), nullptr);
}

TEST_F(WidgetTest, TextSizeEstimates) {
  GameObject* go = AddRect(canvasObject, "T", {0, 0}, {100, 30});
  auto* text = go->AddComponent<engine::Text>();
  text->fontSize = 20;
  // The tags take no room: the width is the shaped width of what shows.
  enginetest::RawFont raw;
  text->set_text("<color=#ff0000>ab</color>名字");
  EXPECT_NEAR(text->preferredWidth(), raw.Advance("ab名字", 20.0f), 1e-3f);
  // Twenty letters are wider than the 100 wide rect: the first line wraps
  // into as many lines as its width needs, and "x" takes one more.
  const std::string letters = "abcdefghijklmnopqrst";
  ASSERT_GT(raw.Advance(letters, 20.0f), 100.0f);
  text->set_text(letters + "\nx");
  const float pitch = raw.Pitch(20.0f);
  const float wrapped = text->preferredHeight();
  EXPECT_GE(wrapped, 3 * pitch - 1e-3f);
  EXPECT_NEAR(wrapped / pitch, std::round(wrapped / pitch), 1e-3f) << "whole lines";
  text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  EXPECT_NEAR(text->preferredHeight(), 2 * pitch, 1e-3f);
}

TEST_F(WidgetTest, TemplatesCarryWidgetsAndInstantiateClonesThem) {
  const char* json = R"({
    "name": "Panel", "rect": true, "sizeDelta": [300, 300],
    "components": [
      {"type": "Image", "sprite": "ui_bg", "color": [1, 0, 0, 0.5], "raycastTarget": true},
      {"type": "ScrollRect", "content": "Content", "horizontal": false}
    ],
    "children": [
      {"name": "Content", "sizeDelta": [300, 900]},
      {"name": "Ok", "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
      {"name": "Check", "components": [{"type": "Toggle", "isOn": false, "graphic": "Mark"}],
       "children": [{"name": "Mark", "components": [{"type": "Image"}]}]},
      {"name": "Level", "components": [{"type": "Slider", "minValue": 1, "maxValue": 5, "value": 3, "wholeNumbers": true}]}
    ]})";
  auto tpl = engine::Template::Parse(json);
  ASSERT_TRUE(tpl);
  GameObject* panel = engine::Object::Instantiate(*tpl, canvasObject->transform());
  ASSERT_TRUE(panel);
  auto* img = panel->GetComponent<engine::Image>();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->spriteName(), "ui_bg");
  EXPECT_FLOAT_EQ(img->color.value().a, 0.5f);
  auto* scroll = panel->GetComponent<engine::ScrollRect>();
  ASSERT_TRUE(scroll);
  EXPECT_FALSE(scroll->horizontal);
  ASSERT_TRUE(scroll->content());
  EXPECT_EQ(scroll->content()->gameObject()->name(), "Content");
  auto* ok = panel->transform()->Find("Ok")->gameObject()->GetComponent<engine::Button>();
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->interactable());
  auto* check = panel->transform()->Find("Check")->gameObject()->GetComponent<engine::Toggle>();
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->isOn());
  ASSERT_TRUE(check->graphic());
  EXPECT_EQ(check->graphic()->gameObject()->name(), "Mark");
  auto* level = panel->transform()->Find("Level")->gameObject()->GetComponent<engine::Slider>();
  ASSERT_TRUE(level);
  EXPECT_FLOAT_EQ(level->value(), 3.0f);
  EXPECT_FLOAT_EQ(level->maxValue(), 5.0f);

  // A clone of the live panel refers to its own content, not the original's,
  // and carries persistent listeners but not run-time ones.
  int persistent = 0, runtime = 0;
  ok->onClick.AddPersistentListener([&] { ++persistent; });
  ok->onClick.AddListener([&] { ++runtime; });
  GameObject* copy = engine::Object::Instantiate(panel, canvasObject->transform());
  ASSERT_TRUE(copy);
  auto* copyScroll = copy->GetComponent<engine::ScrollRect>();
  ASSERT_TRUE(copyScroll && copyScroll->content());
  EXPECT_NE(copyScroll->content(), scroll->content());
  EXPECT_TRUE(copyScroll->content()->IsChildOf(copy->transform()));
  auto* copyOk = copy->transform()->Find("Ok")->gameObject()->GetComponent<engine::Button>();
  ASSERT_TRUE(copyOk);
  EXPECT_FALSE(copyOk->interactable());
  EXPECT_EQ(copyOk->onClick.GetPersistentEventCount(), 1);
  EXPECT_EQ(copyOk->onClick.GetRuntimeEventCount(), 0);
  EXPECT_EQ(copy->transform()->Find("Check")->gameObject()->GetComponent<engine::Toggle>()->graphic()->gameObject(),
            copy->transform()->Find("Check/Mark")->gameObject());
}

// A template's image takes the sprite the registered lookup finds for its
// name, and keeps a name the lookup does not know as a name alone; a copy
// of a live image keeps the original's sprite and asks nothing.
TEST_F(WidgetTest, ATemplatesSpriteNameBringsTheSpriteTheLookupFinds) {
  auto logo = std::make_shared<engine::Sprite>("Logo");
  std::vector<std::string> asked;
  engine::Image::SetTemplateSpriteLookup([&](const std::string& name) -> std::shared_ptr<engine::Sprite> {
    asked.push_back(name);
    return name == "Logo" ? logo : nullptr;
  });
  auto tpl = engine::Template::Parse(R"({"name": "Panel", "rect": true, "children": [
    {"name": "Known", "components": [{"type": "Image", "sprite": "Logo"}]},
    {"name": "Unknown", "components": [{"type": "Image", "sprite": "UI/Common/Absent"}]},
    {"name": "None", "components": [{"type": "Image"}]}]})");
  ASSERT_TRUE(tpl);
  GameObject* panel = engine::Object::Instantiate(*tpl, canvasObject->transform());
  ASSERT_TRUE(panel);
  auto image = [](GameObject* root, const char* path) {
    return root->transform()->Find(path)->gameObject()->GetComponent<engine::Image>();
  };
  EXPECT_EQ(image(panel, "Known")->sprite(), logo);
  EXPECT_EQ(image(panel, "Known")->spriteName(), "Logo");
  EXPECT_EQ(image(panel, "Unknown")->sprite(), nullptr);
  EXPECT_EQ(image(panel, "Unknown")->spriteName(), "UI/Common/Absent");
  EXPECT_EQ(image(panel, "None")->sprite(), nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"Logo", "UI/Common/Absent"}));
  asked.clear();
  GameObject* copy = engine::Object::Instantiate(panel, canvasObject->transform());
  ASSERT_TRUE(copy);
  EXPECT_EQ(image(copy, "Known")->sprite(), logo);
  EXPECT_EQ(image(copy, "Unknown")->spriteName(), "UI/Common/Absent");
  EXPECT_TRUE(asked.empty());
  engine::Image::SetTemplateSpriteLookup(nullptr);
}

// A graphic that names a built-in material by its path draws with it (the
// same material for every copy); a path that names none leaves the
// graphic's own, with a warning.
TEST_F(WidgetTest, AGraphicDrawsWithTheBuiltInMaterialItsTemplateNames) {
  engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
  const auto shared = engine::Resources::Load<engine::Material>("Material/UI_NoAlpha");
  ASSERT_NE(shared, nullptr);
  engine::LogCapture log;
  auto tpl = engine::Template::Parse(R"({"name": "Panel", "rect": true, "children": [
    {"name": "Picture", "components": [{"type": "Image", "material": "Material/UI_NoAlpha"}]},
    {"name": "Line", "components": [{"type": "Text", "text": "a", "material": "Material/UI_NoAlpha"}]},
    {"name": "Lost", "components": [{"type": "Image", "material": "Material/Absent"}]}]})");
  ASSERT_TRUE(tpl);
  GameObject* panel = engine::Object::Instantiate(*tpl, canvasObject->transform());
  auto graphic = [](GameObject* root, const char* path) {
    return root->transform()->Find(path)->gameObject()->GetComponent<engine::Graphic>();
  };
  EXPECT_EQ(graphic(panel, "Picture")->material(), shared);
  EXPECT_EQ(graphic(panel, "Line")->material(), shared);
  EXPECT_NE(graphic(panel, "Lost")->material(), shared);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Material/Absent"));
  GameObject* copy = engine::Object::Instantiate(panel, canvasObject->transform());
  EXPECT_EQ(graphic(copy, "Picture")->material(), shared);
}

// A graphic whose mesh build drops other graphics and makes one, as a rich
// text does with its pictures.
class Dropper : public engine::Graphic {
 public:
  std::vector<engine::Graphic*> disables;
  engine::GameObject* destroys = nullptr;
  engine::GameObject* under = nullptr;
  engine::Image* made = nullptr;
  void OnPopulateMesh(engine::VertexHelper& vh) override {
    Graphic::OnPopulateMesh(vh);
    for (engine::Graphic* g : disables) g->SetEnabled(false);
    disables.clear();
    if (destroys) engine::Object::DestroyImmediate(destroys);
    destroys = nullptr;
    if (under && !made) {
      engine::GameObject* go = engine::GameObject::Create("Made", true);
      go->transform()->SetParent(under->transform(), false);
      made = go->AddComponent<engine::Image>();
    }
  }
};

// The frame's mesh pass builds what is still listed after a build dropped
// graphics: not the ones disabled or destroyed, every other one, and the
// one made (there or at the next frame), over many graphics.
TEST_F(WidgetTest, AMeshBuildThatDropsGraphicsLeavesTheRestBuilt) {
  std::vector<engine::Image*> images;
  auto* dropper = AddRect(canvasObject, "Dropper", {0.0f, 0.0f}, {20.0f, 20.0f})->AddComponent<Dropper>();
  for (int i = 0; i < 300; ++i)
    images.push_back(AddRect(canvasObject, "Image" + std::to_string(i), {0.0f, 0.0f}, {10.0f, 10.0f})
                         ->AddComponent<engine::Image>());
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::vector<int> builds;
  for (engine::Image* img : images) builds.push_back(img->meshBuilds());
  // Marked so that every one builds again; the dropper first (it was
  // enabled first) drops three further on and makes one.
  for (engine::Image* img : images) img->SetVerticesDirty();
  dropper->SetVerticesDirty();
  dropper->disables = {images[10], images[200]};
  dropper->destroys = images[150]->gameObject();
  dropper->under = canvasObject;
  engine::Image* destroyed = images[150];
  engine::Engine::Get().Step(1.0f / 60.0f);
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i] == destroyed) continue;
    if (i == 10 || i == 200) {
      EXPECT_EQ(images[i]->meshBuilds(), builds[i]) << "disabled graphic " << i << " was built";
    } else {
      EXPECT_EQ(images[i]->meshBuilds(), builds[i] + 1) << "graphic " << i << " was not built";
    }
  }
  ASSERT_NE(dropper->made, nullptr);
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_GE(dropper->made->meshBuilds(), 1);
}

}  // namespace
