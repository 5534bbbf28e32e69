// After the login: the time-outs on the login clock, the queue's pace, the
// recovery of a connection the server dropped, the server's logout notices,
// the login records and the script names.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/typed_prefs.h"
#include "engine/core/clock.h"
#include "engine/core/server_wait.h"
#include "engine/core/time.h"
#include "engine/resources/prefs.h"
#include "login.pb.h"
#include "login/login_queue_controller.h"
#include "login/login_record_store.h"
#include "login/process_game_enter.h"
#include "login/process_auto_relogin_wait.h"
#include "login/process_game_reverify.h"
#include "login/process_game_verify.h"
#include "login/role_controller.h"
#include "login/process_login_verify.h"
#include "login/screens/ui_login_panel_update.h"
#include "login_fixture.h"
#include "scenes/scene_scheduler_native.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "script/lua_manager.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "state/player.h"
#include "sync.pb.h"

namespace login_test {
namespace {

using test_support::BoxText;
using test_support::PressOk;

// Each wait ends on the first frame after its limit, never at the limit.
TEST_F(LoginFlow, EachVerificationTimesOutJustPastItsLimitOnTheLoginClock) {
  // The login server stays silent: 20 s.
  server.SetSilent(true);
  lm->Login();
  ASSERT_TRUE(Pump([this] { return server.ReceivedCount() >= 1; }));
  const std::uint64_t sent = tick;
  tick = sent + login::ProcessLoginVerify::VerifyTimeoutMs;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(lm->LoginRunning());
  tick += 1;
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains("登录服务器验证超时"));
  EXPECT_EQ(BoxText(), Hint(10));
  EXPECT_EQ(WaitCount(), 0);
  // Cancel closes; the game server was never tried.
  PressCancel();
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_FALSE(log.Contains("游戏服务器验证中..."));

  // The game server stays silent: 10 s.
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
  server.SetSilent(false);
  log.Clear();
  lm->Login();
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 1; }));
  tick += login::ProcessGameVerify::VerifyTimeoutMs;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(lm->LoginRunning());
  tick += 1;
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains("游戏服务器验证超时"));
  // OK on the connection box runs a whole new login, from the login server.
  const std::size_t logins = server.ReceivedCount();
  PressOk();
  EXPECT_TRUE(lm->LoginRunning());
  ASSERT_TRUE(Pump([&] { return server.ReceivedCount() > logins; }));
}

// A verification that ran out is over: the player has the connection's box,
// whose OK logs in anew. The server that answers after the limit answers
// nothing: its late acceptance takes no token for the client (nor tells the
// platform of a login), writes no record of the zone, and makes no game
// entry; the connection that waited for it goes with the time-out.
TEST_F(LoginFlow, AnAnswerAfterAVerificationRanOutIsNotTaken) {
  struct Row {
    const char* name;
    bool loginServer;  // the login server stays silent, else the game server
  };
  for (const Row row : {Row{"login server", true}, Row{"game server", false}}) {
    SCOPED_TRACE(row.name);
    devtools::GameServer game(nettest::QuietServer());
    ASSERT_TRUE(game.Start());
    devtools::GameServer& silent = row.loginServer ? server : game;
    silent.SetSilent(true);
    config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(game.port())});
    log.Clear();
    lm->Login();
    ASSERT_TRUE(Pump([&] { return silent.ReceivedCount() >= 1; }));
    tick += login::ProcessLoginVerify::VerifyTimeoutMs + 1;
    ASSERT_TRUE(PumpLoginEnd());
    ASSERT_TRUE(log.Contains(row.loginServer ? "登录服务器验证超时" : "游戏服务器验证超时"));
    ASSERT_EQ(BoxText(), Hint(10));
    const auto before = lm->token();
    if (row.loginServer) {
      Packet::LoginRep late;
      late.set_errcode(Packet::LoginRep::SUCCESS);
      late.mutable_token()->set_accid(4242);
      silent.Push(Packet::LOGIN_REP, late);
      EXPECT_FALSE(Pump([this] { return lm->token() != nullptr; }, std::chrono::milliseconds(500)));
    } else {
      silent.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{});
      silent.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{});
      EXPECT_FALSE(Pump([] { return login::LoginRecordStore::Get(kZone) != nullptr; },
                        std::chrono::milliseconds(500)));
      EXPECT_EQ(lm->gameEnter(), nullptr);
      EXPECT_EQ(lm->token(), before);
    }
    EXPECT_FALSE(net::Net::Instance().Connected());
    EXPECT_TRUE(silent.WaitForOpenConnections(0));
    PressCancel();
    silent.SetSilent(false);
    game.Stop();
    if (HasFailure()) return;
  }
}

// A verification whose connection closes before any answer says just that;
// only a reply in frames this client cannot read names the session key as
// the likely cause. Each case for the login server and for the game server.
TEST_F(LoginFlow, AConnectionLostUnansweredSaysSoAndOnlyAnUnreadableReplyNamesTheKey) {
  enum class Peer { Drops, OtherKeyCloses, OtherKeyAnswers };
  struct Case {
    Peer peer;
    bool game;  // the game server's verification (the login server answers)
    const char* line;
  };
  const Case cases[] = {
      {Peer::Drops, false, "[Login] the login server closed the connection without answering"},
      {Peer::Drops, true, "[Login] the game server closed the connection without answering"},
      // The server closes on the client's first frame: from here, a drop.
      {Peer::OtherKeyCloses, false, "[Login] the login server closed the connection without answering"},
      {Peer::OtherKeyCloses, true, "[Login] the game server closed the connection without answering"},
      {Peer::OtherKeyAnswers, false,
       "[Login] the login server answered in frames this client cannot read, then the connection closed; a server "
       "whose session key differs from this client's (Resources/NetConfig.json) writes such frames"},
      {Peer::OtherKeyAnswers, true,
       "[Login] the game server answered in frames this client cannot read, then the connection closed; a server "
       "whose session key differs from this client's (Resources/NetConfig.json) writes such frames"},
  };
  // The client's own lines (the in-process server logs its view too).
  auto clientNamesTheKey = [this] {
    for (const auto& l : log.Lines())
      if (l.text.starts_with("[Login]") && l.text.find("session key") != std::string::npos) return true;
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    devtools::GameServerOptions o = nettest::QuietServer();
    if (c.peer != Peer::Drops) o.sessionKey = *net::NetConfig::ParseSessionKey("0102030405060708");
    o.closeUnreadable = c.peer == Peer::OtherKeyCloses;
    devtools::GameServer peer(o);
    ASSERT_TRUE(peer.Start());
    Address(server);
    if (c.game) config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(peer.port())});
    else config::Client::SetLoginUrls({"127.0.0.1:" + std::to_string(peer.port())});
    if (c.peer == Peer::Drops) peer.DropAfterPackets(1);
    if (c.peer == Peer::OtherKeyAnswers) peer.SetSilent(true);
    log.Clear();
    lm->Login();
    if (c.peer == Peer::OtherKeyAnswers) {
      // The server answers under its own key once the request is out (it
      // cannot read the request itself); the client reads the frame, then
      // the server closes.
      ASSERT_TRUE(Pump([&] { return log.Contains(c.game ? "游戏服务器验证中..." : "登录服务器验证中..."); }));
      ASSERT_TRUE(peer.WaitForOpenConnections(1));
      Packet::LoginRep rep;
      ASSERT_TRUE(peer.Push(c.game ? Packet::TOKEN_LOGIN_REP : Packet::LOGIN_REP, rep));
      ASSERT_TRUE(Pump([] {
        const net::TcpClient* t = net::Net::Instance().tcpClient();
        return t && t->UnreadableFrames() > 0;
      }));
      peer.DropConnections();
    }
    ASSERT_TRUE(PumpLoginEnd());
    EXPECT_TRUE(log.Contains(c.game ? "游戏服务器验证断开" : "登录服务器验证断开"));
    EXPECT_TRUE(HasLine(c.line));
    EXPECT_EQ(clientNamesTheKey(), c.peer == Peer::OtherKeyAnswers);
    peer.Stop();
    if (test_support::Box()) PressCancel();
  }
  // A login server that answers, even with a refusal, says nothing of the key.
  log.Clear();
  Address(server);
  server.SetReplyErrorCode(Packet::LOGIN_REP, Packet::LoginRep::PASSWORD_ERROR);
  lm->Login();
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains("登录服务器验证失败"));
  EXPECT_FALSE(clientNamesTheKey());
  EXPECT_FALSE(log.Contains("without answering"));
}

// A server that refuses and closes the connection right behind its answer:
// the client reads both in one frame. The refusal is the verdict, with its
// box, whatever the connection does after it; taken for a lost connection,
// the player was told the connection failed (and its OK sent the same
// refused password again), and a refused re-login connected again until its
// attempts ran out.
TEST_F(LoginFlow, ARefusalFollowedAtOnceByTheCloseIsARefusal) {
  enum class Step { Login, Game, Relogin };
  const struct {
    Step step;
    const char* line;
    int hint;
  } rows[] = {
      {Step::Login, "登录验证失败", 1},
      {Step::Game, "游戏验证失败", 9},
      {Step::Relogin, "游戏重新验证失败", 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    devtools::GameServer game(nettest::QuietServer());
    Address(server);
    if (row.step == Step::Relogin) {
      ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
      game.DropConnections();
      ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 2 && HasLine("游戏服务器重新验证中..."); }));
    } else {
      ASSERT_TRUE(game.Start());
      game.SetSilent(true);
      if (row.step == Step::Login)
        config::Client::SetLoginUrls({"127.0.0.1:" + std::to_string(game.port())});
      else
        config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(game.port())});
      log.Clear();
      lm->Login();
      ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 1; }));
    }
    log.Clear();
    const int accepted = game.AcceptedConnections();
    const int waits = WaitCount();
    if (row.step == Step::Login) {
      Packet::LoginRep rep;
      rep.set_errcode(Packet::LoginRep::PASSWORD_ERROR);
      ASSERT_TRUE(game.Push(Packet::LOGIN_REP, rep));
    } else {
      Packet::TokenLoginRep rep;
      rep.set_errcode(Packet::TokenLoginRep::VERIFY_ERROR);
      ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, rep));
    }
    game.DropConnections();
    ASSERT_TRUE(nettest::PollUntil([] {
      const net::TcpClient* t = net::Net::Instance().tcpClient();
      return t && t->QueuedPackets() >= 1 && !t->Connected();
    }));
    ASSERT_TRUE(Pump([this] { return !lm->LoginRunning() && !lm->ReloginRunning(); }));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(HasLine(row.line));
    EXPECT_EQ(BoxText(), Hint(row.hint));
    EXPECT_EQ(game.AcceptedConnections(), accepted);  // nothing connects again
    // The step's overlay goes; after a refused re-login the session's wait
    // for the game goes with it, and no overlay stays over the box.
    EXPECT_GE(waits, 1);
    EXPECT_EQ(WaitCount(), 0);
    game.Stop();
    if (test_support::Box()) PressCancel();
    if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
    if (HasFailure()) return;
  }
}

TEST_F(LoginFlow, TheWaitForTheGameHasALimitToo) {
  // The game server accepts the token and then says nothing more.
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  // Neither ready nor queued: the overlay stays up, but not forever.
  tick += login::ProcessGameEnter::WaitTimeoutMs + 1;
  ASSERT_TRUE(Pump([this] { return log.Contains("游戏等待超时"); }));
  Frame();
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_EQ(lm->gameEnter(), nullptr);
  EXPECT_EQ(BoxText(), Hint(10));
}

// A phone sent to the background while the game entry waits comes back
// after more than the wait's limit: the time away counts against no wait,
// so the overlay stays up for the server's word, and the limit still ends a
// wait that passes it in the foreground.
TEST_F(LoginFlow, TimeInTheBackgroundCountsAgainstNoWaitForTheGame) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  auto& e = engine::Engine::Get();
  e.SendApplicationPause(true);
  tick += 2 * login::ProcessGameEnter::WaitTimeoutMs;
  e.SendApplicationPause(false);
  e.Step(2.0f * login::ProcessGameEnter::WaitTimeoutMs / 1000.0f);  // the frame that lasts the time away
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(log.Contains("游戏等待超时"));
  EXPECT_NE(lm->gameEnter(), nullptr);
  EXPECT_EQ(WaitCount(), 1);
  EXPECT_EQ(test_support::Box(), nullptr);
  // Back in the foreground the wait goes on where it was.
  tick += login::ProcessGameEnter::WaitTimeoutMs + 1;
  ASSERT_TRUE(Pump([this] { return log.Contains("游戏等待超时"); }));
  Frame();
  EXPECT_EQ(lm->gameEnter(), nullptr);
  EXPECT_EQ(BoxText(), Hint(10));
}

// The wait for the game runs out while a re-login after a loss waits for
// its verdict: the session is given up, and its re-login with it. It makes
// no further connection behind the connection error's box, and the box's
// OK is the only way on.
TEST_F(LoginFlow, TheWaitForTheGameRunningOutEndsAReloginUnderWay) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  // Near the wait's end the connection is lost; the re-login reconnects and
  // waits for the silent server's verdict, well inside its own limit.
  tick += login::ProcessGameEnter::WaitTimeoutMs - 1000;
  Frame();
  game.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
  ASSERT_TRUE(lm->ReloginRunning());
  const int connections = game.AcceptedConnections();
  tick += 2000;
  ASSERT_TRUE(Pump([this] { return log.Contains("游戏等待超时"); }));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(lm->ReloginRunning());
  EXPECT_EQ(BoxText(), Hint(10));
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_EQ(engine::ServerWait::Pending(), 0);
  // Past every limit of the re-login's attempts: no connection is made.
  game.SetSilent(false);
  for (int i = 0; i < 4; ++i) {
    tick += 60000;
    Pump([] { return false; }, std::chrono::milliseconds(300));
  }
  EXPECT_EQ(game.AcceptedConnections(), connections);
  EXPECT_FALSE(HasLine("游戏服务器重新验证成功"));
  EXPECT_EQ(BoxText(), Hint(10));
}

// A re-login refused while the wait for the game runs ends the session: its
// box leads back to the launcher, and the wait's limit running out behind it
// puts no connection error over it (whose OK would log in again under the
// refusal's box).
TEST_F(LoginFlow, TheWaitForTheGameEndsWithAReloginRefused) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  const std::size_t tokens = game.ReceivedCount();
  game.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
  ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > tokens; }));
  Packet::TokenLoginRep refused;
  refused.set_errcode(Packet::TokenLoginRep::VERIFY_ERROR);
  ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, refused));
  ASSERT_TRUE(Pump([this] { return HasLine("游戏重新验证失败"); }));
  ASSERT_EQ(BoxText(), Hint(9));
  tick += login::ProcessGameEnter::WaitTimeoutMs + 1;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(log.Contains("游戏等待超时"));
  EXPECT_EQ(lm->gameEnter(), nullptr);
  EXPECT_EQ(BoxText(), Hint(9));
  EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u);
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_FALSE(lm->LoginRunning());
  PressOk();
  EXPECT_TRUE(lm->IsReturning());
}

// The game server's refusals of the token at a re-login after a loss, and
// the box each shows.
struct ReloginRefusal {
  const char* what;
  int code;  // the token login reply's code, field 1 as the reply writes it (9 is of no known kind)
  int hint;
};
constexpr ReloginRefusal kReloginRefusals[] = {{"overloaded", Packet::TokenLoginRep::LOAD_ERROR, 40},
                                               {"refused", Packet::TokenLoginRep::VERIFY_ERROR, 9},
                                               {"a code of no known kind", 9, 38}};

// A re-login the game server refused leaves no connection open behind the
// refusal's box: the session it belonged to is over, and what that server
// sends after its refusal (here a notice that it closes) reaches nothing.
// The box stands alone, whatever the reason, and its OK goes back to the
// launcher.
TEST_F(LoginFlow, ARefusedReloginLeavesNoConnectionOpen) {
  for (const auto& row : kReloginRefusals) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(Pump([this] { return !lm->IsReturning() && lm->loginScreenOpened(); }));
    devtools::GameServer game(nettest::QuietServer());
    ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
    const std::size_t tokens = game.ReceivedCount();
    log.Clear();
    game.DropConnections();
    ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
    ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > tokens; }));
    Packet::QueueInfoSync refused;
    refused.set_waitnum(row.code);
    ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, refused));
    ASSERT_TRUE(Pump([this] { return HasLine("游戏重新验证失败"); }));
    ASSERT_EQ(BoxText(), Hint(row.hint));
    ExpectARefusalClosedItsSession(game, Hint(row.hint));
    EXPECT_EQ(WaitCount(), 0);
    PressOk();
    EXPECT_TRUE(lm->IsReturning());
    EXPECT_FALSE(lm->ReloginRunning());
    if (HasFailure()) return;
  }
}

// The wait for the game runs out under the retry box of a re-login that
// gave up: the session is given up there, and the box on screen is the
// connection error's, whose OK logs in anew, not the retry box, whose OK
// would re-login the session just logged out.
TEST_F(LoginFlow, TheWaitForTheGameRunningOutTakesTheReloginsRetryBoxAway) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  const std::uint64_t entered = tick;
  game.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
  tick += login::ProcessGameReverify::VerifyTimeoutMs + 1;
  ASSERT_TRUE(Pump([this] { return !lm->ReloginRunning(); }));
  ASSERT_EQ(BoxText(), Hint(10));  // the re-login's retry box
  tick = entered + login::ProcessGameEnter::WaitTimeoutMs + 1;
  ASSERT_TRUE(Pump([this] { return log.Contains("游戏等待超时"); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(lm->gameEnter(), nullptr);
  EXPECT_EQ(BoxText(), Hint(10));
  EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u);
  EXPECT_EQ(WaitCount(), 0);
  PressOk();
  EXPECT_TRUE(lm->LoginRunning());
  EXPECT_FALSE(lm->ReloginRunning());
  EXPECT_EQ(BoxText(), "<no box>");
}

TEST_F(LoginFlow, TheQueueRefreshesAtMostOnceASecondAndAsksAtMostEveryTwo) {
  server.SetQueueLength(3);
  lm->Login();
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() != nullptr; }));
  RecordingQueueView* view = RecordingQueueView::Find();
  ASSERT_EQ(view->shown.size(), 1u);
  const std::uint64_t opened = view->shown[0].tick;
  EXPECT_EQ(view->shown[0].text, "正在排队，当前排名第3位");
  const std::size_t asked = Got(Packet::QUEUEINFO_REQ).size();
  // Frames 16 ms apart over 3.2 s.
  for (int i = 0; i < 200; ++i) {
    tick += 16;
    Frame();
  }
  ASSERT_GE(view->updates.size(), 2u);
  EXPECT_EQ(view->updates[0].tick - opened, 1008u);
  for (std::size_t i = 1; i < view->updates.size(); ++i)
    EXPECT_GT(view->updates[i].tick - view->updates[i - 1].tick, login::ProcessGameEnter::QueueTextIntervalMs);
  ASSERT_TRUE(Pump([&] { return Got(Packet::QUEUEINFO_REQ).size() > asked; }));
  EXPECT_EQ(Got(Packet::QUEUEINFO_REQ).size(), asked + 1);  // one request in 3.2 s (at 2016 ms)
  // The button leaves the queue: logout request, no further requests.
  view->Press();
  EXPECT_EQ(lm->gameEnter(), nullptr);
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() == nullptr; }));
  EXPECT_TRUE(log.Contains("游戏排队结束"));
  ASSERT_TRUE(Pump([&] { return !Got(Packet::LOGOUT_REQ).empty(); }));
  EXPECT_FALSE(log.Contains("列举角色列表..."));
}

TEST_F(LoginFlow, QueueRequestsWithoutAConnectionAreNotKept) {
  server.SetQueueLength(2);
  lm->Login();
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() != nullptr; }));
  net::Net::Instance().Close();  // no TCP client any more
  const std::size_t kept = net::Net::Instance().UnackedCount();
  for (int i = 0; i < 10; ++i) {
    tick += 2001;
    Frame();
  }
  EXPECT_EQ(net::Net::Instance().UnackedCount(), kept);
}

// The connection goes while the player queues and does not come back (the
// re-login ends at its retry box, which may stand for long): the queue's
// requests of that time have nowhere to go. Kept, one every two seconds
// would pile up for as long as the box stands and all go at once to the
// server behind the next re-login's resend.
TEST_F(LoginFlow, QueueRequestsWhileTheConnectionIsDownAreNotKept) {
  server.SetQueueLength(2);
  lm->Login();
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() != nullptr; }));
  net::Net& n = net::Net::Instance();
  server.Stop();
  // The connects the re-login tries are refused, each after the session's pause.
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }, std::chrono::seconds(30)));
  ASSERT_EQ(BoxText(), Hint(10));  // the re-login's retry box
  ASSERT_NE(n.tcpClient(), nullptr);
  ASSERT_FALSE(n.Connected());
  ASSERT_NE(lm->gameEnter(), nullptr);
  ASSERT_EQ(lm->gameEnter()->enterState(), login::ProcessGameEnter::GameEnterState::QUEUE);
  const std::size_t kept = n.UnackedCount();
  for (int i = 0; i < 30; ++i) {
    tick += 2001;
    Frame();
  }
  EXPECT_EQ(n.UnackedCount(), kept);
  EXPECT_NE(RecordingQueueView::Find(), nullptr);  // the queue goes on behind the box
}

// The server drops the socket mid-game: the wait starts a re-verification on
// the same client (token login, first-packet flag off, sequence 1), then the
// packets the server had not acknowledged go again in their order, and the
// server has every reliable message exactly once.
TEST_F(LoginFlow, ADroppedConnectionReverifiesAndResendsWhatTheServerLacks) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([] { return net::Net::Instance().UnackedCount() == 0; }));
  net::Net& n = net::Net::Instance();
  // Three script calls; the server drops the connection on the second, so
  // it never has b or c, and keeps back its answer to a.
  server.HoldReplies(true);
  server.DropAfterPackets(2);
  Packet::ScriptCallNtf call;
  for (const char* b : {"a", "b", "c"}) {
    call.set_buff(b);
    n.Send(Packet::SCRIPTCALL_NTF, call, true);
  }
  // The server answers again once it has dropped the connection, and before
  // the next frame: the client reconnects only in frames, so the answer to
  // its re-verification is never the one kept back.
  ASSERT_TRUE(nettest::PollUntil([this] {
    const auto calls = Got(Packet::SCRIPTCALL_NTF);
    return std::any_of(calls.begin(), calls.end(), [](const auto& r) { return r.dropped; });
  }));
  server.HoldReplies(false);
  ASSERT_TRUE(Pump([this] { return HasLine("重登开始"); }));
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  EXPECT_TRUE(log.Contains("等待自动重登结束"));
  EXPECT_TRUE(log.Contains("游戏服务器重新验证成功"));
  EXPECT_FALSE(log.Contains("游戏重传失败"));
  ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  EXPECT_NE(lm->autoReloginWait(), nullptr);  // armed again

  const auto tokens = Got(Packet::TOKEN_LOGIN_REQ);
  ASSERT_EQ(tokens.size(), 2u);
  Packet::TokenLoginReq again;
  ASSERT_TRUE(again.ParseFromArray(tokens[1].body.data(), static_cast<int>(tokens[1].body.size())));
  EXPECT_FALSE(again.isfirst());
  EXPECT_EQ(tokens[1].seq, 1);
  std::vector<std::string> calls;
  for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) {
    if (r.dropped) continue;
    Packet::ScriptCallNtf got;
    ASSERT_TRUE(got.ParseFromArray(r.body.data(), static_cast<int>(r.body.size())));
    calls.push_back(got.buff());
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
}

// A request made while the re-verification waits for its answer (a script
// call, a queue request) goes with the resend, numbered after what the
// server holds: written at once, it would carry a number from before the
// loss, the server would take that number as its last, and the resend
// would bring the server that request twice and the others as repeated.
TEST_F(LoginFlow, ARequestMadeWhileTheReloginWaitsGoesOnceInItsPlace) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  net::Net& n = net::Net::Instance();
  // The calls x and y as the server got them on a connection, in order.
  const auto calls = [this](int connection) {
    std::vector<std::string> out;
    for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) {
      Packet::ScriptCallNtf got;
      if (r.connection != connection || !got.ParseFromArray(r.body.data(), static_cast<int>(r.body.size())))
        continue;
      if (got.buff() != "x" && got.buff() != "y") continue;
      EXPECT_FALSE(r.repeated) << got.buff() << " seq " << r.seq;
      out.push_back(got.buff());
    }
    return out;
  };
  // The server takes x without a word, then drops the connection: it never
  // has x.
  server.SetSilent(true);
  Packet::ScriptCallNtf call;
  call.set_buff("x");
  n.Send(Packet::SCRIPTCALL_NTF, call, true);
  ASSERT_TRUE(nettest::PollUntil([&] { return !calls(server.AcceptedConnections()).empty(); }));
  // The re-verification's answer is kept back while y is made.
  server.HoldReplies(true);
  server.DropConnections();
  server.SetSilent(false);
  ASSERT_TRUE(Pump([this] { return Got(Packet::TOKEN_LOGIN_REQ).size() == 2; }));
  const int again = Got(Packet::TOKEN_LOGIN_REQ).back().connection;
  call.set_buff("y");
  n.Send(Packet::SCRIPTCALL_NTF, call, true);
  for (int i = 0; i < 5; ++i) Pump([] { return false; }, std::chrono::milliseconds(20));
  server.ReleaseHeld();
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  for (int i = 0; i < 5; ++i) Pump([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(calls(again), (std::vector<std::string>{"x", "y"}));
}

// What the session keeps for the resend after a loss is bounded: every kept
// request goes again in one resend, which the connection's write queue must
// carry whole whatever the server has read yet, and whose numbers the
// server's acknowledgement must name without doubt. A reliable request past
// the bound is refused at once (it takes no number and is not kept), so the
// resend after the re-login writes all it holds on the one new connection,
// even to a server that takes a moment to read it, and the server gets each
// once.
TEST_F(LoginFlow, TheRequestsKeptForTheResendAreBoundedSoTheResendCarriesThemAll) {
  struct Case {
    const char* name;
    std::size_t body;  // bytes of noise in each request
    int made;          // requests made while the re-login waits
  };
  const Case cases[] = {
      {"large requests", 60000, 800},  // some 48 MB, three times the write queue's bound in bytes
      {"small requests", 1, 70000},    // past the write queue's bound in frames
  };
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  net::Net& n = net::Net::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
    const int before = server.AcceptedConnections();
    // The connection goes; the re-verification's answer is kept back while
    // the requests are made.
    server.HoldReplies(true);
    server.DropConnections();
    ASSERT_TRUE(Pump([&] {
      const auto tokens = Got(Packet::TOKEN_LOGIN_REQ);
      return !tokens.empty() && tokens.back().connection > before;
    }));
    const int again = Got(Packet::TOKEN_LOGIN_REQ).back().connection;
    const std::size_t received = server.ReceivedCount();
    std::string noise(c.body, '\0');
    std::uint32_t x = 2463534242u;
    for (char& ch : noise) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      ch = static_cast<char>(x);
    }
    Packet::ScriptCallNtf call;
    int kept = 0, refused = 0;
    for (int i = 0; i < c.made; ++i) {
      noise[0] = static_cast<char>(i);
      call.set_buff(noise);
      if (n.Send(Packet::SCRIPTCALL_NTF, call, true))
        ++kept;
      else
        ++refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(n.UnackedCount(), static_cast<std::size_t>(kept));
    EXPECT_LE(n.UnackedCount(), net::Net::kMaxKeptPackets);
    EXPECT_LE(n.UnackedBytes(), net::Net::kMaxKeptBytes);
    EXPECT_EQ(log.Count("kept for the resend"), 1) << "one line tells of the refusals";
    // The server answers the re-verification but reads nothing for a moment.
    server.SetReading(false);
    server.ReleaseHeld();
    ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
    for (int i = 0; i < 10; ++i) Pump([] { return false; }, std::chrono::milliseconds(10));
    server.SetReading(true);
    EXPECT_TRUE(Pump([&] { return n.UnackedCount() == 0; }, std::chrono::seconds(20)))
        << n.UnackedCount() << " still kept";
    EXPECT_GE(server.ReceivedCount() - received, static_cast<std::size_t>(kept)) << "kept requests never went";
    EXPECT_FALSE(log.Contains("wait unwritten")) << "the resend overran the write queue and lost the connection";
    EXPECT_TRUE(n.Connected());
    EXPECT_EQ(InfoLines({"重登开始"}).size(), 1u) << "the session was lost again after the re-login";
    EXPECT_EQ(server.AcceptedConnections(), again);
    for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) {
      if (r.connection >= again) {
        EXPECT_FALSE(r.repeated) << "seq " << r.seq;
      }
    }
    // Once the server has taken them, requests are kept again.
    call.set_buff("after");
    EXPECT_TRUE(n.Send(Packet::SCRIPTCALL_NTF, call, true));
    EXPECT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  }
}

// A role's creation asked for while the relogin waits for the server's
// answer is kept to go after it; a name too long for any frame never goes.
// Its wait ends and the player is told, as when it is asked for connected,
// and the next creation goes.
TEST_F(LoginFlow, ARoleNameNoFrameCarriesAskedForWhileTheReloginWaitsEndsItsWait) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功") && WaitCount() == 0; }));
  ASSERT_TRUE(PumpLoginEnd());
  net::Net& n = net::Net::Instance();
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  server.HoldReplies(true);
  server.DropConnections();
  ASSERT_TRUE(Pump([this] { return Got(Packet::TOKEN_LOGIN_REQ).size() == 2; }));
  ASSERT_TRUE(lua->state()->DoString(
      "local t = {}\n"
      "for i = 1, 100000 do t[i] = string.char(math.random(33, 126)) end\n"
      "RoleController.Instance:CreateRole(table.concat(t), 1)\n",
      "flow_test"));
  server.ReleaseHeld();
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  for (int i = 0; i < 5; ++i) Pump([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_TRUE(Got(Packet::CREATEROLE_REQ).empty());
  EXPECT_FALSE(login::RoleController::Instance().CreateAsked());
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_EQ(BoxText(), Hint(42));
  EXPECT_TRUE(HasLine("创建角色失败，参数错误"));
  ASSERT_TRUE(lua->state()->DoString("RoleController.Instance:CreateRole('hero', 1)", "flow_test"));
  ASSERT_TRUE(Pump([this] { return Got(Packet::CREATEROLE_REQ).size() == 1; }));
}

// A login made again while a session runs arms one wait for a loss, not a
// second beside the first: the loss starts one re-verification.
TEST_F(LoginFlow, ALoginMadeAgainLeavesOneWaitForALoss) {
  LoginToRoleList();
  ASSERT_TRUE(PumpLoginEnd());
  lm->Login();
  ASSERT_TRUE(PumpLoginEnd());
  ASSERT_NE(lm->autoReloginWait(), nullptr);
  server.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  EXPECT_FALSE(log.Contains("a re-verification is already running"));
}

// A login made again while a session runs starts clean of that session's
// steps: its own game entry waits for the server (here through the queue)
// before it asks for the roles, and a login of it that is refused leaves no
// wait for a loss behind, which would take the refused connection's close
// for the earlier session's and re-verify on it.
TEST_F(LoginFlow, ALoginMadeAgainLeavesNothingOfTheEarlierSession) {
  enum class Again { Refused, Queued };
  for (const Again again : {Again::Refused, Again::Queued}) {
    SCOPED_TRACE(again == Again::Queued ? "queued" : "refused");
    server.SetLoginErrorCode(0);
    LoginToRoleList();
    ASSERT_TRUE(PumpLoginEnd());
    if (again == Again::Queued)
      server.SetQueueLength(2);
    else
      server.SetLoginErrorCode(2);
    log.Clear();
    lm->Login();
    ASSERT_TRUE(PumpLoginEnd());
    if (again == Again::Queued) {
      ASSERT_TRUE(Pump([this] { return HasLine("游戏排队开始"); }));
      for (int i = 0; i < 10; ++i) Frame();
      EXPECT_FALSE(HasLine("列举角色列表..."));
      EXPECT_NE(RecordingQueueView::Find(), nullptr);
    } else {
      EXPECT_EQ(BoxText(), Hint(1));
      EXPECT_EQ(lm->autoReloginWait(), nullptr);
      EXPECT_EQ(lm->gameEnter(), nullptr);
      // The refused connection is closed by the client with its box: the
      // server's drop finds nothing of it, and no loss is seen.
      EXPECT_TRUE(server.WaitForOpenConnections(0));
      server.DropConnections();
      for (int i = 0; i < 10; ++i) Frame();
      EXPECT_FALSE(HasLine("Close Socket"));
      EXPECT_FALSE(HasLine("重登开始"));
      EXPECT_EQ(Got(Packet::TOKEN_LOGIN_REQ).size(), 1u);  // the first login's
      PressOk();
    }
    if (HasFailure()) return;
  }
}

// A login made while a re-login of the earlier session waits for its
// verdict (the login screen is still up during the game entry) ends that
// re-login: it must not take the new login's verdict for its own (and
// start a second heartbeat and wait for a loss over the new session's),
// nor, once its limit has passed, cut the new login's connection or put the
// retry box over it; its overlay goes with it.
TEST_F(LoginFlow, ALoginMadeAgainEndsAReloginUnderWay) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  game.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
  ASSERT_TRUE(lm->ReloginRunning());
  // The player logs in again, now to a server that answers.
  config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(server.port())});
  log.Clear();
  lm->Login();
  EXPECT_FALSE(lm->ReloginRunning());
  ASSERT_TRUE(PumpLoginEnd());
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  const int accepted = server.AcceptedConnections();
  tick += login::ProcessGameReverify::VerifyTimeoutMs + 1;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(InfoLines({"游戏服务器重新验证成功", "游戏服务器重新验证超时", "重登结束", "心跳检测开始",
                       "等待自动重登开始"}),
            (std::vector<std::string>{"心跳检测开始", "等待自动重登开始"}));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_TRUE(net::Net::Instance().Connected());
  EXPECT_EQ(server.OpenConnections(), 1);
  EXPECT_EQ(server.AcceptedConnections(), accepted);
  EXPECT_EQ(WaitCount(), 0);
}

// A re-login a script asks for while the session is still connected: the
// client closes its own connection to make the new one, and that close is
// no loss. The re-login verifies once on one new connection and ends well;
// the heartbeat of the connection closed stops with it (it starts again once
// the re-login has ended well), and the wait for a loss goes on, so a drop by
// the server afterwards is recovered like any.
TEST_F(LoginFlow, AReloginAskedForWhileConnectedTakesItsOwnCloseForNoLoss) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  ASSERT_TRUE(PumpLoginEnd());
  net::Net& n = net::Net::Instance();
  ASSERT_TRUE(n.Connected());
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const int accepted = server.AcceptedConnections();
    const std::size_t tokens = Got(Packet::TOKEN_LOGIN_REQ).size();
    log.Clear();
    ASSERT_TRUE(lua->state()->DoString("LoginManager.Instance:Relogin()", "flow_test"));
    ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
    std::vector<std::string> lines = InfoLines({"游戏服务器重新验证成功", "游戏服务器重新验证断开", "游戏重新验证失败",
                                                "心跳检测开始", "心跳检测结束", "游戏服务器重新连接成功"});
    // The held connection's heartbeat ends once, before the new one's
    // starts. Its routine tells so at its next step, which may come after
    // the reconnection's line (a connect that ended before that frame).
    const auto ended = std::find(lines.begin(), lines.end(), "心跳检测结束");
    ASSERT_NE(ended, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(ended - lines.begin(), std::find(lines.begin(), lines.end(), "心跳检测开始") - lines.begin());
    lines.erase(ended);
    EXPECT_EQ(lines, (std::vector<std::string>{"游戏服务器重新连接成功", "游戏服务器重新验证成功", "心跳检测开始"}));
    EXPECT_FALSE(log.Contains("the connection was lost again"));
    EXPECT_FALSE(log.Contains("a re-verification is already running"));
    EXPECT_EQ(server.AcceptedConnections() - accepted, 1);
    EXPECT_EQ(Got(Packet::TOKEN_LOGIN_REQ).size() - tokens, 1u);
    EXPECT_EQ(BoxText(), "<no box>");
    EXPECT_TRUE(n.Connected());
    EXPECT_NE(n.heartBeat(), nullptr);
    ASSERT_NE(lm->autoReloginWait(), nullptr);
    EXPECT_FALSE(lm->autoReloginWait()->closed());
    EXPECT_EQ(WaitCount(), 0);
    if (HasFailure()) return;
  }
  // The wait armed again takes the server's drop for a loss.
  log.Clear();
  server.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  EXPECT_TRUE(HasLine("游戏服务器重新验证成功"));
  EXPECT_EQ(BoxText(), "<no box>");
}

// A re-login asked for while packets of the connection it closes still wait
// for the session's update: they are handled as before, but their
// acknowledgements are older than what the server holds, so the numbering
// goes on from the re-verification's answer, not from them. Otherwise the
// next request carries a number the server already has.
TEST_F(LoginFlow, AReloginOverWaitingPacketsNumbersFromTheServersAnswer) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  ASSERT_TRUE(PumpLoginEnd());
  net::Net& n = net::Net::Instance();
  ASSERT_TRUE(n.Connected());
  ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  // The server's notice waits in the client, its acknowledgement naming the
  // last request the server then had; the script's call after it reaches the
  // server before the re-login is asked for, all in one frame.
  Packet::ServerTimeSync sync;
  sync.set_time(5000);
  ASSERT_TRUE(server.Push(Packet::SERVERTIME_SYNC, sync));
  ASSERT_TRUE(nettest::PollUntil([&] { return n.tcpClient()->QueuedPackets() == 1; }));
  const std::size_t calls = Got(Packet::SCRIPTCALL_NTF).size();
  ASSERT_TRUE(lua->state()->DoString("ClientFramework.LuaHelper.GetMe():CallServerScript('one')", "flow_test"));
  ASSERT_TRUE(nettest::PollUntil([&] { return Got(Packet::SCRIPTCALL_NTF).size() == calls + 1; }));
  const std::uint16_t held = Got(Packet::SCRIPTCALL_NTF).back().seq;
  ASSERT_TRUE(lua->state()->DoString("LoginManager.Instance:Relogin()", "flow_test"));
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  ASSERT_TRUE(HasLine("游戏服务器重新验证成功"));
  EXPECT_EQ(n.sendSeq(), held);
  EXPECT_EQ(n.UnackedCount(), 0u);
  ASSERT_TRUE(lua->state()->DoString("ClientFramework.LuaHelper.GetMe():CallServerScript('two')", "flow_test"));
  ASSERT_TRUE(Pump([&] { return Got(Packet::SCRIPTCALL_NTF).size() == calls + 2; }));
  const auto next = Got(Packet::SCRIPTCALL_NTF).back();
  EXPECT_EQ(next.seq, static_cast<std::uint16_t>(held + 1));
  EXPECT_FALSE(next.repeated);
}

// A re-login after which the server lacks nothing: the server's script call
// that comes behind the re-verification's answer, in the same frame, is
// answered by the scripts before the resend runs. The answer reaches the
// server once, however the resend falls.
TEST_F(LoginFlow, AnAnswerMadeBeforeAResendOfNothingReachesTheServerOnce) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  ASSERT_TRUE(PumpLoginEnd());
  net::Net& n = net::Net::Instance();
  ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(lua->state()->DoString(
      "function Rpc.OnCallScript(b) if b == 'ping' then ClientFramework.LuaHelper.GetMe():CallServerScript('pong') "
      "end end",
      "flow_test"));
  // The answers the server got, on any connection.
  const auto pongs = [this] {
    int count = 0;
    for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) {
      Packet::ScriptCallNtf got;
      if (got.ParseFromArray(r.body.data(), static_cast<int>(r.body.size())) && got.buff() == "pong") ++count;
    }
    return count;
  };
  const std::size_t tokens = Got(Packet::TOKEN_LOGIN_REQ).size();
  server.HoldReplies(true);
  server.DropConnections();
  ASSERT_TRUE(Pump([&] { return Got(Packet::TOKEN_LOGIN_REQ).size() == tokens + 1; }));
  ASSERT_EQ(n.UnackedCount(), 0u);
  // The call goes out behind the held answer; both wait in the client for
  // the same frame.
  Packet::ScriptCallNtf ping;
  ping.set_buff("ping");
  ASSERT_TRUE(server.Push(Packet::SCRIPTCALL_NTF, ping));
  server.ReleaseHeld();
  ASSERT_TRUE(nettest::PollUntil([&] { return n.tcpClient() && n.tcpClient()->QueuedPackets() >= 2; }));
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  ASSERT_TRUE(HasLine("游戏服务器重新验证成功"));
  ASSERT_TRUE(Pump([&] { return pongs() >= 1 && n.UnackedCount() == 0; }));
  for (int i = 0; i < 5; ++i) Pump([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(pongs(), 1);
  for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) EXPECT_FALSE(r.repeated) << "seq " << r.seq;
  EXPECT_EQ(n.UnackedCount(), 0u);
}

// The server drops the connection on a packet after the login and again on
// the resend after the reconnection's token login: the second loss costs
// one more attempt and makes the next connection, and the session goes on
// as if nothing had happened. Packet 3 is the role list's request; packet
// 4 a script call sent once the list is there.
TEST_F(LoginFlow, ALossAgainAtTheResendLeadsToTheNextConnection) {
  const struct {
    std::vector<int> drops;
    bool call;
  } rows[] = {{{3, 5}, false}, {{4, 6}, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.drops));
    log.Clear();
    const int accepted = server.AcceptedConnections();
    const std::size_t tokens = Got(Packet::TOKEN_LOGIN_REQ).size();
    server.DropAtPackets(row.drops);
    lm->Login();
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功") || BoxText() != "<no box>"; }))
        << "the login neither reached the role list nor gave up";
    if (row.call) {
      Packet::ScriptCallNtf call;
      call.set_buff("after the list");
      net::Net::Instance().Send(Packet::SCRIPTCALL_NTF, call, true);
    }
    ASSERT_TRUE(Pump([this] {
      return (HasLine("重登结束") && net::Net::Instance().UnackedCount() == 0 && WaitCount() == 0) ||
             BoxText() != "<no box>";
    })) << "the re-login neither ended nor gave up";
    EXPECT_EQ(BoxText(), "<no box>");
    // The login server, the game server, and a reconnection after each loss.
    EXPECT_EQ(server.AcceptedConnections() - accepted, 4);
    EXPECT_EQ(Got(Packet::TOKEN_LOGIN_REQ).size() - tokens, 3u);
    // The second loss is the re-login's when the client sees it before the
    // resend's step ends; on a slow machine it comes a frame later, and the
    // wait the re-login armed starts one more re-login. Either way it takes
    // one attempt and the next connection follows.
    const auto relogins = InfoLines({"重登开始", "重登结束"});
    const int lostAtResend = log.Count("the connection was lost again at the resend; 2 more attempts");
    if (lostAtResend == 1) {
      EXPECT_EQ(relogins, (std::vector<std::string>{"重登开始", "重登结束"}));
    } else {
      EXPECT_EQ(lostAtResend, 0);
      EXPECT_EQ(relogins, (std::vector<std::string>{"重登开始", "重登结束", "重登开始", "重登结束"}));
    }
    ASSERT_NE(lm->autoReloginWait(), nullptr);
    EXPECT_FALSE(lm->autoReloginWait()->closed());
    EXPECT_NE(net::Net::Instance().heartBeat(), nullptr);
    lm->UnLogin();
    ASSERT_TRUE(Pump([this] { return server.OpenConnections() == 0; }));
    if (HasFailure()) return;
  }
}

// A server that drops every resend: each loss takes one attempt, whether
// the re-login sees it or the wait it armed does (the server said nothing
// in between), and when they have run out the retry box is up with the
// re-login's overlay gone; its OK starts a re-login with all its attempts.
TEST_F(LoginFlow, AReloginWhoseResendsAreAllDroppedEndsAtTheRetryBox) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  const int accepted = server.AcceptedConnections();
  // The call, then each resend of it after a token login.
  server.DropAtPackets({1, 3, 5, 7});
  Packet::ScriptCallNtf call;
  call.set_buff("never heard");
  net::Net::Instance().Send(Packet::SCRIPTCALL_NTF, call, true);
  ASSERT_TRUE(Pump([] { return BoxText() != "<no box>"; })) << "the re-login never gave up";
  EXPECT_EQ(BoxText(), Hint(10));
  EXPECT_EQ(server.AcceptedConnections() - accepted, login::LoginManager::kReloginAttempts);
  EXPECT_TRUE(HasLine("游戏重新验证失败"));
  ASSERT_TRUE(Pump([this] { return !lm->ReloginRunning(); }));
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_EQ(net::Net::Instance().UnackedCount(), 1u);  // the call is still to be sent
  // OK: a new re-login, and this time the server takes the call.
  server.DropAtPackets({});
  PressOk();
  ASSERT_TRUE(Pump([this] {
    return !lm->ReloginRunning() && net::Net::Instance().UnackedCount() == 0 && BoxText() == "<no box>";
  }));
  EXPECT_EQ(server.AcceptedConnections() - accepted, login::LoginManager::kReloginAttempts + 1);
  const auto calls = Got(Packet::SCRIPTCALL_NTF);
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().dropped);
}

// Closes the game server's connections in the frame in which the token
// login's verdict was handled, after the session's update and before the
// routines run: what a server that closes right behind its answer does
// when its close comes in between.
class CloseBehindTheVerdict : public engine::Behaviour {
 public:
  void Update() override {
    if (!verdict || closed) return;
    closed = true;
    server->DropConnections();
    nettest::PollUntil([] {
      const net::TcpClient* c = net::Net::Instance().tcpClient();
      return c && !c->Connected();
    });
  }
  devtools::GameServer* server = nullptr;
  bool verdict = false;
  bool closed = false;
};

// The connection goes down between the re-verification's verdict and its
// resend: the resend has nothing to write on, but the session still has
// its client, and the loss is the re-login's like any at the resend. It
// takes one attempt and the next connection follows, rather than leaving
// the client in the game with no connection, no wait for a loss and no box.
TEST_F(LoginFlow, ALossBetweenTheVerdictAndTheResendLeadsToTheNextConnection) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  auto* closer = engine::GameObject::Create("CloseBehindTheVerdict")->AddComponent<CloseBehindTheVerdict>();
  closer->server = &server;
  lm->GameVerifiedHandler.Add([closer](bool ok) {
    if (ok) closer->verdict = true;
  });
  Frame();
  // The server takes z without a word, then drops the connection: z is
  // still to be sent after the re-verification.
  const auto zs = [this] {
    int n = 0;
    for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) {
      Packet::ScriptCallNtf got;
      if (got.ParseFromArray(r.body.data(), static_cast<int>(r.body.size())) && got.buff() == "z") ++n;
    }
    return n;
  };
  server.SetSilent(true);
  Packet::ScriptCallNtf call;
  call.set_buff("z");
  net::Net::Instance().Send(Packet::SCRIPTCALL_NTF, call, true);
  ASSERT_TRUE(nettest::PollUntil([&] { return zs() == 1; }));
  const int accepted = server.AcceptedConnections();
  server.DropConnections();
  server.SetSilent(false);
  ASSERT_TRUE(Pump([&] { return zs() == 2 || BoxText() != "<no box>"; })) << "z was never sent again";
  ASSERT_TRUE(closer->closed);
  ASSERT_TRUE(Pump([this] { return !lm->ReloginRunning() && net::Net::Instance().UnackedCount() == 0; }));
  EXPECT_FALSE(HasLine("游戏重传失败"));
  EXPECT_TRUE(log.Contains("the connection was lost again at the resend; 2 more attempts"));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(server.AcceptedConnections() - accepted, 2);
  ASSERT_NE(lm->autoReloginWait(), nullptr);
  EXPECT_FALSE(lm->autoReloginWait()->closed());
  EXPECT_NE(net::Net::Instance().heartBeat(), nullptr);
}

// Advances the test's clock by `seconds` in its Update, after the session's
// update and before the routines run, once the server's reply it lets go
// is in the client's inbound queue: a frame that stalls the game's thread
// (a script's load of a large asset) while the answer to a ping comes in.
class StallTheFrame : public engine::Behaviour {
 public:
  void Update() override {
    if (!armed) return;
    armed = false;
    server->ReleaseHeld();
    queued = nettest::PollUntil([] {
      const net::TcpClient* c = net::Net::Instance().tcpClient();
      return c && c->QueuedPackets() > 0;
    });
    clock->Advance(seconds);
  }
  devtools::GameServer* server = nullptr;
  engine::ManualClock* clock = nullptr;
  double seconds = 0;
  bool armed = false;
  bool queued = false;
};

// The server answers the heartbeat's ping at once, but the answer is read
// in a frame that stalls past the ping's five seconds before the heartbeat
// looks: the answer has come, and waits only for the next frame's dispatch.
// The session stays up (no re-login, no new connection) and the answer ends
// the ping's wait.
TEST_F(LoginFlow, APingAnsweredDuringAStalledFrameKeepsTheSession) {
  engine::ManualClock clock(engine::Clock::Get().Monotonic(), engine::Clock::Get().WallMillis());
  engine::ScopedClock scoped{clock};
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功") && HasLine("心跳检测开始"); }));
  ASSERT_TRUE(Pump([] { return net::Net::Instance().UnackedCount() == 0; }));
  net::Net& n = net::Net::Instance();
  ASSERT_NE(n.heartBeat(), nullptr);
  const int accepted = server.AcceptedConnections();
  const std::size_t pingsBefore = Got(Packet::CLIENT_PING).size();
  // Ten seconds of silence: the heartbeat pings, and the server's answer is
  // kept back until the stalled frame.
  server.HoldReplies(true);
  clock.Advance(10.5);
  Frame();
  ASSERT_EQ(n.heartBeat()->state(), net::TcpClientHeartBeat::HeartBeatState::PING_REPLY_WAIT);
  ASSERT_TRUE(nettest::PollUntil([&] { return Got(Packet::CLIENT_PING).size() == pingsBefore + 1; }));
  auto* stall = engine::GameObject::Create("StallTheFrame")->AddComponent<StallTheFrame>();
  stall->server = &server;
  stall->clock = &clock;
  stall->seconds = 6.0;
  stall->armed = true;
  server.HoldReplies(false);
  Frame();
  ASSERT_TRUE(stall->queued) << "the answer to the ping never came";
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(n.Connected());
  EXPECT_FALSE(HasLine("重登开始"));
  EXPECT_FALSE(HasLine("心跳检测结束"));
  EXPECT_EQ(server.AcceptedConnections(), accepted);
  ASSERT_NE(n.heartBeat(), nullptr);
  EXPECT_EQ(n.heartBeat()->state(), net::TcpClientHeartBeat::HeartBeatState::PING_WAIT);
  // A server that is silent after all is still dropped five seconds after
  // the next ping.
  server.SetAnswerPings(false);
  clock.Advance(10.5);
  Frame();
  ASSERT_EQ(n.heartBeat()->state(), net::TcpClientHeartBeat::HeartBeatState::PING_REPLY_WAIT);
  clock.Advance(5.5);
  ASSERT_TRUE(Pump([this] { return HasLine("重登开始"); }));
}

// More requests kept than half the numbers when the connection goes (made
// while the re-verification waits), and the connection goes again between
// the verdict and the resend: the next re-verification finds the server's
// count where the first found it, clears nothing the server lacks, and its
// resend brings the server every request once, in order.
TEST_F(LoginFlow, ALossAtTheResendOfAQueueLongerThanHalfTheNumbersKeepsItForTheNext) {
  constexpr int kCalls = 40000;
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  net::Net& n = net::Net::Instance();
  ASSERT_TRUE(Pump([&] { return n.UnackedCount() == 0; }));
  auto* closer = engine::GameObject::Create("CloseBehindTheVerdict")->AddComponent<CloseBehindTheVerdict>();
  closer->server = &server;
  lm->GameVerifiedHandler.Add([closer](bool ok) {
    if (ok) closer->verdict = true;
  });
  Frame();
  const int before = server.AcceptedConnections();
  // The connection goes; the re-verification's answer is kept back while
  // the requests are made.
  server.HoldReplies(true);
  server.DropConnections();
  ASSERT_TRUE(Pump([&] {
    const auto tokens = Got(Packet::TOKEN_LOGIN_REQ);
    return !tokens.empty() && tokens.back().connection > before;
  }));
  Packet::ScriptCallNtf call;
  for (int i = 0; i < kCalls; ++i) {
    call.set_buff(std::to_string(i));
    ASSERT_TRUE(n.Send(Packet::SCRIPTCALL_NTF, call, true)) << i;
  }
  ASSERT_EQ(n.UnackedCount(), static_cast<std::size_t>(kCalls));
  const std::size_t received = server.ReceivedCount();
  server.ReleaseHeld();
  // The answer is taken, the connection goes behind it, and the next one
  // is verified.
  ASSERT_TRUE(Pump([&] { return server.AcceptedConnections() == before + 2 || BoxText() != "<no box>"; }));
  ASSERT_TRUE(closer->closed);
  EXPECT_EQ(BoxText(), "<no box>");
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }, std::chrono::seconds(20)));
  EXPECT_TRUE(log.Contains("the connection was lost again at the resend; 2 more attempts"));
  EXPECT_FALSE(HasLine("游戏重传失败"));
  EXPECT_TRUE(Pump([&] { return n.UnackedCount() == 0 && server.ReceivedCount() - received >= kCalls; },
                   std::chrono::seconds(20)))
      << n.UnackedCount() << " still kept, " << server.ReceivedCount() - received << " received";
  EXPECT_EQ(server.AcceptedConnections(), before + 2);
  // The last requests the server got, on the last connection, each once and
  // in order, ending with the last one made.
  std::vector<int> last;
  for (const auto& r : Got(Packet::SCRIPTCALL_NTF)) {
    if (r.connection != before + 2) continue;
    EXPECT_FALSE(r.repeated) << "seq " << r.seq;
    Packet::ScriptCallNtf got;
    ASSERT_TRUE(got.ParseFromArray(r.body.data(), static_cast<int>(r.body.size())));
    last.push_back(std::stoi(got.buff()));
  }
  ASSERT_FALSE(last.empty()) << "the resend wrote nothing";
  EXPECT_EQ(last.back(), kCalls - 1);
  for (std::size_t i = 1; i < last.size(); ++i) EXPECT_EQ(last[i], last[i - 1] + 1) << i;
  EXPECT_TRUE(n.Connected());
}

TEST_F(LoginFlow, AResendThatCannotBeWrittenIsTheFailureBranch) {
  LoginToRoleList();
  // The role list is answered before the drop: a reply still on its way
  // would be lost with the connection and leave the list's wait up, since
  // this branch writes nothing again.
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
  ASSERT_EQ(WaitCount(), 0);
  auto* before = lm->autoReloginWait();
  // The re-verification passes, then the session has nothing to write on.
  lm->GameVerifiedHandler.Add([](bool ok) {
    if (ok) net::Net::Instance().Close();
  });
  net::Net::Instance().Disconnect();
  ASSERT_TRUE(Pump([this] { return HasLine("重登结束"); }));
  EXPECT_TRUE(HasLine("游戏服务器重新验证成功"));
  EXPECT_TRUE(HasLine("游戏重传失败"));
  EXPECT_EQ(WaitCount(), 0);
  EXPECT_EQ(BoxText(), "<no box>");  // nothing shown
  EXPECT_EQ(lm->autoReloginWait(), before);  // no new wait armed
  EXPECT_EQ(net::Net::Instance().heartBeat(), nullptr);
}

// The server's logout notice by reason: a box whose OK returns to the
// launcher, or the return at once; never a re-login.
TEST_F(LoginFlow, EachLogoutNoticeReasonHasItsReaction) {
  const struct {
    Packet::LogoutNtf::Reason reason;
    int hint;  // 0: no box
  } rows[] = {{Packet::LogoutNtf::LOGOUT_KICKOUT, 15},
              {Packet::LogoutNtf::LOGOUT_REPLACE, 11},
              {Packet::LogoutNtf::LOGOUT_CLOSE, 32},
              {Packet::LogoutNtf::LOGOUT_ACTIVE, 0},
              {Packet::LogoutNtf::LOGOUT_UNKNOWN, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    ASSERT_TRUE(Pump([this] { return !lm->IsReturning() && lm->loginScreenOpened(); }));
    log.Clear();
    LoginToRoleList();
    Packet::LogoutNtf ntf;
    ntf.set_reason(row.reason);
    ASSERT_TRUE(server.Push(Packet::LOGOUT_NTF, ntf));
    ASSERT_TRUE(Pump([this] { return lm->gameEnter() == nullptr; }));
    EXPECT_EQ(lm->autoReloginWait(), nullptr);
    if (row.hint) {
      EXPECT_EQ(BoxText(), Hint(row.hint));
      EXPECT_FALSE(lm->IsReturning());
      PressOk();
    }
    EXPECT_TRUE(lm->IsReturning());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(HasLine("重登开始"));
      if (HasFailure()) return;
  }
}

// A logout notice that comes while the login waits for a server's verdict
// ends the login too: only the notice's box is shown, not the connection
// error's box over it, whose OK would log in again (for a replaced account,
// taking it back from the device that replaced it).
TEST_F(LoginFlow, ALogoutNoticeDuringTheLoginEndsIt) {
  // A game server of its own, silent, for the wait on the game server.
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_TRUE(game.Start());
  game.SetSilent(true);
  for (const bool onTheGameServer : {false, true}) {
    SCOPED_TRACE(onTheGameServer ? "waiting on the game server" : "waiting on the login server");
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning(); }));
    const int waits = WaitCount();
    devtools::GameServer& waitedOn = onTheGameServer ? game : server;
    const std::size_t before = waitedOn.ReceivedCount();
    server.SetSilent(!onTheGameServer);
    config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(game.port())});
    log.Clear();
    lm->Login();
    ASSERT_TRUE(Pump([&] { return waitedOn.ReceivedCount() > before; }));
    Packet::LogoutNtf ntf;
    ntf.set_reason(Packet::LogoutNtf::LOGOUT_REPLACE);
    ASSERT_TRUE(waitedOn.Push(Packet::LOGOUT_NTF, ntf));
    ASSERT_TRUE(Pump([this] { return HasLine("该账号已在其它地方登陆，请重新登陆"); }));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(lm->LoginRunning());
    EXPECT_EQ(BoxText(), Hint(11));
    EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u);  // no box put aside behind it
    EXPECT_EQ(WaitCount(), waits);
    EXPECT_EQ(engine::ServerWait::Pending(), 0);
    // Past every wait of the login: it connects nowhere again.
    server.SetSilent(false);
    tick += 60000;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(waitedOn.ReceivedCount(), before + 1);
    EXPECT_EQ(BoxText(), Hint(11));
    PressOk();
    EXPECT_TRUE(lm->IsReturning());
    if (HasFailure()) return;
  }
}

// A logout notice that comes while a role request waits for its answer (the
// role list, a role's creation, a role's entry) ends that wait with the
// session: the answer will not come, and the network overlay must not stand
// over the notice's box. Each request is a test of its own, on a client
// freshly up (its login screen open and its scripts started): the notice's
// OK leads back to the launcher, where a new round of scripts starts only
// some frames after the login screen is back.
enum class RoleRequest { List, Creation, Entry };
struct UnansweredRoleRequest {
  const char* name;
  RoleRequest request;
};
void PrintTo(const UnansweredRoleRequest& r, std::ostream* os) { *os << r.name; }
class ALogoutNoticeDuringARoleRequest : public LoginFlow,
                                        public ::testing::WithParamInterface<UnansweredRoleRequest> {};

TEST_P(ALogoutNoticeDuringARoleRequest, EndsItsWait) {
  ASSERT_TRUE(lm->loginScreenOpened() && core::GameManager::initialize);
  const int waits = WaitCount();
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
  if (GetParam().request == RoleRequest::Creation) {
    // No role yet: the player creates one.
    ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, Packet::ListRoleRep{}));
    ASSERT_TRUE(Pump([this] { return HasLine("列举角色成功"); }));
    ASSERT_EQ(WaitCount(), waits);
    script::LuaManager* lua = script::LuaManager::Find();
    ASSERT_NE(lua, nullptr);
    ASSERT_NE(lua->state(), nullptr);
    ASSERT_TRUE(lua->state()->DoString("RoleController.Instance:CreateRole('hero', 1)", "flow_test"));
    ASSERT_TRUE(HasLine("创建角色hero..."));
  } else if (GetParam().request == RoleRequest::Entry) {
    // The list's first role is entered under the list's wait.
    Packet::ListRoleRep list;
    list.add_rolelist()->set_id(5);
    ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, list));
    ASSERT_TRUE(Pump([this] { return HasLine("登陆角色5..."); }));
  }
  ASSERT_EQ(WaitCount(), waits + 1);
  Packet::LogoutNtf ntf;
  ntf.set_reason(Packet::LogoutNtf::LOGOUT_KICKOUT);
  ASSERT_TRUE(game.Push(Packet::LOGOUT_NTF, ntf));
  ASSERT_TRUE(Pump([] { return BoxText() == Hint(15); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(WaitCount(), waits);
  EXPECT_EQ(BoxText(), Hint(15));
  EXPECT_FALSE(lm->IsReturning());
  PressOk();
  EXPECT_TRUE(lm->IsReturning());
  game.Stop();
}

INSTANTIATE_TEST_SUITE_P(LoginFlow, ALogoutNoticeDuringARoleRequest,
                         ::testing::Values(UnansweredRoleRequest{"TheRoleList", RoleRequest::List},
                                           UnansweredRoleRequest{"ARolesCreation", RoleRequest::Creation},
                                           UnansweredRoleRequest{"ARolesEntry", RoleRequest::Entry}),
                         [](const ::testing::TestParamInfo<UnansweredRoleRequest>& info) {
                           return std::string(info.param.name);
                         });

// The logout notice ends the session: what the server sent behind it, read
// off the socket before the notice was handled, belongs to the session that
// ended and is not handled. The notice's box keeps the client on its scene
// until OK, so the session front would otherwise hand those packets on, in
// the notice's frame and the frames after it.
TEST_F(LoginFlow, NothingTheServerSentBehindItsLogoutNoticeIsHandled) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return !lm->LoginRunning() && HasLine("列举角色成功"); }));
  for (int i = 0; i < 10; ++i) Frame();
  const std::size_t entries = InfoLines({"进入游戏成功"}).size();
  net::TcpClient* client = net::Net::Instance().tcpClient();
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(client->QueuedPackets(), 0u);
  ASSERT_TRUE(server.SendLogout(Packet::LogoutNtf::LOGOUT_KICKOUT, false));
  ASSERT_TRUE(server.Push(Packet::ENTERROLE_REP, Packet::EnterRoleRep{}));
  ASSERT_TRUE(server.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  // All three wait in the client's queue before a frame handles the first.
  ASSERT_TRUE(nettest::PollUntil([client] { return client->QueuedPackets() >= 3; }, std::chrono::seconds(3)));
  ASSERT_TRUE(Pump([] { return BoxText() == Hint(15); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(InfoLines({"进入游戏成功"}).size(), entries);  // no entry into the game behind the box
  EXPECT_EQ(lm->gameEnter(), nullptr);                    // no game entry made again
  EXPECT_EQ(client->QueuedPackets(), 0u);
  EXPECT_FALSE(lm->IsReturning());
  PressOk();
  EXPECT_TRUE(lm->IsReturning());
}

// The same holds when the client gives the session up itself (the scripts
// log out of it, the queue window's button): what the server had sent before
// and the client had not yet handled went on to be handled after the logout,
// so an entry into the game answered there took the player into the game of
// the session just given up.
TEST_F(LoginFlow, NothingTheServerSentBeforeALogoutOfTheClientsIsHandled) {
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
  script::LuaManager::Find()->DoString(
      "ENTERED = 0\n"
      "EnterGame = EnterGame or {}\n"
      "function EnterGame.Enter(entered) ENTERED = ENTERED + 1 end\n");
  ASSERT_TRUE(game.Push(Packet::GAMEREADY_NTF, Packet::GameReadyNtf{}));
  ASSERT_TRUE(Pump([this] { return HasLine("列举角色列表..."); }));
  Packet::ListRoleRep list;
  list.add_rolelist()->set_id(5);
  ASSERT_TRUE(game.Push(Packet::LISTROLE_REP, list));
  ASSERT_TRUE(Pump([this] { return HasLine("登陆角色5..."); }));
  net::TcpClient* client = net::Net::Instance().tcpClient();
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(client->QueuedPackets(), 0u);
  const std::uint64_t player = state::Player::Self().Id;
  // The entry's answer waits in the client's queue when the scripts log out.
  ASSERT_TRUE(game.Push(Packet::ENTERROLE_REP, Packet::EnterRoleRep{}));
  ASSERT_TRUE(nettest::PollUntil([client] { return client->QueuedPackets() >= 1; }, std::chrono::seconds(3)));
  script::LuaManager::Find()->DoString("LoginManager.Instance:UnLogin()");
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(HasLine("进入游戏成功"));
  EXPECT_EQ(script::LuaManager::Find()->state()->GetGlobal("ENTERED").AsNumber(), 0.0);
  EXPECT_EQ(state::Player::Self().Id, player);
  EXPECT_EQ(client->QueuedPackets(), 0u);
}

// A script that returns to the launcher from inside a value change ends the
// session there: the rest of the same values sync went on with the record
// released, telling the scripts of changes after "Player.OnRelease" and the
// platform SDK of a level rise after it had signed the player out.
TEST_F(LoginFlow, AReturnToTheLauncherFromInsideAValueChangeEndsTheRestOfItsSync) {
  server.AddAccount("alice", kPassword);
  server.AddRole("alice", "Mira");
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return HasLine("进入游戏成功"); }));
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_EQ(state::Player::Self().GetValues().GetValue(5), 1);  // the role's level
  script::LuaManager::Find()->DoString(R"(
    NOTES = {}
    function Player.OnValueChange(me, key, delta)
      NOTES[#NOTES + 1] = 'change ' .. tostring(key)
      if key == 1 then LoginManager.Instance:JumpToCheckUpdate() end
    end
    function Player.OnRelease() NOTES[#NOTES + 1] = 'release' end
  )");
  sdk::NativeSdkStandIn::ClearCalls();
  Packet::PlayerValuesSync sync;
  for (auto [key, value] : {std::pair{1u, 100}, {5u, 2}, {6u, 50}}) {
    auto* v = sync.add_values();
    v->set_key(key);
    v->set_value(value);
  }
  ASSERT_TRUE(server.Push(Packet::PLAYER_VALUES_SYNC, sync));
  ASSERT_TRUE(Pump([this] { return lm->IsReturning(); }));
  lua::LuaTable notes = script::LuaManager::Find()->state()->GetTable("NOTES");
  std::vector<std::string> seen;
  for (int i = 1; notes.Get(i).kind() == lua::Value::Kind::String; ++i) seen.push_back(notes.Get(i).AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"change 1", "release"}));
  const std::vector<std::string>& calls = sdk::NativeSdkStandIn::ActivityCalls();
  const auto signedOut = std::find(calls.begin(), calls.end(), "Logout");
  ASSERT_NE(signedOut, calls.end());
  for (auto it = signedOut; it != calls.end(); ++it)
    EXPECT_EQ(it->rfind("SubmitGameData", 0), std::string::npos) << "a report after the sign-out: " << *it;
  EXPECT_EQ(state::Player::Self().GetValues().GetValue(5), 1);
}

// Scripts that answer the game entry by returning to the launcher (from
// "EnterGame.Enter" or from "Player.OnLogin") end the session there: the
// entry went on with the record released, telling "Player.OnLogin" of a
// player the scripts had let go and the platform SDK of a role entering the
// game after it had signed out.
struct EntryEnd {
  const char* returnsIn;            // the script function that returns to the launcher
  std::vector<std::string> notes;   // the script calls seen, in order
};
class ScriptsEndTheEntry : public LoginFlow, public ::testing::WithParamInterface<EntryEnd> {};

TEST_P(ScriptsEndTheEntry, AndNothingOfTheEntryFollowsTheReturnToTheLauncher) {
  server.AddAccount("alice", kPassword);
  server.AddRole("alice", "Mira");
  script::LuaManager::Find()->DoString(std::string(R"(
    NOTES = {}
    EnterGame = EnterGame or {}
    local function back(where)
      NOTES[#NOTES + 1] = where
      if where == ')") + GetParam().returnsIn + R"(' then LoginManager.Instance:JumpToCheckUpdate() end
    end
    function EnterGame.Enter(entered) back('EnterGame.Enter') end
    function Player.OnLogin() back('Player.OnLogin') end
    function Player.OnRelease() NOTES[#NOTES + 1] = 'Player.OnRelease' end
  )");
  sdk::NativeSdkStandIn::ClearCalls();
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return lm->IsReturning(); }));
  lua::LuaTable notes = script::LuaManager::Find()->state()->GetTable("NOTES");
  std::vector<std::string> seen;
  for (int i = 1; notes.Get(i).kind() == lua::Value::Kind::String; ++i) seen.push_back(notes.Get(i).AsString());
  EXPECT_EQ(seen, GetParam().notes);
  const std::vector<std::string>& calls = sdk::NativeSdkStandIn::ActivityCalls();
  const auto signedOut = std::find(calls.begin(), calls.end(), "Logout");
  ASSERT_NE(signedOut, calls.end());
  for (auto it = signedOut; it != calls.end(); ++it)
    EXPECT_EQ(it->rfind("SubmitGameData", 0), std::string::npos) << "a report after the sign-out: " << *it;
}

INSTANTIATE_TEST_SUITE_P(
    LoginFlow, ScriptsEndTheEntry,
    ::testing::Values(EntryEnd{"EnterGame.Enter", {"EnterGame.Enter", "Player.OnRelease"}},
                      EntryEnd{"Player.OnLogin", {"EnterGame.Enter", "Player.OnLogin", "Player.OnRelease"}}),
    [](const ::testing::TestParamInfo<EntryEnd>& info) {
      std::string name = info.param.returnsIn;
      name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
      return name;
    });

// Scripts that answer the login's success by logging out, or by going back
// to the launcher, end the session there: the login went on to wait for the
// game and to watch the connection, so the loss that the logout made brought
// the session back through a re-login, and the wait for the game ran out on
// the connection error's box (whose OK logs in again), in the launcher too.
TEST_F(LoginFlow, ScriptsThatEndTheSessionAtTheLoginsSuccessLeaveNothingOfItRunning) {
  const struct {
    const char* call;  // what the scripts' success handler calls
    bool launcher;     // whether the client goes back to the launcher
  } rows[] = {{"UnLogin", false}, {"JumpToCheckUpdate", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    // A game server that takes the token and says nothing more: the game
    // entry, were it made, would wait for it.
    devtools::GameServer game(nettest::QuietServer());
    ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
    script::LuaManager::Find()->DoString(std::string("LoginManager.Instance.LoginSuccessHandler = function() "
                                                     "LoginManager.Instance:") +
                                         row.call + "() end");
    log.Clear();
    lm->Login();
    ASSERT_TRUE(Pump([&] { return game.ReceivedCount() >= 1; }));
    ASSERT_TRUE(game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}));
    ASSERT_TRUE(PumpLoginEnd());
    EXPECT_TRUE(HasLine("游戏服务器验证成功"));
    if (row.launcher) {
      ASSERT_TRUE(Pump([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
    }
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(lm->gameEnter(), nullptr);
    EXPECT_EQ(lm->autoReloginWait(), nullptr);
    EXPECT_FALSE(lm->ReloginRunning());
    EXPECT_FALSE(HasLine("重登开始"));
    EXPECT_FALSE(HasLine("游戏等待开始"));
    EXPECT_EQ(WaitCount(), 0);
    tick += login::ProcessGameEnter::WaitTimeoutMs + 1;
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(HasLine("游戏等待超时"));
    EXPECT_EQ(BoxText(), "<no box>");
    EXPECT_EQ(game.AcceptedConnections(), 1);  // no connection made again
    script::LuaManager::Find()->DoString("LoginManager.Instance.LoginSuccessHandler = nil");
    game.Stop();
    if (HasFailure()) return;
  }
}

// A logout notice that comes while a re-login waits for its verdict ends
// the re-login: the notice's box waits for the player, and no connection is
// made again behind it (with the server answering again, it would have
// brought the ended session back).
TEST_F(LoginFlow, ALogoutNoticeDuringAReloginEndsIt) {
  LoginToRoleList();
  ASSERT_TRUE(Pump([this] { return !lm->LoginRunning() && HasLine("列举角色成功"); }));
  for (int i = 0; i < 5; ++i) Frame();
  const int waits = WaitCount();  // the game's own
  const int accepted = server.AcceptedConnections();
  server.SetSilent(true);
  server.DropConnections();
  ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
  // The client logs its re-verification once its side of the connection is
  // up; the notice goes out on the server's side of it, once accepted.
  ASSERT_TRUE(server.WaitForAccepted(accepted + 1));
  Packet::LogoutNtf ntf;
  ntf.set_reason(Packet::LogoutNtf::LOGOUT_REPLACE);
  ASSERT_TRUE(server.Push(Packet::LOGOUT_NTF, ntf));
  ASSERT_TRUE(Pump([] { return BoxText() == Hint(11); }));
  EXPECT_FALSE(lm->ReloginRunning());
  server.SetSilent(false);
  // A second of frames: time for a reconnection and its verdict.
  Pump([] { return false; }, std::chrono::seconds(1));
  tick += 60000;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(lm->ReloginRunning());
  EXPECT_EQ(Got(Packet::TOKEN_LOGIN_REQ).size(), 2u);  // the login's and the one re-verification's
  EXPECT_EQ(InfoLines({"游戏服务器重新连接中..."}).size(), 1u);
  EXPECT_EQ(WaitCount(), waits);
  EXPECT_EQ(engine::ServerWait::Pending(), 0);
  EXPECT_EQ(BoxText(), Hint(11));
  PressOk();
  EXPECT_TRUE(lm->IsReturning());
}

// The game server refuses the token at a re-login after a loss: the session
// it belonged to is over, and the refusal's box leads back to the launcher
// whatever its reason, as the refused token's own box does. Left in the
// game without a connection, nothing would ever connect again.
TEST_F(LoginFlow, EveryRefusalOfAReloginLeadsBackToTheLauncher) {
  for (const auto& row : kReloginRefusals) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(Pump([this] { return !lm->IsReturning() && lm->loginScreenOpened(); }));
    server.SetReplyErrorCode(Packet::TOKEN_LOGIN_REP, 0);
    log.Clear();
    LoginToRoleList();
    ASSERT_TRUE(Pump([this] { return !lm->LoginRunning() && HasLine("列举角色成功"); }));
    const bool known = server.SetReplyErrorCode(Packet::TOKEN_LOGIN_REP, row.code);
    server.SetSilent(!known);
    const int accepted = server.AcceptedConnections();
    server.DropConnections();
    ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
    if (!known) {
      // The client logs its re-verification once its side of the connection
      // is up; the reply goes out on the server's side, once accepted.
      ASSERT_TRUE(server.WaitForAccepted(accepted + 1));
      // TokenLoginRep {errcode: 9}.
      ASSERT_TRUE(server.PushPacket({6, 0, 1, 0, 0, 0, 0x08, static_cast<std::uint8_t>(row.code)}));
    }
    ASSERT_TRUE(Pump([this] { return HasLine("游戏重新验证失败"); }));
    ASSERT_TRUE(Pump([&] { return BoxText() == Hint(row.hint); }));
    server.SetSilent(false);
    PressOk();
    EXPECT_TRUE(lm->IsReturning());
    EXPECT_FALSE(lm->ReloginRunning());
    if (HasFailure()) return;
  }
}

TEST_F(LoginFlow, ReturningToTheLauncherHappensOnceUntilTheLauncherIsBack) {
  LoginToRoleList();
  lm->JumpToCheckUpdate();
  lm->JumpToCheckUpdate();
  lm->Logout();
  EXPECT_TRUE(lm->IsReturning());
  EXPECT_FALSE(lm->IsInGame());
  ASSERT_TRUE(Pump([this] { return !lm->IsReturning(); }));
  // The launcher came back once and hands over to the login scene again.
  EXPECT_TRUE(engine::SceneManager::GetActiveScene().name() == std::string("Scenes_Launcher") ||
              engine::SceneManager::GetActiveScene().name() == std::string("Scenes_Login"));
}

// A return to the launcher (the game manager's after a long pause, the login
// screen's cache reset) while a login or a re-login waits on a server ends
// it: it neither goes on to the game server from the launcher nor shows its
// failure box there once its wait runs out.
TEST_F(LoginFlow, AReturnToTheLauncherEndsTheLoginUnderWay) {
  // A game server of its own, which knows no token, for the login's wait
  // there; the re-login's is the login server's, which made the token.
  devtools::GameServer game(nettest::QuietServer());
  ASSERT_TRUE(game.Start());
  game.SetSilent(true);
  enum class Waiting { OnTheLoginServer, OnTheGameServer, OnTheGameServerAgain };
  for (const Waiting at : {Waiting::OnTheLoginServer, Waiting::OnTheGameServer, Waiting::OnTheGameServerAgain}) {
    SCOPED_TRACE(at == Waiting::OnTheLoginServer  ? "a login on the login server"
                 : at == Waiting::OnTheGameServer ? "a login on the game server"
                                                  : "a re-login");
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning(); }));
    const std::size_t logins = server.ReceivedCount();
    const std::size_t tokens = game.ReceivedCount();
    server.SetSilent(at == Waiting::OnTheLoginServer);
    const devtools::GameServer& gameServer = at == Waiting::OnTheGameServer ? game : server;
    config::Client::SetGameUrls({"127.0.0.1:" + std::to_string(gameServer.port())});
    log.Clear();
    lm->Login();
    switch (at) {
      case Waiting::OnTheLoginServer:
        ASSERT_TRUE(Pump([&] { return server.ReceivedCount() > logins; }));
        break;
      case Waiting::OnTheGameServer:
        ASSERT_TRUE(Pump([&] { return game.ReceivedCount() > tokens; }));
        break;
      case Waiting::OnTheGameServerAgain:
        ASSERT_TRUE(Pump([this] { return log.Contains("列举角色列表..."); }));
        ASSERT_TRUE(PumpLoginEnd());
        server.SetSilent(true);
        server.DropConnections();
        ASSERT_TRUE(Pump([this] { return HasLine("游戏服务器重新验证中..."); }));
        break;
    }
    lm->JumpToCheckUpdate();
    EXPECT_FALSE(lm->LoginRunning());
    EXPECT_FALSE(lm->ReloginRunning());
    ASSERT_TRUE(Pump([this] { return !lm->IsReturning(); }));
    // Past every wait of a login and of a re-login's attempts.
    for (int i = 0; i < 4; ++i) {
      tick += 60000;
      for (int f = 0; f < 10; ++f) Frame();
    }
    EXPECT_FALSE(lm->LoginRunning());
    EXPECT_FALSE(lm->ReloginRunning());
    EXPECT_EQ(BoxText(), "<no box>");
    EXPECT_FALSE(log.Contains("验证超时"));
    EXPECT_FALSE(net::Net::Instance().Connected());
    EXPECT_EQ(WaitCount(), 0);
    EXPECT_EQ(engine::ServerWait::Pending(), 0);
    if (HasFailure()) return;
  }
}

// A login or a re-login asked for while the client is on its way back to
// the launcher (a script that logs in again at once after going back, in the
// same frame or the next) is no session of the launcher's: the login screen
// has closed, the game manager's reset ends the scripts that would hear of
// it, and the launcher opens a login screen of its own. It is refused, and
// nothing of it (a connection, an account or a token verified, a waiting
// overlay, a game entry) reaches the launcher or the login screen after it.
TEST_F(LoginFlow, ALoginAskedForOnTheWayBackToTheLauncherIsRefused) {
  const struct {
    const char* call;
    int framesAfter;  // frames between the return and the request
    bool (login::LoginManager::*running)() const;
    const char* warning;
  } rows[] = {
      {"Login", 0, &login::LoginManager::LoginRunning,
       "[Login] the client is on its way back to the launcher; the login is ignored"},
      {"Login", 1, &login::LoginManager::LoginRunning,
       "[Login] the client is on its way back to the launcher; the login is ignored"},
      {"Relogin", 0, &login::LoginManager::ReloginRunning,
       "[Login] the client is on its way back to the launcher; the re-login is ignored"},
      {"Relogin", 1, &login::LoginManager::ReloginRunning,
       "[Login] the client is on its way back to the launcher; the re-login is ignored"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.call) + (row.framesAfter == 0 ? " in the same frame" : " in the next frame"));
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning(); }));
    LoginToRoleList();
    const std::size_t logins = Got(3).size();
    const std::size_t tokens = Got(5).size();
    const int accepted = server.AcceptedConnections();
    script::LuaManager::Find()->DoString("LoginManager.Instance:JumpToCheckUpdate()");
    for (int i = 0; i < row.framesAfter; ++i) Frame();
    ASSERT_TRUE(lm->IsReturning());
    log.Clear();
    script::LuaManager::Find()->DoString(std::string("LoginManager.Instance:") + row.call + "()");
    EXPECT_FALSE((lm->*row.running)());
    EXPECT_TRUE(HasLine(row.warning));
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning(); }));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(lm->LoginRunning());
    EXPECT_FALSE(lm->ReloginRunning());
    EXPECT_FALSE(HasLine("登录开始"));
    EXPECT_FALSE(HasLine("重登开始"));
    EXPECT_EQ(Got(3).size(), logins);
    EXPECT_EQ(Got(5).size(), tokens);
    EXPECT_EQ(server.AcceptedConnections(), accepted);
    EXPECT_FALSE(net::Net::Instance().Connected());
    EXPECT_EQ(WaitCount(), 0);
    EXPECT_EQ(lm->gameEnter(), nullptr);
    EXPECT_EQ(lm->autoReloginWait(), nullptr);
    EXPECT_EQ(BoxText(), "<no box>");
    if (HasFailure()) return;
  }
}

// The game's time scale is the game's: a pause the scripts made (a scale of
// 0 under a pause menu, when the server's logout notice comes) or a faster
// game goes with the game at the return to the launcher. Kept, the launcher
// and the login screen ran at it, and at 0 the screen's login, which waits
// half a second of game time after the button, never came.
TEST_F(LoginFlow, TheGamesTimeScaleGoesWithTheGameAtTheReturnToTheLauncher) {
  for (const float scale : {0.0f, 2.5f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning(); }));
    LoginToRoleList();
    script::LuaManager::Find()->DoString("ClientFramework.LuaHelper.GetGameManager():SetTimeScale(" +
                                         std::to_string(scale) + ")");
    ASSERT_EQ(engine::Time::timeScale(), scale);
    script::LuaManager::Find()->DoString("LoginManager.Instance:JumpToCheckUpdate()");
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning() && core::GameManager::initialize; }));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(core::GameManager::timeScale, 1.0f);
    // The player logs in from the screen: the login starts half a second later.
    login::UI_Login_Panel_Update* screen = login::UI_Login_Panel_Update::Current();
    ASSERT_NE(screen, nullptr);
    screen->InputField_Account.get(screen)->set_text("alice");
    screen->InputField_Password.get(screen)->set_text(kPassword);
    log.Clear();
    screen->OnLoginButtonClick();
    for (int i = 0; i < 40 && !HasLine("登录开始"); ++i) Frame();
    EXPECT_TRUE(HasLine("登录开始"));
    ASSERT_TRUE(PumpLoginEnd());
    if (HasFailure()) return;
  }
}

// A scene switch the scripts begin while the game is torn down on the way
// to the launcher (a wait of theirs that ends in the frames between their
// "Game.Clear" and the close of their state: the tour's next scene, say)
// goes with their state. Left running, it waited on their readiness check,
// which no closed state answers, kept the scheduler busy over the next login
// screen, so that the next game's first switch was refused, and then loaded
// its scene behind that screen.
TEST_F(LoginFlow, ASceneSwitchBegunOnTheWayBackToTheLauncherGoesWithTheScripts) {
  for (const int frames : {0, 1, 2}) {
    SCOPED_TRACE("begun " + std::to_string(frames) + " frames after the return");
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning(); }));
    LoginToRoleList();
    log.Clear();
    script::LuaManager::Find()->DoString(
        "LoginManager.Instance:JumpToCheckUpdate()\n"
        "coroutine.start(function()\n"
        "  coroutine.step(" + std::to_string(frames) + ")\n"
        "  Debug.Log('[Test] going to the town')\n"
        "  SceneFlow.Goto(SceneFlow.TOWN)\n"
        "end)");
    ASSERT_TRUE(Pump([this] { return lm->loginScreenOpened() && !lm->IsReturning() && core::GameManager::initialize; }));
    EXPECT_TRUE(HasLine("[Test] going to the town"));
    for (int i = 0; i < 300; ++i) Frame();
    EXPECT_FALSE(scenes::SceneSchedulerNative::IsBusy());
    EXPECT_FALSE(engine::SceneManager::GetSceneByName("Scenes_Town").isLoaded());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Login");
    if (HasFailure()) return;
  }
}

// A session closed while its connection is being made (a script destroyed
// the "Net" object) is not connected when the connection routine ends, and
// no attempt follows the close (one would reach the server that comes up
// meanwhile): the login says the connection failed rather than wait for an
// answer to a request that went nowhere.
TEST_F(LoginFlow, ASessionClosedWhileItConnectsIsNotConnected) {
  int port = 0;
  {
    devtools::GameServer probe(nettest::QuietServer());
    ASSERT_TRUE(probe.Start());
    port = probe.port();
    probe.Stop();
  }
  config::Client::SetLoginUrls({"127.0.0.1:" + std::to_string(port)});
  lm->Login();
  // The first attempt is refused; the second waits a second.
  ASSERT_TRUE(Pump([this] { return log.Contains("Connect failed"); }));
  engine::Object::Destroy(engine::GameObject::Find("Net"));  // as a script does
  Frame();
  ASSERT_EQ(net::Net::Instance().tcpClient(), nullptr);
  devtools::GameServerOptions o = nettest::QuietServer();
  o.port = port;
  devtools::GameServer late(o);
  ASSERT_TRUE(late.Start());
  ASSERT_TRUE(Pump([this] { return HasLine("登录服务器连接成功") || HasLine("登录服务器连接失败"); }));
  EXPECT_FALSE(HasLine("第2次尝试连接..."));
  EXPECT_EQ(late.AcceptedConnections(), 0);
  EXPECT_EQ(net::Net::Instance().tcpClient(), nullptr);
  EXPECT_FALSE(net::Net::Instance().Connected());
  EXPECT_TRUE(HasLine("登录服务器连接失败"));
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_EQ(BoxText(), Hint(10));
}

TEST_F(LoginFlow, LoginRecordsAreStoredAsTheirExactText) {
  engine::PlayerPrefs::SetString("LoginRecord", R"([ {"zone": 12, "level": 3, "extra": true} ])");
  login::LoginRecordStore::ResetForTests();
  ASSERT_EQ(login::LoginRecordStore::GetAll().size(), 1u);
  login::LoginRecordStore::Add(3, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord"), R"([{"zone":12,"level":3},{"zone":3,"level":1}])");
  login::LoginRecordStore::Add(12, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord"), R"([{"zone":12,"level":1},{"zone":3,"level":1}])");
  EXPECT_EQ(login::LoginRecordStore::Get(99), nullptr);

  // A stored value that cannot be read is logged and kept aside before the
  // next record replaces it.
  // Numbers past the signed 64-bit range (read as -1 and -2 before) and
  // numbers in exponent form are no zone or level this client wrote.
  for (const char* bad : {"not json", R"({"zone":1})", R"([{"zone":1,"level":1},{"zone":"x"}])", "null",
                          R"([{"zone":18446744073709551615,"level":1}])", R"([{"zone":1,"level":18446744073709551614}])",
                          R"([{"zone":1,"level":1e30}])"}) {
    SCOPED_TRACE(bad);
    log.Clear();
    engine::PlayerPrefs::SetString("LoginRecord", bad);
    engine::PlayerPrefs::DeleteKey("LoginRecord.bak");
    login::LoginRecordStore::ResetForTests();
    (void)login::LoginRecordStore::GetAll();
    EXPECT_TRUE(log.Contains("[LoginRecord] the stored login records cannot be read"));
    EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord.bak"), bad);
    login::LoginRecordStore::Add(kZone, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord.bak"), bad);
  }
  EXPECT_EQ(engine::PlayerPrefs::GetString("LoginRecord"), R"([{"zone":7,"level":1}])");
}

TEST_F(LoginFlow, AnEmptyLoginServerListNeverSendsTheAccountElsewhere) {
  // A session stands to the game server of an earlier login.
  LoginToRoleList();
  lm->UnLogin();
  ASSERT_TRUE(Pump([] { return true; }));
  const std::size_t before = Got(Packet::LOGIN_REQ).size();
  config::Client::SetLoginUrls({});
  log.Clear();
  lm->Login();
  ASSERT_TRUE(PumpLoginEnd());
  EXPECT_TRUE(log.Contains("登录服务器连接失败"));
  EXPECT_EQ(Got(Packet::LOGIN_REQ).size(), before);
  // An entry without a port, or with a bad one, is skipped with an error.
  config::Client::SetLoginUrls({"127.0.0.1", "127.0.0.1:99999", "127.0.0.1:" + std::to_string(server.port())});
  log.Clear();
  lm->Login();
  ASSERT_TRUE(Pump([this] { return log.Contains("登录服务器验证成功"); }));
  EXPECT_EQ(log.Count("is not host:port"), 2);
}

TEST_F(LoginFlow, ScriptsReachTheManagerByItsNames) {
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(lua->state()->DoString(R"(
    local m = LoginManager.Instance
    FLOW_CODES = { LoginManager.ErrorCodeVerify.VERIFY_ERROR_LOGIN_FIRSTCREATE,
                   LoginManager.ErrorCodeConnect.CONNECT_ERROR_TIMEOUT }
    m.Account = "bob"
    m.Password = "pw-of-bob"
    FLOW_PASSWORD = m.Password
    FLOW_SUCCESS = 0
    m.LoginSuccessHandler = function() FLOW_SUCCESS = FLOW_SUCCESS + 1 end
    FLOW_IN_GAME = m:IsInGame()
    FLOW_ERR = m.errorcode_verify
    FLOW_ACCID = m.Accid
  )", "flow_test"));
  EXPECT_EQ(lm->Account().value_or(""), "bob");
  // Scripts may hand the password in but never read it back.
  EXPECT_EQ(lm->Password().value_or(""), "pw-of-bob");
  EXPECT_TRUE(lm->LoginSuccessHandler.HasScript());
  lm->LoginSuccessHandler.Invoke();
  ASSERT_TRUE(lua->state()->DoString(R"(
    assert(FLOW_SUCCESS == 1)
    assert(FLOW_CODES[1] == 4 and FLOW_CODES[2] == 2)
    assert(FLOW_IN_GAME == false and FLOW_ERR == 0 and FLOW_ACCID == nil)
    assert(FLOW_PASSWORD == nil and LoginManager.Instance.Password == nil)
    assert(LoginManager.Instance.LoginSuccessHandler ~= nil)
    local ok = pcall(function() LoginManager.Instance:TestClientException() end)
    assert(not ok)
  )", "flow_test"));
}

// A verification's verdict that comes in during a frame that stalls the
// game's thread past the step's limit (a script's long load) after the
// session's update: the verdict is in the connection's inbound queue, in
// time, and waits only for the next frame's dispatch. Each step takes it as
// the verdict it is, not as a time-out; a server that sends nothing still
// times out just past the limit (tested above).
enum class VerifyingStep { LoginServer, GameServer, GameServerAgain };
struct StalledVerdict {
  const char* name;
  VerifyingStep step;
  std::uint64_t limitMs;
  const char* verified;
  const char* timedOut;
};
void PrintTo(const StalledVerdict& v, std::ostream* os) { *os << v.name; }

// Sends the server's verdict in its Update, after the session's update and
// before the routines run, waits until it is in the client's inbound queue,
// then moves the login clock past the limit: the frame stalled meanwhile.
class SendTheVerdictInAStalledFrame : public engine::Behaviour {
 public:
  void Update() override {
    if (!send) return;
    std::function<bool()> s = std::move(send);
    send = nullptr;
    sent = s();
    queued = sent && nettest::PollUntil([] {
      const net::TcpClient* c = net::Net::Instance().tcpClient();
      return c && c->QueuedPackets() > 0;
    });
    *tick += stallMs;
  }
  std::function<bool()> send;
  std::uint64_t* tick = nullptr;
  std::uint64_t stallMs = 0;
  bool sent = false;
  bool queued = false;
};

class AVerdictDuringAStalledFrame : public LoginFlow, public ::testing::WithParamInterface<StalledVerdict> {};

TEST_P(AVerdictDuringAStalledFrame, IsTakenAsTheVerdict) {
  const StalledVerdict& row = GetParam();
  devtools::GameServer game(nettest::QuietServer());
  devtools::GameServer* verifier = &game;
  std::function<bool()> send;
  if (row.step == VerifyingStep::LoginServer) {
    verifier = &server;
    server.SetSilent(true);
    lm->Login();
    send = [this] {
      Packet::LoginRep ok;
      ok.set_errcode(Packet::LoginRep::SUCCESS);
      ok.mutable_token()->set_accid(4242);
      return server.Push(Packet::LOGIN_REP, ok);
    };
  } else if (row.step == VerifyingStep::GameServer) {
    ASSERT_NO_FATAL_FAILURE(ServeAsTheGameServer(game));
    lm->Login();
    send = [&game] { return game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}); };
  } else {
    ASSERT_NO_FATAL_FAILURE(LoginOnSilentGameServer(game));
    log.Clear();
    const std::size_t tokens = game.ReceivedCount();
    game.DropConnections();
    ASSERT_TRUE(Pump([&] { return HasLine("游戏服务器重新验证中...") && game.ReceivedCount() > tokens; }));
    send = [&game] { return game.Push(Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep{}); };
  }
  ASSERT_TRUE(Pump([&] { return verifier->ReceivedCount() >= 1; }));
  for (int i = 0; i < 3; ++i) Frame();
  auto* stall = engine::GameObject::Create("SendTheVerdictInAStalledFrame")
                    ->AddComponent<SendTheVerdictInAStalledFrame>();
  stall->send = send;
  stall->tick = &tick;
  stall->stallMs = row.limitMs + 1;
  Frame();
  ASSERT_TRUE(stall->sent);
  ASSERT_TRUE(stall->queued) << "the verdict never came";
  ASSERT_TRUE(Pump([&] { return log.Contains(row.verified) || log.Contains(row.timedOut); }));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(log.Contains(row.verified));
  EXPECT_FALSE(log.Contains(row.timedOut));
  EXPECT_NE(BoxText(), Hint(10));
  if (row.step == VerifyingStep::LoginServer) {
    // The login goes on to the game server (the login server's connection
    // closed behind the verdict).
    ASSERT_NE(lm->token(), nullptr);
    EXPECT_TRUE(Pump([this] { return HasLine("游戏服务器验证中..."); }));
  } else if (row.step == VerifyingStep::GameServer) {
    EXPECT_TRUE(net::Net::Instance().Connected());
    EXPECT_TRUE(Pump([this] { return !lm->LoginRunning(); }));
    EXPECT_NE(lm->gameEnter(), nullptr);
    EXPECT_EQ(BoxText(), "<no box>");
  } else {
    EXPECT_TRUE(net::Net::Instance().Connected());
  }
  game.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    LoginFlow, AVerdictDuringAStalledFrame,
    ::testing::Values(StalledVerdict{"TheLoginServers", VerifyingStep::LoginServer,
                                     login::ProcessLoginVerify::VerifyTimeoutMs, "登录服务器验证成功",
                                     "登录服务器验证超时"},
                      StalledVerdict{"TheGameServers", VerifyingStep::GameServer,
                                     login::ProcessGameVerify::VerifyTimeoutMs, "游戏服务器验证成功",
                                     "游戏服务器验证超时"},
                      StalledVerdict{"TheGameServersAgain", VerifyingStep::GameServerAgain,
                                     login::ProcessGameReverify::VerifyTimeoutMs, "游戏服务器重新验证成功",
                                     "游戏服务器重新验证超时"}),
    [](const ::testing::TestParamInfo<StalledVerdict>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace login_test
