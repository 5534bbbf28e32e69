// The player and guild records over the client's own road: base-info syncs,
// variable syncs, the role's entry and logout, the scripts' facades, and a
// new login that leaves nothing of the account before it.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "launch/crash_reporter.h"
#include "login/upper_layers.h"
#include "role.pb.h"
#include "state/guild.h"
#include "state/lua_player.h"
#include "state/player.h"
#include "state_fixture.h"
#include "sync.pb.h"

namespace state_test {
namespace {

using state::Guild;
using state::Player;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

using Records = StateFixture;

TEST_F(Records, PlayerBaseInfoIsStoredAsSentAndLoggedFromTheRecord) {
  StartScripts("");
  struct Row {
    const char* what;
    Packet::PlayerBaseInfoSync msg;
    std::uint64_t id;
    std::uint32_t role;
    std::string nickname, autograph;
    std::string line;
  };
  Packet::PlayerBaseInfoSync mira;
  mira.set_id(7);
  mira.set_role(2);
  mira.set_nickname("Mira");
  mira.set_autograph("hi");
  Packet::PlayerBaseInfoSync big;
  big.set_id(std::numeric_limits<std::uint64_t>::max());
  big.set_role(std::numeric_limits<std::uint32_t>::max());
  big.set_createtime(1'767'225'600);
  const std::vector<Row> rows = {
      {"id 7, role 2, Mira, createtime 0", mira, 7, 2, "Mira", "hi",
       "【玩家】基础信息同步，角色ID = 7，职业 = 2, 昵称 = Mira，创建时间 = 0"},
      {"an empty body: zeros and empty texts, not none", {}, 0, 0, "", "",
       "【玩家】基础信息同步，角色ID = 0，职业 = 0, 昵称 = ，创建时间 = 0"},
      {"the largest numbers", big, std::numeric_limits<std::uint64_t>::max(),
       std::numeric_limits<std::uint32_t>::max(), "", "",
       "【玩家】基础信息同步，角色ID = 18446744073709551615，职业 = 4294967295, 昵称 = ，创建时间 = 1767225600"},
  };
  Player& p = Player::Self();
  for (const Row& r : rows) {
    p.GuildId = 5;
    p.Accid = 9;
    nettest::SafeLog log;
    Deliver(102, r.msg);
    EXPECT_EQ(p.Id, r.id) << r.what;
    EXPECT_EQ(p.Role, r.role) << r.what;
    EXPECT_EQ(p.NickName, std::optional<std::string>(r.nickname)) << r.what;
    EXPECT_EQ(p.AutoGraph, std::optional<std::string>(r.autograph)) << r.what;
    EXPECT_EQ(p.GuildId, 5u) << r.what;  // the sync carries neither
    EXPECT_EQ(p.Accid, 9u) << r.what;
    EXPECT_TRUE(log.Contains(r.line)) << r.what;
  }
  // The scripts read the record through the facade.
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMe().Id"), "18446744073709551615ULL");
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMe().NickName"), "");
}

TEST_F(Records, GuildBaseInfoCopiesFiveFieldsAndNeverTheFlag) {
  StartScripts("");
  Guild& g = Guild::Self();
  EXPECT_EQ(g.name, std::nullopt);
  EXPECT_EQ(g.declaration, std::nullopt);
  Packet::GuildBaseInfoSync owls;
  owls.set_id(8);
  owls.set_name("Owls");
  owls.set_declaration("hoot");
  owls.set_joinlimit(-3);
  owls.set_needapprove(1);
  owls.set_flag(3);
  nettest::SafeLog log;
  Deliver(105, owls);
  EXPECT_EQ(g.id, 8u);
  EXPECT_EQ(g.name, "Owls");
  EXPECT_EQ(g.declaration, "hoot");
  EXPECT_EQ(g.joinlimit, -3);
  EXPECT_EQ(g.needapprove, 1);
  EXPECT_EQ(g.flag, 0);
  EXPECT_EQ(g.level, 0);
  EXPECT_TRUE(log.Contains("【公会】基础信息同步，公会ID = 8，等级 = 0, 昵称 = Owls"));
  // An empty body overwrites the same record with zeros and empty texts.
  Guild* before = &g;
  Deliver(105, Packet::GuildBaseInfoSync());
  EXPECT_EQ(&Guild::Self(), before);
  EXPECT_EQ(g.id, 0u);
  EXPECT_EQ(g.name, "");
  EXPECT_EQ(g.declaration, "");
  EXPECT_EQ(g.joinlimit, 0);
  EXPECT_TRUE(log.Contains("【公会】基础信息同步，公会ID = 0，等级 = 0, 昵称 = "));
  // The scripts' setters write the record; the facade reads it back.
  ASSERT_TRUE(Run("local g = ClientFramework.LuaHelper.GetMyGuild()\n"
                  "g:SetName('Larks'); g:SetDeclaration('sing'); g:SetJoinLvlLimit(12)"));
  EXPECT_EQ(g.name, "Larks");
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMyGuild():GetJionLvlLimit()"), "12");
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMyGuild().GetDeclaration"), "sing");
}

// A nickname or a guild name is the server's text of any length: the record
// keeps it whole, while its log line shows its first 256 bytes (cut at the
// start of a character, "..." after a cut one), so that a name of megabytes
// (four times that once its control bytes are escaped) writes no record that
// takes the run's log file to its bound and drops every later one.
TEST_F(Records, ALongNameIsKeptWholeAndLoggedByItsFirst256Bytes) {
  StartScripts("");
  struct Row {
    const char* what;
    std::string name;
    std::string shown;  // in the log line
  };
  const std::string a256(256, 'a');
  const std::vector<Row> rows = {
      {"256 bytes: whole", a256, a256},
      {"257 bytes: cut", a256 + "b", a256 + "..."},
      {"a character across the cut goes whole", std::string(255, 'a') + "名" + std::string(100, 'b'),
       std::string(255, 'a') + "..."},
      {"200 KiB of control bytes", std::string(200 << 10, '\x01'), [] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += "\\x01";
         return s + "...";
       }()},
      {"a line break at the start", "\n" + std::string(300, 'c'), "\\n" + std::string(255, 'c') + "..."},
  };
  const auto lineOf = [](const nettest::SafeLog& log, const std::string& tag) {
    for (const auto& l : log.Lines())
      if (l.text.starts_with(tag)) return l.text;
    return std::string();
  };
  for (const Row& r : rows) {
    Packet::PlayerBaseInfoSync base;
    base.set_id(7);
    base.set_nickname(r.name);
    Packet::GuildBaseInfoSync guild;
    guild.set_id(8);
    guild.set_name(r.name);
    nettest::SafeLog log;
    Deliver(102, base);
    Deliver(105, guild);
    EXPECT_EQ(Player::Self().NickName, r.name) << r.what;
    EXPECT_EQ(Guild::Self().name, r.name) << r.what;
    EXPECT_EQ(lineOf(log, "【玩家】"), "【玩家】基础信息同步，角色ID = 7，职业 = 0, 昵称 = " + r.shown + "，创建时间 = 0")
        << r.what;
    EXPECT_EQ(lineOf(log, "【公会】"), "【公会】基础信息同步，公会ID = 8，等级 = 0, 昵称 = " + r.shown) << r.what;
  }
  EXPECT_EQ(Str("#ClientFramework.LuaHelper.GetMe().NickName"), "301");
}

TEST_F(Records, VariableSyncsMergeInListOrder) {
  StartScripts("");
  auto vars = [](std::vector<std::pair<std::optional<std::uint64_t>, std::optional<std::int64_t>>> entries) {
    Packet::PlayerVarsSync m;
    for (auto [k, v] : entries) {
      auto* e = m.add_vars();
      if (k) e->set_key(*k);
      if (v) e->set_value(*v);
    }
    return m;
  };
  constexpr std::uint64_t kHigh = (1ull << 32) + 2;
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  Deliver(104, vars({{1, 10}, {kHigh, kMin}, {kTop, kMax}, {5, -1}}));
  // The same id twice: the later stays; others untouched; a key-less entry
  // sets variable 0, a value-less one sets its variable to 0.
  Deliver(104, vars({{1, 11}, {1, 12}, {std::nullopt, 4}, {5, std::nullopt}}));
  Deliver(104, vars({}));
  struct Read {
    std::uint32_t high, low;
    std::int64_t value;
  };
  const std::vector<Read> reads = {
      {0, 1, 12}, {1, 2, kMin}, {0xFFFFFFFFu, 0xFFFFFFFFu, kMax}, {0, 0, 4}, {0, 5, 0}, {0, 2, 0}, {2, 1, 0},
  };
  for (const Read& r : reads) {
    EXPECT_EQ(Player::Self().GetVars().GetVar(r.high, r.low), r.value) << r.high << ":" << r.low;
    EXPECT_EQ(Player::Self().GetLua()->GetVar(r.high, r.low), r.value) << r.high << ":" << r.low;
  }
  // Scripts get the extremes exactly (as boxed 64-bit integers).
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMe():GetVar(1, 2)"), "-9223372036854775808LL");
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMe():GetVar(0xFFFFFFFF, 0xFFFFFFFF)"), "9223372036854775807LL");

  // The guild's variables are a table of their own.
  Packet::GuildVarsSync g;
  auto* e = g.add_vars();
  e->set_key(1);
  e->set_value(-7);
  Deliver(107, g);
  EXPECT_EQ(Guild::Self().GetVars().GetVar(0, 1), -7);
  EXPECT_EQ(Player::Self().GetVars().GetVar(0, 1), 12);
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetMyGuild():GetVar(0, 1)"), "-7");
}

TEST_F(Records, LeavingTheGuildEmptiesItsTablesAndKeepsItsBaseInfo) {
  StartScripts("");
  Packet::GuildBaseInfoSync owls;
  owls.set_id(8);
  owls.set_name("Owls");
  Deliver(105, owls);
  Packet::GuildValuesSync values;
  auto* v = values.add_values();
  v->set_key(1);
  v->set_value(5);
  values.set_source(-1);
  Deliver(106, values);
  Packet::GuildVarsSync vars;
  auto* w = vars.add_vars();
  w->set_key(2);
  w->set_value(6);
  Deliver(107, vars);
  ASSERT_TRUE(Run("local me = ClientFramework.LuaHelper.GetMe()\n"
                  "NONE = me:GetMyGuild() == nil\n"
                  "me:SetGuildId(8)\n"
                  "local g = me:GetMyGuild(); BEFORE = g:GetValue(1) .. ' ' .. g:GetVar(0, 2)\n"
                  "me:SetGuildId(0)\n"
                  "AFTER_NONE = me:GetMyGuild() == nil\n"
                  "g = ClientFramework.LuaHelper.GetMyGuild()\n"
                  "AFTER = g:GetValue(1) .. ' ' .. g:GetVar(0, 2) .. ' ' .. g.Name .. ' ' .. g.Id"));
  EXPECT_EQ(Str("NONE"), "true");
  EXPECT_EQ(Str("BEFORE"), "5 6");
  EXPECT_EQ(Str("AFTER_NONE"), "true");
  EXPECT_EQ(Str("AFTER"), "0 0 Owls 8");
}

// A facade a script made around no record fronts no player: leaving the
// guild through it leaves nothing, and the local player's guild keeps the

// A player who goes from one guild straight to another (the scripts set the
// new guild's id without setting 0 between) has left the first: what the
// server sent for it does not show through the next guild's record, which
// holds only what the server sends for that guild. Setting the same guild
// again, or joining from no guild, keeps what was sent.
TEST_F(Records, GoingStraightToAnotherGuildLeavesNothingOfTheFirstInItsTables) {
  struct Case {
    const char* what;
    const char* before;  // run before the first guild's tables arrive
    const char* change;  // run after them
    const char* first;   // the first guild's value 1 and variable 2 after the change
  } cases[] = {
      {"to another guild", "me:SetGuildId(8)", "me:SetGuildId(9)", "0 0"},
      {"through no guild", "me:SetGuildId(8)", "me:SetGuildId(0); me:SetGuildId(9)", "0 0"},
      {"the same guild again", "me:SetGuildId(8)", "me:SetGuildId(8)", "5 6"},
      {"joined after its tables came", "", "me:SetGuildId(8)", "5 6"},
  };
  StartScripts("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Player::Self().Init();
    ASSERT_TRUE(Run(std::string("local me = ClientFramework.LuaHelper.GetMe()\n") + c.before));
    Packet::GuildBaseInfoSync owls;
    owls.set_id(8);
    owls.set_name("Owls");
    Push(105, owls);
    Packet::GuildValuesSync values;
    auto* v = values.add_values();
    v->set_key(1);
    v->set_value(5);
    values.set_source(-1);
    Push(106, values);
    Packet::GuildVarsSync vars;
    auto* w = vars.add_vars();
    w->set_key(2);
    w->set_value(6);
    Push(107, vars);
    Deliver();
    ASSERT_TRUE(Run(std::string("local me = ClientFramework.LuaHelper.GetMe()\n") + c.change));
    // What the next guild's server sends lands whole.
    Packet::GuildValuesSync next;
    auto* n = next.add_values();
    n->set_key(3);
    n->set_value(7);
    next.set_source(-1);
    Deliver(106, next);
    ASSERT_TRUE(Run("local g = ClientFramework.LuaHelper.GetMe():GetMyGuild()\n"
                    "FIRST = g:GetValue(1) .. ' ' .. g:GetVar(0, 2)\n"
                    "NEXT = g:GetValue(3)"));
    EXPECT_EQ(Str("FIRST"), c.first);
    EXPECT_EQ(Str("NEXT"), "7");
  }
}
// values and variables the server sent.
TEST_F(Records, AFacadeOfNoPlayerLeavesNoGuild) {
  StartScripts("");
  Packet::GuildValuesSync values;
  auto* v = values.add_values();
  v->set_key(1);
  v->set_value(5);
  values.set_source(-1);
  Deliver(106, values);
  Packet::GuildVarsSync vars;
  auto* w = vars.add_vars();
  w->set_key(2);
  w->set_value(6);
  Deliver(107, vars);
  ASSERT_TRUE(Run("local me = ClientFramework.LuaHelper.GetMe()\n"
                  "me:SetGuildId(8)\n"
                  "local made = LuaPlayer.New(nil)\n"
                  "made:SetGuildId(0)\n"
                  "MADE = tostring(made.GuildId) .. ' ' .. tostring(made:GetMyGuild())\n"
                  "local g = me:GetMyGuild()\n"
                  "KEPT = me.GuildId .. ' ' .. g:GetValue(1) .. ' ' .. g:GetVar(0, 2)"));
  EXPECT_EQ(Str("MADE"), "0 nil");
  EXPECT_EQ(Str("KEPT"), "8 5 6");
  EXPECT_EQ(Guild::Self().GetValues().GetValue(1), 5);
}

// A new login (the login flow's call at each Login) leaves nothing of the
// account before it: the player's and the guild's base information and all
// four tables read as at creation, and nobody is notified.
TEST_F(Records, ANewLoginEmptiesBothRecordsAndTheirTables) {
  StartScripts("NOTES = 0\nPlayer = { OnValueChange = function() NOTES = NOTES + 1 end }\n"
               "Guild = { OnValueChange = function() NOTES = NOTES + 1 end }");
  Packet::PlayerBaseInfoSync base;
  base.set_id(7);
  base.set_role(2);
  base.set_nickname("Mira");
  base.set_autograph("hi");
  Push(102, base);
  Packet::PlayerValuesSync pv;
  auto* a = pv.add_values();
  a->set_key(5);
  a->set_value(30);
  Push(103, pv);
  Packet::PlayerVarsSync pvars;
  auto* b = pvars.add_vars();
  b->set_key(3);
  b->set_value(4);
  Push(104, pvars);
  Packet::GuildBaseInfoSync gb;
  gb.set_id(8);
  gb.set_name("Owls");
  Push(105, gb);
  Packet::GuildValuesSync gv;
  auto* c = gv.add_values();
  c->set_key(1);
  c->set_value(9);
  Push(106, gv);
  Packet::GuildVarsSync gvars;
  auto* d = gvars.add_vars();
  d->set_key(3);
  d->set_value(5);
  Push(107, gvars);
  Deliver();
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetMe():SetGuildId(8)"));
  Player::Self().Accid = 99;
  EXPECT_EQ(Str("NOTES"), "2");

  ASSERT_NE(login::GetUpperLayers().state, nullptr);
  login::GetUpperLayers().state->InitPlayer();

  const Player& p = Player::Self();
  EXPECT_EQ(p.Id, 0u);
  EXPECT_EQ(p.Role, 0u);
  EXPECT_EQ(p.NickName, std::nullopt);
  EXPECT_EQ(p.AutoGraph, std::nullopt);
  EXPECT_EQ(p.GuildId, 0u);
  EXPECT_EQ(p.Accid, 0u);
  const Guild& g = Guild::Self();
  EXPECT_EQ(g.id, 0u);
  EXPECT_EQ(g.name, std::nullopt);
  ASSERT_TRUE(Run("local me = ClientFramework.LuaHelper.GetMe()\n"
                  "local g = ClientFramework.LuaHelper.GetMyGuild()\n"
                  "READ = me:GetValue(5) .. ' ' .. me:GetVar(0, 3) .. ' ' .. g:GetValue(1) .. ' ' .. g:GetVar(0, 3)\n"
                  "NAME = tostring(me.NickName) .. ' ' .. tostring(g.Name)"));
  EXPECT_EQ(Str("READ"), "0 0 0 0");
  EXPECT_EQ(Str("NAME"), "nil nil");
  EXPECT_EQ(Str("NOTES"), "2");
  // The next account's first value is a change from 0.
  Deliver(103, pv);
  EXPECT_EQ(Str("NOTES"), "3");
  // The login flow names the role it enters.
  login::GetUpperLayers().state->SetPlayerId(12);
  EXPECT_EQ(p.Id, 12u);
}

TEST_F(Records, TheRoleEntryTellsTheScriptsThenTheCrashReporterAndTheLogoutTellsThemTwice) {
  StartScripts("CALLS = ''\n"
               "Player = {\n"
               "  OnLogin = function(me) CALLS = CALLS .. 'OnLogin(' .. tostring(me.NickName) .. ') ' end,\n"
               "  OnLogout = function(me) CALLS = CALLS .. 'OnLogout(' .. me.Id .. ') ' end,\n"
               "  OnRelease = function(me) CALLS = CALLS .. 'OnRelease(' .. me.Id .. ')' end,\n"
               "}");
  Packet::PlayerBaseInfoSync base;
  base.set_id(7);
  base.set_nickname("Mira");
  Deliver(102, base);
  Deliver(14, Packet::EnterRoleRep());  // the role entry accepted
  EXPECT_EQ(Str("CALLS"), "OnLogin(Mira) ");
  EXPECT_EQ(launch::CrashReporter::Instance().User(), "id:7 name:Mira");

  ASSERT_NE(login::GetUpperLayers().state, nullptr);
  login::GetUpperLayers().state->LogoutPlayer();
  EXPECT_EQ(Str("CALLS"), "OnLogin(Mira) OnLogout(7) OnRelease(7)");
  EXPECT_EQ(Player::Self().NickName, "Mira");  // the record stays

  // A role whose nickname never came: nothing after "name:".
  Player::Self().NickName.reset();
  Player::Self().Id = 3;
  Deliver(14, Packet::EnterRoleRep());
  EXPECT_EQ(launch::CrashReporter::Instance().User(), "id:3 name:");
  EXPECT_EQ(Str("CALLS"), "OnLogin(Mira) OnLogout(7) OnRelease(7)OnLogin(nil) ");
}

TEST_F(Records, WithoutThePlayerModuleTheCallsDoNothingAndTheCrashReporterStillLearnsTheUser) {
  StartScripts("");
  Player::Self().Id = 7;
  Player::Self().NickName = "Mira";
  nettest::SafeLog log;
  Deliver(14, Packet::EnterRoleRep());
  login::GetUpperLayers().state->LogoutPlayer();
  EXPECT_EQ(launch::CrashReporter::Instance().User(), "id:7 name:Mira");
  for (const char* fn : {"Player.OnLogin", "Player.OnLogout", "Player.OnRelease"})
    EXPECT_EQ(log.Count(std::string("[State] the scripts have no function ") + fn), 1) << fn;
  for (const auto& l : log.Lines()) EXPECT_NE(l.type, engine::LogType::Error) << l.text;
}

TEST_F(Records, OneRecordOfEachAndFacadesMadeByScriptsShareTheGuild) {
  StartScripts("");
  EXPECT_EQ(&Player::Self(), &Player::Self());
  EXPECT_EQ(&Guild::Self(), &Guild::Self());
  EXPECT_EQ(Player::Self().GetLua()->record(), &Player::Self());
  EXPECT_EQ(Guild::Self().GetLua()->record(), &Guild::Self());
  ASSERT_TRUE(Run("local made = LuaPlayer.New(nil)\n"
                  "MADE = tostring(made.Id) .. ' ' .. tostring(made.NickName)\n"
                  "NEW_ERR = not pcall(LuaGuild.New)\n"
                  "ROLE_ERR = not pcall(function() ClientFramework.LuaHelper.GetMe().Role = 3 end)\n"
                  "ClientFramework.LuaHelper.GetMe():SetNickName('Bob')\n"
                  "ClientFramework.LuaHelper.GetMe():SetRole(4)\n"
                  "ClientFramework.LuaHelper.GetMe():SetAutoGraph('sig')"));
  EXPECT_EQ(Str("MADE"), "0 nil");
  EXPECT_EQ(Str("NEW_ERR"), "true");
  EXPECT_EQ(Str("ROLE_ERR"), "true");
  EXPECT_EQ(Player::Self().NickName, "Bob");
  EXPECT_EQ(Player::Self().Role, 4u);
  EXPECT_EQ(Player::Self().AutoGraph, "sig");
  // A facade around no record reads zeros and none, and writes nothing.
  state::LuaPlayer made(nullptr);
  made.SetGuildId(1);
  EXPECT_EQ(made.GetMyGuild(), nullptr);
  EXPECT_EQ(made.GetValue(5), 0);
  EXPECT_EQ(made.NickName(), std::nullopt);
}

}  // namespace
}  // namespace state_test
