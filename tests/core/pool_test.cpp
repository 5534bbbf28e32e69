// Object pools, the pool module and pooled objects.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "core/pools/pool_module.h"

namespace core::testing {
namespace {

// Exercises object pools at two levels. Some tests build a GameObjectPool directly and watch its
// clone order, its counts and how it copes with clones destroyed elsewhere; the others go through
// a PoolModule, which finds pools by name, counts their uses and collects idle ones. The tests
// clone the small template made in SetUp, and a PoolCtrl on a clone carries it back to its pool.
// Where a pool needs assets or the battle state, the test installs a local layer through
// GetLayers() before making the module.
class PoolTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    prefab = engine::GameObject::Create("Bullet");
    child = engine::GameObject::Create("Spark");
    // Gives each clone a descendant, which the recursive activation test reaches with GetChild(0).
    child->transform()->SetParent(prefab->transform());
    parent = engine::GameObject::Create("Parent");
  }
  engine::GameObject* prefab = nullptr;
  engine::GameObject* child = nullptr;
  engine::GameObject* parent = nullptr;
  const engine::Quaternion id{1, 0, 0, 0};
};

TEST_F(PoolTest, CountsAndFirstInFirstOut) {
  int inits = 0;
  // The callback runs once per clone made, not per spawn: three times here, and seven more when
  // the spawns below outgrow the pool.
  GameObjectPool pool("p", prefab, 3, [&](engine::GameObject*) { ++inits; }, false, parent, false);
  EXPECT_EQ(inits, 3);
  EXPECT_EQ(pool.GetAvailableCount(), 3);
  EXPECT_EQ(pool.GetAllCount(), 3);
  EXPECT_EQ(pool.GetActiveCount(), 0);
  for (const auto& c : pool.GetAllObjects()) {
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(c->transform()->parent(), parent->transform());
  }
  std::vector<engine::GameObject*> out;
  // The first three spawns drain the free clones and the other seven make new ones, so the total
  // ends at 3 + 7 = 10.
  for (int i = 0; i < 10; ++i) out.push_back(pool.Spawn(engine::Vector3(1, 2, 3), id));
  EXPECT_EQ(pool.GetAllCount(), 10);
  EXPECT_EQ(pool.GetActiveCount(), 10);
  EXPECT_EQ(inits, 10);
  EXPECT_TRUE(out[5]->activeSelf());
  EXPECT_EQ(out[5]->transform()->position(), engine::Vector3(1, 2, 3));

  EXPECT_TRUE(pool.UnSpawn(out[7]));
  EXPECT_TRUE(pool.UnSpawn(out[2]));
  EXPECT_EQ(pool.Spawn(engine::vec::zero, id), out[7]);  // returned first, handed out first
  EXPECT_EQ(pool.Spawn(engine::vec::zero, id), out[2]);
}

TEST_F(PoolTest, FreeClonesStayFirstInFirstOutOverManyRounds) {
  GameObjectPool pool("p", prefab, 3, nullptr, false, parent, false);
  std::vector<engine::GameObject*> order(pool.GetUnspawnObjects().size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = pool.GetUnspawnObjects()[i].get();
  // Take two, give them back, again and again: the free queue wraps around
  // its room and keeps its order.
  for (int round = 0; round < 50; ++round) {
    engine::GameObject* a = pool.Spawn(engine::vec::zero, id);
    engine::GameObject* b = pool.Spawn(engine::vec::zero, id);
    ASSERT_EQ(a, order[0]);
    ASSERT_EQ(b, order[1]);
    pool.UnSpawn(b);
    pool.UnSpawn(a);
    // The clone not taken moves to the front and the two returned follow in return order: {x0, x1,
    // x2} becomes {x2, x1, x0}. The braced list is built before the assignment, so order[2] is
    // still the old value.
    order = {order[2], b, a};
    ASSERT_EQ(pool.GetAvailableCount(), 3);
    ASSERT_EQ(pool.GetUnspawnObjects().front().get(), order[0]);
  }
  EXPECT_EQ(pool.GetAllCount(), 3);
  // A free clone destroyed meanwhile is passed over.
  engine::Object::DestroyImmediate(order[0]);
  // Passing over the destroyed clone also takes it out of the total: 3 becomes 2, with one handed
  // out here and one left free.
  EXPECT_EQ(pool.Spawn(engine::vec::zero, id), order[1]);
  EXPECT_EQ(pool.GetAllCount(), 2);
  EXPECT_EQ(pool.GetAvailableCount(), 1);
}

TEST_F(PoolTest, ASecondReturnIsRefused) {
  engine::LogCapture log;
  GameObjectPool pool("p", prefab, 0, nullptr, false, parent, false);
  engine::GameObject* a = pool.Spawn(engine::vec::zero, id);
  EXPECT_TRUE(pool.UnSpawn(a));
  // The refusal must leave the free count at 1; a clone queued twice could be handed to two
  // callers.
  EXPECT_FALSE(pool.UnSpawn(a));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Object has UnSpawn!" + a->name()));
  EXPECT_EQ(pool.GetAvailableCount(), 1);
}

TEST_F(PoolTest, AFreeCloneDestroyedElsewhereYieldsAFreshCloneAndStopsCounting) {
  GameObjectPool pool("p", prefab, 2, nullptr, false, parent, false);
  engine::GameObject* first = pool.GetUnspawnObjects().front().get();
  engine::Object::DestroyImmediate(first);
  // Of two clones one is destroyed, so this spawn gets the survivor and the total drops to 1.
  // Destroying that one as well, without UnSpawn, brings the active count to 0, and the next spawn
  // has to make a new clone.
  engine::GameObject* got = pool.Spawn(engine::vec::zero, id);
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->IsAlive());
  EXPECT_EQ(pool.GetAllCount(), 1);
  EXPECT_EQ(pool.GetActiveCount(), 1);
  engine::Object::DestroyImmediate(got);
  EXPECT_EQ(pool.GetActiveCount(), 0);
  engine::GameObject* fresh = pool.Spawn(engine::vec::zero, id);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(pool.GetAllCount(), 1);
}

TEST_F(PoolTest, ActiveRecursivelySwitchesDescendantsBackOn) {
  for (bool recursive : {true, false}) {
    SCOPED_TRACE(recursive);
    GameObjectPool pool("p", prefab, 0, nullptr, recursive, parent, false);
    engine::GameObject* c = pool.Spawn(engine::vec::zero, id);
    engine::GameObject* spark = c->transform()->GetChild(0)->gameObject();
    // Switched off by hand while the clone is out. The pool has only this clone, so the next spawn
    // returns it and shows whether the descendant was switched on again.
    spark->SetActive(false);
    pool.UnSpawn(c);
    pool.Spawn(engine::vec::zero, id);
    EXPECT_EQ(spark->activeSelf(), recursive);
  }
}

TEST_F(PoolTest, PrePopulateAndClearAll) {
  GameObjectPool pool("p", prefab, 2, nullptr, false, parent, false);
  // The argument is a total to reach, not a number to add: with two clones present, three more are
  // made.
  pool.PrePopulate(5);
  EXPECT_EQ(pool.GetAvailableCount(), 5);
  EXPECT_EQ(pool.GetAllCount(), 5);
  engine::GameObject* any = pool.GetAllObjects().front().get();
  engine::Ref<engine::GameObject> ref(any);
  // With false the pool forgets its clones at once, but the objects live until the frame ends,
  // which is why the Ref still holds before Frames(1).
  pool.ClearAll(false);
  EXPECT_EQ(pool.GetAllCount(), 0);
  EXPECT_TRUE(ref);  // destroyed at the end of the frame
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_NE(pool.Spawn(engine::vec::zero, id), nullptr);  // makes clones again
}

TEST_F(PoolTest, ModuleCreatesPoolsOnceAndCollectsIdleOnes) {
  PoolModule m;
  int initA = 0;
  GameObjectPool* a = m.CreatePool("a", prefab, 1, false, parent, [&](engine::GameObject*) { ++initA; });
  // A known name returns the existing pool and ignores the new template, size and callback: no
  // clone is added and initA stays at 1.
  GameObjectPool* again = m.CreatePool("a", nullptr, 4, true, nullptr, [&](engine::GameObject*) { ++initA; });
  EXPECT_EQ(a, again);
  EXPECT_EQ(initA, 1);
  EXPECT_EQ(a->GetAllCount(), 1);

  engine::LogCapture log;
  // With no pool of that name and no template to be had, the result is null and the name stays
  // unregistered.
  EXPECT_EQ(m.CreatePool("missing", nullptr, 0, false, parent), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ResourceManager.Load:null == kPrefab : missing"));
  EXPECT_FALSE(m.CheckPoolExist("missing"));

  for (int i = 1; i < 6; ++i) m.CreatePool("p" + std::to_string(i), prefab, 0, false, parent);
  Frames(1, 0.5f);  // game time moves past the pools' last use
  Frames(1, 0.5f);
  // Idle means no instance out, whatever the use count: "a" was requested twice and is still the
  // one collected.
  m.GCNow();  // six idle pools, five kept
  EXPECT_EQ(m.GetPools().size(), 5u);
  EXPECT_FALSE(m.CheckPoolExist("a"));

  // A pool with an instance out is never collected.
  m.CreatePool("busy", prefab, 0, false, parent)->Spawn(engine::vec::zero, id);
  // With the limit at zero no idle pool is kept, so the five left over go and only "busy"
  // survives.
  m.GCAbove = 0;
  Frames(1, 0.5f);
  m.GCNow();
  EXPECT_EQ(m.GetPools().size(), 1u);
  EXPECT_TRUE(m.CheckPoolExist("busy"));
}

// Each CreatePool call for a name takes one use and each ReleasePool gives one back; the call that
// gives back the last use clears the pool and returns true.
TEST_F(PoolTest, APoolGoesWithItsLastUse) {
  PoolModule m;
  GameObjectPool* p = m.CreatePool("shared", prefab, 2, false, parent);
  EXPECT_EQ(m.CreatePool("shared", nullptr, 0, false, nullptr), p);
  EXPECT_EQ(p->UseCount, 2);
  // A weak handle watches the pool's lifetime without prolonging it, so its expiry later proves
  // that no owner is left.
  std::weak_ptr<GameObjectPool> handle = m.GetPoolHandle("shared");
  engine::Ref<engine::GameObject> out(p->Spawn(engine::vec::zero, id));
  EXPECT_FALSE(m.ReleasePool(true, "shared"));  // the other user still has it
  EXPECT_TRUE(m.CheckPoolExist("shared"));
  EXPECT_TRUE(out);
  // The last release destroys even the instance still spawned, and at once because of the true
  // argument. The raw pointer p must not be used after this.
  EXPECT_TRUE(m.ReleasePool(true, "shared"));
  EXPECT_FALSE(m.CheckPoolExist("shared"));
  EXPECT_TRUE(handle.expired());
  EXPECT_FALSE(out);
  EXPECT_FALSE(m.ReleasePool(true, "shared"));  // gone: ignored
  EXPECT_TRUE(m.GetPoolHandle("shared").expired());
  // Clear by name still clears whatever the count.
  m.CreatePool("twice", prefab, 0, false, parent);
  m.CreatePool("twice", prefab, 0, false, parent);
  m.Clear(true, "twice");
  EXPECT_FALSE(m.CheckPoolExist("twice"));
}

// Unlike ReleasePool, GiveBackUse only lowers the count. The pool survives at zero, so p stays
// valid to the end of the test.
TEST_F(PoolTest, AUseGivenBackForOneSpawnLeavesThePoolForTheNext) {
  PoolModule m;
  GameObjectPool* p = m.CreatePool("fx", prefab, 1, false, parent);  // the owner's use
  m.CreatePool("fx", nullptr, 0, false, nullptr);                     // a spawn's
  EXPECT_EQ(p->UseCount, 2);
  m.GiveBackUse("fx");
  EXPECT_EQ(p->UseCount, 1);
  m.GiveBackUse("fx");
  EXPECT_EQ(p->UseCount, 0);
  EXPECT_TRUE(m.CheckPoolExist("fx")) << "giving a use back never clears the pool";
  m.GiveBackUse("fx");
  EXPECT_EQ(p->UseCount, 0);  // no use to give back: ignored
  m.GiveBackUse("nothing");   // no pool: ignored
}

TEST_F(PoolTest, BundleTemplatesAreReleasedWithTheirPool) {
  // The asset layer's template loads and releases.
  struct Bundles : IAssetLayer {
    // Set from the fixture's member below, because methods of a local struct cannot reach the
    // enclosing test's members.
    engine::GameObject* prefab = nullptr;
    std::vector<std::string> released;
    IResourceManager* Resources() override { return nullptr; }
    bool IsLoadingBundle() override { return false; }
    void ResetBundles() override {}
    void ResetResourceTables() override {}
    engine::GameObject* LoadPrefabSync(const std::string& b, const std::string& user) override {
      EXPECT_EQ(user, "_Pool");
      // Any other bundle name gets null, as a failed load would.
      return b == "fx" || b == "spark" ? prefab : nullptr;
    }
    void ReleaseBundle(const std::string& b, const std::string&) override { released.push_back(b); }
  } bundles;
  bundles.prefab = prefab;
  GetLayers().assets = &bundles;
  const std::vector<std::string>& released = bundles.released;
  PoolModule m;
  ASSERT_NE(m.CreatePool("fx", nullptr, 0, false, parent), nullptr);
  // This pool uses its caller's template, so clearing it must release no bundle: only "fx" may
  // show up in the list.
  m.CreatePool("own", prefab, 0, false, parent);
  m.Clear(true);
  EXPECT_EQ(released, std::vector<std::string>{"fx"});
  EXPECT_TRUE(m.GetPools().empty());

  // A pool made with its caller's template that is gone by the next request
  // without one loads it from its bundle: that bundle goes with the pool too.
  engine::GameObject* own = engine::GameObject::Create("Spark");
  ASSERT_NE(m.CreatePool("spark", own, 0, false, parent), nullptr);
  engine::Object::DestroyImmediate(own);
  // The pool already exists but its template is destroyed, so this request replaces it with the
  // one loaded from the bundle.
  ASSERT_EQ(m.CreatePool("spark", nullptr, 0, false, parent)->Prefab(), prefab);
  m.Clear(true, "spark");
  EXPECT_EQ(released, (std::vector<std::string>{"fx", "spark"}));
}

TEST_F(PoolTest, CreateObjectWiresThePoolCtrlAndReleaseReturnsIt) {
  PoolModule m;
  engine::GameObject* o = m.CreateObject("bullets", prefab, false, engine::vec::zero, id);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->transform()->parent()->gameObject()->name(), "PoolRoot");
  // The template carries no PoolCtrl, so CreateObject has to supply it and link it to the pool
  // before Release can work.
  auto* ctrl = o->GetComponent<PoolCtrl>();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_TRUE(ctrl->IsInitialized());
  ctrl->Release();
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(m.GetPool("bullets")->GetAvailableCount(), 1);
  engine::LogCapture log;
  ctrl->Release();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Release error!"));
  EXPECT_EQ(m.GetPool("bullets")->GetAvailableCount(), 1);
}

TEST_F(PoolTest, DelayedReleaseCountsGameTimeAndHaltsWhileTheBattleIsPaused) {
  struct Battle : IBattleLayer {
    bool paused = false;
    bool IsPaused() override { return paused; }
  } battle;
  GetLayers().battle = &battle;
  // An alias to the flag that IsPaused() returns, so the test pauses the battle by assigning to
  // it.
  bool& paused = battle.paused;
  PoolModule m;
  engine::GameObject* o = m.CreateObject("fx", prefab, false, engine::Vector3(5, 5, 5), id);
  auto* ctrl = o->GetComponent<PoolCtrl>();
  ctrl->Initialize(true);
  // Only starts the countdown; OnUpdate does the rest. The paused step of 1.0 would have used up
  // the 0.5 but leaves it untouched, then two steps of 0.25 bring it to zero and the second
  // returns the object.
  ctrl->Release(0.5f);
  paused = true;
  EXPECT_FALSE(ctrl->OnUpdate(1.0f));
  EXPECT_FLOAT_EQ(ctrl->ReleaseDelay(), 0.5f);
  paused = false;
  EXPECT_TRUE(ctrl->OnUpdate(0.25f));
  EXPECT_TRUE(o->activeSelf());
  EXPECT_TRUE(ctrl->OnUpdate(0.25f));
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(o->transform()->localScale(), engine::vec::one);

  engine::GameObject* p = m.CreateObject("fx", prefab, false, engine::vec::zero, id);
  auto* c2 = p->GetComponent<PoolCtrl>();
  // A negative delay never runs out, so five seconds of updates leave the object active, while a
  // zero delay returns it inside the call.
  c2->Release(-1.0f);
  for (int i = 0; i < 5; ++i) c2->OnUpdate(1.0f);
  EXPECT_TRUE(p->activeSelf());
  c2->Release(0.0f);
  EXPECT_FALSE(p->activeSelf());
}

}  // namespace
}  // namespace core::testing
