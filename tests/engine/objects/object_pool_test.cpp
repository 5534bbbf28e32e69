// Engine objects take their memory from free lists by size: a destroyed
// object's block serves the next object of its size class. What must hold is
// that an object made in such a block is a new object to everyone who kept a
// handle to the old one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/transform.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

using ObjectPoolTest = EngineTest;

// Components of chosen sizes; the padding is what makes the sizes differ.
template <std::size_t N>
struct Padded : Behaviour {
  unsigned char pad[N] = {};
  int awakes = 0;
  void Awake() override { ++awakes; }
};
using Small = Padded<192>;
using Mid = Padded<448>;
using Large = Padded<800>;
using Huge = Padded<engine::BlockPool::kLargestBlock + 64>;  // beyond the largest list: heap memory each time

// The pool's size class of a block of `bytes` (BlockPool: 64-byte classes).
constexpr std::size_t ClassOf(std::size_t bytes) { return (bytes - 1) / 64; }

TEST_F(ObjectPoolTest, AnObjectMadeInADestroyedOnesMemoryIsANewObject) {
  GameObject* a = GameObject::Create("A");
  Small* s = a->AddComponent<Small>();
  Large* l = a->AddComponent<Large>();
  const std::set<const void*> oldBlocks{a, a->transform(), s, l};
  const std::int64_t lastOldId = l->GetInstanceID();
  Ref<GameObject> ra(a);
  Ref<Transform> rt(a->transform());
  Ref<Small> rs(s);
  Ref<Object> rl(l);

  Object::DestroyImmediate(a);  // outside a frame: the memory goes at once
  GameObject* b = GameObject::Create("B");
  Small* s2 = b->AddComponent<Small>();
  Large* l2 = b->AddComponent<Large>();

  // The new objects stand in the old ones' blocks...
  EXPECT_EQ((std::set<const void*>{b, b->transform(), s2, l2}), oldBlocks);
  // ...and are new objects: new ids, and the old handles read null, equal
  // null, and equal none of the new objects.
  for (const Object* o : std::vector<const Object*>{b, b->transform(), s2, l2}) EXPECT_GT(o->GetInstanceID(), lastOldId);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rt);
  EXPECT_FALSE(rs);
  EXPECT_FALSE(rl);
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(rs.get(), nullptr);
  EXPECT_TRUE(rs == nullptr);
  EXPECT_FALSE(ra == Ref<GameObject>(b));
  EXPECT_FALSE(rs == Ref<Small>(s2));
  EXPECT_FALSE(rl == Ref<Object>(l2));
  EXPECT_NE(rs.life(), Ref<Small>(s2).life());
  EXPECT_TRUE(Ref<Small>(s2));
  EXPECT_EQ(s2->awakes, 1);
  EXPECT_EQ(b->GetComponent<Small>(), s2);
  EXPECT_EQ(b->componentCount(), 3u);
  // A stale handle destroys nothing: it reads null, and null is ignored.
  Object::DestroyImmediate(rs.get());
  EXPECT_TRUE(Ref<Small>(s2));
  EXPECT_EQ(GameObject::Find("B"), b);
}

TEST_F(ObjectPoolTest, ComponentsOfEachSizeComeBackFromTheirOwnLists) {
  // Each component kind of its own class, apart from the object's and the
  // transform's (which may share one).
  const std::set<std::size_t> classes{ClassOf(sizeof(Small)), ClassOf(sizeof(Mid)), ClassOf(sizeof(Large))};
  ASSERT_EQ(classes.size(), 3u);
  for (std::size_t c : {ClassOf(sizeof(GameObject)), ClassOf(sizeof(Transform))}) ASSERT_EQ(classes.count(c), 0u);
  ASSERT_GT(sizeof(Huge), engine::BlockPool::kLargestBlock);

  GameObject* a = GameObject::Create("A");
  const void* oldObject = a;
  const void* oldTransform = a->transform();
  const void* small = a->AddComponent<Small>();
  const void* mid = a->AddComponent<Mid>();
  const void* large = a->AddComponent<Large>();
  a->AddComponent<Huge>();
  const std::size_t freeBefore = detail::ObjectFreeBlocks();
  Object::DestroyImmediate(a);
  // Everything but the huge one waits on a list, and so does the room of
  // the object's list of components.
  EXPECT_EQ(detail::ObjectFreeBlocks(), freeBefore + 6);

  // Made again in another order, each kind finds its own block.
  GameObject* b = GameObject::Create("B");
  EXPECT_EQ(static_cast<const void*>(b->AddComponent<Large>()), large);
  b->AddComponent<Huge>();
  EXPECT_EQ(static_cast<const void*>(b->AddComponent<Small>()), small);
  EXPECT_EQ(static_cast<const void*>(b->AddComponent<Mid>()), mid);
  EXPECT_EQ((std::set<const void*>{b, b->transform()}), (std::set<const void*>{oldObject, oldTransform}));
  EXPECT_EQ(detail::ObjectFreeBlocks(), freeBefore);
  EXPECT_EQ(b->componentCount(), 5u);
  EXPECT_EQ(b->GetComponent<Mid>()->awakes, 1);

  // A component destroyed alone goes back to its list as well.
  Object::DestroyImmediate(b->GetComponent<Mid>());
  EXPECT_EQ(detail::ObjectFreeBlocks(), freeBefore + 1);
  EXPECT_EQ(static_cast<const void*>(b->AddComponent<Mid>()), mid);
}

TEST_F(ObjectPoolTest, ALifetimeBlockStaysWithItsLastHandleNotWithTheObject) {
  GameObject* a = GameObject::Create("A");
  Ref<GameObject> kept(a);
  const Lifetime* life = kept.life().get();
  const std::size_t lifeBefore = detail::LifetimeFreeBlocks();
  Object::DestroyImmediate(a);
  // The object's and its transform's memory went; the object's lifetime
  // block is held by the handle, so only the transform's waits.
  EXPECT_EQ(detail::LifetimeFreeBlocks(), lifeBefore + 1);
  EXPECT_FALSE(kept);

  // New objects never get a lifetime block a handle still holds.
  std::vector<GameObject*> made;
  for (int i = 0; i < 4; ++i) made.push_back(GameObject::Create("B"));
  for (GameObject* g : made) {
    EXPECT_NE(g->lifetime().get(), life);
    EXPECT_TRUE(Ref<GameObject>(g));
  }
  EXPECT_FALSE(kept);
  EXPECT_FALSE(kept.life()->alive);

  // With the last handle the block goes back to its list, and serves again.
  const std::size_t lifeHeld = detail::LifetimeFreeBlocks();
  kept.reset();
  EXPECT_EQ(detail::LifetimeFreeBlocks(), lifeHeld + 1);
  GameObject* c = GameObject::Create("C");
  const std::set<const Lifetime*> reused{c->lifetime().get(), c->transform()->lifetime().get()};
  EXPECT_EQ(reused.count(life), 1u);
  EXPECT_TRUE(c->IsAlive());
  EXPECT_TRUE(Ref<Transform>(c->transform()));
}

}  // namespace
