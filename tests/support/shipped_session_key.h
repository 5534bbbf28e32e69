#pragma once
// The session settings of the shipped data (data/Resources/NetConfig.json):
// what a client booted on the data folder and the game server executable
// by default speak, and so what the tests' own servers and bare clients
// speak with them. No key is built into the client or the servers.
#include <gtest/gtest.h>

#include <string>

#include "net/net_config.h"

namespace test_support {

inline const net::NetConfig& ShippedNetConfig() {
  static const net::NetConfig config = [] {
    std::string error;
    const auto read =
        net::NetConfig::FromFile(std::string(ZQ_SOURCE_DIR) + "/data/Resources/NetConfig.json", &error);
    EXPECT_TRUE(read) << error;
    return read.value_or(net::NetConfig{});
  }();
  return config;
}

inline net::NetConfig::SessionKey ShippedSessionKey() { return ShippedNetConfig().sessionKey; }

}  // namespace test_support
