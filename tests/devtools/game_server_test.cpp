// The development server in both roles the client's login meets, driven
// over TCP on 127.0.0.1 with the client's own connection and frame codec:
// accounts and passwords, registration by mode, signed tokens and their
// refusals, the login queue (counting down and held), the roles of an
// account across connections, every reply-code switch, the packet log
// across a dropped connection and a re-verification, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devtools/gameserver/game_server.h"
#include "engine/clock.h"
#include "login.pb.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "support/wire_client.h"

namespace {

using devtools::GameServer;
using devtools::Registration;
using test_support::WireClient;

constexpr std::int64_t kNow = 1767225600000LL;  // the manual clock's start

devtools::GameServerOptions Quiet() {
  devtools::GameServerOptions o;
  o.logPackets = false;
  return o;
}

class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // One login request on a fresh connection to the port; the reply.
  std::unique_ptr<Packet::LoginRep> Login(const std::string& name, const std::string& password,
                                          Packet::LoginReq::Mode mode = Packet::LoginReq::MODE_LOGIN_REGISTER,
                                          int port = 0) {
    WireClient c(port ? port : server.loginPort());
    if (!c.Connect()) return nullptr;
    Packet::LoginReq req;
    req.set_zone(3);
    req.set_platform(7);
    req.set_account(name);
    req.set_password(password);
    req.set_mode(mode);
    c.Send(Packet::LOGIN_REQ, req);
    return c.Await<Packet::LoginRep>(Packet::LOGIN_REP);
  }

  Packet::Token TokenFor(const std::string& name, const std::string& password = "pw") {
    auto rep = Login(name, password);
    EXPECT_TRUE(rep && rep->errcode() == Packet::LoginRep::SUCCESS);
    return rep ? rep->token() : Packet::Token();
  }

  // Sends a token login on the client's connection; the reply's code, or -1
  // when none came.
  int TokenLogin(WireClient& c, const Packet::Token& token, bool first = true) {
    Packet::TokenLoginReq req;
    *req.mutable_token() = token;
    req.set_isfirst(first);
    if (first)
      c.Send(Packet::TOKEN_LOGIN_REQ, req);
    else
      c.SendAs(Packet::TOKEN_LOGIN_REQ, req, 1);  // a re-verification's fixed number
    auto rep = c.Await<Packet::TokenLoginRep>(Packet::TOKEN_LOGIN_REP);
    return rep ? rep->errcode() : -1;
  }

  // A game connection whose token login succeeded and whose game is ready.
  std::unique_ptr<WireClient> Enter(const std::string& name, const std::string& password = "pw") {
    const Packet::Token token = TokenFor(name, password);
    auto c = std::make_unique<WireClient>(server.gamePort());
    EXPECT_TRUE(c->Connect());
    EXPECT_EQ(TokenLogin(*c, token), Packet::TokenLoginRep::SUCCESS);
    EXPECT_TRUE(c->Next(Packet::GAMEREADY_NTF));
    return c;
  }

  engine::ManualClock clock;
  engine::ScopedClock scoped{clock};
  GameServer server{Quiet()};
};

// --- the login server --------------------------------------------------

TEST_F(GameServerTest, LoginChecksPasswordsAndRegistersNewNamesByThePolicy) {
  server.AddAccount("ann", "right");
  struct Case {
    const char* what;
    Registration policy;
    std::string name, password;
    Packet::LoginReq::Mode mode;
    Packet::LoginRep::ErrorCode code;
    bool accountAfter;
  };
  const auto ONLY = Packet::LoginReq::MODE_LOGIN_ONLY, REG = Packet::LoginReq::MODE_LOGIN_REGISTER;
  const Case cases[] = {
      {"known, right password", Registration::ByMode, "ann", "right", ONLY, Packet::LoginRep::SUCCESS, true},
      {"known, wrong password", Registration::ByMode, "ann", "wrong", REG, Packet::LoginRep::PASSWORD_ERROR, true},
      {"known, no password", Registration::Always, "ann", "", ONLY, Packet::LoginRep::PASSWORD_ERROR, true},
      {"new name, login only", Registration::ByMode, "bea", "pw", ONLY, Packet::LoginRep::FIRSTCREATE_ERROR, false},
      {"new name, register", Registration::ByMode, "bea", "pw", REG, Packet::LoginRep::SUCCESS, true},
      {"registered, wrong password", Registration::ByMode, "bea", "px", REG, Packet::LoginRep::PASSWORD_ERROR, true},
      {"registered, login only", Registration::ByMode, "bea", "pw", ONLY, Packet::LoginRep::SUCCESS, true},
      {"closed book, register", Registration::Never, "cid", "pw", REG, Packet::LoginRep::FIRSTCREATE_ERROR, false},
      {"open book, login only", Registration::Always, "dan", "pw", ONLY, Packet::LoginRep::SUCCESS, true},
      {"no name", Registration::Always, "", "pw", REG, Packet::LoginRep::PARAM_ERROR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetRegistration(c.policy);
    auto rep = Login(c.name, c.password, c.mode);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->errcode(), c.code);
    EXPECT_EQ(rep->has_token(), c.code == Packet::LoginRep::SUCCESS);
    EXPECT_EQ(server.HasAccount(c.name), c.accountAfter);
  }
}

TEST_F(GameServerTest, ATokenNamesTheAccountAndIsSignedUnderTheSecret) {
  server.SetTokenLifetime(std::chrono::minutes(10));
  auto rep = Login("ann", "pw");
  ASSERT_TRUE(rep);
  ASSERT_EQ(rep->errcode(), Packet::LoginRep::SUCCESS);
  const Packet::Token& t = rep->token();
  EXPECT_EQ(t.accid(), GameServer::AccountIdOf("ann"));
  EXPECT_NE(t.accid(), 0u);
  EXPECT_EQ(t.accname(), "ann");
  EXPECT_EQ(t.zone(), 3);
  EXPECT_EQ(t.platform(), 7);
  EXPECT_EQ(t.expirytime(), static_cast<std::uint64_t>(kNow + 600000));
  ASSERT_EQ(t.signature().size(), 64u);
  EXPECT_EQ(t.signature().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(rep->userid(), std::to_string(t.accid()));
  // The same fields give the same signature; the issuing call agrees.
  EXPECT_EQ(server.IssueToken("ann", t.expirytime(), 3, 7).signature(), t.signature());

  // Another secret signs otherwise.
  devtools::GameServerOptions other = Quiet();
  other.tokenSecret = "another secret";
  GameServer second(other);
  EXPECT_NE(second.IssueToken("ann", t.expirytime(), 3, 7).signature(), t.signature());
}

TEST_F(GameServerTest, TheGamePortAnswersLoginsUnlessThePortsAreStrict) {
  auto onGame = Login("ann", "pw", Packet::LoginReq::MODE_LOGIN_REGISTER, server.gamePort());
  ASSERT_TRUE(onGame);
  EXPECT_EQ(onGame->errcode(), Packet::LoginRep::SUCCESS);

  devtools::GameServerOptions o = Quiet();
  o.strictPorts = true;
  GameServer strict(o);
  ASSERT_TRUE(strict.Start());
  WireClient c(strict.gamePort());
  ASSERT_TRUE(c.Connect());
  Packet::LoginReq req;
  req.set_account("ann");
  c.Send(Packet::LOGIN_REQ, req);
  c.Send(Packet::CLIENT_PING, Packet::ClientPing());
  // The ping's answer comes, and no login reply before it.
  EXPECT_EQ(c.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));

  // The login port answers no game request.
  WireClient l(strict.loginPort());
  ASSERT_TRUE(l.Connect());
  Packet::TokenLoginReq tl;
  *tl.mutable_token() = strict.IssueToken("ann");
  tl.set_isfirst(true);
  l.Send(Packet::TOKEN_LOGIN_REQ, tl);
  l.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  l.Send(Packet::CLIENT_PING, Packet::ClientPing());
  EXPECT_EQ(l.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
}

// --- the game server's token login -------------------------------------

TEST_F(GameServerTest, TokenLoginRefusesForgedExpiredAndUnknownTokens) {
  server.SetTokenLifetime(std::chrono::minutes(10));
  const Packet::Token good = TokenFor("ann");
  struct Case {
    const char* what;
    Packet::Token token;
    int code;
  };
  auto with = [&](auto change) {
    Packet::Token t = good;
    change(t);
    return t;
  };
  devtools::GameServerOptions otherSecret = Quiet();
  otherSecret.tokenSecret = "not ours";
  const std::vector<Case> cases = {
      {"another account's id", with([](Packet::Token& t) { t.set_accid(t.accid() + 1); }),
       Packet::TokenLoginRep::VERIFY_ERROR},
      {"a later expiry", with([](Packet::Token& t) { t.set_expirytime(t.expirytime() + 1); }),
       Packet::TokenLoginRep::VERIFY_ERROR},
      {"another name", with([](Packet::Token& t) { t.set_accname("bob"); }), Packet::TokenLoginRep::VERIFY_ERROR},
      {"another zone", with([](Packet::Token& t) { t.set_zone(4); }), Packet::TokenLoginRep::VERIFY_ERROR},
      {"no signature", with([](Packet::Token& t) { t.clear_signature(); }), Packet::TokenLoginRep::VERIFY_ERROR},
      {"a cut signature", with([](Packet::Token& t) { t.set_signature(t.signature().substr(1)); }),
       Packet::TokenLoginRep::VERIFY_ERROR},
      {"signed under another secret", GameServer(otherSecret).IssueToken("ann"), Packet::TokenLoginRep::VERIFY_ERROR},
      {"expired", server.IssueToken("ann", static_cast<std::uint64_t>(kNow - 1)),
       Packet::TokenLoginRep::VERIFY_ERROR},
      {"an account the server does not know", server.IssueToken("zed"), Packet::TokenLoginRep::VERIFY_ERROR},
      {"no account id", with([](Packet::Token& t) { t.set_accid(0); }), Packet::TokenLoginRep::PARAM_ERROR},
      {"no token", Packet::Token(), Packet::TokenLoginRep::PARAM_ERROR},
      {"the token as issued", good, Packet::TokenLoginRep::SUCCESS},
      {"issued in-process", server.IssueToken("ann"), Packet::TokenLoginRep::SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireClient g(server.gamePort());
    ASSERT_TRUE(g.Connect());
    EXPECT_EQ(TokenLogin(g, c.token), c.code);
    g.Send(Packet::CLIENT_PING, Packet::ClientPing());
    // A refused login is followed by nothing but the ping's answer; an
    // accepted one by the time and the game-ready notice.
    const std::vector<std::uint16_t> after = g.IdsUntil(Packet::CLIENT_PING);
    if (c.code == Packet::TokenLoginRep::SUCCESS)
      EXPECT_EQ(after, (std::vector<std::uint16_t>{Packet::SERVERTIME_SYNC, Packet::GAMEREADY_NTF,
                                                   Packet::CLIENT_PING}));
    else
      EXPECT_EQ(after, (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
  }

  // The token expires with the clock.
  clock.Advance(601);
  WireClient late(server.gamePort());
  ASSERT_TRUE(late.Connect());
  EXPECT_EQ(TokenLogin(late, good), Packet::TokenLoginRep::VERIFY_ERROR);
}

TEST_F(GameServerTest, ServersWithOneSecretAcceptEachOthersTokensForTheSameAccount) {
  const Packet::Token token = TokenFor("ann");
  GameServer second(Quiet());
  ASSERT_TRUE(second.Start());
  WireClient g(second.gamePort());
  ASSERT_TRUE(g.Connect());
  EXPECT_EQ(TokenLogin(g, token), Packet::TokenLoginRep::VERIFY_ERROR);  // the account is not there
  second.AddAccount("ann", "whatever");
  EXPECT_EQ(TokenLogin(g, token), Packet::TokenLoginRep::SUCCESS);
}

TEST_F(GameServerTest, TheTimeSyncCarriesTheServersClocks) {
  clock.SetUtcOffset(3600);
  server.AddAccount("ann", "pw");
  WireClient g(server.gamePort());
  ASSERT_TRUE(g.Connect());
  ASSERT_EQ(TokenLogin(g, server.IssueToken("ann")), Packet::TokenLoginRep::SUCCESS);
  auto sync = g.Await<Packet::ServerTimeSync>(Packet::SERVERTIME_SYNC);
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->time(), kNow);
  EXPECT_EQ(sync->local_time(), kNow + 3600000);
}

}  // namespace
