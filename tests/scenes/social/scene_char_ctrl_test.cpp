// Quick-chat bubbles over the scene's characters: one per character on its
// doll's object, timed chats with one removal timer per character, the
// offset taken at creation, Clear; a removal timer never removes a bubble
// made after the one it was set for, and leaves no entry once it fired.
#include "engine/objects/object.h"
#include "social_fixture.h"
#include "ui/interaction/bubble_info.h"

namespace social_test {
namespace {

using Kind = ui::BubbleInfo::BubbbleTypeEnum;

class BubbleTest : public SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    Doll("ann");
    Doll("bob");
  }
  ui::BubbleInfo* Bubble(const std::string& name) {
    auto it = ctrl_->BubbleDic().find(name);
    return it == ctrl_->BubbleDic().end() ? nullptr : it->second.get();
  }
  // Steps whole seconds in frames of a quarter.
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 4.0f + 0.5f); ++i) Step(0.25f);
  }
};

TEST_F(BubbleTest, AWordBubbleOnTheDollsObjectWithTheTextAsTitle) {
  ctrl_->ShowPlayerQuickChat("ann", "hello", 0.0f);
  ui::BubbleInfo* b = Bubble("ann");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->gameObject(), ctrl_->FindDoll("ann")->gameObject());
  EXPECT_EQ(b->gameObject()->name(), "ann_doll");
  EXPECT_EQ(b->EBubbleType, Kind::BUBBLE_WORD);
  EXPECT_EQ(b->title(), "hello");
  EXPECT_EQ(b->message(), "");
  EXPECT_TRUE(b->RotateSameCamera);
  EXPECT_EQ(b->UIOffset, engine::Vector3(0, 2, 0));
  Step(0.1f);
  EXPECT_EQ(b->builtType(), Kind::BUBBLE_WORD);
  // Untimed: it stays.
  Seconds(10);
  EXPECT_EQ(Bubble("ann"), b);
  EXPECT_TRUE(ctrl_->BubbleTimerDic().empty());
  // No doll, nothing made.
  ctrl_->ShowPlayerQuickChat("nobody", "x", 3.0f);
  EXPECT_EQ(ctrl_->GetBubbleInfo("nobody"), nullptr);
  EXPECT_EQ(ctrl_->BubbleDic().count("nobody"), 0u);
}

TEST_F(BubbleTest, ANewTimedChatRestartsTheTimeAnUntimedOneLeavesItRunning) {
  ctrl_->ShowPlayerQuickChat("ann", "one", 3.0f);
  ctrl_->ShowPlayerQuickChat("bob", "one", 3.0f);
  Seconds(1);
  ctrl_->ShowPlayerQuickChat("ann", "two", 3.0f);  // gone 3 s after this call
  ctrl_->ShowPlayerQuickChat("bob", "two", 0.0f);  // still gone 3 s after the first
  EXPECT_EQ(Bubble("ann")->title(), "two");
  EXPECT_EQ(Bubble("bob")->title(), "two");
  Seconds(2.25f);
  EXPECT_NE(Bubble("ann"), nullptr);
  EXPECT_EQ(Bubble("bob"), nullptr);
  Seconds(1);
  EXPECT_EQ(Bubble("ann"), nullptr);
  // Fired timers leave nothing behind.
  EXPECT_TRUE(ctrl_->BubbleTimerDic().empty());
  Step(0.25f);
  EXPECT_EQ(ctrl_->Timers().Count(), 0u);
}

// Two chats ending in the same tick: the first one's removal does not cost
// the second its turn.
TEST_F(BubbleTest, TwoChatsEndingInOneTickBothGo) {
  ctrl_->ShowPlayerQuickChat("ann", "a", 1.0f);
  ctrl_->ShowPlayerQuickChat("bob", "b", 1.0f);
  Seconds(1.25f);
  EXPECT_EQ(Bubble("ann"), nullptr);
  EXPECT_EQ(Bubble("bob"), nullptr);
  EXPECT_TRUE(ctrl_->BubbleTimerDic().empty());
}

TEST_F(BubbleTest, AnEarlierTimerNeverRemovesANewerBubble) {
  ctrl_->ShowPlayerQuickChat("ann", "timed", 3.0f);
  Seconds(1);
  ctrl_->RemoveBubbleInfo("ann");
  EXPECT_EQ(Bubble("ann"), nullptr);
  Step(0.1f);
  ctrl_->ShowPlayerQuickChat("ann", "untimed", 0.0f);
  ui::BubbleInfo* newer = Bubble("ann");
  ASSERT_NE(newer, nullptr);
  Seconds(5);
  EXPECT_EQ(Bubble("ann"), newer) << "the first chat's timer removed the second chat's bubble";
  EXPECT_EQ(newer->title(), "untimed");
  EXPECT_TRUE(ctrl_->BubbleTimerDic().empty());
}

TEST_F(BubbleTest, RemovalReleasesTheUIAtOnceAndDestroysTheComponent) {
  ctrl_->ShowPlayerQuickChat("ann", "hi", 0.0f);
  Step(0.1f);
  engine::Ref<ui::BubbleInfo> b(Bubble("ann"));
  engine::Ref<engine::GameObject> ui(b->uiObject());
  ASSERT_TRUE(ui);
  ctrl_->RemoveBubbleInfo("ann");
  ctrl_->RemoveBubbleInfo("ann");  // nothing left: nothing happens
  Step(0.1f);
  EXPECT_FALSE(b);
  EXPECT_FALSE(ui);
  EXPECT_TRUE(ctrl_->FindDoll("ann")) << "the doll stays";
}

TEST_F(BubbleTest, OneBubblePerCharacterAndTheOffsetOfItsCreation) {
  ui::BubbleInfo* first = ctrl_->GetBubbleInfo("ann");
  EXPECT_EQ(ctrl_->GetBubbleInfo("ann"), first);
  EXPECT_EQ(first->gameObject()->GetComponents<ui::BubbleInfo>().size(), 1u);
  ctrl_->BubbleUIOffset = engine::Vector3(0, 3, 0);
  EXPECT_EQ(first->UIOffset, engine::Vector3(0, 2, 0));
  EXPECT_EQ(ctrl_->GetBubbleInfo("bob")->UIOffset, engine::Vector3(0, 3, 0));
  // A bubble that built its UI for another kind keeps it; only the texts change.
  first->EBubbleType = Kind::BUBBLE_INFO;
  Step(0.1f);
  ctrl_->ShowPlayerQuickChat("ann", "word", 0.0f);
  EXPECT_EQ(first->builtType(), Kind::BUBBLE_INFO);
  EXPECT_EQ(first->title(), "word");
  // A bubble destroyed with its doll's object is made anew.
  engine::Ref<ui::BubbleInfo> old(first);
  engine::Object::DestroyImmediate(first);
  EXPECT_FALSE(old);
  engine::Ref<ui::BubbleInfo> again(ctrl_->GetBubbleInfo("ann"));
  EXPECT_TRUE(again);
}

TEST_F(BubbleTest, ClearDropsTheChatTimersReleasesEveryUIAndEmptiesTheTables) {
  ctrl_->ShowPlayerQuickChat("ann", "a", 3.0f);
  ctrl_->ShowPlayerQuickChat("bob", "b", 2.0f);
  Step(0.1f);
  engine::Ref<engine::GameObject> uiA(Bubble("ann")->uiObject());
  engine::Ref<ui::BubbleInfo> a(Bubble("ann"));
  ctrl_->Clear();
  EXPECT_TRUE(ctrl_->BubbleDic().empty());
  EXPECT_TRUE(ctrl_->BubbleTimerDic().empty());
  EXPECT_TRUE(ctrl_->DollDic().empty());
  EXPECT_EQ(ctrl_->Timers().Count(), 0u);
  Step(0.1f);
  EXPECT_FALSE(uiA);
  EXPECT_EQ(ui::BubbleInfo::LiveCount(), 0);
  Seconds(4);
  // The bubble went with its doll's object, which Clear released although
  // its model never came.
  EXPECT_FALSE(a);
}

}  // namespace
}  // namespace social_test
