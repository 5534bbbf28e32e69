// The value syncs of the player (103) and the guild (106) over the client's
// own road: table contents and the notifications the scripts (and for the
// player the SDK) receive, one per changed entry, in list order.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "net/packet.h"
#include "state/guild.h"
#include "state/player.h"
#include "state/upper_layers.h"
#include "state_fixture.h"
#include "sync.pb.h"

namespace state_test {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Each notification as the scripts saw it: the member, whether the first
// argument is the record's own facade, key, delta, source, and the value of
// id 2 read from the table during the call.
constexpr const char* kScripts = R"(
NOTES = {}
local function note(who, me, self, key, delta, source)
  NOTES[#NOTES + 1] = string.format('%s%s %s %s %s v2=%s', who, rawequal(me, self()) and '' or '?',
    tostring(key), tostring(delta), tostring(source), tostring(me:GetValue(2)))
end
Player = { OnValueChange = function(me, ...) note('P', me, ClientFramework.LuaHelper.GetMe, ...) end }
Guild = { OnValueChange = function(me, ...) note('G', me, ClientFramework.LuaHelper.GetMyGuild, ...) end }
)";

// The SDK's share, noted in the same list, with the level it reads.
class SdkNotes final : public state::ISdkLayer {
 public:
  explicit SdkNotes(lua::State* s) : s_(s) {}
  void OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source) override {
    const std::string line = "SDK " + std::to_string(key) + " " + std::to_string(delta) + " " +
                             std::to_string(source) + " level=" +
                             std::to_string(state::Player::Self().GetValues().GetValue(5));
    s_->DoString("NOTES[#NOTES + 1] = '" + line + "'", "sdk");
  }

 private:
  lua::State* s_;
};

struct Entry {
  std::optional<std::uint32_t> key;
  std::optional<std::int64_t> value;
};
struct Row {
  const char* what;
  std::vector<std::pair<std::uint32_t, std::int64_t>> before;  // synced silently first
  std::vector<Entry> entries;
  std::optional<std::int32_t> source;
  std::vector<std::pair<std::uint32_t, std::int64_t>> after;  // the table then
  std::vector<std::string> notes;                             // as the player's; "SDK" lines player only
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"an empty list changes nothing and notifies nobody", {{1, 5}}, {}, 0, {{1, 5}}, {}},
      {"a first 0 is stored silently, a first 250 notifies 250",
       {},
       {{3, 0}, {4, 250}},
       0,
       {{3, 0}, {4, 250}},
       {"P 4 250 0 v2=0", "SDK 4 250 0 level=0"}},
      {"an equal value notifies nobody", {{1, 7}}, {{1, 7}}, 0, {{1, 7}}, {}},
      {"a silent source (-1) stores every entry and notifies nobody",
       {{1, 1}},
       {{1, 9}, {2, 8}},
       -1,
       {{1, 9}, {2, 8}},
       {}},
      {"a source the server left out is 0", {}, {{1, 9}}, std::nullopt, {{1, 9}}, {"P 1 9 0 v2=0", "SDK 1 9 0 level=0"}},
      {"a repeated key 10 -> 15 -> 12 gives +5 then -3",
       {{6, 10}},
       {{6, 15}, {6, 12}},
       2,
       {{6, 12}},
       {"P 6 5 2 v2=0", "SDK 6 5 2 level=0", "P 6 -3 2 v2=0", "SDK 6 -3 2 level=0"}},
      {"INT64_MAX -> INT64_MIN gives +1, and back -1",
       {{8, kMax}},
       {{8, kMin}, {8, kMax}},
       0,
       {{8, kMax}},
       {"P 8 1 0 v2=0", "SDK 8 1 0 level=0", "P 8 -1 0 v2=0", "SDK 8 -1 0 level=0"}},
      {"an entry without key sets id 0, one without value sets 0",
       {{9, 4}},
       {{std::nullopt, 7}, {9, std::nullopt}},
       0,
       {{0, 7}, {9, 0}},
       {"P 0 7 0 v2=0", "SDK 0 7 0 level=0", "P 9 -4 0 v2=0", "SDK 9 -4 0 level=0"}},
      {"a level 3 -> 4 reaches the scripts, then the SDK, which reads the new level",
       {{5, 3}},
       {{5, 4}},
       1,
       {{5, 4}},
       {"P 5 1 1 v2=0", "SDK 5 1 1 level=4"}},
      {"a reader inside a notification sees the later entries still old",
       {{1, 1}, {2, 2}},
       {{1, 10}, {2, 20}},
       0,
       {{1, 10}, {2, 20}},
       {"P 1 9 0 v2=2", "SDK 1 9 0 level=0", "P 2 18 0 v2=20", "SDK 2 18 0 level=0"}},
  };
  return rows;
}

template <class Sync>
Sync Message(const std::vector<Entry>& entries, std::optional<std::int32_t> source) {
  Sync m;
  for (const Entry& e : entries) {
    auto* v = m.add_values();
    if (e.key) v->set_key(*e.key);
    if (e.value) v->set_value(*e.value);
  }
  if (source) m.set_source(*source);
  return m;
}

class ValueSync : public StateFixture {
 protected:
  // One member: the record's table, its message id and message class.
  template <class Sync>
  void RunRows(std::uint16_t id, const state::ValueTable<state::Player>* player,
               const state::ValueTable<state::Guild>* guild) {
    SdkNotes sdk(&S());
    state::GetUpperLayers().sdk = &sdk;
    for (const Row& r : Rows()) {
      state::Player::Self().Init();  // as a new login does: both records afresh
      std::vector<Entry> before;
      for (auto [k, v] : r.before) before.push_back({k, v});
      Deliver(id, Message<Sync>(before, -1));
      ASSERT_TRUE(Run("NOTES = {}"));
      Deliver(id, Message<Sync>(r.entries, r.source));
      std::vector<std::string> expected;
      for (const std::string& n : r.notes) {
        if (guild && n.starts_with("SDK")) continue;
        expected.push_back(guild ? "G" + n.substr(1) : n);
      }
      EXPECT_EQ(Strings("NOTES"), expected) << r.what;
      for (auto [k, v] : r.after) {
        const std::int64_t got = guild ? guild->GetValue(k) : player->GetValue(k);
        EXPECT_EQ(got, v) << r.what << ": id " << k;
      }
    }
    state::GetUpperLayers().sdk = nullptr;
  }
};

TEST_F(ValueSync, PlayerTableAndNotificationsScriptsThenSdk) {
  StartScripts(kScripts);
  RunRows<Packet::PlayerValuesSync>(103, &state::Player::Self().GetValues(), nullptr);
}

TEST_F(ValueSync, GuildTableAndNotificationsToTheGuildModuleOnly) {
  StartScripts(kScripts);
  RunRows<Packet::GuildValuesSync>(106, nullptr, &state::Guild::Self().GetValues());
}

// Without the script function the table still follows the server and the
// SDK still hears of the change; the missing name is logged once, not per
// entry, and again once it had been found in between.
TEST_F(ValueSync, AMissingOnValueChangeIsLoggedByNameOnceAndTheSyncGoesOn) {
  StartScripts("Player = {}");
  std::vector<std::string> sdkCalls;
  struct Sdk final : state::ISdkLayer {
    std::vector<std::string>* calls;
    void OnValueChanged(std::uint32_t k, std::int64_t d, std::int32_t) override {
      calls->push_back(std::to_string(k) + " " + std::to_string(d));
    }
  } sdk;
  sdk.calls = &sdkCalls;
  state::GetUpperLayers().sdk = &sdk;
  nettest::SafeLog log;
  Deliver(103, Message<Packet::PlayerValuesSync>({{1, 1}, {2, 2}, {3, 3}}, 0));
  EXPECT_EQ(state::Player::Self().GetValues().GetValue(3), 3);
  EXPECT_EQ(sdkCalls, (std::vector<std::string>{"1 1", "2 2", "3 3"}));
  EXPECT_EQ(log.Count("[State] the scripts have no function Player.OnValueChange"), 1);
  ASSERT_TRUE(Run("function Player.OnValueChange() end"));
  Deliver(103, Message<Packet::PlayerValuesSync>({{1, 5}}, 0));
  ASSERT_TRUE(Run("Player.OnValueChange = nil"));
  Deliver(103, Message<Packet::PlayerValuesSync>({{1, 6}, {1, 7}}, 0));
  EXPECT_EQ(log.Count("[State] the scripts have no function Player.OnValueChange"), 2);
  state::GetUpperLayers().sdk = nullptr;
}

// The function is looked up by its full name for each notification: a
// script that replaces it, or the whole module, inside a notification gets
// the later entries of the same message through the new function; so does
// one whose module gives its functions through a metatable.
TEST_F(ValueSync, AFunctionReplacedInsideANotificationGetsTheLaterEntriesOfTheSameMessage) {
  struct Case {
    const char* what;
    const char* module;   // defines the module $M, whose OnValueChange is First
    const char* replace;  // run by the first notification
  } cases[] = {
      {"the function replaced", "$M = { OnValueChange = First }", "$M.OnValueChange = Second"},
      {"the module replaced", "$M = { OnValueChange = First }", "$M = { OnValueChange = Second }"},
      {"a module of a class", "$M = setmetatable({}, { __index = { OnValueChange = First } })",
       "getmetatable($M).__index.OnValueChange = Second"},
      {"globals behind a metatable", "setmetatable(_G, { __index = function() end })\n$M = { OnValueChange = First }",
       "$M.OnValueChange = Second"},
  };
  StartScripts("function Second(me, key, delta) NOTES[#NOTES + 1] = 'second ' .. key .. ' ' .. delta end");
  for (const auto& c : cases) {
    for (const std::string module : {"Player", "Guild"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + module);
      auto named = [&](std::string text) {
        for (std::size_t at; (at = text.find("$M")) != std::string::npos;) text.replace(at, 2, module);
        return text;
      };
      state::Player::Self().Init();
      state::Guild::Self().Init();
      ASSERT_TRUE(Run("setmetatable(_G, nil)\nPlayer = nil\nGuild = nil\nNOTES = {}\n"
                      "function First(me, key, delta)\n"
                      "  NOTES[#NOTES + 1] = 'first ' .. key .. ' ' .. delta\n" +
                      named(c.replace) + "\nend\n" + named(c.module)));
      if (module == "Player")
        Deliver(103, Message<Packet::PlayerValuesSync>({{1, 1}, {2, 2}, {3, 3}}, 0));
      else
        Deliver(106, Message<Packet::GuildValuesSync>({{1, 1}, {2, 2}, {3, 3}}, 0));
      EXPECT_EQ(Strings("NOTES"), (std::vector<std::string>{"first 1 1", "second 2 2", "second 3 3"}));
    }
  }
}

// A script that leaves the guild from inside its value change ends that
// message for the guild: the later entries belong to the guild just left,
// and neither land in its emptied table nor reach the scripts. Joining
// another guild in the same report changes nothing of that.
TEST_F(ValueSync, LeavingTheGuildFromInsideAValueChangeEndsTheRestOfItsSync) {
  struct Case {
    const char* what;
    const char* leave;  // run by the first notification
  } cases[] = {
      {"the guild left", "me:SetGuildId(0)"},
      {"the guild left and another joined", "me:SetGuildId(0); me:SetGuildId(9)"},
  };
  StartScripts("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state::Player::Self().Init();
    ASSERT_TRUE(Run(std::string("NOTES = {}\n"
                                "ClientFramework.LuaHelper.GetMe():SetGuildId(8)\n"
                                "Guild = { OnValueChange = function(g, key, delta)\n"
                                "  NOTES[#NOTES + 1] = 'change ' .. key .. ' ' .. delta\n"
                                "  local me = ClientFramework.LuaHelper.GetMe()\n"
                                "  if key == 1 then ") +
                    c.leave + " end\nend }"));
    Deliver(106, Message<Packet::GuildValuesSync>({{1, 1}, {2, 2}, {3, 3}}, 0));
    EXPECT_EQ(Strings("NOTES"), (std::vector<std::string>{"change 1 1"}));
    for (std::uint32_t key : {1u, 2u, 3u}) EXPECT_EQ(state::Guild::Self().GetValues().GetValue(key), 0) << key;
    // The next sync is the new guild's, applied whole.
    Deliver(106, Message<Packet::GuildValuesSync>({{2, 4}, {3, 5}}, -1));
    EXPECT_EQ(state::Guild::Self().GetValues().GetValue(2), 4);
    EXPECT_EQ(state::Guild::Self().GetValues().GetValue(3), 5);
  }
}

// A body that does not decode changes nothing; the next message is applied.
TEST_F(ValueSync, ABodyThatDoesNotDecodeChangesNothing) {
  StartScripts(kScripts);
  nettest::SafeLog log;
  Deliver(103, Message<Packet::PlayerValuesSync>({{1, 4}}, -1));
  // Field 1 announced as a message of 5 bytes with only 1 following; sent
  // under the number of the packet before it, so the count stays.
  std::vector<std::uint8_t> packet(net::PacketHead::Length);
  net::PacketHead(103, pushed_, 0).WriteTo(packet.data());
  packet.insert(packet.end(), {0x0a, 0x05, 0x08});
  ASSERT_TRUE(server_.PushPacket(packet));
  Deliver(103, Message<Packet::PlayerValuesSync>({{2, 4}}, -1));
  EXPECT_TRUE(log.Contains("Protobuf deserialize error "));
  EXPECT_EQ(state::Player::Self().GetValues().GetValue(1), 4);
  EXPECT_EQ(state::Player::Self().GetValues().GetValue(2), 4);
}

}  // namespace
}  // namespace state_test
