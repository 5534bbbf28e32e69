// A panel closed and opened again at once, on the booted client with the
// shipped scripts and bundles: the panel that goes hears its OnDestroy
// before the panel that comes hears its Awake, so that what the new one's
// module keeps (its panel, its widgets) is not wiped by the old one's end.
#include <gtest/gtest.h>

#include <string>

#include "client_test_support.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"

namespace {

class PanelReopen : public client_test::BootedClient {
 protected:
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  static lua::State& Lua() { return *script::LuaManager::Find()->state(); }
  static bool Run(const std::string& code) { return Lua().DoString(code, "test"); }
  static std::string HintText() {
    engine::GameObject* hint = engine::GameObject::Find("UI_Hint_Panel");
    engine::Transform* t = hint ? hint->transform()->Find("Text_Content") : nullptr;
    auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : std::string("<none>");
  }
  // Frames until the hint panel shows the text (at most two seconds).
  static bool HintShows(const std::string& text) {
    for (int i = 0; i < 120; ++i) {
      if (HintText() == text) return true;
      Frames(1);
    }
    return false;
  }
};

// The hint panel's button closes it, and the client asks for a hint again in
// the same frame: the new panel comes, and the hints after it still show on
// it, as the module still knows its panel.
TEST_F(PanelReopen, AHintClosedAndAskedForAgainInOneFrameKeepsShowingTheHintsThatFollow) {
  Boot();
  ASSERT_TRUE(Run("UICtrlManager.ShowHint('first')"));
  ASSERT_TRUE(HintShows("first"));
  Frames(5);
  engine::GameObject* first = engine::GameObject::Find("UI_Hint_Panel");
  ASSERT_NE(first, nullptr);
  // The module's own calls, in the order it hears them.
  ASSERT_TRUE(Run("HEARD = {}\n"
                  "local awake, gone = UI_Hint_Panel.Awake, UI_Hint_Panel.OnDestroy\n"
                  "UI_Hint_Panel.Awake = function(go) HEARD[#HEARD + 1] = 'Awake'; awake(go) end\n"
                  "UI_Hint_Panel.OnDestroy = function() HEARD[#HEARD + 1] = 'OnDestroy'; gone() end"));
  engine::LogCapture log;
  ASSERT_TRUE(Run("UI_Hint_Panel.OnOkClick(UI_Hint_Panel)\n"
                  "UICtrlManager.ShowHint('second')"));
  ASSERT_TRUE(HintShows("second"));
  Frames(5);
  engine::GameObject* second = engine::GameObject::Find("UI_Hint_Panel");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  ASSERT_TRUE(Run("KNOWN = UI_Hint_Panel.gameObject ~= nil and not IsNull(UI_Hint_Panel.gameObject)"));
  EXPECT_TRUE(Lua().GetGlobal("KNOWN").AsBool()) << "the module lost the panel it shows";
  ASSERT_TRUE(Run("ORDER = table.concat(HEARD, ',')"));
  EXPECT_EQ(Lua().GetGlobal("ORDER").AsString(), "OnDestroy,Awake") << "the old panel's end is heard once, first";
  ASSERT_TRUE(Run("UICtrlManager.ShowHint('third')"));
  EXPECT_TRUE(HintShows("third")) << "the hint that followed was not shown";
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "panel has existed that can NOT create again"));
}

}  // namespace
