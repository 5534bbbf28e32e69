// A script's GetComponent in the client's own frame: a card under the real
// UI root, asked for its components through the script binding of the booted
// client. Scripts ask for components every frame, by kind names of any
// length: a lookup takes nothing from the heap.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "ui/client_frame.h"

// Counted by the executable's allocation function (texture_memory_pixels_test.cpp).
extern thread_local std::size_t t_allocationsMade;

namespace {

class ComponentLookupOnClient : public ui_test::ClientFrame {};

TEST_F(ComponentLookupOnClient, AKindNameOfAnyLengthIsLookedUpWithoutAnAllocation) {
  engine::GameObject* card = UiObject("Probe_LookedUpCard", {0, 0}, {100, 100});
  Lua()->SetGlobal("card", card);
  ASSERT_TRUE(Run(R"lua(
    function Ask(kind, times)
      local found = 0
      for _ = 1, times do
        if card:GetComponent(kind) ~= nil then found = found + 1 end
      end
      FOUND = found
    end
  )lua"));
  struct Row {
    const char* kind;
    bool has;
  } rows[] = {
      {"Button", false},                     // a short name, the bridge's own kind
      {"RectTransform", true},
      {"LongPressEventTrigger", false},      // past the short-string buffer
      {"SomeKindNoTemplateKnows", false},    // past it, and known nowhere
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    // The call and its loop alone, the same text at both counts.
    const std::string call = std::string("Ask('") + r.kind + "', N)";
    ASSERT_TRUE(Run("N = 0"));
    ASSERT_TRUE(Run(call));
    std::size_t before = t_allocationsMade;
    ASSERT_TRUE(Run(call));
    const std::size_t none = t_allocationsMade - before;
    ASSERT_TRUE(Run("N = 1000"));
    ASSERT_TRUE(Run(call));
    before = t_allocationsMade;
    ASSERT_TRUE(Run(call));
    const std::size_t thousand = t_allocationsMade - before;
    EXPECT_EQ(thousand, none) << "allocations of 1,000 lookups against none";
    EXPECT_EQ(Number("FOUND"), r.has ? 1000.0 : 0.0);
  }
}

}  // namespace
