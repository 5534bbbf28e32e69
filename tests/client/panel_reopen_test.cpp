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
#include "script/lua_behaviour.h"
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

// The hint panel's module asks for its panel again from its own OnDestroy
// (a panel that is to stay up), with the template at hand: whether the
// closed panel ends with the frame, or a hint asked for in the same frame
// has it end at once, it hears its OnDestroy once, one new panel comes in
// its place, and once that one is closed the name opens again.
TEST_F(PanelReopen, APanelAskedForAgainFromItsOwnOnDestroyComesOnceAndHearsItsEndOnce) {
  struct Case {
    const char* what;
    const char* close;  // the chunk that closes the first panel
  };
  const Case cases[] = {
      {"closed, its end at the end of the frame", "UI_Hint_Panel.OnOkClick(UI_Hint_Panel)"},
      {"closed, and a hint asked for in the same frame",
       "UI_Hint_Panel.OnOkClick(UI_Hint_Panel) UICtrlManager.ShowHint('second')"},
  };
  // The hint panels standing now, as the player sees them.
  const auto standing = [] {
    int n = 0;
    for (auto* b : engine::GameObject::FindObjectsOfType<script::LuaBehaviour>())
      n += b->gameObject()->name() == "UI_Hint_Panel" ? 1 : 0;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProcess();
    Boot();
    ASSERT_TRUE(Run("UICtrlManager.ShowHint('first')"));
    ASSERT_TRUE(HintShows("first"));
    Frames(5);
    ASSERT_EQ(standing(), 1);
    ASSERT_TRUE(Run("ENDS, CAME = 0, 0\n"
                    "KEEP_UP = true\n"
                    "local gone = UI_Hint_Panel.OnDestroy\n"
                    "UI_Hint_Panel.OnDestroy = function()\n"
                    "  ENDS = ENDS + 1\n"
                    "  gone()\n"
                    "  if KEEP_UP then\n"
                    "    KEEP_UP = false\n"
                    "    ClientFramework.PanelManager.CreatePanel('UI_Hint_Panel', function() CAME = CAME + 1 end, {})\n"
                    "  end\n"
                    "end"));
    const std::size_t open = script::PanelManager::OpenCount();
    engine::LogCapture log;
    ASSERT_TRUE(Run(c.close));
    Frames(10);
    EXPECT_EQ(Lua().GetGlobal("ENDS").AsNumber(), 1) << "the closed panel heard its end more than once";
    EXPECT_EQ(standing(), 1);
    EXPECT_EQ(Lua().GetGlobal("CAME").AsNumber(), 1);
    EXPECT_EQ(script::PanelManager::OpenCount(), open) << "more panels are registered than before the close";
    // Closed again (and not asked for), the name is free for the next hint.
    ASSERT_TRUE(Run("UI_Hint_Panel.OnOkClick(UI_Hint_Panel)"));
    Frames(5);
    EXPECT_EQ(standing(), 0);
    ASSERT_TRUE(Run("UICtrlManager.ShowHint('third')"));
    EXPECT_TRUE(HintShows("third")) << "the hint that followed was not shown";
    EXPECT_EQ(standing(), 1);
    ASSERT_TRUE(Run("KNOWN = UI_Hint_Panel.gameObject ~= nil and not IsNull(UI_Hint_Panel.gameObject)"));
    EXPECT_TRUE(Lua().GetGlobal("KNOWN").AsBool()) << "the module lost the panel it shows";
  }
}

}  // namespace
