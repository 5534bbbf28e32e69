// The bundle code's multicast callback: order, copies, and targets that
// change the callback while it runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/loaded_ab_type.h"

namespace {

using Calls = std::vector<std::string>;
using Callback = assets::MultiCallback<int>;

TEST(MultiCallback, TargetsRunInTheOrderTheyWereAddedWithTheArguments) {
  Calls calls;
  Callback cb;
  EXPECT_FALSE(cb);
  cb(0);  // an empty callback calls nothing
  for (const char* n : {"a", "b", "c", "d"})
    cb.Add([&calls, n](int v) { calls.push_back(std::string(n) + std::to_string(v)); });
  cb.Add(Callback::Fn());  // an empty target is not added
  ASSERT_TRUE(cb);
  cb(1);
  cb(2);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "c1", "d1", "a2", "b2", "c2", "d2"}));
}

TEST(MultiCallback, CopiesAreIndependentAndMovesEmptyTheSource) {
  Calls calls;
  Callback cb([&calls](int) { calls.push_back("first"); });
  Callback copy = cb;
  copy.Add([&calls](int) { calls.push_back("copy's"); });
  cb(0);
  EXPECT_EQ(calls, (Calls{"first"}));
  calls.clear();
  copy(0);
  EXPECT_EQ(calls, (Calls{"first", "copy's"}));

  Callback moved = std::move(copy);
  EXPECT_FALSE(copy);  // NOLINT: moved-from is empty
  calls.clear();
  moved(0);
  EXPECT_EQ(calls, (Calls{"first", "copy's"}));

  // One callback's targets added to another, and to itself.
  Callback joined;
  joined.Add(moved);
  joined.Add(joined);
  calls.clear();
  joined(0);
  EXPECT_EQ(calls, (Calls{"first", "copy's", "first", "copy's"}));

  cb = joined;
  joined.Clear();
  EXPECT_FALSE(joined);
  calls.clear();
  cb(0);
  EXPECT_EQ(calls.size(), 4u);
}

// A target that changes the callback it runs in: the running call goes on
// over the targets it started with; the change shows from the next call.
struct ChangeCase {
  const char* what;
  // Called by the second of three targets, with the callback's holder.
  std::function<void(std::unique_ptr<Callback>&, Calls&)> change;
  Calls firstCall;
  Calls secondCall;  // empty when the callback is gone
};

class MultiCallbackChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(MultiCallbackChange, TheRunningCallKeepsItsTargets) {
  const ChangeCase& c = GetParam();
  Calls calls;
  auto holder = std::make_unique<Callback>();
  // Captures larger than any local room, to see them live through the change.
  const std::string tag(48, '.');
  holder->Add([&calls](int) { calls.push_back("one"); });
  holder->Add([&calls, &holder, &c, tag](int) {
    calls.push_back("two");
    c.change(holder, calls);
    // Its own captures are still there.
    calls.push_back(tag.size() == 48 ? "two again" : "two, captures lost");
  });
  holder->Add([&calls](int) { calls.push_back("three"); });
  (*holder)(0);
  EXPECT_EQ(calls, c.firstCall);
  calls.clear();
  if (holder) (*holder)(0);
  EXPECT_EQ(calls, c.secondCall);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MultiCallbackChange,
    ::testing::Values(
        ChangeCase{"Adds",
                   [](std::unique_ptr<Callback>& h, Calls& calls) {
                     h->Add([&calls](int) { calls.push_back("added"); });
                   },
                   {"one", "two", "two again", "three"},
                   {"one", "two", "two again", "three", "added"}},
        ChangeCase{"Clears",
                   [](std::unique_ptr<Callback>& h, Calls&) { h->Clear(); },
                   {"one", "two", "two again", "three"},
                   {}},
        ChangeCase{"IsReplaced",
                   [](std::unique_ptr<Callback>& h, Calls& calls) {
                     *h = Callback([&calls](int) { calls.push_back("replacement"); });
                   },
                   {"one", "two", "two again", "three"},
                   {"replacement"}},
        ChangeCase{"IsDestroyed",
                   [](std::unique_ptr<Callback>& h, Calls&) { h.reset(); },
                   {"one", "two", "two again", "three"},
                   {}},
        ChangeCase{"CallsItselfAgain",
                   [](std::unique_ptr<Callback>& h, Calls& calls) {
                     // Once only: the nested call's own second target sees the flag.
                     if (calls.size() > 2) return;
                     (*h)(1);
                   },
                   {"one", "two", "one", "two", "two again", "three", "two again", "three"},
                   {"one", "two", "one", "two", "two again", "three", "two again", "three"}}),
    [](const ::testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.what); });

}  // namespace
