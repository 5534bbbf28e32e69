// With every layer linked, as in the client, the singletons of each layer are
// registered once and reset highest layer first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/resets.h"

namespace {

TEST(ResetWorldAcrossLayers, EachLayersSingletonsAreRegisteredAndRunHighestLayerFirst) {
  const std::vector<std::string> order = engine::ResetRegistry::World().Order();
  // One singleton per layer, from the top of the layer map down.
  const std::vector<std::string> layers = {"client::Wiring",       "sdk::SDKManager",         "state::ServerTime",
                                           "launch::LaunchManager", "ui::UIManager",           "assets::ResourceManager",
                                           "config::Client",        "net::Net",                "script::PanelManager",
                                           "core::AppFacade",       "util::DebugLog",          "engine::Engine",
                                           "engine::Application"};
  std::vector<std::size_t> at;
  for (const std::string& name : layers) {
    auto it = std::find(order.begin(), order.end(), name);
    ASSERT_NE(it, order.end()) << name << " is not registered";
    at.push_back(static_cast<std::size_t>(it - order.begin()));
  }
  // Assets, net and config stand side by side (one rank): only their place
  // against the layers above and below is fixed.
  for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
    const bool sideBySide = (layers[i] == "assets::ResourceManager" || layers[i] == "config::Client") &&
                            (layers[i + 1] == "config::Client" || layers[i + 1] == "net::Net");
    if (!sideBySide) {
      EXPECT_LT(at[i], at[i + 1]) << layers[i] << " before " << layers[i + 1];
    }
  }
  // Each name once.
  std::vector<std::string> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

}  // namespace
