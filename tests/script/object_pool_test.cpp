// The stack pool of plain objects and the JSON list/dictionary wrappers.
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "script/json_serialization.h"
#include "script/object_pool.h"

namespace {

// The pool cases compare pointers to tell a reused object from a new one, and use callbacks and
// Item's counter to follow each hand-out. The JSON cases wrap shared containers, compare the
// dumped text exactly and rebuild containers from parsed text.
struct Item {
  int uses = 0;
};

TEST(ObjectPool, CountsAndLastInFirstOut) {
  int gets = 0, releases = 0;
  script::ObjectPool<Item> pool([&](Item* i) { ++gets; ++i->uses; }, [&](Item*) { ++releases; });
  Item* a = pool.Get();
  EXPECT_EQ(pool.countAll(), 1);
  EXPECT_EQ(pool.countActive(), 1);
  EXPECT_EQ(pool.countInactive(), 0);
  pool.Release(a);
  EXPECT_EQ(pool.countAll(), 1);
  EXPECT_EQ(pool.countActive(), 0);
  EXPECT_EQ(pool.countInactive(), 1);
  EXPECT_EQ(pool.Get(), a);  // reused, not created
  EXPECT_EQ(pool.countAll(), 1);

  // a is still handed out, so the pool is empty here and has to create a second object.
  Item* b = pool.Get();
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), a);
  // The five Gets return a, a, b, b, a, which also makes a's own count 3.
  EXPECT_EQ(gets, 5);
  EXPECT_EQ(releases, 3);
  EXPECT_EQ(a->uses, 3);
}

TEST(ObjectPool, RepeatedReleaseIsReportedAndIgnored) {
  engine::LogCapture log;
  script::ObjectPool<Item> pool;
  Item* a = pool.Get();
  pool.Release(a);
  pool.Release(a);
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "Internal error. Trying to destroy object that is already released to pool."));
  EXPECT_EQ(pool.countInactive(), 1);  // never handed out twice
  EXPECT_EQ(pool.Get(), a);
  // Had the second release stacked a again, this Get would return it to a second holder.
  EXPECT_NE(pool.Get(), a);
}

TEST(JsonSerialization, ListRoundTripSharesTheList) {
  auto list = std::make_shared<std::vector<int>>(std::vector<int>{1, 2, 3});
  script::JsonSerialization<int> w(list);
  // The same pointer comes back, so the later push_back shows up in the JSON.
  EXPECT_EQ(w.ToList(), list);
  list->push_back(4);
  EXPECT_EQ(w.ToJson().dump(), R"({"list":[1,2,3,4]})");
  auto back = script::JsonSerialization<int>::FromJson(nlohmann::json::parse(R"({"list":[5]})"));
  EXPECT_EQ(*back.ToList(), std::vector<int>{5});
}

TEST(JsonSerialization, DictionaryRebuildUsesTheShorterList) {
  using W = script::JsonSerialization<std::string, int>;
  bool ok = false;
  // "c" has no value and is dropped without clearing ok.
  auto w = W::FromJson(nlohmann::json::parse(R"({"keys":["a","b","c"],"values":[1,2]})"), &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(w.ToDictionary()->size(), 2u);
  EXPECT_EQ(w.ToDictionary()->at("b"), 2);

  auto empty = W::FromJson(nlohmann::json::parse(R"({"keys":[],"values":[]})"), &ok);
  ASSERT_TRUE(empty.ToDictionary());
  EXPECT_TRUE(empty.ToDictionary()->empty());

  // The rebuild stops at the second "a", so "c" is never added.
  auto dup = W::FromJson(nlohmann::json::parse(R"({"keys":["a","b","a","c"],"values":[1,2,3,4]})"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(dup.ToDictionary()->size(), 2u);  // the entries before the repeat stay

  auto d = std::make_shared<W::Dict>(W::Dict{{"x", 1}, {"y", 2}});
  W out(d);
  EXPECT_EQ(out.ToJson().dump(), R"({"keys":["x","y"],"values":[1,2]})");
}

}  // namespace
