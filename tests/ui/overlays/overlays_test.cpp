// The waiting overlay's show counts and silent modes; the fade's close.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "ui/overlays/ui_fade_in_out_manager.h"
#include "ui/overlays/ui_waiting_panel_manager.h"

namespace {

using ui::FloatType;
using ui::UI_Waiting_Panel_Manager;

// Exercises the two overlays through their single instances without running an engine frame, so
// each answer has to be right straight after the call.
TEST(WaitingOverlay, ShowsWhileAWaitIsActiveAndNotSilent) {
  // An instance left by an earlier test would bring its counts along, so this one starts from
  // none.
  UI_Waiting_Panel_Manager::DestroyInstance();
  EXPECT_FALSE(UI_Waiting_Panel_Manager::Exists());
  auto& w = UI_Waiting_Panel_Manager::GetInstance();
  EXPECT_TRUE(w.IsEnabled());
  EXPECT_FLOAT_EQ(w.Delay(), 0.5f);
  EXPECT_FALSE(w.IsShowing());
  w.ShowUI(FloatType::NORMALWAITTING);
  w.ShowUI(FloatType::NORMALWAITTING);
  EXPECT_TRUE(w.IsShowing());
  // Silence hides the overlay but keeps both open waits counted, which is why it shows again once
  // the silence ends.
  w.SetForceSilentMode(true);
  EXPECT_FALSE(w.IsShowing());
  w.SetForceSilentMode(true);  // the same mode again changes nothing
  w.SetForceSilentMode(false);
  EXPECT_TRUE(w.IsShowing());
  // Two shows are open: the first hide leaves 1 and the overlay stays up, the second leaves 0.
  w.HideUI(FloatType::NORMALWAITTING);
  EXPECT_TRUE(w.IsShowing());
  w.HideUI(FloatType::NORMALWAITTING);
  w.HideUI(FloatType::NORMALWAITTING);  // one hide too many keeps the count at 0
  EXPECT_EQ(w.NormalCount(), 0);
  EXPECT_FALSE(w.IsShowing());
  w.ShowUI(FloatType::NETCONNECTING);
  w.SetSilentMode(true);
  EXPECT_FALSE(w.IsShowing());
  w.SetSilentMode(false);
  EXPECT_TRUE(w.IsShowing());
  w.HideUI(FloatType::NETCONNECTING);
  EXPECT_FALSE(w.IsShowing());
  UI_Waiting_Panel_Manager::DestroyInstance();
}

TEST(FadeOverlay, CloseForgetsTheInstance) {
  // Holds only if nothing earlier in the same process left a fade instance behind.
  EXPECT_FALSE(ui::UI_FadeInOut_Manager::IsExist());
  ui::UI_FadeInOut_Manager::GetInst();
  EXPECT_TRUE(ui::UI_FadeInOut_Manager::IsExist());
  ui::UI_FadeInOut_Manager::GetInst().CloseUI();
  EXPECT_FALSE(ui::UI_FadeInOut_Manager::IsExist());
}

}  // namespace
