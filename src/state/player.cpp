#include "state/player.h"

#include <string>
#include <string_view>

#include "engine/core/resets.h"
#include "launch/crash_reporter.h"
#include "state/guild.h"
#include "state/lua_player.h"
#include "state/script_calls.h"
#include "state/upper_layers.h"

namespace state {

// The facade first: it takes the guild record, creating it.
Player::Player() : _lua_player(std::make_unique<LuaPlayer>(this)), _player_values(this), _player_vars(this) {}
Player::~Player() = default;

Player& Player::Self() {
  static Player player;
  return player;
}

namespace {
std::uint64_t recordSession = 0;
}  // namespace

namespace detail {
std::uint64_t RecordSession() { return recordSession; }
void EndRecordSession() { ++recordSession; }
}  // namespace detail

void Player::Init() {
  detail::EndRecordSession();
  Id = 0;
  Role = 0;
  NickName.reset();
  AutoGraph.reset();
  GuildId = 0;
  Accid = 0;
  _player_values.Init();
  _player_vars.Init();
  Guild::Self().Reset();
}

void Player::OnLogin() {
  CallScript(ScriptFn::PlayerOnLogin, GetLua());
  launch::CrashReporter::Instance().SetUserId("id:" + std::to_string(Id) + " name:" + NickName.value_or(""));
}

void Player::OnLogout() {
  detail::EndRecordSession();
  CallScript(ScriptFn::PlayerOnLogout, GetLua());
}

void Player::Release() { CallScript(ScriptFn::PlayerOnRelease, GetLua()); }

void Player::OnRemoteScriptCall(std::span<const std::uint8_t> buff) {
  // One byte string of exactly the buffer's length, zero bytes included.
  CallScriptNoting(ScriptFn::RpcOnCallScript, "the server's script call was dropped",
                   std::string_view(reinterpret_cast<const char*>(buff.data()), buff.size()));
}

template <>
std::uint64_t ValueTable<Player>::Session() {
  return detail::RecordSession();
}

template <>
void ValueTable<Player>::NotifyValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source) {
  const std::uint64_t session = detail::RecordSession();
  CallScript(kNotified, _owner->GetLua(), key, delta, source);
  // The SDK hears only of a session that lasts: not of a rise the scripts
  // answered by logging out.
  if (detail::RecordSession() != session) return;
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->OnValueChanged(key, delta, source);
}

namespace {
// The player and guild records back to their creation state (the records
// themselves live for the process).
[[maybe_unused]] const engine::ResetRegistration kReset{"state::Player", engine::reset_rank::kState,
                                                         [] { Player::Self().Init(); }};
}  // namespace

}  // namespace state
