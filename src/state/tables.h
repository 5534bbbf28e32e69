#pragma once
// The numbers the game server keeps in step for the player and the guild.
// A value table maps a 32-bit value id to a signed 64-bit value, and every
// synced change is reported at once (to the scripts, for the player also to
// the SDK) with the difference to the old value. A variable table maps a
// 64-bit variable id to a signed 64-bit value and reports nothing; scripts
// read single variables on demand. An absent id reads 0 in both. Nothing is
// validated: every id and value is stored as sent. Main thread only.
#include <cstdint>
#include <unordered_map>

#include "state/script_calls.h"

namespace state {

class Player;
class Guild;

namespace detail {
// The records' session: it moves on when the player logs out (the return to
// the launcher too) and when a login starts. What a session's sync still
// has to apply once a notification ended that session goes with it.
std::uint64_t RecordSession();
void EndRecordSession();
}  // namespace detail

template <class Owner>
class ValueTable {
 public:
  explicit ValueTable(Owner* owner) : _owner(owner) {}
  ValueTable(const ValueTable&) = delete;
  ValueTable& operator=(const ValueTable&) = delete;

  // Removes every entry, telling nobody.
  void Init() { _values.clear(); }
  std::int64_t GetValue(std::uint32_t id) const {
    auto it = _values.find(id);
    return it == _values.end() ? 0 : it->second;
  }

  // Applies the entries of a values sync (PlayerValuesSync or
  // GuildValuesSync) in list order. Unless the message's source is negative,
  // each entry that changes a value is reported before the next is stored,
  // so a reader inside the report sees the entries up to this one applied
  // (and a script function replaced inside it gets the later entries). A
  // report that logs the player out, or starts a login, ends the message:
  // its later entries belong to the session that ended. For the guild so
  // does one that leaves the guild or empties its record.
  template <class Sync>
  void OnValuesSync(const Sync& msg) {
    const std::int32_t source = msg.source();
    const std::uint64_t session = Session();
    for (const auto& entry : msg.values()) {
      if (Session() != session) return;
      const std::uint32_t key = entry.key();
      const auto it = _values.try_emplace(key, 0).first;
      const std::int64_t old = it->second;
      it->second = entry.value();
      const std::int64_t current = it->second;
      // The two's-complement difference, wrapping like the server's.
      if (source >= 0 && current != old)
        NotifyValueChanged(key,
                           static_cast<std::int64_t>(static_cast<std::uint64_t>(current) -
                                                     static_cast<std::uint64_t>(old)),
                           source);
    }
  }

 private:
  // The owner's "OnValueChange".
  static const ScriptFn kNotified;
  // One report: the owner's "OnValueChange", looked up by its full name for
  // this report, and for the player then the SDK.
  void NotifyValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source);
  // The count a sync of this table keeps to: it moves on whenever the
  // entries still to come no longer belong to the record they were sent for.
  static std::uint64_t Session();

  Owner* _owner;
  std::unordered_map<std::uint32_t, std::int64_t> _values;
};

template <class Owner>
class VarTable {
 public:
  explicit VarTable(Owner* owner) : _owner(owner) {}
  VarTable(const VarTable&) = delete;
  VarTable& operator=(const VarTable&) = delete;

  void Init() { _vars.clear(); }
  // Sets one variable (added when absent).
  void OnSync(std::uint64_t id, std::int64_t value) { _vars.insert_or_assign(id, value); }
  // The variable high × 2^32 + low, or 0.
  std::int64_t GetVar(std::uint32_t high, std::uint32_t low) const {
    auto it = _vars.find((static_cast<std::uint64_t>(high) << 32) | low);
    return it == _vars.end() ? 0 : it->second;
  }
  Owner* owner() const { return _owner; }

 private:
  Owner* _owner;
  std::unordered_map<std::uint64_t, std::int64_t> _vars;
};

using PlayerValues = ValueTable<Player>;
using GuildValues = ValueTable<Guild>;
using PlayerVars = VarTable<Player>;
using GuildVars = VarTable<Guild>;

// Defined with the records.
template <>
inline const ScriptFn ValueTable<Player>::kNotified = ScriptFn::PlayerOnValueChange;
template <>
inline const ScriptFn ValueTable<Guild>::kNotified = ScriptFn::GuildOnValueChange;
template <>
void ValueTable<Player>::NotifyValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source);
template <>
void ValueTable<Guild>::NotifyValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source);
template <>
std::uint64_t ValueTable<Player>::Session();
template <>
std::uint64_t ValueTable<Guild>::Session();

}  // namespace state
