// The shipped icon fly panel on the booted client, in the demo's town
// entered through the scripts' scene flow: a script opens UI_IconFly_Panel
// and plays the coin's fly effect. The coin's particle effects are masked to
// the panel's reward mask and scaled to the icon's width while it shows,
// and the coin holds, flies to its target, shows its highlight and goes
// back, hidden, to where it started.
#include <gtest/gtest.h>

#include "effects/ui/effect_mask.h"
#include "effects/ui/effect_player.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "scenes/social/game_town_scene_control.h"
#include "support/booted_client.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class DemoIconFly : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town", [] { return scenes::GameTownSceneControl::GetInst() != nullptr; }));
    DoString(R"(ClientFramework.PanelManager.CreatePanel("UI_IconFly_Panel", function() end, {}))");
    ASSERT_TRUE(Frames([&] { return (panel = GameObject::Find("UI_IconFly_Panel")) != nullptr; }, 120));
    engine::Transform* t = panel->transform()->Find("Mask_Reward/Item_Coin");
    ASSERT_NE(t, nullptr);
    coin = t->gameObject();
  }
  GameObject* Child(const char* path) const {
    engine::Transform* t = coin->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  GameObject* panel = nullptr;
  GameObject* coin = nullptr;
};

TEST_F(DemoIconFly, TheCoinsEffectsAreMaskedAndScaledAndItFliesToItsTargetAndBack) {
  // Hidden until a script plays it.
  EXPECT_FALSE(coin->activeSelf());
  auto* mask = coin->GetComponent<effects::EffectMask>();
  auto* fly = coin->GetComponent<effects::EffectPlayer>();
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(mask->maskMode, effects::MaskMode::ICON);
  GameObject* hold = Child("Fx_Hold");
  GameObject* move = Child("Fx_Move");
  GameObject* highlight = Child("Fx_Highlight");
  GameObject* icon = Child("Image_Icon");
  ASSERT_TRUE(hold && move && highlight && icon);
  const Vector3 target = Child("Path/Point_Target")->transform()->position();
  const Vector3 home = coin->transform()->position();

  // Hold 0.5 s, fly 1 s, highlight 0.5 s.
  DoString(R"(
    local panel = GameObject.Find("UI_IconFly_Panel")
    local coin = panel.transform:Find("Mask_Reward/Item_Coin").gameObject
    coin:GetComponent("EffectPlayer"):PlayEffect(0, 0, 0, 1, 0.5, 0.5)
  )");
  EXPECT_TRUE(coin->activeInHierarchy());
  EXPECT_TRUE(hold->activeSelf());
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_NEAR(glm::length(fly->startPosition() - home), 0.0f, 1e-5f);
  ASSERT_EQ(fly->pathPoints().size(), 20u);
  EXPECT_NEAR(glm::length(fly->pathPoints().back() - target), 0.0f, 1e-4f);

  // The masking applies in the coin's first frames: the icon is 104 wide,
  // so its particle objects are scaled by 0.8; their materials test the
  // stencil the mask writes, and the icon is clipped to the mask.
  ASSERT_TRUE(Frames([&] { return mask->applied(); }, 25));
  EXPECT_FLOAT_EQ(mask->iconScale(), 0.8f);
  GameObject* maskHolder = panel->transform()->Find("Mask_Reward")->gameObject();
  for (GameObject* fx : {hold, move, highlight}) {
    SCOPED_TRACE(fx->name());
    EXPECT_NEAR(fx->transform()->localScale().x, 0.8f, 1e-5f);
    auto* r = fx->GetComponent<engine::Renderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->material(), nullptr);
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_StencilComp"), 4.0f);
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_Stencil"), 2.0f);
  }
  EXPECT_TRUE(icon->GetComponent<engine::Graphic>()->clipping());
  auto* maskImage = maskHolder->GetComponent<engine::Image>();
  ASSERT_NE(maskImage, nullptr);
  EXPECT_FALSE(maskImage->raycastTarget);
  ASSERT_NE(maskImage->material(), nullptr);
  EXPECT_EQ(maskImage->material()->shaderName(), "UI/PSMask");

  // The flight follows the hold; the highlight shows at the target.
  ASSERT_TRUE(Frames([&] { return move->activeSelf(); }, 60));
  EXPECT_FALSE(hold->activeSelf());
  EXPECT_FALSE(icon->activeSelf());
  ASSERT_TRUE(Frames([&] { return highlight->activeSelf(); }, 90));
  EXPECT_FALSE(move->activeSelf());
  EXPECT_NEAR(glm::length(coin->transform()->position() - target), 0.0f, 1e-3f);

  // At the end the coin hides at home, and its particle objects are back
  // at their own scale.
  ASSERT_TRUE(Frames([&] { return !coin->activeSelf(); }, 60));
  EXPECT_TRUE(fly->finished());
  EXPECT_FALSE(highlight->activeSelf());
  EXPECT_NEAR(glm::length(coin->transform()->position() - home), 0.0f, 1e-4f);
  for (GameObject* fx : {hold, move, highlight}) EXPECT_NEAR(fx->transform()->localScale().x, 1.0f, 1e-5f);
}

}  // namespace
