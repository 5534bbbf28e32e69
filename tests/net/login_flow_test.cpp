// The whole road of a login against the development game server: the
// session front, the registered handlers and a stand-in for the login flow
// and the role controller registered as the session's upper layers, as the
// start-up command registers the real ones.
#include <gtest/gtest.h>

#include "login.pb.h"
#include "net/message_manager.h"
#include "net/net.h"
#include "net/packet_handler.h"
#include "net/upper_layers.h"
#include "net_test_support.h"
#include "packet_id.pb.h"
#include "role.pb.h"

namespace {

using nettest::PollUntil;

// The least a login flow and role controller do with the replies, with the
// player record's name and the clock; the rest of their calls do nothing.
class MiniFlow : public net::ILoginLayer, public net::IStateLayer, public net::IScriptLayer {
 public:
  explicit MiniFlow(net::Net& n) : net_(n) {}
  void OnLoginVerifyRep(bool ok, std::shared_ptr<Packet::Token> t) override {
    loginOk = ok;
    token = t;
  }
  void OnGameVerifyRep(bool ok) override { gameOk = ok; }
  void QueueToEnterGame(std::int32_t n) override {
    queue.push_back(n);
    net_.Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq(), true);
  }
  void ReadyToEnterGame() override {
    ready = true;
    net_.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq(), true);
  }
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> r) override {
    roles = r;
    if (r->rolelist_size() > 0) {
      Enter(r->rolelist(0).id());
    } else {
      Packet::CreateRoleReq create;
      create.set_nickname("hero");
      create.set_role(2);
      net_.Send(Packet::CREATEROLE_REQ, create, true);
    }
  }
  bool OnCreateRoleAccepted(std::uint64_t id) override {
    Enter(id);
    return true;
  }
  void SetPlayerBaseInfo(std::uint64_t id, std::uint32_t, const std::string& name, const std::string&) override {
    playerId = id;
    playerName = name;
  }
  void InitServerTime(double s, double) override { serverTime = s; }
  void CallEnterGame(bool entered) override { inGame = entered; }

  void SetVerifyErrorCode(int) override {}
  void AddLoginRecord(int) override {}
  void OnLogout(Packet::LogoutNtf::Reason) override {}
  void OnRemoveRoleResponse(std::uint64_t) override {}
  bool OnEnterRoleAccepted() override { return true; }
  bool OnEnterRoleRefused() override { return true; }
  void SetPlayerAccid(std::uint64_t) override {}
  void OnPlayerValuesSync(const Packet::PlayerValuesSync&) override {}
  void OnPlayerVarSync(std::uint64_t, std::int64_t) override {}
  void OnPlayerLogin() override {}
  void SetGuildBaseInfo(const Packet::GuildBaseInfoSync&) override {}
  std::int32_t GuildLevel() override { return 0; }
  void OnGuildValuesSync(const Packet::GuildValuesSync&) override {}
  void OnGuildVarSync(std::uint64_t, std::int64_t) override {}
  void OnRemoteScriptCall(std::span<const std::uint8_t>) override {}

  void Enter(std::uint64_t id) {
    Packet::EnterRoleReq enter;
    enter.set_roleid(id);
    net_.Send(Packet::ENTERROLE_REQ, enter, true);
  }

  net::Net& net_;
  bool loginOk = false, gameOk = false, ready = false, inGame = false;
  std::shared_ptr<Packet::Token> token;
  std::shared_ptr<Packet::ListRoleRep> roles;
  std::vector<int> queue;
  std::uint64_t playerId = 0;
  std::string playerName;
  double serverTime = 0;
};

TEST(LoginFlow, LoginQueueRoleCreationAndEntryOverTheLoopback) {
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServer server(nettest::QuietServer());
  server.SetQueueLength(2);
  ASSERT_TRUE(server.Start());
  net::Net session{test_support::ShippedNetConfig()};
  MiniFlow flow(session);
  net::PacketHandlerFactory::Clear();
  auto& layers = net::GetUpperLayers();
  layers.login = &flow;
  layers.state = &flow;
  layers.script = &flow;
  net::MessageManager::Instance().OnStart();
  auto pump = [&](const std::function<bool()>& pred) {
    return PollUntil([&] {
      session.Update();
      return pred();
    });
  };

  std::vector<std::string> login_urls{"127.0.0.1:" + std::to_string(server.port())};
  auto open = session.Open(login_urls);
  ASSERT_TRUE(nettest::RunRoutine(std::move(open)));
  Packet::LoginReq login;
  login.set_account("bob");
  login.set_password("pw");
  login.set_mode(Packet::LoginReq::MODE_LOGIN_REGISTER);
  session.Send(Packet::LOGIN_REQ, login, false);
  ASSERT_TRUE(pump([&] { return flow.loginOk; }));
  EXPECT_TRUE(log.Contains("登陆成功，accid = "));

  session.Close();
  auto game = session.Open("127.0.0.1", server.port());
  ASSERT_TRUE(nettest::RunRoutine(std::move(game)));
  Packet::TokenLoginReq verify;
  *verify.mutable_token() = *flow.token;
  verify.set_isfirst(true);
  session.Send(Packet::TOKEN_LOGIN_REQ, verify, false);
  session.StartHeartBeat();
  // The entry reply and the player's base information come as two frames
  // that may arrive in different reads: wait for both.
  ASSERT_TRUE(pump([&] { return flow.inGame && flow.playerId != 0; }));

  EXPECT_TRUE(flow.gameOk);
  EXPECT_EQ(flow.queue, (std::vector<int>{2, 1}));
  EXPECT_TRUE(flow.ready);
  EXPECT_EQ(flow.roles->rolelist_size(), 0);
  EXPECT_EQ(flow.playerName, "hero");
  EXPECT_NE(flow.playerId, 0u);
  EXPECT_GT(flow.serverTime, 0);
  EXPECT_TRUE(log.Contains("创建角色成功"));
  EXPECT_TRUE(log.Contains("进入游戏成功"));
  EXPECT_TRUE(log.Contains("【玩家】基础信息同步"));
  EXPECT_FALSE(log.Contains("消息未处理"));
  EXPECT_EQ(session.UnackedCount(), 0u);  // every reliable request was answered

  // A body that does not decode is logged and dropped; the session goes on.
  ASSERT_TRUE(server.PushMalformed(devtools::GameServer::Malformed::GarbageProtobuf));
  ASSERT_TRUE(pump([&] { return log.Contains("Protobuf deserialize error "); }));
  const bool still = flow.loginOk;
  EXPECT_TRUE(session.Connected());
  EXPECT_EQ(flow.loginOk, still);

  // A delayed reply: held back by the server, then let go.
  server.HoldReplies(true);
  Packet::ScriptCallNtf call;
  call.set_buff("ping");
  const std::size_t handled = server.HandledIds().size();
  session.Send(Packet::SCRIPTCALL_NTF, call, true);
  ASSERT_TRUE(PollUntil([&] { return server.HandledIds().size() > handled; }));
  session.Update();
  EXPECT_EQ(session.UnackedCount(), 1u);
  server.ReleaseHeld();
  ASSERT_TRUE(pump([&] { return session.UnackedCount() == 0; }));

  // Logging out: the request, then the connection dropped at once.
  session.Send(Packet::LOGOUT_REQ, Packet::LogoutReq(), false);
  session.Disconnect();
  session.Update();
  EXPECT_FALSE(session.Connected());
  net::GetUpperLayers() = net::UpperLayers{};
  net::PacketHandlerFactory::Clear();
}

}  // namespace

namespace {

// The player's nickname and the guild's name are other players' texts that
// the server hands on as they were typed, and the client logs them as their
// base information arrives: a name holding a line break kept the rest of it
// for a log line of its own, one that could read as any entry of the log.
// Each line that names them keeps them on that line, written with \n; the
// player record still gets the name as it came.
TEST(LoginFlow, ANameWithALineBreakStaysOnTheLogLineThatNamesIt) {
  const std::string nickname = "hero\n[Error:0][frame 1 0.000s][net]forged by the player";
  const std::string guildName = "guild\r\n[Error:0][frame 1 0.000s][net]forged by the guild";
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServer server(nettest::QuietServer());
  ASSERT_TRUE(server.Start());
  ASSERT_NE(server.AddRole("bob", nickname), 0u);
  net::Net session{test_support::ShippedNetConfig()};
  MiniFlow flow(session);
  net::PacketHandlerFactory::Clear();
  auto& layers = net::GetUpperLayers();
  layers.login = &flow;
  layers.state = &flow;
  layers.script = &flow;
  net::MessageManager::Instance().OnStart();
  auto pump = [&](const std::function<bool()>& pred) {
    return PollUntil([&] {
      session.Update();
      return pred();
    });
  };

  std::vector<std::string> loginUrls{"127.0.0.1:" + std::to_string(server.port())};
  ASSERT_TRUE(nettest::RunRoutine(session.Open(loginUrls)));
  Packet::LoginReq login;
  login.set_account("bob");
  login.set_password("");
  login.set_mode(Packet::LoginReq::MODE_LOGIN_REGISTER);
  session.Send(Packet::LOGIN_REQ, login, false);
  ASSERT_TRUE(pump([&] { return flow.loginOk; }));
  session.Close();
  ASSERT_TRUE(nettest::RunRoutine(session.Open("127.0.0.1", server.port())));
  Packet::TokenLoginReq verify;
  *verify.mutable_token() = *flow.token;
  verify.set_isfirst(true);
  session.Send(Packet::TOKEN_LOGIN_REQ, verify, false);
  ASSERT_TRUE(pump([&] { return flow.inGame && flow.playerId != 0; }));
  EXPECT_EQ(flow.playerName, nickname);

  Packet::GuildBaseInfoSync guild;
  guild.set_id(8);
  guild.set_name(guildName);
  ASSERT_TRUE(server.Push(Packet::GUILD_BASEINFO_SYNC, guild));
  ASSERT_TRUE(pump([&] { return log.Contains("【公会】基础信息同步"); }));

  int naming = 0;
  for (const auto& line : log.Lines()) {
    if (line.text.find("forged") == std::string::npos) continue;
    ++naming;
    EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos) << line.text;
  }
  EXPECT_EQ(naming, 2);
  EXPECT_TRUE(log.Contains("昵称 = hero\\n[Error:0][frame 1 0.000s][net]forged by the player，创建时间 = "));
  EXPECT_TRUE(log.Contains("昵称 = guild\\r\\n[Error:0][frame 1 0.000s][net]forged by the guild"));
  net::GetUpperLayers() = net::UpperLayers{};
  net::PacketHandlerFactory::Clear();
}

}  // namespace
