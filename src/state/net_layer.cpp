#include "state/net_layer.h"

#include "state/server_time.h"

namespace state {

namespace {
class Layer final : public net::IStateLayer {
 public:
  // This layer keeps no player or guild record: their syncs end here, as
  // they do while no state layer is registered.
  void SetPlayerAccid(std::uint64_t) override {}
  void SetPlayerBaseInfo(std::uint64_t, std::uint32_t, const std::string&, const std::string&) override {}
  void OnPlayerValuesSync(const Packet::PlayerValuesSync&) override {}
  void OnPlayerVarSync(std::uint64_t, std::int64_t) override {}
  void OnPlayerLogin() override {}
  void SetGuildBaseInfo(const Packet::GuildBaseInfoSync&) override {}
  std::int32_t GuildLevel() override { return 0; }
  void OnGuildValuesSync(const Packet::GuildValuesSync&) override {}
  void OnGuildVarSync(std::uint64_t, std::int64_t) override {}

  void InitServerTime(double serverTime, double localTime) override { ServerTime::Init(serverTime, localTime); }
};
}  // namespace

net::IStateLayer& NetLayer() {
  static Layer layer;
  return layer;
}

}  // namespace state
