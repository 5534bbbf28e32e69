// The login as the client runs it: the login screen's manager logs in to the
// development game server (login server and game server in one), waits in
// its queue and asks for the role list; the verdicts' codes, the time-outs on
// the login clock, the recovery of a dropped connection and the server's
// logout notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "config/typed_prefs.h"
#include "engine/resources/prefs.h"
#include "login.pb.h"
#include "login/login_record_store.h"
#include "login/process_auto_relogin_wait.h"
#include "login/process_game_enter.h"
#include "login/process_game_verify.h"
#include "login/process_login_verify.h"
#include "login/role_controller.h"
#include "login_fixture.h"
#include "net/packet_serializer.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "script/lua_manager.h"

namespace login_test {
namespace {

using test_support::BoxText;
using test_support::PressOk;

// The flow's progress lines, in the order a login with one queue place runs.
const std::vector<std::string> kLoginTrace = {
    "登录开始", "登录服务器连接中...", "登录服务器连接成功", "登录服务器验证中...", "登录服务器验证成功",
    "游戏服务器验证中...", "游戏服务器验证成功", "登录结束", "等待自动重登开始", "游戏排队开始",
    "游戏排队结束", "列举角色列表..."};

TEST_F(LoginFlow, AWholeLoginRunsItsStepsInOrderAndAsksForTheRoleList) {
  server.SetQueueLength(1);
  bool succeeded = false;
  lm->LoginSuccessHandler.Add([&] {
    succeeded = true;
    // The handler runs before the wait and the game entry are started.
    EXPECT_EQ(lm->autoReloginWait(), nullptr);
  });
  lm->Login();
  EXPECT_EQ(WaitCount(), 1);  // the sequence's network wait
  ASSERT_TRUE(Pump([this] { return log.Contains("游戏排队开始"); }));
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(lm->LoginRunning());
  ASSERT_NE(lm->gameEnter(), nullptr);
  EXPECT_EQ(lm->gameEnter()->enterState(), login::ProcessGameEnter::GameEnterState::QUEUE);
  EXPECT_NE(lm->autoReloginWait(), nullptr);
  EXPECT_EQ(WaitCount(), 0);  // the queue window replaces the overlay
  // Two seconds and a little later the position is asked for; the server
  // then lets the player in.
  tick += 2001;
  ASSERT_TRUE(Pump([this] { return !Got(Packet::LISTROLE_REQ).empty(); }));

  const std::string p = std::to_string(server.port());
  EXPECT_EQ(InfoLines(kLoginTrace), kLoginTrace);
  EXPECT_TRUE(log.Contains("游戏服务器[127.0.0.1:" + p + "]连接中..."));
  EXPECT_TRUE(log.Contains("游戏服务器[127.0.0.1:" + p + "]连接成功"));
  EXPECT_TRUE(log.Contains("登陆成功，accid = "));
  // The waiting phase, when the queue notice came after the game entry began,
  // shows and hides the overlay once.
  EXPECT_EQ(log.Count("游戏等待开始"), log.Count("游戏等待结束"));

  // The server's view: the login on its own connection, then on a second
  // one the first token login, the queue request and the role list request.
  std::vector<std::pair<int, std::uint16_t>> seen;
  for (const auto& r : server.ReceivedPackets())
    if (r.id != Packet::CLIENT_PING) seen.emplace_back(r.connection, r.id);
  const std::vector<std::pair<int, std::uint16_t>> expected = {{1, Packet::LOGIN_REQ},
                                                               {2, Packet::TOKEN_LOGIN_REQ},
                                                               {2, Packet::QUEUEINFO_REQ},
                                                               {2, Packet::LISTROLE_REQ}};
  EXPECT_EQ(seen, expected);
  Packet::LoginReq sent;
  const auto logins = Got(Packet::LOGIN_REQ);
  ASSERT_EQ(logins.size(), 1u);
  ASSERT_TRUE(sent.ParseFromArray(logins[0].body.data(), static_cast<int>(logins[0].body.size())));
  EXPECT_EQ(sent.account(), "alice");
  EXPECT_TRUE(sent.password().empty());  // the server keeps no password on record
  EXPECT_EQ(sent.zone(), kZone);
  EXPECT_EQ(sent.mode(), Packet::LoginReq::MODE_LOGIN_REGISTER);
  Packet::TokenLoginReq verify;
  const auto tokens = Got(Packet::TOKEN_LOGIN_REQ);
  ASSERT_EQ(tokens.size(), 1u);
  ASSERT_TRUE(verify.ParseFromArray(tokens[0].body.data(), static_cast<int>(tokens[0].body.size())));
  EXPECT_TRUE(verify.isfirst());
  EXPECT_EQ(verify.token().accid(), lm->Accid().value_or(0));
  EXPECT_NE(verify.token().accid(), 0u);

  // The successful token login left one login record for the zone.
  EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord"), R"([{"zone":7,"level":1}])");
  // Neither the password nor the token's signature reached a log line.
  ASSERT_NE(lm->token(), nullptr);
  const std::string signature = lm->token()->signature();
  ASSERT_FALSE(signature.empty());
  for (const auto& l : log.Lines()) {
    EXPECT_EQ(l.text.find(kPassword), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find(signature), std::string::npos) << l.text;
  }
}

TEST_F(LoginFlow, ASecondLoginWhileOneRunsStartsNothing) {
  server.SetSilent(true);
  lm->Login();
  lm->Login();
  EXPECT_EQ(log.Count("登录开始"), 1);
  EXPECT_TRUE(log.Contains("a login is already running"));
  EXPECT_EQ(WaitCount(), 1);
  ASSERT_TRUE(Pump([this] { return server.ReceivedCount() >= 1; }));
  tick += login::ProcessLoginVerify::VerifyTimeoutMs + 1;
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_EQ(Got(Packet::LOGIN_REQ).size(), 1u);
  EXPECT_EQ(WaitCount(), 0);
  // Once it has ended, a new login runs.
  lm->Login();
  EXPECT_EQ(log.Count("登录开始"), 2);
}

// A re-login a script asks for while a login runs starts nothing: the login
// makes the session anew, and a re-verification beside it would connect its
// client a second time, verify it twice, and ask for the roles (and answer
// the scripts) twice. Asked while the login server's connection is made, or
// the game server's.
TEST_F(LoginFlow, AReloginAskedForWhileALoginRunsStartsNothing) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  for (const char* moment : {"登录服务器连接中...", "游戏服务器["}) {
    SCOPED_TRACE(moment);
    log.Clear();
    const int accepted = server.AcceptedConnections();
    const std::size_t tokens = Got(Packet::TOKEN_LOGIN_REQ).size();
    const std::size_t lists = Got(Packet::LISTROLE_REQ).size();
    lm->Login();
    ASSERT_TRUE(Pump([&] { return log.Contains(moment); }));
    ASSERT_TRUE(lua->state()->DoString("LoginManager.Instance:Relogin()", "flow_test"));
    EXPECT_FALSE(lm->ReloginRunning());
    EXPECT_TRUE(log.Contains("a login is running; the re-login request is ignored"));
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(InfoLines({"重登开始", "游戏服务器重新连接中...", "心跳检测开始", "等待自动重登开始"}),
              (std::vector<std::string>{"心跳检测开始", "等待自动重登开始"}));
    EXPECT_EQ(server.AcceptedConnections() - accepted, 2);  // the login server, the game server
    EXPECT_EQ(Got(Packet::TOKEN_LOGIN_REQ).size() - tokens, 1u);
    EXPECT_EQ(Got(Packet::LISTROLE_REQ).size() - lists, 1u);
    EXPECT_EQ(log.Count("列举角色成功"), 1);
    EXPECT_EQ(BoxText(), "<no box>");
    EXPECT_TRUE(net::Net::Instance().Connected());
    lm->UnLogin();
    ASSERT_TRUE(Pump([this] { return server.OpenConnections() == 0; }));
    if (HasFailure()) return;
  }
}

// A role list the game server sends before it has answered the token login
// answers no request of this login: the login's waiting overlay stays until
// the login has ended, the scripts are not told of the account's roles yet,
// and the login goes on into the game entry, whose own request's list is
// the one acted on.
TEST_F(LoginFlow, ARoleListBeforeTheTokenLoginsAnswerIsNoAnswerOfTheLogin) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(lua->state()->DoString(
      "EnterGame = { calls = 0 }\n"
      "function EnterGame.Enter(entered) EnterGame.calls = EnterGame.calls + 1 end\n",
      "flow_test"));
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  lm->Login();
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 1; }));
  ASSERT_EQ(WaitCount(), 1);
  ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, Packet::ListRoleRep{}));
  ASSERT_TRUE(Pump([&] { return net::Net::Instance().packetsReceived() > 0 && HasLine("列举角色成功"); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(lm->LoginRunning());
  EXPECT_EQ(WaitCount(), 1);
  ASSERT_TRUE(lua->state()->DoString("assert(EnterGame.calls == 0, 'told ' .. EnterGame.calls)", "flow_test"));
  // The game server accepts the token: the login ends and its overlay goes,
  // the game entry's own wait for the server holding it up.
  ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(HasLine("游戏等待开始"));
  EXPECT_EQ(WaitCount(), 1);
  ASSERT_NE(lm->gameEnter(), nullptr);
  ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
  EXPECT_EQ(WaitCount(), 1);
  ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, Packet::ListRoleRep{}));
  ASSERT_TRUE(Pump([this] { return WaitCount() == 0; }));
  ASSERT_TRUE(lua->state()->DoString("assert(EnterGame.calls == 1, 'told ' .. EnterGame.calls)", "flow_test"));
}

// The same holds once the token is taken, while the game entry waits for the
// server to make the game ready or queues: the entry has asked for no list
// yet. Acted on, an empty list ended the entry's waiting overlay and told
// the scripts the account had no role, and a list of roles entered its first
// role, before the game was ready; the entry's own list then told them again.
TEST_F(LoginFlow, ARoleListBeforeTheGameIsReadyIsNoAnswerOfTheGameEntry) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(lua->state()->DoString(
      "EnterGame = { calls = 0 }\n"
      "function EnterGame.Enter(entered) EnterGame.calls = EnterGame.calls + 1 end\n",
      "flow_test"));
  for (const bool queued : {false, true}) {
    SCOPED_TRACE(queued ? "in the queue" : "waiting for the game");
    devtools::GameServer game(nettest::QuietServer());
    log.Clear();
    ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
    ASSERT_TRUE(Pump([this] { return HasLine("游戏等待开始"); }));
    const int waits = WaitCount();
    if (queued) {
      Packet::QueueInfoSync queue;
      queue.set_waitnum(3);
      ASSERT_TRUE(game.Push(Packet::QUEUEINFO_SYNC, queue));
      ASSERT_TRUE(Pump([this] { return HasLine("游戏排队开始"); }));
    }
    for (const bool empty : {true, false}) {
      Packet::ListRoleRep list;
      if (!empty) list.add_rolelist()->set_id(5);
      ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, list));
      ASSERT_TRUE(Pump([this, empty] { return InfoLines({"列举角色成功"}).size() == (empty ? 1u : 2u); }));
      for (int i = 0; i < 5; ++i) Frame();
    }
    EXPECT_EQ(WaitCount(), queued ? waits - 1 : waits);  // the queue's window stands in the wait's place
    EXPECT_FALSE(HasLine("登陆角色5..."));
    for (const auto& p : game.ReceivedPackets()) EXPECT_NE(p.id, Packet::ENTERROLE_REQ);
    ASSERT_TRUE(lua->state()->DoString("assert(EnterGame.calls == 0, 'told ' .. EnterGame.calls)", "flow_test"));
    ASSERT_NE(lm->gameEnter(), nullptr);
    // The game made ready: the entry's own list is the one acted on.
    ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
    ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, Packet::ListRoleRep{}));
    ASSERT_TRUE(Pump([this] { return InfoLines({"列举角色成功"}).size() == 3u; }));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(WaitCount(), 0);
    ASSERT_TRUE(lua->state()->DoString("assert(EnterGame.calls == 1, 'told ' .. EnterGame.calls)", "flow_test"));
    ASSERT_TRUE(lua->state()->DoString("EnterGame.calls = 0", "flow_test"));
    lm->UnLogin();
    for (int i = 0; i < 5; ++i) Frame();
    if (HasFailure()) return;
  }
}

// Nor is a refusal of a role request (the role list, a role's creation, a
// role's entry) that comes while nothing has asked for one: before the token
// login's answer, or while the game entry waits for the game or queues.
// Taken for the refusal of a request, it ended the login's (or the entry's)
// waiting overlay while that still waited, and put a role failure's box over
// a login that had not failed (for an entry, a box whose OK signs the player
// out of the platform). The refusal is logged, and the login goes on.
TEST_F(LoginFlow, ARoleRefusalNothingAskedForEndsNoWaitAndShowsNoBox) {
  Packet::ListRoleRep list;
  list.set_errcode(Packet::ListRoleRep::UNKNOWN_ERROR);
  Packet::CreateRoleRep creation;
  creation.set_errcode(Packet::CreateRoleRep::UNKNOWN_ERROR);
  Packet::EnterRoleRep entry;
  entry.set_errcode(Packet::EnterRoleRep::UNKNOWN_ERROR);
  const struct {
    std::uint16_t id;
    const google::protobuf::Message* reply;
    const char* line;     // the refusal's own line
    const char* dropped;  // the flow's warning, after "[Login] a refused "
  } replies[] = {{Packet::LISTROLE_REP, &list, "列举角色失败，未知错误", "role list"},
                 {Packet::CREATEROLE_REP, &creation, "创建角色失败，未知错误", "role creation"},
                 {Packet::ENTERROLE_REP, &entry, "进入游戏失败，未知错误", "role entry"}};
  for (const auto& reply : replies)
    for (const UnaskedPoint& state : kUnaskedPoints) {
      SCOPED_TRACE(std::string(reply.dropped) + ", " + state.name);
      devtools::GameServer game(nettest::QuietServer());
      ASSERT_NO_FATAL_FAILURE(LoginToUnaskedPoint(game, state));
      const int waits = WaitCount();
      ASSERT_GT(waits + (state.queued ? 1 : 0), 0);
      ASSERT_TRUE(game.Push(reply.id, *reply.reply));
      ASSERT_TRUE(Pump([&] { return HasLine(reply.line); }));
      for (int i = 0; i < 5; ++i) Frame();
      EXPECT_EQ(WaitCount(), waits);
      EXPECT_EQ(BoxText(), "<no box>");
      EXPECT_EQ(lm->LoginRunning(), !state.verified);
      EXPECT_TRUE(HasLine(std::string("[Login] a refused ") + reply.dropped + " came " + state.when +
                          ", unasked for; dropped"));
      // The flow goes on as if nothing had come: the game made ready, the
      // entry's own list is asked for and its answer ends the one wait left.
      ASSERT_NO_FATAL_FAILURE(GoOnFromUnaskedPoint(game, state));
      EXPECT_EQ(WaitCount(), 1);
      ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, Packet::ListRoleRep{}));
      ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
      for (int i = 0; i < 5; ++i) Frame();
      EXPECT_EQ(WaitCount(), 0);
      EXPECT_EQ(BoxText(), "<no box>");
      lm->UnLogin();
      for (int i = 0; i < 5; ++i) Frame();
      if (HasFailure()) return;
    }
}

// The same for a role's creation or entry the game server reports as done
// while nothing has asked for one, at those same points of the login. Taken
// for the answer of a request, a creation entered its role before the game
// was ready and an entry took the player into the game behind the login
// (the scripts' EnterGame.Enter(true), the player record's login), then the
// entry's own role list entered the game a second time.
TEST_F(LoginFlow, ARoleCreatedOrEnteredNothingAskedForBeforeTheGameIsReadyIsDropped) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  Packet::CreateRoleRep created;
  created.set_roleid(9);
  created.set_nickname("Hero");
  const struct {
    std::uint16_t id;
    const google::protobuf::Message* reply;
    const char* line;     // the reply's own line, logged all the same
    const char* dropped;  // the flow's warning, after "[Login] a "
  } replies[] = {{Packet::CREATEROLE_REP, &created, "创建角色成功", "role creation"},
                 {Packet::ENTERROLE_REP, &Packet::EnterRoleRep::default_instance(), "进入游戏成功", "role entry"}};
  for (const auto& reply : replies)
    for (const UnaskedPoint& state : kUnaskedPoints) {
      SCOPED_TRACE(std::string(reply.dropped) + ", " + state.name);
      ASSERT_TRUE(lua->state()->DoString(
          "EnterGame = { calls = 0 }\n"
          "function EnterGame.Enter(entered) EnterGame.calls = EnterGame.calls + 1 end\n"
          "PLAYER_LOGINS = 0\n"
          "function Player.OnLogin(me) PLAYER_LOGINS = PLAYER_LOGINS + 1 end\n",
          "flow_test"));
      devtools::GameServer game(nettest::QuietServer());
      ASSERT_NO_FATAL_FAILURE(LoginToUnaskedPoint(game, state));
      const int waits = WaitCount();
      const std::size_t sent = game.ReceivedCount();
      ASSERT_TRUE(game.Push(reply.id, *reply.reply));
      ASSERT_TRUE(Pump([&] { return HasLine(reply.line); }));
      for (int i = 0; i < 5; ++i) Frame();
      EXPECT_TRUE(HasLine(std::string("[Login] a ") + reply.dropped + " came " + state.when + ", unasked for; dropped"));
      EXPECT_EQ(WaitCount(), waits);
      EXPECT_EQ(game.ReceivedCount(), sent);  // no role entered
      EXPECT_FALSE(log.Contains("OnRoleCreate-->"));  // nor reported to the platform
      EXPECT_FALSE(log.Contains("OnRoleLogin-->"));
      EXPECT_EQ(lm->LoginRunning(), !state.verified);
      ASSERT_TRUE(lua->state()->DoString("assert(EnterGame.calls == 0, 'told ' .. EnterGame.calls)\n"
                                         "assert(PLAYER_LOGINS == 0, 'logged in ' .. PLAYER_LOGINS)",
                                         "flow_test"));
      // The flow goes on: once the game is ready, the entry's own list
      // enters the game, once.
      ASSERT_NO_FATAL_FAILURE(GoOnFromUnaskedPoint(game, state));
      Packet::ListRoleRep list;
      list.add_rolelist()->set_id(5);
      ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, list));
      ASSERT_TRUE(Pump([this] { return HasLine("登陆角色5..."); }));
      const std::size_t entries = InfoLines({"进入游戏成功"}).size();
      ASSERT_TRUE(game.Push(Packet::ENTERROLE_REP, Packet::EnterRoleRep{}));
      ASSERT_TRUE(Pump([&] { return InfoLines({"进入游戏成功"}).size() > entries; }));
      for (int i = 0; i < 5; ++i) Frame();
      ASSERT_TRUE(lua->state()->DoString("assert(EnterGame.calls == 1, 'told ' .. EnterGame.calls)\n"
                                         "assert(PLAYER_LOGINS == 1, 'logged in ' .. PLAYER_LOGINS)",
                                         "flow_test"));
      lm->UnLogin();
      for (int i = 0; i < 5; ++i) Frame();
      if (HasFailure()) return;
    }
}

// A role list asked for in a session that is given up before the answer
// (the scripts log out, or go back to the launcher): the request went with
// the session's connection, so its wait ends with it, and the next login
// takes a list that comes before its token's verdict for one nothing asked for.
TEST_F(LoginFlow, ARoleListAskedForInASessionGivenUpEndsWithIt) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  const struct {
    const char* call;  // how the scripts give the session up
    bool launcher;     // whether the client goes back to the launcher
  } rows[] = {{"UnLogin", false}, {"JumpToCheckUpdate", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    devtools::GameServer game(nettest::QuietServer());
    log.Clear();
    ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
    ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
    EXPECT_EQ(WaitCount(), 1);
    EXPECT_TRUE(login::RoleController::Instance().ListAsked());
    ASSERT_TRUE(lua->state()->DoString(std::string("LoginManager.Instance:") + row.call + "()", "flow_test"));
    if (row.launcher) {
      ASSERT_TRUE(Pump([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
    }
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(WaitCount(), 0);
    EXPECT_FALSE(login::RoleController::Instance().ListAsked());
    game.Stop();
    if (HasFailure()) return;
  }
}

// A role list the game server refuses: its reply's handler ends the wait
// and tells the player, so none is asked for any more. Giving the session
// up afterwards (the scripts log out) ends no wait of the list's: a wait
// the scripts opened meanwhile stays until they end it.
TEST_F(LoginFlow, ARoleListRefusedIsAskedForNoMore) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
  ASSERT_EQ(WaitCount(), 1);
  Packet::ListRoleRep refused;
  refused.set_errcode(Packet::ListRoleRep::PARAM_ERROR);
  ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, refused));
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色失败，参数错误"); }));
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_FALSE(login::RoleController::Instance().ListAsked());
  PressOk();
  ASSERT_TRUE(lua->state()->DoString(
      "UI_Waiting_Panel_Manager.GetInstance():ShowUI(FloatType.NETCONNECTING)\n"
      "LoginManager.Instance:UnLogin()\n",
      "flow_test"));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(WaitCount(), 1);  // the scripts' own
  ASSERT_TRUE(lua->state()->DoString("UI_Waiting_Panel_Manager.GetInstance():HideUI(FloatType.NETCONNECTING)",
                                     "flow_test"));
  EXPECT_EQ(WaitCount(), 0);
  game.Stop();
}

// The role requests of the road into the game, in a session given up
// before their answer (the scripts log out, or go back to the launcher): the
// creation of a role for an account without one, and the entry of the
// account's first role, or of the role just created, which carries the wait
// of the request that led there. The request went with the session's
// connection, so its wait ends with it, and the controller holds no
// creation that keeps the next one from being sent. A new login closes the
// session that runs, so it gives the request up too: its own wait stays.
TEST_F(LoginFlow, ARoleCreatedOrEnteredInASessionGivenUpEndsItsWaitWithIt) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(lua->state()->DoString("EnterGame = {}\nfunction EnterGame.Enter(entered) end\n", "flow_test"));
  enum class Asked { kCreation, kListedRolesEntry, kCreatedRolesEntry };
  const struct {
    const char* call;  // how the scripts give the session up
    bool launcher;     // whether the client goes back to the launcher
    Asked asked;       // the request left unanswered
  } rows[] = {{"UnLogin", false, Asked::kCreation},
              {"UnLogin", false, Asked::kListedRolesEntry},
              {"UnLogin", false, Asked::kCreatedRolesEntry},
              {"Login", false, Asked::kCreation},
              {"Login", false, Asked::kListedRolesEntry},
              {"JumpToCheckUpdate", true, Asked::kCreation}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.call) + " " + std::to_string(static_cast<int>(row.asked)));
    devtools::GameServer game(nettest::QuietServer());
    const auto sent = [&game](std::uint16_t id) {
      for (const auto& r : game.ReceivedPackets())
        if (r.id == id) return true;
      return false;
    };
    log.Clear();
    ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
    ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
    if (row.asked == Asked::kListedRolesEntry) {
      Packet::ListRoleRep list;
      list.add_rolelist()->set_id(5);
      ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, list));
    } else {
      // The account has no role: the scripts create one and wait for it.
      ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, Packet::ListRoleRep{}));
      ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功") && WaitCount() == 0; }));
      ASSERT_TRUE(lua->state()->DoString("RoleController.Instance:CreateRole('hero', 1)", "flow_test"));
      ASSERT_TRUE(Pump([&] { return sent(Packet::CREATEROLE_REQ); }));
      if (row.asked == Asked::kCreatedRolesEntry) {
        Packet::CreateRoleRep created;
        created.set_roleid(9);
        ASSERT_TRUE(game.Push(Packet::CREATEROLE_REP, created));
      }
    }
    if (row.asked != Asked::kCreation) {
      ASSERT_TRUE(Pump([&] { return sent(Packet::ENTERROLE_REQ); }));
    }
    EXPECT_EQ(WaitCount(), 1);
    ASSERT_TRUE(lua->state()->DoString(std::string("LoginManager.Instance:") + row.call + "()", "flow_test"));
    if (row.launcher) {
      ASSERT_TRUE(Pump([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
    }
    const bool relogin = std::string(row.call) == "Login";
    EXPECT_EQ(WaitCount(), relogin ? 1 : 0);  // the new login's own
    EXPECT_FALSE(login::RoleController::Instance().CreateAsked());
    if (relogin) {
      // The new login ends, and its session is given up for the next row.
      ASSERT_TRUE(Pump([&] {
        int tokens = 0;
        for (const auto& r : game.ReceivedPackets()) tokens += r.id == Packet::TOKEN_LOGIN_REQ;
        return tokens >= 2;
      }));
      ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
      ASSERT_TRUE(PumpLoginEnd());
      lm->UnLogin();
    }
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(WaitCount(), 0);
    game.Stop();
    if (HasFailure()) return;
  }
}

// The login server's refusals and the game server's: what the player sees,
// what the log says, the code kept, and whether the game server was tried.
struct VerdictCase {
  const char* name;
  bool tokenLogin;  // the refusal comes from the game server
  int code;
  int hint;  // the box's HINT text
  const char* handlerLine;
  const char* stepLine;
  login::LoginManager::ErrorCodeVerify kept;
};

const VerdictCase kVerdicts[] = {
    {"LoginParam", false, Packet::LoginRep::PARAM_ERROR, 1, "登陆失败，参数错误", "登录验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_LOGIN_PARAM},
    {"LoginPassword", false, Packet::LoginRep::PASSWORD_ERROR, 1, "登陆失败，密码错误", "登录验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_LOGIN_PASSWORD},
    {"LoginNumberLimit", false, Packet::LoginRep::NUMLIMIT_ERROR, 40, "登陆失败，数量限制", "登录验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_OVERLOAD},
    {"LoginUnknown", false, Packet::LoginRep::UNKNOWN_ERROR, 38, "登陆失败，未知错误", "登录验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_NONE},
    {"TokenParam", true, Packet::TokenLoginRep::PARAM_ERROR, 9, "登陆失败，参数错误", "游戏验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY},
    {"TokenVerify", true, Packet::TokenLoginRep::VERIFY_ERROR, 9, "登陆失败，验证错误", "游戏验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY},
    {"TokenUnknown", true, Packet::TokenLoginRep::UNKNOWN_ERROR, 9, "登陆失败，未知错误", "游戏验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY},
    {"TokenOverload", true, Packet::TokenLoginRep::LOAD_ERROR, 40, "登陆失败，超过负载", "游戏验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_OVERLOAD},
    // A code the client does not know is a failure at once (the general box),
    // not a wait for the step's time-out.
    {"TokenOutOfRange", true, 9, 38, "登陆失败，未知错误", "游戏验证失败",
     login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_NONE},
};

TEST_F(LoginFlow, EachRefusalShowsItsBoxAndKeepsItsCode) {
  // The game server of this zone only records; the test gives its verdicts.
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  for (const VerdictCase& c : kVerdicts) {
    SCOPED_TRACE(c.name);
    log.Clear();
    if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
    // A code left by an earlier attempt must not show: each attempt starts clean.
    lm->errorcode_verify = login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_LOGIN_PASSWORD;
    const std::size_t tokensBefore = game.ReceivedCount();
    server.SetLoginErrorCode(c.tokenLogin ? 0 : c.code);
    lm->Login();
    if (c.tokenLogin) {
      ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > tokensBefore; }));
      // The reply's code is field 1, a varint: a queue sync's field 1 has the
      // same bytes, which also carries codes the reply's enumeration lacks.
      Packet::QueueInfoSync rep;
      rep.set_waitnum(c.code);
      ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, rep));
    }
    ASSERT_TRUE(PumpLoginEnd());
    EXPECT_TRUE(log.Contains(c.handlerLine));
    EXPECT_TRUE(log.Contains(c.stepLine));
    EXPECT_EQ(lm->errorcode_verify, c.kept);
    EXPECT_EQ(BoxText(), Hint(c.hint));
    EXPECT_EQ(WaitCount(), 0);
    EXPECT_EQ(game.ReceivedCount() > tokensBefore, c.tokenLogin);
  }
}

// OK on the game server's verification refusal disconnects and goes back to
// the launcher; OK on an overload refusal only closes the box.
TEST_F(LoginFlow, TheGameVerifyBoxGoesBackToTheLauncher) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  lm->Login();
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > 0; }));
  Packet::TokenLoginRep rep;
  rep.set_errcode(Packet::TokenLoginRep::VERIFY_ERROR);
  ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, rep));
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_EQ(BoxText(), Hint(9));
  PressOk();
  EXPECT_TRUE(lm->IsReturning());
  ASSERT_TRUE(Pump([] { return engine::SceneManager::GetActiveScene().name() == std::string("Scenes_Launcher") ||
                               engine::SceneManager::GetActiveScene().name() == std::string("Scenes_Login"); }));
  EXPECT_EQ(BoxText(), "<no box>");
}

// Several game servers: an overloaded one sends the step on to the next
// address; any other refusal ends it.
TEST_F(LoginFlow, AnOverloadedGameServerHandsOnToTheNextAddress) {
  devtools::GameServer full(nettest::QuietServer());
  ASSERT_TRUE(full.Start());
  full.SetSilent(true);
  const std::string a = "127.0.0.1:" + std::to_string(full.port());
  const std::string b = "127.0.0.1:" + std::to_string(server.port());
  config::Client::SetGameUrls({a, b});
  // The order is random: make the full one come first by trying until it does.
  bool fullFirst = false;
  for (int round = 0; round < 16 && !fullFirst; ++round) {
    log.Clear();
    const std::size_t before = full.ReceivedCount();
    lm->Login();
    ASSERT_TRUE(Pump([&] { return full.ReceivedCount() > before || log.Contains("游戏服务器验证成功"); }));
    if (full.ReceivedCount() > before && !log.Contains("游戏服务器验证成功")) {
      fullFirst = true;
      Packet::TokenLoginRep rep;
      rep.set_errcode(Packet::TokenLoginRep::LOAD_ERROR);
      ASSERT_TRUE(full.Push(Packet::TOKEN_LOGIN_REP, rep));
    }
    ASSERT_TRUE(PumpLoginEnd());
    if (!fullFirst) {
      lm->UnLogin();
      Frame();
    }
  }
  ASSERT_TRUE(fullFirst);
  EXPECT_TRUE(log.Contains("游戏服务器验证失败"));
  EXPECT_TRUE(log.Contains("游戏服务器[" + b + "]连接中..."));
  EXPECT_TRUE(log.Contains("游戏服务器验证成功"));
  EXPECT_EQ(config::Client::GameUrls(), (std::vector<std::string>{a, b}));  // never reordered
}

// The reason of one address's refusal is not the next address's: an
// overloaded server hands on to the next, whose code of no known kind ends
// the step with the general failure box, not the overload's, and sends it
// to no further address.
TEST_F(LoginFlow, TheNextAddressRefusingForNoKnownReasonKeepsNoOverloadReason) {
  devtools::GameServer first(nettest::QuietServer());
  devtools::GameServer second(nettest::QuietServer());
  devtools::GameServer third(nettest::QuietServer());
  for (devtools::GameServer* g : {&first, &second, &third}) {
    ASSERT_TRUE(g->Start());
    g->SetSilent(true);
  }
  auto at = [](const devtools::GameServer& g) { return "127.0.0.1:" + std::to_string(g.port()); };
  config::Client::SetGameUrls({at(first), at(second), at(third)});
  auto asked = [&] {
    std::vector<devtools::GameServer*> out;
    for (devtools::GameServer* g : {&first, &second, &third})
      if (g->ReceivedCount() > 0) out.push_back(g);
    return out;
  };
  lm->Login();
  // Whichever address comes first is over its load.
  ASSERT_TRUE(Pump([&] { return asked().size() == 1; }));
  Packet::TokenLoginRep full;
  full.set_errcode(Packet::TokenLoginRep::LOAD_ERROR);
  devtools::GameServer* overloaded = asked()[0];
  ASSERT_TRUE(overloaded->Push(Packet::TOKEN_LOGIN_REP, full));
  // The next answers with a code the client does not know (field 1 as a
  // queue sync writes it).
  ASSERT_TRUE(Pump([&] { return asked().size() == 2; }));
  devtools::GameServer* next = asked()[0] == overloaded ? asked()[1] : asked()[0];
  Packet::QueueInfoSync unknown;
  unknown.set_waitnum(9);
  ASSERT_TRUE(next->Push(Packet::TOKEN_LOGIN_REP, unknown));
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains("登陆失败，超过负载"));
  EXPECT_TRUE(log.Contains("登陆失败，未知错误"));
  EXPECT_EQ(asked().size(), 2u);  // the third address is never tried
  EXPECT_EQ(lm->errorcode_verify, login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_NONE);
  EXPECT_EQ(BoxText(), Hint(38));
  EXPECT_EQ(WaitCount(), 0);
}

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
// The refusals of the token login (the game server's), else those of the
// login server.
std::vector<VerdictCase> Refusals(bool tokenLogin) {
  std::vector<VerdictCase> out;
  for (const VerdictCase& c : kVerdicts)
    if (c.tokenLogin == tokenLogin) out.push_back(c);
  return out;
}

// A token login the game server refused leaves no connection open: the
// server holds no session of this client, and what it sends after its
// refusal (here a notice that it closes) reaches nothing. The refusal's box
// stands alone, and its OK leaves the player on the login screen (or, for a
// token the server would not verify, goes back to the launcher, as it
// always has).
class ARefusedTokenLogin : public LoginFlow, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ARefusedTokenLogin, LeavesNoConnectionOpen) {
  const VerdictCase& c = GetParam();
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  lm->Login();
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > 0; }));
  Packet::QueueInfoSync rep;  // field 1 as the reply's code writes it
  rep.set_waitnum(c.code);
  ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, rep));
  ASSERT_TRUE(PumpLoginEnd());
  ASSERT_TRUE(log.Contains(c.stepLine));
  ASSERT_EQ(BoxText(), Hint(c.hint));
  ExpectARefusalClosedItsSession(game, Hint(c.hint));
  EXPECT_TRUE(server.WaitForOpenConnections(0));
  PressOk();
  EXPECT_EQ(lm->IsReturning(), c.kept == login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(WaitCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(LoginFlow, ARefusedTokenLogin, ::testing::ValuesIn(Refusals(true)),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) {
                           return std::string(info.param.name);
                         });

// Pushes the refusal and a notice that the server closes right behind it,
// and waits (no frame stepped) until both wait in the client: the frame
// that handles the refusal finds the notice behind it.
void PushRefusalAndNoticeBehind(devtools::GameServer& game, int code) {
  Packet::QueueInfoSync rep;  // field 1 as the reply's code writes it
  rep.set_waitnum(code);
  ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, rep));
  Packet::LogoutNtf ntf;
  ntf.set_reason(Packet::LogoutNtf::LOGOUT_CLOSE);
  ASSERT_TRUE(game.Push(Packet::LOGOUT_NTF, ntf));
  net::Net& n = net::Net::Instance();
  ASSERT_TRUE(nettest::PollUntil([&] { return n.tcpClient() && n.tcpClient()->QueuedPackets() >= 2; }));
}

// What a refusing game server sends in the same breath as its refusal is
// no more the client's than what it sends later: the notice behind it is
// never handled, and the refusal's box stands alone.
TEST_P(ARefusedTokenLogin, HearsNothingSentBehindTheRefusal) {
  const VerdictCase& c = GetParam();
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  lm->Login();
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > 0; }));
  PushRefusalAndNoticeBehind(game, c.code);
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains(c.stepLine));
  EXPECT_FALSE(HasLine("服务器关闭"));
  EXPECT_EQ(BoxText(), Hint(c.hint));
  PressOk();
  EXPECT_EQ(lm->IsReturning(), c.kept == login::LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(WaitCount(), 0);
}

// Two silent game servers as the zone's game addresses, and those of them
// the login has asked something so far.
struct TwoGameServers {
  devtools::GameServer first{nettest::QuietServer()};
  devtools::GameServer second{nettest::QuietServer()};
  bool Start() {
    for (devtools::GameServer* g : {&first, &second}) {
      if (!g->Start()) return false;
      g->SetSilent(true);
    }
    auto at = [](const devtools::GameServer& g) { return "127.0.0.1:" + std::to_string(g.port()); };
    config::Client::SetGameUrls({at(first), at(second)});
    return true;
  }
  std::vector<devtools::GameServer*> Asked() {
    std::vector<devtools::GameServer*> out;
    for (devtools::GameServer* g : {&first, &second})
      if (g->ReceivedCount() > 0) out.push_back(g);
    return out;
  }
};

// An overloaded game server that says it closes right behind its refusal
// still hands the login on to the next address, which takes the token: the
// notice belongs to the refused connection, not to the login.
TEST_F(LoginFlow, AnOverloadedServerClosingBehindItsRefusalStillHandsOn) {
  TwoGameServers servers;
  ASSERT_TRUE(servers.Start());
  auto asked = [&] { return servers.Asked(); };
  lm->Login();
  ASSERT_TRUE(Pump([&] { return asked().size() == 1; }));
  devtools::GameServer* overloaded = asked()[0];
  PushRefusalAndNoticeBehind(*overloaded, Packet::TokenLoginRep::LOAD_ERROR);
  ASSERT_TRUE(Pump([&] { return asked().size() == 2 || !lm->LoginRunning(); }));
  ASSERT_EQ(asked().size(), 2u) << "the login ended at the overloaded server: " << BoxText();
  devtools::GameServer* next = asked()[0] == overloaded ? asked()[1] : asked()[0];
  ASSERT_TRUE(next->Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains("登陆失败，超过负载"));
  EXPECT_TRUE(HasLine("游戏服务器验证成功"));
  EXPECT_FALSE(HasLine("服务器关闭"));
  EXPECT_FALSE(lm->IsReturning());
  EXPECT_NE(lm->gameEnter(), nullptr);
  EXPECT_NE(lm->autoReloginWait(), nullptr);
  EXPECT_TRUE(net::Net::Instance().Connected());
  EXPECT_EQ(BoxText(), "<no box>");
}

// A game server address that said something of the game entry (the game
// made ready, or a queue place) and then never answered the token is given
// up for the next address: what it said is not the next server's word. The
// session the next server takes waits for its own notices: it neither enters
// the game on the earlier server's game-ready nor shows its queue place, and
// the next server's notices carry it on.
struct StrayNoticeCase {
  const char* name;
  bool ready;  // a game-ready notice, else a queue place
};
void PrintTo(const StrayNoticeCase& c, std::ostream* os) { *os << c.name; }
class ANoticeOfAnAddressGivenUp : public LoginFlow, public ::testing::WithParamInterface<StrayNoticeCase> {};

TEST_P(ANoticeOfAnAddressGivenUp, IsNotTakenForTheNextServers) {
  const StrayNoticeCase& c = GetParam();
  TwoGameServers servers;
  ASSERT_TRUE(servers.Start());
  auto asked = [&] { return servers.Asked(); };
  lm->Login();
  ASSERT_TRUE(Pump([&] { return asked().size() == 1; }));
  devtools::GameServer* givenUp = asked()[0];
  if (c.ready) {
    ASSERT_TRUE(givenUp->Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  } else {
    Packet::QueueInfoSync queue;
    queue.set_waitnum(4242);
    ASSERT_TRUE(givenUp->Push(Packet::QUEUEINFO_SYNC, queue));
  }
  ASSERT_TRUE(Pump([&] { return lm->gameEnter() != nullptr; }));
  // Its token login is never answered: the wait runs out.
  tick += login::ProcessGameVerify::VerifyTimeoutMs + 1;
  ASSERT_TRUE(Pump([&] { return asked().size() == 2 || !lm->LoginRunning(); }));
  ASSERT_EQ(asked().size(), 2u) << "the login did not go on to the next address: " << BoxText();
  devtools::GameServer* next = asked()[0] == givenUp ? asked()[1] : asked()[0];
  ASSERT_TRUE(next->Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
  ASSERT_TRUE(PumpLoginEnd());
  ASSERT_TRUE(HasLine("游戏服务器验证成功"));
  Pump([] { return false; }, std::chrono::milliseconds(300));
  ASSERT_NE(lm->gameEnter(), nullptr);
  EXPECT_EQ(lm->gameEnter()->enterState(), login::ProcessGameEnter::GameEnterState::WAIT);
  EXPECT_FALSE(HasLine("列举角色列表..."));
  EXPECT_FALSE(HasLine("游戏排队开始"));
  EXPECT_EQ(RecordingQueueView::Find(), nullptr);
  EXPECT_EQ(WaitCount(), 1);  // the overlay of the wait for the game
  // The next server's own word carries the entry on.
  Packet::QueueInfoSync queue;
  queue.set_waitnum(3);
  ASSERT_TRUE(next->Push(Packet::QUEUEINFO_SYNC, queue));
  ASSERT_TRUE(Pump([this] { return HasLine("游戏排队开始"); }));
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() != nullptr && !RecordingQueueView::Find()->shown.empty(); }));
  RecordingQueueView* view = RecordingQueueView::Find();
  ASSERT_EQ(view->shown.size(), 1u);
  EXPECT_EQ(view->shown[0].text.find("4242"), std::string::npos) << view->shown[0].text;
  EXPECT_NE(view->shown[0].text.find('3'), std::string::npos) << view->shown[0].text;
  ASSERT_TRUE(next->Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
  EXPECT_EQ(log.Count("列举角色列表..."), 1);
}
INSTANTIATE_TEST_SUITE_P(LoginFlow, ANoticeOfAnAddressGivenUp,
                         ::testing::Values(StrayNoticeCase{"a game-ready notice", true},
                                           StrayNoticeCase{"a queue place", false}),
                         [](const auto& info) { return info.param.ready ? "GameReady" : "QueuePlace"; });

// A login server that accepts the account has done its part: the login
// closes its connection and takes the token to the game server. A notice it
// sends in the same breath as its acceptance (that it closes, or that the
// account is signed out there) belongs to that ended connection, as one sent
// a moment later does, which is never heard: the login goes on to the game
// server with the token, and no notice's box or return to the launcher
// comes of it.
struct NoticeBehindAcceptance {
  const char* name;
  Packet::LogoutNtf::Reason reason;
  const char* line;  // the notice's log line, had it been handled
};
void PrintTo(const NoticeBehindAcceptance& c, std::ostream* os) { *os << c.name; }
class AnAcceptedAccountLogin : public LoginFlow, public ::testing::WithParamInterface<NoticeBehindAcceptance> {};

TEST_P(AnAcceptedAccountLogin, HearsNothingSentBehindTheAcceptance) {
  const NoticeBehindAcceptance& c = GetParam();
  devtools::GameServer loginServer(nettest::QuietServer());
  ASSERT_TRUE(loginServer.Start());
  loginServer.SetSilent(true);
  config::Client::SetLoginUrls({"127.0.0.1:" + std::to_string(loginServer.port())});
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  lm->Login();
  ASSERT_TRUE(Pump([&] { return loginServer.ReceivedCount() > 0; }));
  Packet::LoginRep accepted;
  accepted.mutable_token()->set_signature("signed");
  accepted.mutable_token()->set_accid(4242);
  accepted.mutable_token()->set_zone(kZone);
  ASSERT_TRUE(loginServer.Push(Packet::LOGIN_REP, accepted));
  Packet::LogoutNtf ntf;
  ntf.set_reason(c.reason);
  ASSERT_TRUE(loginServer.Push(Packet::LOGOUT_NTF, ntf));
  // Both wait in the client before a frame handles either.
  net::Net& n = net::Net::Instance();
  ASSERT_TRUE(nettest::PollUntil([&] { return n.tcpClient() && n.tcpClient()->QueuedPackets() >= 2; }));
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > 0 || !lm->LoginRunning(); }));
  ASSERT_GT(game.ReceivedCount(), 0u) << "the login ended at the login server: " << BoxText();
  EXPECT_FALSE(HasLine(c.line));
  ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(HasLine("登录服务器验证成功"));
  EXPECT_TRUE(HasLine("游戏服务器验证成功"));
  EXPECT_EQ(lm->Accid(), std::optional<std::uint64_t>(4242));
  EXPECT_FALSE(lm->IsReturning());
  EXPECT_NE(lm->gameEnter(), nullptr);
  EXPECT_NE(lm->autoReloginWait(), nullptr);
  EXPECT_TRUE(n.Connected());
  EXPECT_TRUE(loginServer.WaitForOpenConnections(0));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(HasLine(c.line));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(WaitCount(), 1);  // the overlay of the wait for the game
}

INSTANTIATE_TEST_SUITE_P(
    LoginFlow, AnAcceptedAccountLogin,
    ::testing::Values(NoticeBehindAcceptance{"ServerClosed", Packet::LogoutNtf::LOGOUT_CLOSE, "服务器关闭"},
                      NoticeBehindAcceptance{"KickedOut", Packet::LogoutNtf::LOGOUT_KICKOUT,
                                             "您已被踢出游戏，请重新登陆"},
                      NoticeBehindAcceptance{"Replaced", Packet::LogoutNtf::LOGOUT_REPLACE,
                                             "该账号已在其它地方登陆，请重新登陆"},
                      NoticeBehindAcceptance{"UnknownReason", Packet::LogoutNtf::LOGOUT_UNKNOWN,
                                             "退出游戏，未知原因"}),
    [](const auto& info) { return std::string(info.param.name); });

// A login the login server refused leaves no connection open either: that
// server gave no token, nothing more is asked of it, and what it sends after
// its refusal (here a notice that it closes) reaches nothing. The refusal's
// box stands alone, and its OK leaves the player on the login screen.
class ARefusedAccountLogin : public LoginFlow, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ARefusedAccountLogin, LeavesNoConnectionOpen) {
  const VerdictCase& c = GetParam();
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  server.SetLoginErrorCode(c.code);
  lm->Login();
  ASSERT_TRUE(PumpLoginEnd());
  ASSERT_TRUE(log.Contains(c.stepLine));
  ASSERT_EQ(BoxText(), Hint(c.hint));
  ExpectARefusalClosedItsSession(server, Hint(c.hint));
  EXPECT_EQ(game.AcceptedConnections(), 0);
  PressOk();
  EXPECT_FALSE(lm->IsReturning());
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(WaitCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(LoginFlow, ARefusedAccountLogin, ::testing::ValuesIn(Refusals(false)),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace login_test
