// The drag-report slots of the scroll view as scripts see them: a script
// function assigned to a slot is called by the slot and read back as that
// same function; an empty slot, or one that other code has assigned since,
// reads nil.
#include <gtest/gtest.h>

#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "script/script_fixture.h"
#include "ui/lists/install_lists.h"
#include "ui/text/re_scroll_rect.h"

namespace {

class ScrollRectScriptSlots : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ui::InstallLists();
    Start();
    engine::GameObject* view = engine::GameObject::Create("View", true);
    sr = view->AddComponent<ui::ReScrollRect>();
    S().SetGlobal("SR", sr);
  }
  bool True(const std::string& expr) {
    EXPECT_TRUE(Run("RESULT = " + expr)) << expr;
    return S().GetGlobal("RESULT").AsBool();
  }
  ui::ReScrollRect* sr = nullptr;
};

TEST_F(ScrollRectScriptSlots, ASlotReadsAsTheScriptFunctionItHolds) {
  ASSERT_TRUE(Run("ENDS, EXITS = 0, 0\n"
                  "function OnEnd() ENDS = ENDS + 1 end\n"
                  "function OnExitAt(e) EXITS = EXITS + 1 end\n"));
  EXPECT_TRUE(True("SR.OnPointerUp == nil"));
  ASSERT_TRUE(Run("SR.OnPointerUp = ReScrollRect.OnScrollEndDrag(OnEnd)\n"
                  "SR.OnExitWithParam = OnExitAt\n"));
  EXPECT_TRUE(True("rawequal(SR.OnPointerUp, OnEnd)"));
  EXPECT_TRUE(True("rawequal(SR.OnExitWithParam, OnExitAt)"));
  EXPECT_TRUE(True("SR.OnPointerDown == nil"));
  engine::PointerEventData e;
  sr->OnEndDrag(e);
  sr->OnPointerExit(e);
  EXPECT_EQ(Num("ENDS"), 1.0);
  EXPECT_EQ(Num("EXITS"), 1.0);
  // Read back and assigned to another slot, the function serves there too.
  ASSERT_TRUE(Run("SR.OnPointerDown = SR.OnPointerUp"));
  sr->OnBeginDrag(e);
  EXPECT_EQ(Num("ENDS"), 2.0);
  // Nil empties a slot; a slot that code assigns since reads nil.
  ASSERT_TRUE(Run("SR.OnPointerUp = nil"));
  EXPECT_TRUE(True("SR.OnPointerUp == nil"));
  sr->OnPointerDown.Assign([] {});
  EXPECT_TRUE(True("SR.OnPointerDown == nil"));
  EXPECT_TRUE(sr->OnPointerDown.IsSet());
}

}  // namespace
