// The screen switch's release of its captures.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "ui/transitions/ui_switch_screen_update.h"

namespace {

TEST(SwitchScreen, ReleaseAllDestroysTheCapturesAndCloses) {
  engine::ResetWorld();
  engine::GameObject* a = engine::GameObject::Create("capA");
  engine::GameObject* b = engine::GameObject::Create("capB");
  engine::Ref<engine::GameObject> ra(a), rb(b);
  ui::UI_SwitchScreen_Update::AddCapture(a);
  ui::UI_SwitchScreen_Update::AddCapture(b);
  ui::UI_SwitchScreen_Update::SetOpen(true);
  engine::Object::DestroyImmediate(b);  // gone already: skipped
  ui::UI_SwitchScreen_Update::ReleaseAll();
  engine::Engine::Get().Step(0.016f);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(ui::UI_SwitchScreen_Update::IsOpen());
  EXPECT_EQ(ui::UI_SwitchScreen_Update::CaptureCount(), 0u);
  engine::ResetWorld();
}

}  // namespace
