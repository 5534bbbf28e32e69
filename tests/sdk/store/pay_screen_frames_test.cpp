// The pay-method chooser's frames, counted on the frame's own thread: once
// its screen stands and has been drawn, a frame of it allocates nothing,
// also while it tells the player why the purchase cannot go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/store/purchase_control.h"
#include "support/publisher_world.h"
#include "support/counted_new.h"

namespace {

using sdk::PurchaseControl;
using sdk::QNSDKConector;
using test_support::PublisherWorld;

PurchaseControl* Chooser() {
  for (const char* name : {"Purchase", "Purchase(Clone)"})
    if (engine::GameObject* g = engine::GameObject::Find(name)) return g->GetComponent<PurchaseControl>();
  return nullptr;
}

// The allocations that `frames` frames make on this thread.
std::uint64_t AllocationsOfFrames(int frames) {
  return test_support::AllocationsOf([frames] {
    for (int i = 0; i < frames; ++i) PublisherWorld::Frame();
  });
}

// A lookup the server cannot answer leaves the chooser up with its notice
// under the price: each frame shows the same text, and makes no new one.
TEST(PayScreenFrames, AChooserTellingWhyItCannotGoOnAllocatesNothingAFrame) {
  PublisherWorld w;
  ASSERT_NE(w.StartSdk(), nullptr);
  // A goods key the server does not know: its reply is an error page.
  QNSDKConector::Instance()->Payment("", "store.none", false, 1, std::string("probe"), std::string("cb-2"));
  PurchaseControl* pc = Chooser();
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return !pc->notice.empty(); }));
  // Warm: the notice is drawn and every frame's own work has its room.
  for (int i = 0; i < 120; ++i) PublisherWorld::Frame();
  ASSERT_EQ(Chooser(), pc);
  engine::Transform* price = pc->transform()->Find("Panel/Price");
  auto* label = price ? price->gameObject()->GetComponent<engine::Text>() : nullptr;
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->text().find(pc->notice), std::string::npos) << label->text();
  EXPECT_EQ(AllocationsOfFrames(60), 0u);
  EXPECT_EQ(Chooser(), pc);
}

}  // namespace
