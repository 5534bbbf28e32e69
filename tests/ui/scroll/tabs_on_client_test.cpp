// Tabs in the client's own frame (tests/ui/client_frame.h): a strip of three
// tabs under the real UI root, whose pages stand beside the strip (a screen's
// content area), chosen by injected taps; a script destroys the chosen tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"
#include "ui/scroll/tab_item.h"
#include "ui/scroll/tab_navigator.h"

namespace {

using engine::GameObject;

class TabsOnClient : public ui_test::ClientFrame {};

// A chosen tab that a script destroys takes its page with it from view only
// when the page is its child; a page of the screen's content area stayed
// shown, and every tab chosen later showed its page over it. The tab chosen
// next hides the page of the tab that was current, as a switch between two
// living tabs does, and from then on one page shows at a time.
TEST_F(TabsOnClient, ATabChosenAfterTheCurrentTabWasDestroyedHidesThatTabsPage) {
  GameObject* screen = UiObject("Probe_Tabs", {0, 0}, {800, 500});
  GameObject* strip = UiObject("Strip", {0, 200}, {700, 60}, screen);
  GameObject* area = UiObject("Pages", {0, -50}, {700, 300}, screen);
  std::vector<GameObject*> tabs, pages;
  for (int i = 0; i < 3; ++i) {
    GameObject* page = UiObject("Page" + std::to_string(i), {0, 0}, {700, 300}, area);
    page->SetActive(i == 0);
    GameObject* tab = UiObject("Tab" + std::to_string(i), {-220.0f + 220.0f * static_cast<float>(i), 0}, {160, 60}, strip);
    tab->AddComponent<engine::Image>();
    tab->AddComponent<engine::Button>();
    auto* item = tab->AddComponent<ui::TabItem>();
    item->TabPage.set(page->transform());
    tabs.push_back(tab);
    pages.push_back(page);
  }
  strip->SetActive(false);
  auto* nav = strip->AddComponent<ui::TabNavigator>();
  for (GameObject* t : tabs) nav->_Selectable.emplace_back().set(t->GetComponent<engine::Selectable>());
  nav->FirstSelect.set(tabs[0]->transform());
  strip->SetActive(true);
  Step();
  Tap(ScreenOf(tabs[1]));
  ASSERT_EQ(nav->currentSelect(), tabs[1]);
  ASSERT_FALSE(pages[0]->activeSelf());
  ASSERT_TRUE(pages[1]->activeSelf());
  ASSERT_TRUE(Run("GameObject.Destroy(GameObject.Find('Probe_Tabs/Strip/Tab1'))"));
  Step();
  EXPECT_EQ(nav->currentSelect(), nullptr);
  Tap(ScreenOf(tabs[2]));
  EXPECT_EQ(nav->currentSelect(), tabs[2]) << "another tab is chosen";
  EXPECT_TRUE(pages[2]->activeSelf());
  EXPECT_FALSE(pages[1]->activeSelf()) << "the destroyed tab's page is hidden";
  EXPECT_FALSE(pages[0]->activeSelf());
  Tap(ScreenOf(tabs[0]));
  EXPECT_EQ(nav->currentSelect(), tabs[0]);
  EXPECT_TRUE(pages[0]->activeSelf());
  EXPECT_FALSE(pages[1]->activeSelf());
  EXPECT_FALSE(pages[2]->activeSelf());
  engine::Object::Destroy(screen);
  Step();
}

}  // namespace
