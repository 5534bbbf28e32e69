/*
 * Carries script reads and writes to the records behind a check for a null record pointer: a read
 * then gives 0 or none, and a write does nothing. The two facades meet in the player's GuildId:
 * changing it may empty the guild's tables through LuaGuild, and GetMyGuild withholds the guild's
 * facade while it is 0. CallServerScript uses no record and goes straight to the network session.
 */
#include "state/lua_player.h"

#include "net/net.h"
#include "role.pb.h"
#include "state/guild.h"
#include "state/player.h"

namespace state {

std::uint64_t LuaGuild::Id() const { return guild_ ? guild_->id : 0; }
std::optional<std::string> LuaGuild::Name() const { return guild_ ? guild_->name : std::nullopt; }
std::optional<std::string> LuaGuild::GetDeclaration() const { return guild_ ? guild_->declaration : std::nullopt; }
std::int32_t LuaGuild::GetJionLvlLimit() const { return guild_ ? guild_->joinlimit : 0; }
void LuaGuild::SetName(std::string name) {
  if (guild_) guild_->name = std::move(name);
}
void LuaGuild::SetDeclaration(std::string declaration) {
  if (guild_) guild_->declaration = std::move(declaration);
}
void LuaGuild::SetJoinLvlLimit(std::int32_t limit) {
  if (guild_) guild_->joinlimit = limit;
}
std::int64_t LuaGuild::GetValue(std::uint32_t id) const { return guild_ ? guild_->GetValues().GetValue(id) : 0; }
std::int64_t LuaGuild::GetVar(std::uint32_t high, std::uint32_t low) const {
  return guild_ ? guild_->GetVars().GetVar(high, low) : 0;
}
// Uses Guild::Init rather than Reset, so id, name and the other base fields outlive the clearing.
void LuaGuild::Clear() {
  if (guild_) guild_->Init();
}

// Guild::Self() finishes here before the static Player does, and statics are destroyed in reverse
// order, so guild_ stays valid for the player record's whole life.
LuaPlayer::LuaPlayer(Player* player) : player_(player), guild_(Guild::Self().GetLua()) {}

std::uint64_t LuaPlayer::Id() const { return player_ ? player_->Id : 0; }
std::uint32_t LuaPlayer::Role() const { return player_ ? player_->Role : 0; }
std::optional<std::string> LuaPlayer::NickName() const { return player_ ? player_->NickName : std::nullopt; }
std::uint64_t LuaPlayer::GuildId() const { return player_ ? player_->GuildId : 0; }
std::optional<std::string> LuaPlayer::AutoGraph() const { return player_ ? player_->AutoGraph : std::nullopt; }
void LuaPlayer::SetRole(std::uint32_t role) {
  if (player_) player_->Role = role;
}
void LuaPlayer::SetNickName(std::string name) {
  if (player_) player_->NickName = std::move(name);
}
void LuaPlayer::SetAutoGraph(std::string text) {
  if (player_) player_->AutoGraph = std::move(text);
}
void LuaPlayer::SetGuildId(std::uint64_t id) {
  // A facade of no player has no guild to leave: the one guild record is
  // the local player's, and its tables stay.
  if (!player_) return;
  // Leaving a guild (for none, or straight for another) leaves its values
  // and variables behind: the guild's tables hold only the guild joined.
  const std::uint64_t left = player_->GuildId;
  player_->GuildId = id;
  // With left at 7, setting 7 again keeps the tables, while 9 or 0 empties them. Going from 0 to 7
  // clears nothing, so guild values synced before the id was set survive.
  if ((id == 0 || (left != 0 && left != id)) && guild_) guild_->Clear();
}
std::int64_t LuaPlayer::GetValue(std::uint32_t id) const { return player_ ? player_->GetValues().GetValue(id) : 0; }
std::int64_t LuaPlayer::GetVar(std::uint32_t high, std::uint32_t low) const {
  return player_ ? player_->GetVars().GetVar(high, low) : 0;
}
LuaGuild* LuaPlayer::GetMyGuild() const { return (player_ && player_->GuildId != 0) ? guild_ : nullptr; }

void LuaPlayer::CallServerScript(const std::string& bytes) const {
  Packet::ScriptCallNtf msg;
  msg.set_buff(bytes);
  net::Net::Instance().Send(kScriptCallMsgId, msg, true);
}

}  // namespace state
