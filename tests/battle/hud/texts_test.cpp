// The battle's floating texts on templates packed into a bundle: pools made
// once per kind, damage numbers stacking on their anchor, the kinds' content,
// the way back to the pool after the display time (also while the battle is
// paused), reuse without new instances, absorb texts of their own template,
// and pools given back by use.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <glm/geometric.hpp>

#include "battle/kyrel_battle_engine.h"
#include "engine/objects/transform.h"
#include "texts_fixture.h"

namespace {

using battle::BattleTextPoolCtrl;
using battle::TextHPValueCtrl;
using engine::GameObject;
using engine::Vector3;
using K = TextHPValueCtrl::Kind;

bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-4f; }

class TextsTest : public battle_test::TextsFixture {
 protected:
  void SetUp() override {
    TextsFixture::SetUp();
    texts_ = PlaceTexts();
    ASSERT_NE(texts_, nullptr);
    anchorA_ = GameObject::Create("ActorA");
    anchorA_->transform()->SetPosition(Vector3(1, 0, 0));
    anchorB_ = GameObject::Create("ActorB");
    anchorB_->transform()->SetPosition(Vector3(5, 0, 2));
  }
  TextHPValueCtrl* texts_ = nullptr;
  GameObject* anchorA_ = nullptr;
  GameObject* anchorB_ = nullptr;
};

TEST_F(TextsTest, EachKindHasItsPoolWithOneInstanceUnderTheTextObject) {
  texts_->SetPoolItemData();
  for (int k = 0; k < TextHPValueCtrl::kKindCount; ++k) {
    SCOPED_TRACE(TextHPValueCtrl::kPoolNames[k]);
    core::GameObjectPool* p = texts_->PoolOf(static_cast<K>(k));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, Pools().GetPool(TextHPValueCtrl::kPoolNames[k]));
    EXPECT_EQ(p->GetAllCount(), 1);
    EXPECT_EQ(p->GetActiveCount(), 0);
    EXPECT_EQ(p->UseCount, 1);
    EXPECT_EQ(p->GetAllObjects()[0]->transform()->parent(), texts_->transform());
  }
  // Asked again, the pools are found, not made, and not counted twice.
  texts_->SetPoolItemData();
  EXPECT_EQ(Pools().GetPools().size(), static_cast<std::size_t>(TextHPValueCtrl::kKindCount));
  for (int k = 0; k < TextHPValueCtrl::kKindCount; ++k) {
    EXPECT_EQ(texts_->PoolOf(static_cast<K>(k))->GetAllCount(), 1);
    EXPECT_EQ(texts_->PoolOf(static_cast<K>(k))->UseCount, 1);
  }
}

TEST_F(TextsTest, DamageNumbersStackOnTheirAnchorUntilReset) {
  texts_->SetPoolItemData();
  texts_->ResetDamageOffset();
  texts_->DisplayTextDamage(-120, anchorA_);
  texts_->DisplayTextDamage(35, anchorA_);
  texts_->DisplayTextDamage(7, anchorA_);
  texts_->DisplayTextDamage(1, anchorB_);
  std::vector<GameObject*> shown = Shown(texts_, K::kDamage);
  ASSERT_EQ(shown.size(), 4u);
  struct Row {
    Vector3 at;
    const char* digits;
  };
  const Row rows[] = {{{1, 0, 0}, "120"}, {{1, 0.5f, 0}, "35"}, {{1, 1.0f, 0}, "7"}, {{5, 0, 2}, "1"}};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(shown[i]->transform()->position(), rows[i].at));
    EXPECT_EQ(Digits(shown[i]), rows[i].digits);
    EXPECT_EQ(shown[i]->transform()->parent(), texts_->transform());
    EXPECT_TRUE(Near(shown[i]->transform()->localScale(), Vector3(1)));
  }
  EXPECT_EQ(texts_->DamageCount(anchorA_), 3);
  // The digits are laid out left to right, 2 apart, and the text is as wide.
  auto* img = shown[0]->GetComponent<ui::UIImageText>();
  auto* rt = dynamic_cast<engine::RectTransform*>(shown[0]->transform());
  ASSERT_NE(rt, nullptr);
  EXPECT_FLOAT_EQ(rt->sizeDelta().x, 10 + 2 + 20 + 2 + 20);
  ASSERT_EQ(img->images().size(), 3u);
  EXPECT_FLOAT_EQ(LeftEdge(img->images()[1].get()), 12);
  EXPECT_FLOAT_EQ(LeftEdge(img->images()[2].get()), 12 + 22);
  // Healing and critical numbers neither stack nor count.
  texts_->DisplayTextRecover(50, anchorA_);
  texts_->DisplayTexCritical(-999, anchorA_);
  EXPECT_TRUE(Near(Shown(texts_, K::kRecover)[0]->transform()->position(), Vector3(1, 0, 0)));
  EXPECT_EQ(Digits(Shown(texts_, K::kCritical)[0]), "999");
  EXPECT_EQ(texts_->DamageCount(anchorA_), 3);
  texts_->ResetDamageOffset();
  texts_->DisplayTextDamage(8, anchorA_);
  EXPECT_TRUE(Near(Shown(texts_, K::kDamage).back()->transform()->position(), Vector3(1, 0, 0)));
}

TEST_F(TextsTest, TextsGoBackAfterTheirDisplayTimeAndAreReused) {
  texts_->SetPoolItemData();
  core::GameObjectPool* damage = texts_->PoolOf(K::kDamage);
  core::GameObjectPool* recover = texts_->PoolOf(K::kRecover);
  GameObject* first = damage->GetAllObjects()[0].get();
  texts_->DisplayTextDamage(10, anchorA_);
  texts_->DisplayTextRecover(10, anchorA_);
  EXPECT_TRUE(first->activeSelf());
  // The battle's pause does not hold texts: their time runs on.
  battle::KyrelBattleEngine::IsPause = true;
  Frames(36);  // 0.6 s: the healing number (0.5 s) is back, the damage (1 s) still shows
  EXPECT_EQ(recover->GetActiveCount(), 0);
  EXPECT_EQ(damage->GetActiveCount(), 1);
  Frames(30);
  battle::KyrelBattleEngine::IsPause = false;
  EXPECT_EQ(damage->GetActiveCount(), 0);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform()->parent(), texts_->transform());
  EXPECT_FALSE(first->GetComponent<BattleTextPoolCtrl>()->IsInitialized());
  // Reused: the same instance, no new one.
  texts_->ResetDamageOffset();
  texts_->DisplayTextDamage(20, anchorB_);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(damage->GetAllCount(), 1);
  EXPECT_TRUE(Near(first->transform()->position(), Vector3(5, 0, 2)));
  EXPECT_EQ(Digits(first), "20");
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, ""));
}

TEST_F(TextsTest, AbsorbTextsAreOfTheirOwnTemplate) {
  texts_->SetPoolItemData();
  texts_->DisplayTexAbsorb("吸收", anchorA_);
  std::vector<GameObject*> shown = Shown(texts_, K::kAbsorb);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Label(shown[0]), "吸收");
  EXPECT_EQ(texts_->PoolOf(K::kAbsorb)->Prefab(), texts_->m_kTextAbsorb.get());
  EXPECT_NE(texts_->PoolOf(K::kAbsorb), texts_->PoolOf(K::kCritical));
  EXPECT_EQ(texts_->PoolOf(K::kCritical)->GetActiveCount(), 0);
  EXPECT_EQ(shown[0]->GetComponent<ui::UIImageText>(), nullptr);  // the critical template's digits: not here
}

TEST_F(TextsTest, PicturesSkillTextsAndBuffNames) {
  texts_->SetPoolItemData();
  texts_->DisplayImgDefense(100, anchorA_);
  GameObject* defense = Shown(texts_, K::kDefense)[0];
  auto* img = defense->GetComponent<ui::UIImageText>();
  auto* rt = dynamic_cast<engine::RectTransform*>(img->RawImg.get(img)->transform());
  EXPECT_EQ(rt->sizeDelta(), engine::Vector2(64, 64));

  // A skill description goes with its anchor; a damage number does not.
  anchorA_->transform()->SetLocalScale(Vector3(2));
  texts_->DisplayTexSkillDescribe("火焰冲击", anchorA_);
  texts_->DisplayTextDamage(5, anchorA_);
  GameObject* skill = Shown(texts_, K::kSkillDescribe)[0];
  GameObject* dmg = Shown(texts_, K::kDamage)[0];
  EXPECT_EQ(Label(skill), "火焰冲击");
  EXPECT_EQ(skill->transform()->parent(), anchorA_->transform());
  EXPECT_TRUE(Near(skill->transform()->lossyScale(), Vector3(2)));
  anchorA_->transform()->SetPosition(Vector3(3, 1, 0));
  EXPECT_TRUE(Near(skill->transform()->position(), Vector3(3, 1, 0)));
  EXPECT_TRUE(Near(dmg->transform()->position(), Vector3(1, 0, 0)));
  // Back in its pool after 2 s, under the pool's root again.
  Frames(125);
  EXPECT_FALSE(skill->activeSelf());
  EXPECT_EQ(skill->transform()->parent(), texts_->transform());

  texts_->DisplayTexBuffBenefit(501, anchorA_);
  texts_->DisplayTexBuffHarmful(502, anchorB_);
  EXPECT_EQ(Label(Shown(texts_, K::kBuffBenefit)[0]), "攻击提升");
  EXPECT_EQ(Label(Shown(texts_, K::kBuffHarmful)[0]), "中毒");
  texts_->DisplayTexBuffBenefit(999, anchorA_);  // the language service's answer for a missing id
  EXPECT_EQ(Label(Shown(texts_, K::kBuffBenefit)[1]), "ERROR_TEXT");
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "SKILL Localization ID Not Found : 999"));
}

TEST_F(TextsTest, ANegativeDisplayTimeReleasesAtOnce) {
  texts_->m_kTextRecover->GetComponent<BattleTextPoolCtrl>()->DelayReleaseTime = -2.0f;
  texts_->m_kTextCritical->GetComponent<BattleTextPoolCtrl>()->DelayReleaseTime = 0.0f;
  texts_->SetPoolItemData();
  texts_->DisplayTextRecover(10, anchorA_);
  texts_->DisplayTexCritical(10, anchorA_);
  EXPECT_EQ(texts_->PoolOf(K::kRecover)->GetActiveCount(), 0);
  EXPECT_EQ(texts_->PoolOf(K::kRecover)->GetAvailableCount(), 1);
  EXPECT_EQ(texts_->PoolOf(K::kCritical)->GetActiveCount(), 0);
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, ""));
}

TEST_F(TextsTest, AnEndlessDisplayTimeReleasesAtOnce) {
  // A template's display time past a float (1e39) reads as endless: no
  // clock runs it out, and every number shown would take another instance.
  texts_->m_kTextRecover->GetComponent<BattleTextPoolCtrl>()->DelayReleaseTime =
      std::numeric_limits<float>::infinity();
  texts_->SetPoolItemData();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    texts_->DisplayTextRecover(10, anchorA_);
    EXPECT_EQ(texts_->PoolOf(K::kRecover)->GetActiveCount(), 0);
    Frames(2);
  }
  EXPECT_EQ(texts_->PoolOf(K::kRecover)->GetAllCount(), 1);
  EXPECT_EQ(texts_->PoolOf(K::kRecover)->GetAvailableCount(), 1);
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, ""));
}

TEST_F(TextsTest, TheTextPoolControllersContent) {
  texts_->SetPoolItemData();
  texts_->DisplayTextDamage(1, anchorA_);
  GameObject* go = Shown(texts_, K::kDamage)[0];
  auto* ctrl = go->GetComponent<BattleTextPoolCtrl>();
  struct Row {
    std::int32_t value;
    const char* digits;
  };
  for (const Row& r : {Row{-250, "250"}, Row{0, "0"}, Row{INT_MAX, "2147483647"}, Row{INT_MIN, "2147483648"}}) {
    ctrl->SetImageNum(r.value);
    EXPECT_EQ(Digits(go), r.digits);
  }
  // A shorter number after a longer one: the images past it are off.
  auto* img = go->GetComponent<ui::UIImageText>();
  ctrl->SetImageNum(7);
  ASSERT_EQ(img->images().size(), 10u);
  EXPECT_TRUE(img->images()[0]->enabled());
  for (std::size_t i = 1; i < 10; ++i) EXPECT_FALSE(img->images()[i]->enabled());
  EXPECT_FLOAT_EQ(dynamic_cast<engine::RectTransform*>(go->transform())->sizeDelta().x, 20.0f);
  // A second content restarts the full display time.
  Frames(48);  // 0.8 s
  ctrl->SetImageNum(3);
  EXPECT_FLOAT_EQ(ctrl->ReleaseDelay(), 1.0f);
  Frames(48);
  EXPECT_TRUE(go->activeSelf());
  Frames(13);
  EXPECT_FALSE(go->activeSelf());
  // A template without the part its content needs says so and still goes back.
  texts_->DisplayTextRecover(4, anchorA_);
  GameObject* heal = Shown(texts_, K::kRecover)[0];
  heal->GetComponent<BattleTextPoolCtrl>()->SetValue("no label here");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[BattleTextPoolCtrl.SetValue]no text label on"));
  Frames(61);
  EXPECT_FALSE(heal->activeSelf());
}

TEST_F(TextsTest, DisplaysWithoutPoolsOrAnchorsSayWhy) {
  texts_->DisplayTextDamage(10, anchorA_);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[TextHPValueCtrl]no pool Text_Damage (SetPoolItemData first)"));
  texts_->SetPoolItemData();
  texts_->DisplayTexAbsorb("x", nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[TextHPValueCtrl]no anchor for Text_Absorb"));
  // An anchor destroyed in the frame that shows its damage (its memory stays
  // until the frame's end; outside a frame it would go at once, and a raw
  // pointer to it could not be asked anything).
  const int hook = engine::Engine::Get().AddFrameHook(engine::FramePhase::BeforeUpdate, [this] {
    engine::Object::DestroyImmediate(anchorB_);
    texts_->DisplayTextDamage(10, anchorB_);
  });
  Frames(1);
  engine::Engine::Get().RemoveFrameHook(hook);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[TextHPValueCtrl]no anchor for Text_Damage"));
  EXPECT_EQ(texts_->PoolOf(K::kDamage)->GetActiveCount(), 0);
}

TEST_F(TextsTest, PoolsGoWithTheirLastUser) {
  texts_->SetPoolItemData();
  // Another user of the pool service asks for "Text_Damage": it gets this pool.
  core::GameObjectPool* other = Pools().CreatePool("Text_Damage", nullptr, 1, false, nullptr);
  EXPECT_EQ(other, texts_->PoolOf(K::kDamage));
  EXPECT_EQ(other->UseCount, 2);
  texts_->DisplayTextDamage(10, anchorA_);
  engine::Ref<GameObject> shown(Shown(texts_, K::kDamage)[0]);
  engine::Ref<GameObject> critical(texts_->PoolOf(K::kCritical)->GetAllObjects()[0].get());
  // The scripts end the texts, then the object goes: the uses are given back once.
  texts_->OnDestroy();
  engine::Object::Destroy(texts_->gameObject());
  Frames(1);
  EXPECT_TRUE(Pools().CheckPoolExist("Text_Damage"));
  EXPECT_EQ(Pools().GetPool("Text_Damage")->UseCount, 1);
  for (int k = 1; k < TextHPValueCtrl::kKindCount; ++k)
    EXPECT_FALSE(Pools().CheckPoolExist(TextHPValueCtrl::kPoolNames[k])) << TextHPValueCtrl::kPoolNames[k];
  EXPECT_FALSE(critical);
  // The damage pool's instances stood under the text object and went with it.
  EXPECT_FALSE(shown);
  EXPECT_TRUE(Pools().ReleasePool(true, "Text_Damage"));
}

TEST_F(TextsTest, APoolClearedByOthersIsNotGivenBackTwice) {
  texts_->SetPoolItemData();
  Pools().Clear(true, "Text_Recover");
  core::GameObjectPool* fresh = Pools().CreatePool("Text_Recover", texts_->m_kTextRecover.get(), 0, false, nullptr);
  texts_->DisplayTextRecover(3, anchorA_);  // the pool it held went
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[TextHPValueCtrl]no pool Text_Recover"));
  engine::Object::Destroy(texts_->gameObject());
  Frames(1);
  EXPECT_EQ(Pools().GetPool("Text_Recover"), fresh);
  EXPECT_EQ(fresh->UseCount, 1);
}

}  // namespace

namespace {

TEST_F(TextsTest, TheScriptsShowTextsByTheirNames) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    texts = GameObject.Find("BattleTexts"):GetComponent("TextHPValueCtrl")
    texts:SetPoolItemData()
    texts:ResetDamageOffset()
    local actor = GameObject.Find("ActorA")
    texts:DisplayTextDamage(-120, actor)
    texts:DisplayTextDamage(45, actor)
    texts:DisplayTextRecover(30, actor)
    texts:DisplayTexCritical(999, actor)
    texts:DisplayTexAbsorb("吸收", actor)
    texts:DisplayImgDefense(100, actor)
    texts:DisplayTexSkillDescribe("火焰冲击", actor)
    texts:DisplayTexBuffBenefit(501, actor)
    texts:DisplayTexBuffHarmful(502, GameObject.Find("ActorB"))
    template = texts.m_kTextDamage.name
    texts.m_kImageBuffIcon = nil
    icon = texts.m_kImageBuffIcon
    bad = not pcall(function() texts:DisplayTextDamage("many", actor) end)
  )"));
  lua::State& s = *script::LuaManager::Find()->state();
  EXPECT_EQ(s.GetGlobal("template").AsString(), "Damage");
  EXPECT_TRUE(s.GetGlobal("icon").IsNil());
  EXPECT_TRUE(s.GetGlobal("bad").AsBool());
  ASSERT_EQ(Shown(texts_, K::kDamage).size(), 2u);
  EXPECT_EQ(Digits(Shown(texts_, K::kDamage)[0]), "120");
  EXPECT_TRUE(Near(Shown(texts_, K::kDamage)[1]->transform()->position(), Vector3(1, 0.5f, 0)));
  EXPECT_EQ(Digits(Shown(texts_, K::kRecover)[0]), "30");
  EXPECT_EQ(Digits(Shown(texts_, K::kCritical)[0]), "999");
  EXPECT_EQ(Label(Shown(texts_, K::kAbsorb)[0]), "吸收");
  EXPECT_EQ(Shown(texts_, K::kDefense).size(), 1u);
  EXPECT_EQ(Shown(texts_, K::kSkillDescribe)[0]->transform()->parent(), anchorA_->transform());
  EXPECT_EQ(Label(Shown(texts_, K::kBuffBenefit)[0]), "攻击提升");
  EXPECT_EQ(Label(Shown(texts_, K::kBuffHarmful)[0]), "中毒");
  ASSERT_TRUE(Run("texts:OnDestroy()"));
  Frames(1);
  for (const char* name : TextHPValueCtrl::kPoolNames) EXPECT_FALSE(Pools().CheckPoolExist(name)) << name;
}

}  // namespace

namespace {

// A number past an int from the scripts (a damage summed past 32 bits, an
// id typed wrong) shows the int nearest to it, never the low 32 bits of it:
// 2^32 + 120 is not a damage of 120, nor 2^32 + 501 the buff name of 501.
TEST_F(TextsTest, AScriptNumberPastAnIntShowsTheNearestIntNotItsLowBits) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    texts = GameObject.Find("BattleTexts"):GetComponent("TextHPValueCtrl")
    texts:SetPoolItemData()
    local actor = GameObject.Find("ActorA")
    texts:DisplayTextDamage(4294967416, actor)
    texts:DisplayTextDamage(-4294967416, actor)
    texts:DisplayTextDamage(1e10, actor)
    texts:DisplayTextRecover(4294967326, actor)
    texts:DisplayTexCritical(-8589934593, actor)
    texts:DisplayTexBuffBenefit(4294967797, actor)
    texts:DisplayTexBuffHarmful(4294967798, actor)
  )"));
  const std::vector<GameObject*> damage = Shown(texts_, K::kDamage);
  ASSERT_EQ(damage.size(), 3u);
  struct Row {
    GameObject* text;
    const char* digits;
  };
  for (const Row& r : {Row{damage[0], "2147483647"}, Row{damage[1], "2147483648"}, Row{damage[2], "2147483647"},
                       Row{Shown(texts_, K::kRecover)[0], "2147483647"},
                       Row{Shown(texts_, K::kCritical)[0], "2147483648"}})
    EXPECT_EQ(Digits(r.text), r.digits);
  EXPECT_EQ(Label(Shown(texts_, K::kBuffBenefit)[0]), "ERROR_TEXT");
  EXPECT_EQ(Label(Shown(texts_, K::kBuffHarmful)[0]), "ERROR_TEXT");
}

}  // namespace

namespace {

// A skill text floats under its actor: the actor going back to its pool
// (made inactive there) while the text floats must not keep the text out
// of its own pool, to float again over the actor's next use.
TEST_F(TextsTest, ASkillTextOnAnActorGoneBackToItsPoolGoesBackToItsOwn) {
  core::GameObjectPool* actors = Pools().CreatePool("Actor_Probe", anchorA_, 1, false, nullptr, nullptr);
  ASSERT_NE(actors, nullptr);
  GameObject* actor = actors->Spawn(Vector3(3, 0, 0), engine::kIdentity);
  ASSERT_NE(actor, nullptr);
  texts_->SetPoolItemData();
  texts_->DisplayTexSkillDescribe("火焰冲击", actor);
  ASSERT_EQ(Shown(texts_, K::kSkillDescribe).size(), 1u);
  GameObject* skill = Shown(texts_, K::kSkillDescribe)[0];
  ASSERT_EQ(skill->transform()->parent(), actor->transform());
  Frames(30);
  ASSERT_TRUE(actors->UnSpawn(actor));
  Frames(180);  // past the text's display time of 2 s
  EXPECT_EQ(texts_->PoolOf(K::kSkillDescribe)->GetActiveCount(), 0);
  GameObject* again = actors->Spawn(Vector3(3, 0, 0), engine::kIdentity);
  ASSERT_EQ(again, actor);
  Frames(1);
  EXPECT_FALSE(skill->activeInHierarchy()) << "the old skill text floats over the actor's next use";
  EXPECT_NE(skill->transform()->parent(), actor->transform());
  // An actor destroyed under a floating skill text takes the text with it;
  // the pool makes another for the next display.
  texts_->DisplayTexSkillDescribe("冰霜新星", actor);
  Frames(1);
  engine::Object::Destroy(actor);
  Frames(2);
  texts_->DisplayTexSkillDescribe("雷击", anchorB_);
  ASSERT_EQ(Shown(texts_, K::kSkillDescribe).size(), 1u);
  EXPECT_EQ(Label(Shown(texts_, K::kSkillDescribe)[0]), "雷击");
  Frames(150);
  EXPECT_EQ(texts_->PoolOf(K::kSkillDescribe)->GetActiveCount(), 0);
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, ""));
}

}  // namespace
