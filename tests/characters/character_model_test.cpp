// The player's model inside a UI screen, through its states (empty, shown,
// orphaned by a destroyed element), on real dolls loaded from bundles.
#include "characters/doll_control.h"
#include "characters/show_character_model.h"
#include <cmath>
#include "characters_fixture.h"
#include "engine/physics/physics.h"
#include "ui_model_fixture.h"

namespace {

using characters::DollControl;
using characters::ShowCharacterModel;
using characters_test::UIModelFixture;

class CharacterModel : public UIModelFixture {
 protected:
  ShowCharacterModel& Shown() { return *ShowCharacterModel::GetInst(); }
  engine::GameObject* Element(const std::string& name, bool rect = true) {
    engine::GameObject* go = engine::GameObject::Create(name, rect);
    go->transform()->SetParent(screen_->transform(), false);
    return go;
  }
};

TEST_F(CharacterModel, ShowsOneModelHalfTurnedEnlargedAndLaidOutInItsElement) {
  engine::GameObject* element = Element("Node_Model");
  element->rectTransform()->SetAnchorMin({0.1f, 0.2f});
  element->rectTransform()->SetAnchorMax({0.3f, 0.4f});
  element->rectTransform()->SetPivot({0.5f, 0.25f});
  element->rectTransform()->SetSizeDelta({120, 80});
  Shown().ShowPlayerModel("Monster_Bear", 150, "PlayerDoll", element->transform());
  DollControl* doll = Shown().PlayerDoll();
  ASSERT_TRUE(doll);
  EXPECT_EQ(doll->gameObject()->name(), "PlayerDoll");
  EXPECT_EQ(doll->DollType, characters::DollTypeEnum::UIShow);
  EXPECT_EQ(doll->ModelScale, 150);
  engine::RectTransform* rt = doll->gameObject()->rectTransform();
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->anchorMin(), engine::Vector2(0.1f, 0.2f));
  EXPECT_EQ(rt->anchorMax(), engine::Vector2(0.3f, 0.4f));
  EXPECT_EQ(rt->pivot(), engine::Vector2(0.5f, 0.25f));
  EXPECT_EQ(rt->sizeDelta(), engine::Vector2(120, 80));
  EXPECT_EQ(rt->anchoredPosition3D(), engine::Vector3(0, -230, -200));
  ASSERT_TRUE(FramesUntil([&] { return doll->ModelObj() != nullptr; }));
  Frames(1);
  // The model follows the doll: half a turn and 2.6 times, whatever the scale asked.
  engine::Transform* model = doll->ModelObj()->transform();
  EXPECT_NEAR(std::abs(characters_test::Yaw(model->localRotation())), 180.0f, 1e-3f);
  EXPECT_FLOAT_EQ(model->localScale().x, 2.6f);
  EXPECT_EQ(doll->ModelObj()->layer(), engine::LayerMask::NameToLayer("UI"));
  // The same name again changes nothing, even with other arguments.
  Shown().ShowPlayerModel("Monster_Bear", 100, "Other", Element("Elsewhere")->transform());
  EXPECT_EQ(Shown().PlayerDoll(), doll);
  EXPECT_EQ(doll->transform()->parent(), element->transform());
}

TEST_F(CharacterModel, AnotherModelReplacesTheOneShownAndHideEmpties) {
  engine::GameObject* element = Element("Node_Model");
  Shown().ShowPlayerModel("Monster_Bear", 100, "PlayerDoll", element->transform());
  DollControl* bear = Shown().PlayerDoll();
  engine::Ref<DollControl> bearRef(bear);
  // Another model while the first is still loading: its load is cancelled.
  Shown().ShowPlayerModel("Monster_Wolf", 100, "PlayerDoll", element->transform());
  DollControl* wolf = Shown().PlayerDoll();
  EXPECT_NE(wolf, bear);
  EXPECT_EQ(Shown().PlayerModelName(), "Monster_Wolf");
  ASSERT_TRUE(FramesUntil([&] { return wolf->ModelObj() != nullptr; }));
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  EXPECT_EQ(Uses("Monster_Wolf"), 1);
  Shown().HidePlayerModel();
  Shown().HidePlayerModel();
  Frames(1);
  EXPECT_FALSE(Shown().PlayerDoll());
  EXPECT_FALSE(Shown().HasModelName());
  EXPECT_EQ(Uses("Monster_Wolf"), 0);
  // The wolf's doll is gone, and so is the bear's, whose load was cancelled.
  EXPECT_FALSE(bearRef);
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

// A parent without a UI rectangle: the doll gets an unset one and stays at
// its place; an empty model name is remembered but loads nothing.
TEST_F(CharacterModel, APlainParentAndAnEmptyName) {
  engine::GameObject* plain = engine::GameObject::Create("Plain");
  Shown().ShowPlayerModel("", 100, "PlayerDoll", plain->transform());
  DollControl* doll = Shown().PlayerDoll();
  ASSERT_TRUE(doll && doll->gameObject()->rectTransform());
  EXPECT_EQ(doll->transform()->localPosition(), engine::Vector3(0.0f));
  EXPECT_EQ(doll->gameObject()->rectTransform()->anchoredPosition3D(), engine::Vector3(0.0f));
  EXPECT_FLOAT_EQ(doll->transform()->localScale().x, 2.6f);
  Frames(5);
  EXPECT_FALSE(doll->ModelObj());
  Shown().ShowPlayerModel("", 100, "Second", plain->transform());
  EXPECT_EQ(Shown().PlayerDoll(), doll);
  Shown().ShowPlayerModel("Monster_Bear", 100, "Doll", nullptr);  // no element: nothing
  EXPECT_EQ(Shown().PlayerDoll(), doll);
}

// The element with the doll destroyed by its screen: the same model can be
// shown again in the next element.
TEST_F(CharacterModel, AModelWhoseElementWasDestroyedCanBeShownAgain) {
  engine::GameObject* element = Element("Node_Model");
  Shown().ShowPlayerModel("Monster_Bear", 100, "PlayerDoll", element->transform());
  ASSERT_TRUE(FramesUntil([&] { return Shown().PlayerDoll() && Shown().PlayerDoll()->ModelObj(); }));
  engine::Object::Destroy(element);
  Frames(2);
  EXPECT_FALSE(Shown().PlayerDoll());
  EXPECT_EQ(Uses("Monster_Bear"), 0);  // the doll gave its model back by itself
  Shown().HidePlayerModel();           // nothing to hide
  engine::GameObject* next = Element("Node_Model2");
  Shown().ShowPlayerModel("Monster_Bear", 100, "PlayerDoll", next->transform());
  ASSERT_TRUE(Shown().PlayerDoll());
  EXPECT_EQ(Shown().PlayerDoll()->transform()->parent(), next->transform());
  EXPECT_TRUE(FramesUntil([&] { return Shown().PlayerDoll()->ModelObj() != nullptr; }));
}

TEST_F(CharacterModel, InstancesMadeWithNewKeepTheirOwnModel) {
  ShowCharacterModel other;
  Shown().ShowPlayerModel("Monster_Bear", 100, "A", Element("E1")->transform());
  other.ShowPlayerModel("Monster_Bear", 100, "B", Element("E2")->transform());
  EXPECT_NE(other.PlayerDoll(), Shown().PlayerDoll());
  other.HidePlayerModel();
  EXPECT_TRUE(Shown().PlayerDoll());
}

}  // namespace
