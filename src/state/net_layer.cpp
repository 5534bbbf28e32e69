/*
 * Writes incoming messages into the Player and Guild records and the server clock. Base
 * information is copied field by field, while value and variable syncs go to the records' tables.
 * Login and remote script calls pass through Player to the scripts. The layer keeps no state, so
 * each call looks up the single record afresh.
 */
#include "state/net_layer.h"

#include "state/guild.h"
#include "state/player.h"
#include "state/server_time.h"

namespace state {

namespace {
class Layer final : public net::IStateLayer {
 public:
  void SetPlayerAccid(std::uint64_t accid) override { Player::Self().Accid = accid; }
  void SetPlayerBaseInfo(std::uint64_t id, std::uint32_t role, const std::string& nickname,
                         const std::string& autograph) override {
    // Accid and GuildId are left alone here: SetPlayerAccid writes the one, the scripts the other.
    Player& p = Player::Self();
    p.Id = id;
    p.Role = role;
    p.NickName = nickname;
    p.AutoGraph = autograph;
  }
  void OnPlayerValuesSync(const Packet::PlayerValuesSync& msg) override {
    Player::Self().GetValues().OnValuesSync(msg);
  }
  void OnPlayerVarSync(std::uint64_t key, std::int64_t value) override { Player::Self().GetVars().OnSync(key, value); }
  void OnPlayerLogin() override { Player::Self().OnLogin(); }
  // The count moves on in Player::Init and OnLogout, so a changed value tells a caller that the
  // login it started under has ended.
  std::uint64_t Session() override { return detail::RecordSession(); }
  void OnRemoteScriptCall(std::span<const std::uint8_t> buff) override { Player::Self().OnRemoteScriptCall(buff); }

  void SetGuildBaseInfo(const Packet::GuildBaseInfoSync& msg) override {
    Guild& g = Guild::Self();
    g.id = msg.id();
    // Assignment engages the optional, so an empty name then reads as an empty string, no longer
    // as none.
    g.name = msg.name();
    g.declaration = msg.declaration();
    g.joinlimit = msg.joinlimit();
    g.needapprove = msg.needapprove();
    // The message's flag is not the record's.
  }
  std::int32_t GuildLevel() override { return Guild::Self().level; }
  void OnGuildValuesSync(const Packet::GuildValuesSync& msg) override { Guild::Self().GetValues().OnValuesSync(msg); }
  void OnGuildVarSync(std::uint64_t key, std::int64_t value) override { Guild::Self().GetVars().OnSync(key, value); }

  void InitServerTime(double serverTime, double localTime) override { ServerTime::Init(serverTime, localTime); }
};
}  // namespace

net::IStateLayer& NetLayer() {
  static Layer layer;
  return layer;
}

}  // namespace state
