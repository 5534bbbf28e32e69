// The snapping list in the client's own frame (tests/ui/client_frame.h): a
// ring of five items under the real UI root, built and stepped by a script
// through the binding, with an item the script destroys (GameObject.Destroy)
// or a ring rebuilt on too few items while a step runs. The list goes on
// with the items it still has and never reaches for one that is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"
#include "ui/scroll/ring_scroll_view_2d.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::RingScrollView2D;

class SnappingListOnClient : public ui_test::ClientFrame {
 protected:
  // A list of `n` items I0.. at slots 100 apart, filled by a script that counts its fills.
  RingScrollView2D* Make(int n) {
    GameObject* root = UiObject("Probe_Ring", {0.0f, 0.0f}, {400.0f, 600.0f});
    for (int i = 0; i < n; ++i) {
      GameObject* c = UiObject("I" + std::to_string(i), {0.0f, 100.0f * static_cast<float>(i)}, {100.0f, 50.0f}, root);
      items.push_back(c);
    }
    root->AddComponent<RingScrollView2D>();
    EXPECT_TRUE(Run(R"(
      fills = 0
      ring = GameObject.Find("Probe_Ring"):GetComponent("RingScrollView2D")
      ring.onInitializeItemLua = function(go, i) fills = fills + 1 end
    )"));
    return root->GetComponent<RingScrollView2D>();
  }
  std::vector<GameObject*> items;
};

TEST_F(SnappingListOnClient, StepsGoOnOverItemsTheScriptDestroyed) {
  struct Row {
    const char* what;
    const char* before;  // run after InitItems, a frame before the step
    const char* during;  // run the frame the step begins
  } rows[] = {
      {"a shown item destroyed before a step", "GameObject.Destroy(GameObject.Find('I2'))", ""},
      {"the spare at the head destroyed before a step", "GameObject.Destroy(GameObject.Find('I0'))", ""},
      {"a shown item destroyed during a step", "", "GameObject.Destroy(GameObject.Find('I3'))"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run("ring:InitItems(8)"));
    ASSERT_TRUE(Run(r.before));
    Step();
    ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
    ASSERT_TRUE(Run(r.during));
    Step(30);
    ASSERT_TRUE(Run("moving = ring:GetMoveFlag()"));
    EXPECT_FALSE(Global("moving").AsBool()) << "the step ended";
    // A second step each way over the ring with its hole.
    ASSERT_TRUE(Run("ring:OnButtonClicked(2)"));
    Step(30);
    ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
    Step(30);
    EXPECT_FALSE(list->GetMoveFlag());
    EXPECT_GE(Number("fills"), 3);
    EXPECT_EQ(list->viewObjects().size(), 3u) << "three view slots, a hole among them or not";
    // The items that are left stand on slots the scene authored.
    for (GameObject* go : list->viewObjects()) {
      if (!go) continue;
      const float y = go->rectTransform()->anchoredPosition().y;
      EXPECT_TRUE(y == 100.0f || y == 200.0f || y == 300.0f) << go->name() << " at " << y;
    }
    GameObject::Destroy(GameObject::Find("Probe_Ring"));
    Step();
  }
}

TEST_F(SnappingListOnClient, ARingRebuiltOnTooFewItemsDuringAStepStops) {
  RingScrollView2D* list = Make(5);
  ASSERT_TRUE(Run("ring:InitItems(8)"));
  Step();
  ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
  Step();
  // While the step runs the script takes three items away and builds the
  // ring again on the two that are left, once they are gone.
  ASSERT_TRUE(Run("for i = 0, 2 do GameObject.Destroy(GameObject.Find('I' .. i)) end"));
  Step();
  ASSERT_TRUE(Run("ring:InitItems(8) moving = ring:GetMoveFlag()"));
  Step(30);
  EXPECT_TRUE(list->viewObjects().empty());
  EXPECT_FALSE(list->GetMoveFlag()) << "no ring to step";
  ASSERT_TRUE(Run("ring:OnButtonClicked(2)"));
  Step(30);
  EXPECT_FALSE(list->GetMoveFlag());
}

}  // namespace
