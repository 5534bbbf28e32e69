// Scene groups: the set operations as a table, the loaded test and the
// progress, the main scene, and the shared empty group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/resets.h"
#include "scenes/scene_group.h"

namespace {

using scenes::SceneGroup;
using scenes::SceneLoader;
using Loader = std::shared_ptr<SceneLoader>;
using Names = std::vector<std::string>;

Names NamesOf(const SceneGroup& g) {
  Names out;
  for (const auto& l : g.Loaders()) out.push_back(l->SceneName());
  return out;
}

class SceneGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  // Groups of the loaders named by the letters: "AB" holds A then B.
  std::shared_ptr<SceneGroup> G(const std::string& letters) {
    auto g = std::make_shared<SceneGroup>();
    for (char c : letters) g->AddSceneLoader(L(c));
    return g;
  }
  Loader L(char c) {
    const std::size_t i = static_cast<std::size_t>(c - 'A');
    if (loaders_.size() <= i) loaders_.resize(i + 1);
    if (!loaders_[i]) loaders_[i] = std::make_shared<SceneLoader>(std::string(1, c));
    return loaders_[i];
  }
  std::vector<Loader> loaders_;
};

TEST_F(SceneGroupTest, SetOperationsTable) {
  struct Case {
    const char* self;
    const char* other;
    Names unionOf, intersection, difference;
  } cases[] = {
      {"AB", "BC", {"B", "C", "A"}, {"B"}, {"A", "C"}},  // the example of the group's description
      {"AB", "", {"A", "B"}, {}, {"A", "B"}},
      {"", "AB", {"A", "B"}, {}, {"A", "B"}},
      {"", "", {}, {}, {}},
      {"ABC", "ABC", {"A", "B", "C"}, {"A", "B", "C"}, {}},
      {"CBA", "AD", {"A", "D", "C", "B"}, {"A"}, {"C", "B", "D"}},
      {"AB", "CD", {"C", "D", "A", "B"}, {}, {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.self) + " op " + c.other);
    auto self = G(c.self);
    auto other = G(c.other);
    self->SetNeedPreload(true);
    other->SetMainScene("A");
    other->SetMainScene("B");
    EXPECT_EQ(NamesOf(*self->Union(*other)), c.unionOf);
    EXPECT_EQ(NamesOf(*self->Intersection(*other)), c.intersection);
    EXPECT_EQ(NamesOf(*self->Difference(*other)), c.difference);
    // Results are new groups, unmarked, without a main scene; the operands stay.
    for (const auto& r : {self->Union(*other), self->Intersection(*other), self->Difference(*other)}) {
      EXPECT_FALSE(r->NeedPreload());
      EXPECT_EQ(r->MainScene(), nullptr);
      EXPECT_NE(r.get(), self.get());
      EXPECT_NE(r.get(), other.get());
    }
    EXPECT_EQ(NamesOf(*self), NamesOf(*G(c.self)));
    EXPECT_EQ(NamesOf(*other), NamesOf(*G(c.other)));
  }
}

TEST_F(SceneGroupTest, UnionIntoATargetKeepsTheTargetsMarksAndAddsAfterItsMembers) {
  auto target = G("C");
  target->SetMainScene("C");
  target->SetNeedPreload(true);
  auto result = G("AB")->Union(*G("BD"), target);
  EXPECT_EQ(result.get(), target.get());
  EXPECT_EQ(NamesOf(*target), (Names{"C", "B", "D", "A"}));
  EXPECT_EQ(target->MainScene(), L('C'));
  EXPECT_TRUE(target->NeedPreload());
  // Into itself: the other group's members are added in place.
  target->Union(*G("EA"), target);
  EXPECT_EQ(NamesOf(*target), (Names{"C", "B", "D", "A", "E"}));
}

TEST_F(SceneGroupTest, TheDifferenceOfAnIntersectionWithTheSetLeftIsWhatTheNewGroupLacks) {
  auto left = G("ABCD");
  auto next = G("BDE");
  EXPECT_EQ(NamesOf(*next->Intersection(*left)->Difference(*left)), (Names{"A", "C"}));
}

TEST_F(SceneGroupTest, TheEmptyGroupStaysEmptyWhateverItServes) {
  const auto& empty = SceneGroup::EMPTY();
  auto ab = G("AB");
  EXPECT_EQ(NamesOf(*empty->Union(*ab)), (Names{"A", "B"}));
  EXPECT_EQ(NamesOf(*ab->Union(*empty)), (Names{"A", "B"}));
  EXPECT_TRUE(ab->Intersection(*empty)->Loaders().empty());
  EXPECT_EQ(NamesOf(*empty->Difference(*ab)), (Names{"A", "B"}));
  EXPECT_TRUE(empty->Loaders().empty());
  EXPECT_EQ(empty->MainScene(), nullptr);
  EXPECT_FALSE(empty->NeedPreload());
  EXPECT_EQ(SceneGroup::EMPTY().get(), empty.get());  // one shared group
  EXPECT_TRUE(empty->IsLoaded());
  EXPECT_FLOAT_EQ(empty->LoadProgress(), 1.0f);
  empty->SetVisible(true);
  empty->UnloadScene();
}

TEST_F(SceneGroupTest, MembersMainSceneAndUnloadedProgress) {
  auto g = G("ABA");
  EXPECT_EQ(NamesOf(*g), (Names{"A", "B"}));  // a member once, in its first place
  g->AddSceneLoader(L('A'));
  EXPECT_EQ(NamesOf(*g), (Names{"A", "B"}));
  g->SetMainScene("Z");  // no member of that name: nothing
  EXPECT_EQ(g->MainScene(), nullptr);
  g->SetMainScene("a");  // names match in their case only
  EXPECT_EQ(g->MainScene(), nullptr);
  g->SetMainScene("A");
  g->SetMainScene("B");
  EXPECT_EQ(g->MainScene(), L('B'));
  EXPECT_FALSE(g->IsLoaded());
  EXPECT_FLOAT_EQ(g->LoadProgress(), 0.0f);
  // A loader is one object in every group that names it.
  auto other = G("B");
  EXPECT_EQ(other->Loaders()[0].get(), g->Loaders()[1].get());
}

}  // namespace
