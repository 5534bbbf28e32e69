// The waiting overlay's show counts and silent modes; the fade's close; the
// screen switch's release of its captures.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "ui/root/ui_fade_in_out_manager.h"
#include "ui/root/ui_waiting_panel_manager.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace {

using ui::FloatType;
using ui::UI_Waiting_Panel_Manager;

// Checks state that outlives a single call: the waiting overlay's counts and silent modes, the
// fade's instance, and the screen switch's list of captures. The overlay tests run no engine frame
// and read the result straight after each call. The screen switch test needs a live engine, so it
// resets the engine before and after.
TEST(WaitingOverlay, ShowsWhileAWaitIsActiveAndNotSilent) {
  UI_Waiting_Panel_Manager::DestroyInstance();
  EXPECT_FALSE(UI_Waiting_Panel_Manager::Exists());
  auto& w = UI_Waiting_Panel_Manager::GetInstance();
  EXPECT_TRUE(w.IsEnabled());
  EXPECT_FLOAT_EQ(w.Delay(), 0.5f);
  EXPECT_FALSE(w.IsShowing());
  w.ShowUI(FloatType::NORMALWAITTING);
  w.ShowUI(FloatType::NORMALWAITTING);
  // True at once, although the delay is 0.5 s and no time has passed: this reports the open wait,
  // not the delay's end.
  EXPECT_TRUE(w.IsShowing());
  w.SetForceSilentMode(true);
  EXPECT_FALSE(w.IsShowing());
  w.SetForceSilentMode(true);  // the same mode again changes nothing
  w.SetForceSilentMode(false);
  EXPECT_TRUE(w.IsShowing());
  w.HideUI(FloatType::NORMALWAITTING);
  EXPECT_TRUE(w.IsShowing());
  w.HideUI(FloatType::NORMALWAITTING);
  w.HideUI(FloatType::NORMALWAITTING);  // one hide too many keeps the count at 0
  EXPECT_EQ(w.NormalCount(), 0);
  EXPECT_FALSE(w.IsShowing());
  // The normal count is back at 0, so this network wait alone has to bring the overlay up.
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
  EXPECT_FALSE(ui::UI_FadeInOut_Manager::IsExist());
  ui::UI_FadeInOut_Manager::GetInst();
  EXPECT_TRUE(ui::UI_FadeInOut_Manager::IsExist());
  ui::UI_FadeInOut_Manager::GetInst().CloseUI();
  EXPECT_FALSE(ui::UI_FadeInOut_Manager::IsExist());
}

TEST(SwitchScreen, ReleaseAllDestroysTheCapturesAndCloses) {
  engine::Engine::Reset();
  engine::GameObject* a = engine::GameObject::Create("capA");
  engine::GameObject* b = engine::GameObject::Create("capB");
  // The raw pointers dangle once their objects are destroyed; a Ref can still be tested then.
  engine::Ref<engine::GameObject> ra(a), rb(b);
  ui::UI_SwitchScreen_Update::AddCapture(a);
  ui::UI_SwitchScreen_Update::AddCapture(b);
  ui::UI_SwitchScreen_Update::SetOpen(true);
  engine::Object::DestroyImmediate(b);  // gone already: skipped
  ui::UI_SwitchScreen_Update::ReleaseAll();
  // One frame runs before the check, so a destruction put off until the frame's end counts as
  // well.
  engine::Engine::Get().Step(0.016f);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(ui::UI_SwitchScreen_Update::IsOpen());
  // The entry for the object destroyed early has to leave the list too, not just the live one.
  EXPECT_EQ(ui::UI_SwitchScreen_Update::CaptureCount(), 0u);
  engine::Engine::Reset();
}

}  // namespace
