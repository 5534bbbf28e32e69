// UITools and the toast as scripts see them, in a real script state; and the
// install through the script manager's binders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/objects/component_registry.h"
#include "engine/core/time.h"
#include "script/lua_bindings.h"
#include "lua/state.h"
#include "script/script_fixture.h"
#include "tools_fixture.h"
#include "ui/root/tools/ui_message_info_update.h"

namespace ui_tools_test {
namespace {

using ui::UITools;

// Each test gets its own Lua state with the script bridge and the UITools bindings, on top of the
// engine set up by the base fixture. Engine objects are handed to scripts as globals, and results
// come back as text through Str.
class ScriptTools : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    script::BindScriptBridge(lua_);
    ui::BindUiTools(lua_);
  }
  void TearDown() override {
    // The state closes before the base fixture tears down, so callbacks and object handles still
    // held by the script are let go first.
    lua_.Close();
    ToolsFixture::TearDown();
  }
  // ASSERT_TRUE leaves only this helper, so a test goes on after a failed chunk, already marked as
  // failed.
  void Run(const std::string& code) { ASSERT_TRUE(lua_.DoString(code)) << code; }
  // Runs a chunk that must fail; the error text is the log's last error line.
  std::string Fails(const std::string& code) {
    // Cleared first, so that an error logged by an earlier step cannot pass for this chunk's own.
    // With no error logged the result is empty, and a search for the expected text then fails.
    log_.Clear();
    EXPECT_FALSE(lua_.DoString(code)) << code;
    const auto lines = log_.lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->type == engine::LogType::Error) return it->text;
    return "";
  }
  std::string Str(const std::string& expr) {
    // The value travels as text through the global __r: nil arrives as "nil", a boolean as "true"
    // or "false", an enum as its number. The argument must be an expression, since it is placed
    // inside a call to tostring.
    Run("__r = tostring(" + expr + ")");
    return lua_.GetGlobal("__r").AsString();
  }
  lua::State lua_;
};

TEST_F(ScriptTools, SpritesByTableTypeAndIdWithCallbacks) {
  engine::Image* img = NewImage();
  lua_.SetGlobal("img", img);
  Run("done = 0; loaded = nil");
  // Three requests for one image are made before any is settled. Ids 10, 11 and 12 stand for
  // icon_a, icon_b and icon_c, and the last one asked for must be the picture left, with its
  // callback run once.
  Run("UITools.SetImageSprite(img, 1, 10)");
  Run("UITools.SetImageSprite(img, 1, 11, 77)");
  Run("UITools.SetImageSpriteWithCallback(img, 1, 12, function() done = done + 1 end)");
  Run("UITools.LoadSpriteAsync(0, 1, function(s) loaded = s.name end, true)");
  // The loads are asynchronous, so the image and both callbacks are checked only after this.
  Settle();
  EXPECT_EQ(Str("img.sprite.name"), "icon_c");
  EXPECT_EQ(Str("done"), "1");
  EXPECT_EQ(Str("loaded"), "head_1");
  Run("UITools.SetImageSpriteWithCallback(img, 1, 10, nil)");  // no callback
  Settle();
  EXPECT_EQ(SpriteOf(img), "icon_a");

  struct Case {
    const char* code;
    const char* error;
  };
  // Too few arguments, a string where a number belongs, or a missing callback must each raise an
  // error that names the method, so that a script's author can find the bad call.
  const Case cases[] = {
      {"UITools.SetImageSprite(img, 1)", "invalid arguments to method: UITools.SetImageSprite"},
      {"UITools.SetImageSprite(img, 'x', 1)", "invalid arguments to method: UITools.SetImageSprite"},
      {"UITools.LoadSpriteAsync(1, 10)", "invalid arguments to method: UITools.LoadSpriteAsync"},
      {"UITools.GetObjByFindChild()", "invalid arguments to method: UITools.GetObjByFindChild"},
      {"UITools.GetComponentInChildren(img)", "invalid arguments to method: UITools.GetComponentInChildren"},
      {"UITools.CaptureScreen(1, 2)", "invalid arguments to method: UITools.CaptureScreen"},
  };
  for (const auto& c : cases) EXPECT_NE(Fails(c.code).find(c.error), std::string::npos) << c.code;
}

TEST_F(ScriptTools, ButtonsGreyLooksAndLookups) {
  // The grey material comes from this file, so it is written before a grey look is asked for.
  dir_.Write("data/Resources/Material/DefaultGray.mat.json", R"({"shader":"UI/Gray"})");
  auto* root = engine::GameObject::Create("Root", true);
  auto* btn = engine::GameObject::Create("Btn", true);
  btn->transform()->SetParent(root->transform());
  auto* img = btn->AddComponent<engine::Image>();
  img->set_sprite(std::make_shared<engine::Sprite>("up"));
  auto* button = btn->AddComponent<engine::Button>();
  button->transition = engine::Selectable::Transition::SpriteSwap;
  lua_.SetGlobal("root", root);
  Run("b = UITools.GetObjByFindChild(root, 'Btn')");
  // The 2 selects the disabled state: sprite 11, icon_b, ends up in disabledSprite and the visible
  // picture is not the target.
  Run("UITools.SetButtonSpriteState(b, 1, 11, 2)");
  // Greying needs the disabled sprite to be there already, so the load has to finish first.
  Settle();
  ASSERT_TRUE(button->spriteState().disabledSprite);
  Run("UITools.SetButtonGray(b, true)");
  EXPECT_EQ(SpriteOf(img), "icon_b");
  // This grey look works through the material, while SetButtonGray above swapped the sprite. The
  // return value says whether there was an image to change: true here, false for nil below.
  EXPECT_EQ(Str("UITools.SetGrayImageType(UITools.GetComponentInChildren(root, 'Image'), true)"), "true");
  EXPECT_EQ(img->material(), UITools::grayMaterial());
  EXPECT_EQ(Str("UITools.SetGrayImageType(nil, true)"), "false");
  Run("UITools.SetGrayImageGo(root, false, 'Btn')");
  EXPECT_NE(img->material(), UITools::grayMaterial());
  // The root has no Image of its own, so the colour on the button's image shows that the call
  // reaches the children.
  Run("UITools.SetImagesColorInChildren(root, 0, 1, 0, 1)");
  EXPECT_EQ(img->color, engine::Color(0, 1, 0, 1));
  Run("UITools.SetRectSize(b, 30, 20)");
  EXPECT_FLOAT_EQ(btn->rectTransform()->rect().width, 30.0f);
  // The third argument sets the found object's active state, so this lookup also hides the button.
  // The next lookup still finds it, because a search under a given root includes inactive
  // children.
  Run("hidden = UITools.GetObjByFindChild(root, 'Btn', false)");
  EXPECT_FALSE(btn->activeSelf());
  EXPECT_EQ(Str("UITools.GetComponentByFindChild(root, 'Btn', 'Button') ~= nil"), "true");
  EXPECT_EQ(Str("UITools.GetObjByFindChild(nil, 'Btn')"), "nil");  // inactive now: not found scene-wide
}

// A script that greys a button in the same breath as it asks for the
// button's disabled sprite: the first grey comes before the load and finds
// no disabled sprite. The button keeps its picture meanwhile, and once the
// sprite is there the button greys and comes back as any other.
TEST_F(ScriptTools, AButtonGreyedBeforeItsDisabledSpriteLoadsKeepsItsPictureAndGreysOnceItHasOne) {
  auto* btn = engine::GameObject::Create("Btn", true);
  auto* img = btn->AddComponent<engine::Image>();
  img->set_sprite(std::make_shared<engine::Sprite>("up"));
  auto* button = btn->AddComponent<engine::Button>();
  button->transition = engine::Selectable::Transition::SpriteSwap;
  lua_.SetGlobal("b", btn);
  Run("UITools.SetButtonSpriteState(b, 1, 11, 2)");
  // No Settle comes between the two calls, so the disabled sprite is still on its way.
  Run("UITools.SetButtonGray(b, true)");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Please Set Disabled Sprite for Btn"));
  EXPECT_EQ(SpriteOf(img), "up");
  Settle();
  ASSERT_TRUE(button->spriteState().disabledSprite);
  struct Step {
    bool gray;
    const char* shows;
  };
  // Normal comes first, to show that undoing the grey that failed does not lose "up". The second
  // round shows that the normal picture is still remembered after a full change to icon_b and
  // back.
  const Step steps[] = {{false, "up"}, {true, "icon_b"}, {false, "up"}, {true, "icon_b"}};
  for (const Step& st : steps) {
    Run(std::string("UITools.SetButtonGray(b, ") + (st.gray ? "true" : "false") + ")");
    EXPECT_EQ(SpriteOf(img), st.shows) << (st.gray ? "grey" : "normal");
  }
}

TEST_F(ScriptTools, FlagsEventsAndHidingTheUi) {
  auto* cam = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
  auto* events = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  // HideAllUI switches the camera given here, and the event switch acts on the event system given
  // in the next line. Both are supplied as functions.
  script::PanelManager::SetUiRoot({}, [cam] { return cam; });
  UITools::SetEventSystemSource([events] { return events; });
  EXPECT_EQ(Str("UITools.IsPassedEvent"), "false");
  Run("UITools.IsPassedEvent = true");
  EXPECT_TRUE(UITools::IsPassedEvent);
  Run("UITools.EnableUIEvent = false");
  EXPECT_FALSE(events->enabled());
  EXPECT_EQ(Str("UITools.EnableUIEvent"), "nil");  // write-only
  Run("UITools.HideAllUI(true)");
  EXPECT_FALSE(cam->enabled());
  // Showing the UI again also turns the event system back on, which EnableUIEvent had switched off
  // above.
  Run("UITools.HideAllUI(false)");
  EXPECT_TRUE(cam->enabled());
  EXPECT_TRUE(events->enabled());
}

TEST_F(ScriptTools, CapturesInBothForms) {
  engine::Screen::SetResolution(40, 30);
  // Each capture also writes a file under this path, and the call fails if the folder is missing.
  std::filesystem::create_directories(engine::Application::persistentDataPath());
  auto* tools = engine::GameObject::Create("Tools")->AddComponent<UITools>();
  auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  lua_.SetGlobal("tools", tools);
  lua_.SetGlobal("cam", cam);
  // The form without a camera takes just a rect. A fractional size is cut down, so 10.7 gives 10
  // pixels.
  Run("t = UITools.CaptureScreen({x = 0, y = 0, width = 10.7, height = 5})");
  EXPECT_EQ(Str("t.width .. 'x' .. t.height"), "10x5");
  Run("t2 = tools:CaptureScreen(cam, {x = 0, y = 0, width = 6, height = 4})");
  EXPECT_EQ(Str("t2.width"), "6");
  // The same camera form written as a plain function with the object passed first. The binding has
  // to tell it from the rect-only form by its arguments.
  Run("t3 = UITools.CaptureScreen(tools, cam, {x = 0, y = 0, width = 3, height = 2})");
  EXPECT_EQ(Str("t3.height"), "2");
  EXPECT_TRUE(std::filesystem::exists(UITools::ScreenShotPath()));
  // A rect whose size is no number, or past any texture, is refused with an
  // error in both forms, and no texture comes back.
  for (const char* size : {"width = 0/0, height = 4", "width = 1e20, height = 4", "width = 4, height = -1e20",
                           "width = math.huge, height = 4", "width = 4, height = 100000"}) {
    const std::string rect = std::string("{x = 0, y = 0, ") + size + "}";
    EXPECT_NE(Fails("t5 = UITools.CaptureScreen(" + rect + ")").find("no capture of"), std::string::npos) << size;
    EXPECT_NE(Fails("t5 = tools:CaptureScreen(cam, " + rect + ")").find("no capture of"), std::string::npos) << size;
    // The error ends the chunk before the assignment, so t5 is never set.
    EXPECT_EQ(Str("t5"), "nil") << size;
  }
  // A capture that cannot be written ends the call with an error.
  engine::Application::SetPersistentDataPath(dir_.str("no/such/folder"));
  EXPECT_NE(Fails("t4 = UITools.CaptureScreen({x = 0, y = 0, width = 4, height = 4})").find("CaptureScreen"),
            std::string::npos);
  EXPECT_EQ(Str("t4"), "nil");
}

// A rect whose corner is no number, or lies past where any target has a
// pixel, is refused in both forms: no texture comes back and the last
// capture's file stays as it was.
TEST_F(ScriptTools, CaptureAtACornerOfNoNumberIsRefused) {
  engine::Screen::SetResolution(40, 30);
  std::filesystem::create_directories(engine::Application::persistentDataPath());
  auto* tools = engine::GameObject::Create("Tools")->AddComponent<UITools>();
  auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  lua_.SetGlobal("tools", tools);
  lua_.SetGlobal("cam", cam);
  // The reference capture is 7 by 5 while the refused ones ask for 4 by 4, so a file written by
  // mistake would differ from it.
  Run("t = UITools.CaptureScreen({x = 2, y = 3, width = 7, height = 5})");
  const auto Bytes = [] {
    std::ifstream in(UITools::ScreenShotPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string last = Bytes();
  // Without this, a missing file would compare equal to itself as two empty strings.
  ASSERT_FALSE(last.empty());
  // Beside the values that are not finite, 1e20 and 3e9 in either direction lie outside a 32-bit
  // integer, whose limit is about 2.1e9.
  for (const char* corner : {"x = 0/0, y = 0", "x = 0, y = -(0/0)", "x = math.huge, y = 0", "x = 0, y = -math.huge",
                             "x = 1e20, y = 0", "x = 0, y = -3e9", "x = 3e9, y = 3e9"}) {
    const std::string rect = std::string("{") + corner + ", width = 4, height = 4}";
    EXPECT_NE(Fails("t5 = UITools.CaptureScreen(" + rect + ")").find("no capture at"), std::string::npos) << corner;
    EXPECT_NE(Fails("t5 = tools:CaptureScreen(cam, " + rect + ")").find("no capture at"), std::string::npos)
        << corner;
    EXPECT_EQ(Str("t5"), "nil") << corner;
    EXPECT_EQ(Bytes(), last) << corner;
  }
  // A corner off the screen but within reach still captures, as before.
  Run("t6 = UITools.CaptureScreen({x = -2, y = 100, width = 3, height = 2})");
  // The texture keeps the size asked for, although the screen is only 40 by 30 and the rect lies
  // above it.
  EXPECT_EQ(Str("t6.width .. 'x' .. t6.height"), "3x2");
}

TEST_F(ScriptTools, ToastsAndTheirEndModes) {
  auto* go = engine::GameObject::Create("Toast", true);
  auto* text = engine::GameObject::Create("Text", true);
  text->transform()->SetParent(go->transform());
  text->AddComponent<engine::Text>();
  auto* toast = go->AddComponent<ui::UI_MessageInfo_Update>();
  // The path is relative to the toast's own object, so the text must be its child.
  toast->m_Text.set_path("Text");
  lua_.SetGlobal("toast", toast);
  // Scripts can reach the enum both as a global and through the toast's class, and its values are
  // plain numbers.
  EXPECT_EQ(Str("CompleteEventTypeEnum.Destory"), "2");
  EXPECT_EQ(Str("UI_MessageInfo_Update.CompleteEventTypeEnum.Hide"), "1");
  Run("toast.m_CompleteType = CompleteEventTypeEnum.Hide");
  EXPECT_EQ(toast->m_CompleteType, ui::CompleteEventTypeEnum::Hide);
  EXPECT_EQ(Str("toast.m_CompleteType"), "1");
  Run("ended = 0; toast:SetCompleteFunc(function() ended = ended + 1 end)");
  // The toast has only a text child, so the icon, head and button calls here and below must get by
  // without their targets and raise no error.
  Run("toast:SetMessageInfoText('hello'); toast:SetMessageInfoIcon(1, 0); toast:SetMessageTaskIcon(1, 10)");
  Run("toast:SetMessageHeadIcon(0); toast:SetMessageButton(3, nil)");
  EXPECT_EQ(text->GetComponent<engine::Text>()->text(), "hello");
  Run("toast:Update()");  // no animation: the check does nothing
  EXPECT_EQ(Str("ended"), "0");
  // Finishing runs the completion function and then the end mode shows: Hide leaves the object
  // inactive rather than destroyed.
  Run("toast:FinishEvent()");
  EXPECT_EQ(Str("ended"), "1");
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(Str("UITools.GetComponentInChildren(toast.gameObject, 'UI_MessageInfo_Update')"), "nil");  // inactive
  // A completion function may hand over to another one while it runs.
  Run("toast:SetCompleteFunc(function() ended = ended + 1; "
      "toast:SetCompleteFunc(function() ended = ended + 10 end) end)");
  // ended stands at 1. The first finish adds 1 and installs the second function, the next adds 10,
  // giving 12. The new function must survive the call that set it, and must not run within it.
  Run("toast:FinishEvent(); toast:FinishEvent()");
  EXPECT_EQ(Str("ended"), "12");
}

// Here the script manager makes the state, so the bindings must arrive through the install and not
// by a direct bind as in ScriptTools.
class InstalledTools : public script_test::ScriptFixture {};

TEST_F(InstalledTools, EveryNewScriptStateHasTheClasses) {
  // The install comes before Start, so that the classes are in place when the state is created.
  ui::InstallUiTools();
  Start();
  ASSERT_TRUE(Run("kinds = type(UITools.SetImageSprite) .. type(UI_MessageInfo_Update) .. "
                  "tostring(CompleteEventTypeEnum.None)"));
  // The three parts run together: "function" for the method, "table" for the class and "0" for the
  // enum value None.
  EXPECT_EQ(Str("kinds"), "functiontable0");
  // The component names must also be registered with the engine, which is separate from being
  // visible to scripts.
  EXPECT_TRUE(engine::ComponentRegistry::Find("UI_MessageInfo_Update"));
  EXPECT_TRUE(engine::ComponentRegistry::Find("RectFixedScale"));
  EXPECT_TRUE(engine::ComponentRegistry::Find("UIButtonHelper"));
}

}  // namespace
}  // namespace ui_tools_test
