#pragma once
// The script facades of the local player's and guild's records. The records
// are kept in step with the game server by the player-state layer; the
// facades forward every read and write to them and keep nothing else.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace script {

class LuaPlayer;
class LuaGuild;

// Value table (id -> value) and variable table (64-bit key -> value).
struct RecordTables {
  std::unordered_map<std::uint32_t, std::int64_t> values;
  std::unordered_map<std::uint64_t, std::int64_t> vars;
  std::int64_t GetValue(std::uint32_t id) const {
    auto it = values.find(id);
    return it == values.end() ? 0 : it->second;
  }
  std::int64_t GetVar(std::uint32_t high, std::uint32_t low) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(high) << 32) | low;
    auto it = vars.find(key);
    return it == vars.end() ? 0 : it->second;
  }
  void Init() {
    values.clear();
    vars.clear();
  }
};

// The guild record of the local player (one, Self, created on first use).
class GuildRecord {
 public:
  GuildRecord();
  virtual ~GuildRecord();
  static GuildRecord& Self();

  std::uint64_t id = 0;
  std::string name;
  std::string declaration;
  std::int32_t joinlimit = 0;
  bool needapprove = false;
  std::int32_t flag = 0;
  std::int32_t level = 0;
  RecordTables tables;

  LuaGuild* GetLua() const { return lua_.get(); }
  void Init() { tables.Init(); }

 private:
  std::unique_ptr<LuaGuild> lua_;
};

// The local player's record (one, Self, created on first use).
class PlayerRecord {
 public:
  PlayerRecord();
  virtual ~PlayerRecord();
  static PlayerRecord& Self();

  std::uint64_t Id = 0;
  std::uint32_t Role = 0;
  std::string NickName;
  std::string AutoGraph;
  std::uint64_t GuildId = 0;
  RecordTables tables;

  LuaPlayer* GetLua() const { return lua_.get(); }
  void Init() { tables.Init(); }

 private:
  std::unique_ptr<LuaPlayer> lua_;
};

class LuaGuild {
 public:
  explicit LuaGuild(GuildRecord* guild) : guild_(guild) {}
  std::uint64_t Id() const { return guild_ ? guild_->id : 0; }
  std::string Name() const { return guild_ ? guild_->name : std::string(); }
  std::string GetDeclaration() const { return guild_ ? guild_->declaration : std::string(); }
  std::int32_t GetJionLvlLimit() const { return guild_ ? guild_->joinlimit : 0; }
  void SetName(std::string n) { if (guild_) guild_->name = std::move(n); }
  void SetDeclaration(std::string d) { if (guild_) guild_->declaration = std::move(d); }
  void SetJoinLvlLimit(std::int32_t l) { if (guild_) guild_->joinlimit = l; }
  std::int64_t GetValue(std::uint32_t id) const { return guild_ ? guild_->tables.GetValue(id) : 0; }
  std::int64_t GetVar(std::uint32_t high, std::uint32_t low) const {
    return guild_ ? guild_->tables.GetVar(high, low) : 0;
  }
  // Empties the guild's value and variable tables (native only).
  void Clear() { if (guild_) guild_->Init(); }
  GuildRecord* record() const { return guild_; }

 private:
  GuildRecord* guild_;
};

class LuaPlayer {
 public:
  // Sends a script call to the server: message id 101 (ScriptCallNtf) with
  // the bytes, kept for retransmission. Wired at start-up by the network layer.
  using ServerScriptSender = std::function<void(const std::string& bytes)>;
  static constexpr std::uint16_t kScriptCallMsgId = 101;

  explicit LuaPlayer(PlayerRecord* player);
  std::uint64_t Id() const { return player_ ? player_->Id : 0; }
  std::uint32_t Role() const { return player_ ? player_->Role : 0; }
  std::string NickName() const { return player_ ? player_->NickName : std::string(); }
  std::uint64_t GuildId() const { return player_ ? player_->GuildId : 0; }
  std::string AutoGraph() const { return player_ ? player_->AutoGraph : std::string(); }
  void SetRole(std::uint32_t r) { if (player_) player_->Role = r; }
  void SetNickName(std::string n) { if (player_) player_->NickName = std::move(n); }
  void SetAutoGraph(std::string t) { if (player_) player_->AutoGraph = std::move(t); }
  void SetGuildId(std::uint64_t id);
  std::int64_t GetValue(std::uint32_t id) const { return player_ ? player_->tables.GetValue(id) : 0; }
  std::int64_t GetVar(std::uint32_t high, std::uint32_t low) const {
    return player_ ? player_->tables.GetVar(high, low) : 0;
  }
  LuaGuild* GetMyGuild() const;
  void CallServerScript(const std::string& bytes) const;
  PlayerRecord* record() const { return player_; }

  static void SetServerScriptSender(ServerScriptSender sender);

 private:
  PlayerRecord* player_;
  LuaGuild* guild_;  // the guild singleton's facade, taken once
};

}  // namespace script
