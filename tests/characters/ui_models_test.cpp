// Models shown inside the UI: render-texture dolls drawn by the camera
// layer's render-texture cameras (the render log from creation to removal,
// every asset given back), UI dolls lit by their side's light, lookups and
// animations by doll id.
#include <memory>

#include "characters/actor_ctrl_base.h"
#include "characters/doll_control.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/physics/physics.h"
#include "engine/render/shader.h"
#include "ui/tween/tween.h"
#include "characters_fixture.h"
#include "ui_model_fixture.h"

namespace {

using characters::AnimType;
using characters::DollControl;
using characters_test::UIModelFixture;

class UIModels : public UIModelFixture {};

TEST_F(UIModels, ARenderTextureDollFromCreationToRemoval) {
  engine::RawImage* image = Image("RawImage_Model");
  engine::GameObject* seen = nullptr;
  const int id = RTBear(1, true, image, true, [&](engine::GameObject* go) { seen = go; });
  DollControl* doll = DollOf(id);
  ASSERT_TRUE(doll);
  EXPECT_EQ(doll->gameObject()->name(), "Monster_Bear_101_uidoll_rt");
  EXPECT_EQ(id, doll->OwnerId());
  // Until the model is there the doll is loading and not in the table.
  EXPECT_FALSE(Show().Doll(id));
  EXPECT_FALSE(image->gameObject()->activeSelf());
  ASSERT_TRUE(Light(101));
  ASSERT_TRUE(Loaded(id));
  EXPECT_EQ(seen, doll->DollObj());
  Frames(1);
  // The camera of the doll's id draws the model's layer into a texture of
  // the asked size, which the image shows, lit by the side's light.
  std::weak_ptr<engine::RenderTexture> texture = doll->RenderTexture()->weak_from_this();
  EXPECT_EQ(image->texture, texture.lock());
  EXPECT_TRUE(image->gameObject()->activeSelf());
  ASSERT_EQ(RTDraws(), 1);
  const int uirt = engine::LayerMask::GetMask({"UIRT"});
  for (const auto& d : engine::RenderLog::draws()) {
    if (d.cameraName != "RTCamera") continue;
    EXPECT_EQ(d.cullingMask, uirt);
    EXPECT_EQ(d.target.lock(), texture.lock());
    EXPECT_EQ(d.pixelWidth, 256);
    EXPECT_EQ(d.pixelHeight, 128);
    EXPECT_GE(d.lightCount, 1);
  }
  const engine::LightRecord* light = LoggedLight("UIModelRTLight");
  ASSERT_TRUE(light);
  EXPECT_EQ(light->cullingMask, uirt);
  EXPECT_EQ(light->type, engine::LightType::Directional);
  EXPECT_EQ(doll->ModelObj()->layer(), engine::LayerMask::NameToLayer("UIRT"));
  EXPECT_EQ(Uses("Monster_Bear"), 1);
  EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 1u);

  const engine::Ref<engine::GameObject> model(doll->ModelObj());
  Show().RemoveModelDoll(id);
  Frames(2);
  EXPECT_FALSE(Show().Doll(id));
  EXPECT_FALSE(Light(101));
  EXPECT_EQ(RTDraws(), 0);
  EXPECT_FALSE(LoggedLight("UIModelRTLight"));
  EXPECT_TRUE(texture.expired());
  EXPECT_FALSE(image->texture);
  EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_FALSE(engine::GameObject::Find("Monster_Bear_101_uidoll_rt"));
  // The model's last use is given back: its pool is cleared, the model with it.
  EXPECT_FALSE(model);
}

// Every render-texture doll of a side holds the side's light: the light
// stays while any of them shows.
TEST_F(UIModels, RenderTextureDollsOfASideShareTheLightUntilTheLast) {
  const int a = RTBear(1, true, Image("A")), b = RTBear(1, true, Image("B"));
  ASSERT_TRUE(Loaded(a));
  ASSERT_TRUE(Loaded(b));
  ASSERT_TRUE(Light(101));
  EXPECT_EQ(Light(101)->m_IDList, (std::vector<int>{a, b}));
  EXPECT_EQ(Light(101)->m_UseCount, 2);
  EXPECT_EQ(LightsNamed("UIModelRTLight"), 1);
  Show().RemoveModelDoll(a);
  Frames(1);
  ASSERT_TRUE(Light(101));
  EXPECT_TRUE(LoggedLight("UIModelRTLight"));
  EXPECT_EQ(RTDraws(), 1);
  Show().RemoveModelDoll(b);
  Frames(2);  // the light goes at the end of the first frame
  EXPECT_FALSE(Light(101));
  EXPECT_FALSE(LoggedLight("UIModelRTLight"));
  // Side 2 lights the second side's layer, and a doll of it moves there.
  const int c = RTBear(2, true, nullptr, true, [](engine::GameObject*) {});
  ASSERT_TRUE(Loaded(c));
  EXPECT_EQ(Light(102)->m_Light->cullingMask, engine::LayerMask::GetMask({"UI2"}));
  EXPECT_EQ(Show().Doll(c)->ModelObj()->layer(), engine::LayerMask::NameToLayer("UI2"));
}

// Removing a render-texture doll whose model is still loading cancels it:
// no callback, no model, no camera, nothing held.
TEST_F(UIModels, RemovingADollStillLoadingCancelsIt) {
  int calls = 0;
  const int id = RTBear(1, true, nullptr, true, [&](engine::GameObject*) { ++calls; });
  ASSERT_TRUE(DollOf(id));
  Show().RemoveModelDoll(id);
  Frames(10);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(DollOf(id));
  EXPECT_FALSE(Light(101));
  EXPECT_FALSE(engine::GameObject::Find("Monster_Bear_101_uidoll_rt"));
  EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u);
  EXPECT_EQ(RTDraws(), 0);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

// The mask of one doll's image is that image's own: two images, two masks.
TEST_F(UIModels, EachImageKeepsItsOwnMask) {
  engine::RawImage* masked = Image("Masked");
  engine::RawImage* open = Image("Open");
  const int a = RTBear(1, false, masked, true), b = RTBear(1, false, open, false);
  ASSERT_TRUE(Loaded(a));
  ASSERT_TRUE(Loaded(b));
  Frames(1);
  ASSERT_TRUE(masked->material() && open->material());
  EXPECT_NE(masked->material(), open->material());
  EXPECT_FLOAT_EQ(masked->material()->GetFloat("_EnableMask"), 1.0f);
  EXPECT_FLOAT_EQ(open->material()->GetFloat("_EnableMask"), 0.0f);
  ASSERT_TRUE(DollControl::SharedImageMaterial());
  EXPECT_EQ(masked->material()->shaderName(), DollControl::SharedImageMaterial()->shaderName());
  EXPECT_FLOAT_EQ(DollControl::SharedImageMaterial()->GetFloat("_EnableMask"), 0.0f);
}

// A render-texture doll made anew draws into a new texture; the first one
// is freed and the image shows the new one.
TEST_F(UIModels, ReCreatingARenderTextureDollFreesTheFirstTexture) {
  engine::RawImage* image = Image("RawImage_Model");
  const int id = RTBear(1, false, image);
  ASSERT_TRUE(Loaded(id));
  Frames(1);
  DollControl* doll = Show().Doll(id);
  std::weak_ptr<engine::RenderTexture> first = doll->RenderTexture()->weak_from_this();
  doll->TryReCreateDoll("Monster_Wolf", 100, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return doll->ModelObj() != nullptr; }));
  Frames(1);
  EXPECT_TRUE(first.expired());
  ASSERT_TRUE(doll->RenderTexture());
  EXPECT_EQ(image->texture.value().get(), doll->RenderTexture());
  EXPECT_EQ(RTDraws(), 1);
  Show().RemoveModelDoll(id);
  Frames(1);
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

TEST_F(UIModels, UIDollsOfASideShareItsLight) {
  const int a = UIBear(2), b = UIBear(2);
  ASSERT_TRUE(Light(2));
  EXPECT_EQ(Light(2)->m_IDList, (std::vector<int>{a, b}));
  EXPECT_EQ(Light(2)->m_UseCount, 2);
  engine::Light* light = Light(2)->m_Light.get();
  EXPECT_EQ(light->gameObject()->name(), "UILight_2");
  EXPECT_EQ(light->transform()->parent()->gameObject(), ui::UIManager::UICanvasObj());
  EXPECT_EQ(light->cullingMask, engine::LayerMask::GetMask({"UI2"}));
  EXPECT_FLOAT_EQ(light->bounceIntensity, 0.0f);
  // The dolls are in the table at once, before their models.
  EXPECT_TRUE(Show().Doll(a));
  ASSERT_TRUE(Loaded(a));
  ASSERT_TRUE(Loaded(b));
  EXPECT_EQ(Show().Doll(a)->ModelObj()->layer(), engine::LayerMask::NameToLayer("UI2"));
  EXPECT_NEAR(characters_test::Yaw(Show().Doll(a)->transform()->localRotation()), -133.0f, 1e-3f);
  Show().RemoveModelDoll(a);
  Frames(1);
  ASSERT_TRUE(Light(2));
  EXPECT_TRUE(light->gameObject()->activeInHierarchy());
  Show().RemoveModelDoll(b);
  Frames(1);
  EXPECT_FALSE(Light(2));
  EXPECT_FALSE(engine::GameObject::Find("UILight_2"));
}

struct SideCase {
  int side;
  int key;
  float yaw;
  const char* layer;
};

TEST_F(UIModels, SidesChooseNameRotationLightAndLayer) {
  const SideCase cases[] = {{1, 1, 133.0f, "UI"}, {2, 2, -133.0f, "UI2"}, {0, 1, 0.0f, "UI"}, {3, 1, 0.0f, "UI"}};
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.side);
    const int id = UIBear(c.side);
    DollControl* d = Show().Doll(id);
    EXPECT_EQ(d->gameObject()->name(), "Monster_Bear_" + std::to_string(c.side) + "_uidoll");
    EXPECT_NEAR(characters_test::Yaw(d->transform()->localRotation()), c.yaw, 1e-3f);
    ASSERT_TRUE(Light(c.key));
    EXPECT_NE(std::find(Light(c.key)->m_IDList.begin(), Light(c.key)->m_IDList.end(), id),
              Light(c.key)->m_IDList.end());
    ASSERT_TRUE(Loaded(id));
    EXPECT_EQ(d->ModelObj()->layer(), engine::LayerMask::NameToLayer(c.layer));
  }
  // An explicit rotation wins over the side's.
  const int r = UIBear(1, engine::Vector3(0, 45, 0));
  EXPECT_NEAR(characters_test::Yaw(Show().Doll(r)->transform()->localRotation()), 45.0f, 1e-3f);
}

TEST_F(UIModels, AUIDollIsScaledToTheUICameraAndTakesItsElementsLayout) {
  const int id = UIBear(1);
  DollControl* d = Show().Doll(id);
  const float w = ui::UIManager::ScreenWidthScale(), h = ui::UIManager::ScreenHeightScale();
  const float r = h > w ? h * 100.0f / w : 100.0f;
  const float s = 100.0f * ui::UIManager::GetInst()->UICamera()->orthographicSize / r;
  EXPECT_FLOAT_EQ(d->transform()->localScale().x, s);
  EXPECT_EQ(d->ModelScale, static_cast<int>(s * 100.0f));
  engine::RectTransform* rt = d->gameObject()->rectTransform();
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->anchorMin(), screen_->rectTransform()->anchorMin());
  EXPECT_EQ(rt->anchorMax(), screen_->rectTransform()->anchorMax());
  EXPECT_EQ(rt->pivot(), screen_->rectTransform()->pivot());
  EXPECT_EQ(rt->sizeDelta(), screen_->rectTransform()->sizeDelta());
  EXPECT_EQ(rt->anchoredPosition3D(), engine::Vector3(10, -30, 0));  // offset y 30 moves it down
}

struct ScreenCase {
  int width, height;
  float ratio;  // r: 100, or height scale x 100 / width scale when taller
};

// The UI root measures the screen against its 1334 x 750 reference when it
// starts; a screen twice as tall halves the model.
TEST_F(UIModels, ATallerScreenMakesTheModelSmaller) {
  const ScreenCase cases[] = {{1334, 750, 100.0f}, {1334, 1500, 200.0f}, {2668, 750, 100.0f}};
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.height);
    engine::Screen::SetResolution(c.width, c.height);
    ui::UIManager::GetInst()->Start();
    const int id = UIBear(1);
    const float ortho = ui::UIManager::GetInst()->UICamera()->orthographicSize;
    EXPECT_FLOAT_EQ(Show().Doll(id)->transform()->localScale().x, 100.0f * ortho / c.ratio);
  }
}

TEST_F(UIModels, LightsComeBackOnAndAreMadeAnewAfterAClear) {
  const int a = UIBear(1);
  Show().SetLightOn(1, false);
  EXPECT_FALSE(Light(1)->m_Light->gameObject()->activeSelf());
  UIBear(1);
  EXPECT_TRUE(Light(1)->m_Light->gameObject()->activeSelf());
  EXPECT_EQ(Light(1)->m_UseCount, 2);
  Show().ModifyLight(1, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(Light(1)->m_Light->intensity, 0.5f);
  EXPECT_FLOAT_EQ(Light(1)->m_Light->bounceIntensity, 0.25f);
  Show().ModifyLightRotation(1, engine::Vector3(0, 90, 0));
  EXPECT_NEAR(characters_test::Yaw(Light(1)->m_Light->transform()->localRotation()), 90.0f, 1e-3f);
  Show().ClearAllModeDoll();
  EXPECT_FALSE(Light(1));
  EXPECT_FALSE(Show().Doll(a));
  Frames(1);
  UIBear(1);
  ASSERT_TRUE(Light(1));
  EXPECT_EQ(Light(1)->m_UseCount, 1);
  EXPECT_EQ(LightsNamed("UILight_1"), 1);
  // Unregistered keys and ids do nothing.
  Show().SetLightOn(7, true);
  Show().RemoveModelDoll(12345);
  Show().SetRot(12345, 10.0f);
  EXPECT_FLOAT_EQ(Show().GetModelAnimationLength(12345, AnimType::IDLE), -1.0f);
}

// Lookups by id act on that id's doll, not on the first doll of the table.
TEST_F(UIModels, LookupsByIdActOnThatDoll) {
  const int a = UIBear(1), b = UIBear(1);
  engine::RawImage* image = Image("Shown");
  const int c = RTBear(1, false, image);
  ASSERT_TRUE(Loaded(a));
  ASSERT_TRUE(Loaded(b));
  ASSERT_TRUE(Loaded(c));
  EXPECT_EQ(Show().GetModelObj(b), Show().Doll(b)->ModelObj());
  EXPECT_NE(Show().GetModelObj(b), Show().GetModelObj(a));
  EXPECT_EQ(Show().GetTextureRTObj(c), image->gameObject());
  EXPECT_FALSE(Show().GetTextureRTObj(a));
  Show().IsSetCustomCtrlModel(b, true);
  EXPECT_TRUE(Show().Doll(b)->IsCustomCtrlModel);
  EXPECT_FALSE(Show().Doll(a)->IsCustomCtrlModel);
  Show().SetRot(a, 30.0f);
  EXPECT_NEAR(characters_test::Yaw(Show().Doll(a)->transform()->localRotation()), 30.0f, 1e-3f);
  Show().SetModelActive(c, false);
  EXPECT_FALSE(Show().Doll(c)->ModelObj()->activeSelf());
  EXPECT_FALSE(Show().GetModelObj(999));
}

TEST_F(UIModels, AnAnimationReturnsToIdleAfterItsLength) {
  const int id = UIBear(1);
  ASSERT_TRUE(Loaded(id));
  characters::ActorCtrlBase* actor = Show().Doll(id)->ActorCtrl();
  ASSERT_TRUE(actor && actor->AnimCtrl());
  const float hurt = Show().GetModelAnimationLength(id, AnimType::HURT);
  EXPECT_FLOAT_EQ(hurt, 0.5f);
  const int before = ui::Tweens::ActiveCount();
  Show().ModelPlayAnimation(id, AnimType::SPE_IDLE);
  EXPECT_EQ(ui::Tweens::ActiveCount(), before);
  Show().ModelPlayAnimation(id, AnimType::HURT);
  EXPECT_EQ(ui::Tweens::ActiveCount(), before + 1);
  Frames(3);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::HURT));
  ASSERT_TRUE(FramesUntil([&] { return ui::Tweens::ActiveCount() == before; }));
  Frames(1);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
  // A doll removed before its return to idle is left alone.
  Show().DollControlPlayAnimation(Show().Doll(id)->gameObject(), AnimType::HURT);
  Show().RemoveModelDoll(id);
  EXPECT_TRUE(FramesUntil([&] { return ui::Tweens::ActiveCount() == before; }));
}

// A clip played while an earlier one still runs is not cut by the earlier
// one's return to idle: the model goes back to idle after the clip it plays.
TEST_F(UIModels, ALaterAnimationIsNotCutByTheReturnToIdleOfAnEarlierOne) {
  const int id = UIBear(1);
  ASSERT_TRUE(Loaded(id));
  characters::ActorCtrlBase* actor = Show().Doll(id)->ActorCtrl();
  ASSERT_TRUE(actor && actor->AnimCtrl());
  ASSERT_FLOAT_EQ(Show().GetModelAnimationLength(id, AnimType::HURT), 0.5f);
  ASSERT_FLOAT_EQ(Show().GetModelAnimationLength(id, AnimType::SKILL1), 1.5f);
  const int before = ui::Tweens::ActiveCount();
  Show().ModelPlayAnimation(id, AnimType::HURT);
  Frames(9);  // 0.3 s into the hurt
  Show().ModelPlayAnimation(id, AnimType::SKILL1);
  Frames(12);  // past the hurt's end, 0.4 s into the skill
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::SKILL1));
  EXPECT_FALSE(actor->IsPlayingAnim(AnimType::IDLE));
  // The same for a special idle played over a running clip: it stays.
  Show().ModelPlayAnimation(id, AnimType::HURT);
  Frames(3);
  Show().ModelPlayAnimation(id, AnimType::SPE_IDLE);
  Frames(40);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::SPE_IDLE));
  EXPECT_FALSE(actor->IsPlayingAnim(AnimType::IDLE));
  // The last clip played still goes back to idle after its length.
  Show().ModelPlayAnimation(id, AnimType::HURT);
  ASSERT_TRUE(FramesUntil([&] { return ui::Tweens::ActiveCount() == before; }, 120));
  Frames(1);
  EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
}

}  // namespace
