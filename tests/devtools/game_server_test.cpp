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
#include "engine/core/clock.h"
#include "login.pb.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "sync.pb.h"
#include "support/wire_client.h"

namespace {

using devtools::GameServer;
using devtools::Registration;
using test_support::WireClient;

// The expected create times, expiries and time syncs are computed from this value in milliseconds.
// The fixture never passes it to the manual clock, so it has to equal the time a new ManualClock
// reports.
constexpr std::int64_t kNow = 1767225600000LL;  // the manual clock's start

// Options shared by the fixture's server and by the extra servers some tests build. The token
// secret stays at its default here, so two servers made from these options accept each other's
// signatures; a test that needs a foreign secret changes tokenSecret on its own copy.
devtools::GameServerOptions Quiet() {
  devtools::GameServerOptions o;
  o.logPackets = false;
  o.sessionKey = test_support::ShippedSessionKey();
  return o;
}

// Each test gets a new fixture object, and with it a new server: accounts, roles, queue settings,
// reply switches and the packet log never carry over. Tests can therefore count packets and
// connections from the beginning.
class GameServerTest : public ::testing::Test {
 protected:
  // The ports are read from the running server, so it has to start before any helper connects. A
  // fatal failure here makes gtest skip the test body.
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // One login request on a fresh connection to the port; the reply.
  std::unique_ptr<Packet::LoginRep> Login(const std::string& name, const std::string& password,
                                          Packet::LoginReq::Mode mode = Packet::LoginReq::MODE_LOGIN_REGISTER,
                                          int port = 0) {
    // Port 0 stands for the server's own login port; a test passes another port to ask a different
    // listener. The connection is local to this call and closes on return, so only the reply
    // outlives it.
    WireClient c(port ? port : server.loginPort());
    if (!c.Connect()) return nullptr;
    Packet::LoginReq req;
    // Zone 3 and platform 7 are fixed because they come back inside the token and are covered by
    // its signature. Tests that compare tokens or issue a matching one rely on these two numbers.
    req.set_zone(3);
    req.set_platform(7);
    req.set_account(name);
    req.set_password(password);
    req.set_mode(mode);
    c.Send(Packet::LOGIN_REQ, req);
    return c.Await<Packet::LoginRep>(Packet::LOGIN_REP);
  }

  Packet::Token TokenFor(const std::string& name, const std::string& password = "pw") {
    // The default mode registers an unknown name, so the first call for a name creates its account
    // and later calls must give the same password. Each call also adds one login packet and one
    // connection to the server's log.
    auto rep = Login(name, password);
    EXPECT_TRUE(rep && rep->errcode() == Packet::LoginRep::SUCCESS);
    // EXPECT does not stop the function, so a missing reply still has to yield a value: an empty
    // token, which the server refuses with PARAM_ERROR.
    return rep ? rep->token() : Packet::Token();
  }

  // Sends a token login on the client's connection; the reply's code, or -1
  // when none came.
  int TokenLogin(WireClient& c, const Packet::Token& token, bool first = true) {
    Packet::TokenLoginReq req;
    *req.mutable_token() = token;
    // The flag tells a first login from a re-verification. It decides here whether the client's
    // running sequence is used or the fixed number 1, and on the server whether the account enters
    // the queue.
    req.set_isfirst(first);
    if (first)
      c.Send(Packet::TOKEN_LOGIN_REQ, req);
    else
      c.SendAs(Packet::TOKEN_LOGIN_REQ, req, 1);  // a re-verification's fixed number
    // Only the reply is taken. The time sync and the queue or ready notice that follow a success
    // stay on the client for the caller to read, or to discard with Forget.
    auto rep = c.Await<Packet::TokenLoginRep>(Packet::TOKEN_LOGIN_REP);
    return rep ? rep->errcode() : -1;
  }

  // A game connection whose token login succeeded and whose game is ready.
  std::unique_ptr<WireClient> Enter(const std::string& name, const std::string& password = "pw") {
    // Two connections are used: a short one to the login port for the token, then the game
    // connection that is returned. In the log of a fresh server these are connections 1 and 2.
    const Packet::Token token = TokenFor(name, password);
    auto c = std::make_unique<WireClient>(server.gamePort());
    EXPECT_TRUE(c->Connect());
    EXPECT_EQ(TokenLogin(*c, token), Packet::TokenLoginRep::SUCCESS);
    // Waiting for the ready notice means the caller starts past the queue. It relies on no queue
    // length being set, since with one the server sends a place in the queue instead. A helper
    // that returns a value cannot use the ASSERT macros, so failures are recorded and the client
    // is returned anyway.
    EXPECT_TRUE(c->Next(Packet::GAMEREADY_NTF));
    return c;
  }

  // The order of these members matters. The server takes its time from the scoped clock, so it is
  // built after both and, as members are destroyed in reverse, is gone before either of them.
  engine::ManualClock clock;
  engine::ScopedClock scoped{clock};
  GameServer server{Quiet()};
};

// --- the login server --------------------------------------------------

TEST_F(GameServerTest, LoginChecksPasswordsAndRegistersNewNamesByThePolicy) {
  // "ann" is the one account present beforehand; the other names in the table exist only if a
  // row's own login registers them.
  server.AddAccount("ann", "right");
  struct Case {
    const char* what;
    Registration policy;
    std::string name, password;
    Packet::LoginReq::Mode mode;
    Packet::LoginRep::ErrorCode code;
    // Whether the name has an account once the row's request is answered, checked apart from the
    // reply so that a refused login which still created an account would fail.
    bool accountAfter;
  };
  const auto ONLY = Packet::LoginReq::MODE_LOGIN_ONLY, REG = Packet::LoginReq::MODE_LOGIN_REGISTER;
  // The rows run in order on one server and build on each other. "bea" is first refused in
  // login-only mode, then registered with "pw", after which "px" is a wrong password and
  // login-only succeeds. Moving a row changes what the later ones meet.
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
    // The policy is switched on the running server and applies to the next login, so accounts made
    // under an earlier row's policy remain.
    server.SetRegistration(c.policy);
    auto rep = Login(c.name, c.password, c.mode);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->errcode(), c.code);
    // A token goes out with a success and with nothing else, whichever error is returned.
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
  // Ten minutes are 600 seconds or 600000 ms, so the expiry is the manual clock's 1767225600000
  // plus 600000, which is 1767226200000. The clock does not move by itself, so the comparison can
  // be exact.
  EXPECT_EQ(t.expirytime(), static_cast<std::uint64_t>(kNow + 600000));
  // The signature is text: 64 lower-case hexadecimal digits, which stand for 32 bytes. The next
  // check finds any character outside that alphabet, upper-case digits included.
  ASSERT_EQ(t.signature().size(), 64u);
  EXPECT_EQ(t.signature().find_first_not_of("0123456789abcdef"), std::string::npos);
  // The reply repeats the account id as a decimal string beside the numeric one in the token.
  EXPECT_EQ(rep->userid(), std::to_string(t.accid()));
  // The same fields give the same signature; the issuing call agrees.
  EXPECT_EQ(server.IssueToken("ann", t.expirytime(), 3, 7).signature(), t.signature());

  // Another secret signs otherwise.
  devtools::GameServerOptions other = Quiet();
  other.tokenSecret = "another secret";
  // This server is never started; issuing a token needs no listener and no registered account.
  // With the name, expiry, zone and platform equal to those of the first token, the secret is the
  // only input that differs.
  GameServer second(other);
  EXPECT_NE(second.IssueToken("ann", t.expirytime(), 3, 7).signature(), t.signature());
}

TEST_F(GameServerTest, TheGamePortAnswersLoginsUnlessThePortsAreStrict) {
  auto onGame = Login("ann", "pw", Packet::LoginReq::MODE_LOGIN_REGISTER, server.gamePort());
  ASSERT_TRUE(onGame);
  EXPECT_EQ(onGame->errcode(), Packet::LoginRep::SUCCESS);

  // The strict server is a second one with ports of its own. The fixture's server keeps the
  // default, under which the game port has just answered a login.
  devtools::GameServerOptions o = Quiet();
  o.strictPorts = true;
  GameServer strict(o);
  ASSERT_TRUE(strict.Start());
  WireClient c(strict.gamePort());
  ASSERT_TRUE(c.Connect());
  Packet::LoginReq req;
  req.set_account("ann");
  c.Send(Packet::LOGIN_REQ, req);
  // Silence is proved with a ping instead of a timeout. Packets on one connection are handled in
  // order, so once the ping is answered, a reply to the earlier request would already have come.
  c.Send(Packet::CLIENT_PING, Packet::ClientPing());
  // The ping's answer comes, and no login reply before it.
  EXPECT_EQ(c.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));

  // The login port answers no game request.
  WireClient l(strict.loginPort());
  ASSERT_TRUE(l.Connect());
  Packet::TokenLoginReq tl;
  *tl.mutable_token() = strict.IssueToken("ann");
  // The token is a good one issued by this same server, so the missing answer is due to the port
  // and not to a refusal of the token.
  tl.set_isfirst(true);
  l.Send(Packet::TOKEN_LOGIN_REQ, tl);
  l.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  l.Send(Packet::CLIENT_PING, Packet::ClientPing());
  EXPECT_EQ(l.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
}

// --- the game server's token login -------------------------------------

TEST_F(GameServerTest, TokenLoginRefusesForgedExpiredAndUnknownTokens) {
  server.SetTokenLifetime(std::chrono::minutes(10));
  // Issued through a real login at the clock's start, so it expires at 600000 ms past it. Every
  // altered token below is a copy of this one.
  const Packet::Token good = TokenFor("ann");
  struct Case {
    const char* what;
    Packet::Token token;
    int code;
  };
  // Copies the good token and changes one field, leaving the old signature in place. A changed
  // field therefore no longer matches what was signed. The good token is never modified, and a
  // later row uses it as issued.
  auto with = [&](auto change) {
    Packet::Token t = good;
    change(t);
    return t;
  };
  devtools::GameServerOptions otherSecret = Quiet();
  otherSecret.tokenSecret = "not ours";
  // Two kinds of refusal are mixed here. The altered tokens fail on the signature, while the
  // expired one and the one for "zed" are properly signed by this server and fail on their
  // content. Setting the id to 0 also spoils the signature, yet PARAM_ERROR is expected, so a
  // missing id has to be noticed before the signature is judged.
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
    // Each row has its own connection, so an accepted or refused login cannot influence the next
    // row, and sequence numbers start afresh.
    WireClient g(server.gamePort());
    ASSERT_TRUE(g.Connect());
    EXPECT_EQ(TokenLogin(g, c.token), c.code);
    // The answer to this ping also shows that a refused token login leaves the connection open and
    // served.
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
  // The clock moved by 601 seconds, one more than the ten-minute lifetime: it is now 601000 ms
  // past the start and the token ended at 600000. The same token was accepted in the table above,
  // so only the time has changed.
  WireClient late(server.gamePort());
  ASSERT_TRUE(late.Connect());
  EXPECT_EQ(TokenLogin(late, good), Packet::TokenLoginRep::VERIFY_ERROR);
}

TEST_F(GameServerTest, ServersWithOneSecretAcceptEachOthersTokensForTheSameAccount) {
  const Packet::Token token = TokenFor("ann");
  // Built from the same options, so it has the same secret, but its account book is its own and
  // starts without "ann".
  GameServer second(Quiet());
  ASSERT_TRUE(second.Start());
  WireClient g(second.gamePort());
  ASSERT_TRUE(g.Connect());
  EXPECT_EQ(TokenLogin(g, token), Packet::TokenLoginRep::VERIFY_ERROR);  // the account is not there
  // The password differs from the one used at the first server and makes no difference: a token
  // login looks at the signature and the account, not the password. The id in the token fits
  // because it is worked out from the name alone.
  second.AddAccount("ann", "whatever");
  // The retry uses the connection that was refused a moment ago, so a refusal does not bar a later
  // good login on it.
  EXPECT_EQ(TokenLogin(g, token), Packet::TokenLoginRep::SUCCESS);
}

TEST_F(GameServerTest, TheTimeSyncCarriesTheServersClocks) {
  // The offset is given in seconds and the sync carries milliseconds: 3600 becomes the 3600000 by
  // which local_time is ahead of time.
  clock.SetUtcOffset(3600);
  server.AddAccount("ann", "pw");
  WireClient g(server.gamePort());
  ASSERT_TRUE(g.Connect());
  // The token is issued in-process, so no login request is made and the account has to be added by
  // hand first.
  ASSERT_EQ(TokenLogin(g, server.IssueToken("ann")), Packet::TokenLoginRep::SUCCESS);
  auto sync = g.Await<Packet::ServerTimeSync>(Packet::SERVERTIME_SYNC);
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->time(), kNow);
  EXPECT_EQ(sync->local_time(), kNow + 3600000);
}

// --- the login queue -----------------------------------------------------

// Answers to the queue requests: the places of the QueueInfoSync notices,
// 0 for the game-ready notice.
std::vector<int> AskQueue(WireClient& c, int times) {
  // Holds one entry for each answered request, in order. When an answer fails to come, the list is
  // returned short, and the caller's comparison then fails on its length.
  std::vector<int> places;
  for (int i = 0; i < times; ++i) {
    c.Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq());
    // Each request has three seconds of real time. The steady clock is used because the manual
    // clock stands still unless a test advances it, so a deadline on it would never pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
      // The answer may be either of two packets, and waiting for one kind would sit out its
      // timeout when the other came. Both are therefore polled in turn with no wait until one
      // turns up or the deadline passes.
      if (auto p = c.Next(Packet::QUEUEINFO_SYNC, std::chrono::milliseconds(0))) {
        places.push_back(net::PacketSerializer::Deserialize<Packet::QueueInfoSync>(p->body)->waitnum());
        break;
      }
      if (c.Next(Packet::GAMEREADY_NTF, std::chrono::milliseconds(0))) {
        places.push_back(0);
        break;
      }
      if (std::chrono::steady_clock::now() > end) return places;
    }
  }
  return places;
}

TEST_F(GameServerTest, TheQueueCountsDownToTheGameReadyNoticeAndHoldsWhenTold) {
  // With three waiting, the places seen in this test are 3 on login, 2 after one request, 2 three
  // times while held, then 1 and the ready notice.
  server.SetQueueLength(3);
  const Packet::Token token = TokenFor("ann");
  WireClient c(server.gamePort());
  ASSERT_TRUE(c.Connect());
  ASSERT_EQ(TokenLogin(c, token), Packet::TokenLoginRep::SUCCESS);
  // The login sends this first notice unasked. It has to be taken off before AskQueue runs, which
  // would otherwise count it as the answer to its first request.
  auto first = c.Await<Packet::QueueInfoSync>(Packet::QUEUEINFO_SYNC);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->waitnum(), 3);
  EXPECT_EQ(AskQueue(c, 1), (std::vector<int>{2}));
  server.HoldQueue(true);
  EXPECT_EQ(AskQueue(c, 3), (std::vector<int>{2, 2, 2}));  // never reaches 0 while held
  server.HoldQueue(false);
  // The third request arrives when the client is already through the queue and is answered with
  // the ready notice again, hence the second 0.
  EXPECT_EQ(AskQueue(c, 3), (std::vector<int>{1, 0, 0}));  // then ready, and ready it stays

  // A re-verification does not queue again; a new first login does.
  WireClient again(server.gamePort());
  ASSERT_TRUE(again.Connect());
  ASSERT_EQ(TokenLogin(again, token, false), Packet::TokenLoginRep::SUCCESS);
  again.Send(Packet::CLIENT_PING, Packet::ClientPing());
  // A re-verification gets the time sync but neither a place in the queue nor a ready notice,
  // although the queue length is still 3.
  EXPECT_EQ(again.IdsUntil(Packet::CLIENT_PING),
            (std::vector<std::uint16_t>{Packet::SERVERTIME_SYNC, Packet::CLIENT_PING}));
  WireClient fresh(server.gamePort());
  ASSERT_TRUE(fresh.Connect());
  ASSERT_EQ(TokenLogin(fresh, token), Packet::TokenLoginRep::SUCCESS);
  auto requeued = fresh.Await<Packet::QueueInfoSync>(Packet::QUEUEINFO_SYNC);
  ASSERT_TRUE(requeued);
  EXPECT_EQ(requeued->waitnum(), 3);
}

// --- roles ---------------------------------------------------------------

std::vector<std::string> Names(const Packet::ListRoleRep& rep) {
  std::vector<std::string> names;
  for (const auto& r : rep.rolelist()) names.push_back(r.nickname());
  return names;
}

TEST_F(GameServerTest, RolesAreCreatedListedRemovedAndEnteredAndOutliveTheConnection) {
  auto c = Enter("ann");
  ASSERT_TRUE(c);
  c->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  auto empty = c->Await<Packet::ListRoleRep>(Packet::LISTROLE_REP);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->errcode(), Packet::ListRoleRep::SUCCESS);
  EXPECT_EQ(empty->rolelist_size(), 0);

  std::vector<std::uint64_t> ids;
  for (const char* name : {"hero", "mage"}) {
    Packet::CreateRoleReq create;
    create.set_nickname(name);
    // An arbitrary kind of role, read back from the list further down to show that it is stored
    // with the role.
    create.set_role(2);
    c->Send(Packet::CREATEROLE_REQ, create);
    auto rep = c->Await<Packet::CreateRoleRep>(Packet::CREATEROLE_REP);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->errcode(), Packet::CreateRoleRep::SUCCESS);
    // Id 0 is never given to a role; a refused creation answers with it.
    EXPECT_NE(rep->roleid(), 0u);
    EXPECT_EQ(rep->nickname(), name);
    // The creation time is taken from the manual clock in milliseconds, so both roles carry the
    // same time and only their ids tell them apart.
    EXPECT_EQ(rep->create_time(), static_cast<std::uint64_t>(kNow));
    ids.push_back(rep->roleid());
  }
  EXPECT_NE(ids[0], ids[1]);

  Packet::RemoveRoleReq remove;
  remove.set_roleid(ids[0]);
  c->Send(Packet::REMOVEROLE_REQ, remove);
  auto removed = c->Await<Packet::RemoveRoleRep>(Packet::REMOVEROLE_REP);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->errcode(), Packet::RemoveRoleRep::SUCCESS);
  EXPECT_EQ(removed->roleid(), ids[0]);
  // The identical request is sent twice. The first empties the place and the second names a role
  // that no longer exists, which is refused as a bad parameter instead of being passed over.
  c->Send(Packet::REMOVEROLE_REQ, remove);  // gone already
  auto again = c->Await<Packet::RemoveRoleRep>(Packet::REMOVEROLE_REP);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->errcode(), Packet::RemoveRoleRep::PARAM_ERROR);

  // A role made after a removal never takes a removed role's id.
  Packet::CreateRoleReq third;
  third.set_nickname("bard");
  c->Send(Packet::CREATEROLE_REQ, third);
  auto bard = c->Await<Packet::CreateRoleRep>(Packet::CREATEROLE_REP);
  ASSERT_TRUE(bard);
  // "hero" is gone and "mage" remains, so an id chosen by counting the present roles could collide
  // with one of these two; both are checked.
  EXPECT_NE(bard->roleid(), ids[0]);
  EXPECT_NE(bard->roleid(), ids[1]);
  Packet::CreateRoleReq nameless;
  c->Send(Packet::CREATEROLE_REQ, nameless);
  auto refused = c->Await<Packet::CreateRoleRep>(Packet::CREATEROLE_REP);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->errcode(), Packet::CreateRoleRep::PARAM_ERROR);
  EXPECT_EQ(refused->roleid(), 0u);

  // Another connection, the same account: the roles are still there, in
  // the order they were made, and another account sees none of them.
  c->Close();
  auto later = Enter("ann");
  ASSERT_TRUE(later);
  later->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  auto list = later->Await<Packet::ListRoleRep>(Packet::LISTROLE_REP);
  ASSERT_TRUE(list);
  // "hero" was removed and "bard" was made last, so the list closes up to "mage", "bard". Index 0
  // is therefore the role whose id is ids[1].
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"mage", "bard"}));
  EXPECT_EQ(list->rolelist(0).id(), ids[1]);
  EXPECT_EQ(list->rolelist(0).role(), 2);
  // The in-process view has to agree with what the wire reported.
  EXPECT_EQ(server.RolesOf("ann").size(), 2u);
  auto other = Enter("bob");
  other->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  auto none = other->Await<Packet::ListRoleRep>(Packet::LISTROLE_REP);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->rolelist_size(), 0);

  // Entering: the player's base information and values, then the reply.
  Packet::EnterRoleReq enter;
  enter.set_roleid(ids[1]);
  later->Send(Packet::ENTERROLE_REQ, enter);
  auto entered = later->Await<Packet::EnterRoleRep>(Packet::ENTERROLE_REP);
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->errcode(), Packet::EnterRoleRep::SUCCESS);
  // The server sends this before the entry reply, yet it is read after it. That works because
  // Await for one packet id leaves packets of other ids for later calls.
  auto info = later->Await<Packet::PlayerBaseInfoSync>(Packet::PLAYER_BASEINFO_SYNC);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id(), ids[1]);
  EXPECT_EQ(info->nickname(), "mage");
  EXPECT_TRUE(later->Next(Packet::PLAYER_VALUES_SYNC));
  // The request still holds the id of ann's "mage". The role exists, so the refusal shows that
  // ownership is checked and not just existence.
  other->Send(Packet::ENTERROLE_REQ, enter);  // not bob's role
  auto foreign = other->Await<Packet::EnterRoleRep>(Packet::ENTERROLE_REP);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->errcode(), Packet::EnterRoleRep::PARAM_ERROR);
}

// A script call "value <key> <delta>" of the role in the game changes that
// value and answers with its new value; any other call, or one before an
// entry, comes back as it was sent.
TEST_F(GameServerTest, AScriptCallAsksForAValueChangeOfTheRoleInTheGame) {
  server.AddAccount("ann", "pw");
  // Added before the client logs in, so the test needs no creation request and knows the id for
  // the entry.
  const std::uint64_t id = server.AddRole("ann", "hero", 1);
  auto c = Enter("ann");
  ASSERT_TRUE(c);
  auto call = [&](const std::string& text) {
    Packet::ScriptCallNtf ntf;
    ntf.set_buff(text);
    c->Send(Packet::SCRIPTCALL_NTF, ntf);
  };
  call("value 5 1");  // no role in the game yet
  auto echoed = c->Await<Packet::ScriptCallNtf>(Packet::SCRIPTCALL_NTF);
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->buff(), "value 5 1");

  Packet::EnterRoleReq enter;
  enter.set_roleid(id);
  c->Send(Packet::ENTERROLE_REQ, enter);
  // Entering sends a values packet of its own. It must be read here, or the first row below would
  // take it for the answer to its change.
  auto start = c->Await<Packet::PlayerValuesSync>(Packet::PLAYER_VALUES_SYNC);  // the entry's own
  ASSERT_TRUE(start);
  ASSERT_EQ(start->values_size(), 1);
  EXPECT_EQ(start->values(0).value(), 1);  // level 1
  ASSERT_TRUE(c->Await<Packet::EnterRoleRep>(Packet::ENTERROLE_REP));
  struct Row {
    const char* text;
    std::uint32_t key;
    // Changes add up across the rows. Key 5 starts at 1 from the entry, so +1 gives 2 and -3 gives
    // -1, with no floor at zero. Key 7 has no earlier value and counts from 0, so two changes of
    // +10 give 10 and then 20.
    std::int64_t value;  // the value the answer carries
  } rows[] = {{"value 5 1", 5, 2}, {"value 5 -3", 5, -1}, {"value 7 10", 7, 10}, {"value 7 10", 7, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    call(r.text);
    auto sync = c->Await<Packet::PlayerValuesSync>(Packet::PLAYER_VALUES_SYNC);
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->values_size(), 1);
    EXPECT_EQ(sync->values(0).key(), r.key);
    EXPECT_EQ(sync->values(0).value(), r.value);
  }
  // A role is in the game now, so these come back because of their form: a missing delta, a key
  // that is no number, one word too many, and a different call altogether.
  for (const char* other : {"value 5", "value x 1", "value 5 1 2", "hello"}) {
    SCOPED_TRACE(other);
    call(other);
    auto back = c->Await<Packet::ScriptCallNtf>(Packet::SCRIPTCALL_NTF);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->buff(), other);
  }
}

TEST_F(GameServerTest, RolesAddedInProcessAreListedFirstAndRoleRequestsWaitForTheTokenLogin) {
  // The role is given before "ann" has been added with a password; adding the account afterwards
  // must leave it in place under the same id.
  const std::uint64_t id = server.AddRole("ann", "preset", 3);
  EXPECT_NE(id, 0u);
  server.AddAccount("ann", "pw");  // a new password keeps the roles
  ASSERT_EQ(server.RolesOf("ann").size(), 1u);

  WireClient g(server.gamePort());
  ASSERT_TRUE(g.Connect());
  g.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  g.Send(Packet::CLIENT_PING, Packet::ClientPing());
  // The role list request got no reply at all, not even an error, because the connection had not
  // yet logged in with a token.
  EXPECT_EQ(g.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
  // Clears what the client has collected so far, so that later reads see only packets from after
  // the token login.
  g.Forget();
  ASSERT_EQ(TokenLogin(g, TokenFor("ann")), Packet::TokenLoginRep::SUCCESS);
  g.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  auto list = g.Await<Packet::ListRoleRep>(Packet::LISTROLE_REP);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->rolelist_size(), 1);
  EXPECT_EQ(list->rolelist(0).id(), id);
  EXPECT_EQ(list->rolelist(0).nickname(), "preset");
  EXPECT_EQ(list->rolelist(0).role(), 3);
}

// --- the reply-code switches ---------------------------------------------

TEST_F(GameServerTest, EachReplyCodeSwitchAnswersWithItsCodeAndChangesNothing) {
  // One real role is kept so that the switched replies have something to spoil: a removal that
  // went through despite its error code would leave the account empty.
  const std::uint64_t role = server.AddRole("ann", "kept");
  server.AddAccount("ann", "pw");
  struct Case {
    std::uint16_t reply;
    int code;
  };
  // Each row is a reply and one of its error codes. The numbers belong to the reply, so the same
  // number can mean different things for different replies.
  const Case cases[] = {
      {Packet::LOGIN_REP, Packet::LoginRep::PARAM_ERROR},
      {Packet::LOGIN_REP, Packet::LoginRep::PASSWORD_ERROR},
      {Packet::LOGIN_REP, Packet::LoginRep::FIRSTCREATE_ERROR},
      {Packet::LOGIN_REP, Packet::LoginRep::NUMLIMIT_ERROR},
      {Packet::LOGIN_REP, Packet::LoginRep::UNKNOWN_ERROR},
      {Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep::PARAM_ERROR},
      {Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep::VERIFY_ERROR},
      {Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep::LOAD_ERROR},
      {Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep::UNKNOWN_ERROR},
      {Packet::LISTROLE_REP, Packet::ListRoleRep::PARAM_ERROR},
      {Packet::LISTROLE_REP, Packet::ListRoleRep::UNKNOWN_ERROR},
      {Packet::CREATEROLE_REP, Packet::CreateRoleRep::PARAM_ERROR},
      {Packet::CREATEROLE_REP, Packet::CreateRoleRep::UNKNOWN_ERROR},
      {Packet::REMOVEROLE_REP, Packet::RemoveRoleRep::PARAM_ERROR},
      {Packet::REMOVEROLE_REP, Packet::RemoveRoleRep::UNKNOWN_ERROR},
      {Packet::ENTERROLE_REP, Packet::EnterRoleRep::PARAM_ERROR},
      {Packet::ENTERROLE_REP, Packet::EnterRoleRep::UNKNOWN_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reply " + std::to_string(c.reply) + " code " + std::to_string(c.code));
    // The request that each reply answers, on a connection ready for it.
    WireClient g(c.reply == Packet::LOGIN_REP ? server.loginPort() : server.gamePort());
    ASSERT_TRUE(g.Connect());
    // Role requests are answered only after a token login, so those rows go through one first. The
    // two login replies are the thing under test in their rows and need no preparation.
    if (c.reply != Packet::LOGIN_REP && c.reply != Packet::TOKEN_LOGIN_REP) {
      ASSERT_EQ(TokenLogin(g, server.IssueToken("ann")), Packet::TokenLoginRep::SUCCESS);
      ASSERT_TRUE(g.Next(Packet::GAMEREADY_NTF));
      g.Forget();  // the time sync
    }
    // Set after the preparation, so that the login above has run without a forced code. From here
    // until it is cleared, the request below gets this code although it is valid.
    ASSERT_TRUE(server.SetReplyErrorCode(c.reply, c.code));
    // Stays -1 when no code is read, which no row expects, so a reply left out of the switch would
    // fail the comparison.
    int got = -1;
    switch (c.reply) {
      case Packet::LOGIN_REP: {
        Packet::LoginReq req;
        req.set_account("ann");
        req.set_password("pw");
        g.Send(Packet::LOGIN_REQ, req);
        auto rep = g.Await<Packet::LoginRep>(c.reply);
        ASSERT_TRUE(rep);
        EXPECT_FALSE(rep->has_token());
        got = rep->errcode();
        break;
      }
      case Packet::TOKEN_LOGIN_REP:
        got = TokenLogin(g, server.IssueToken("ann"));
        break;
      case Packet::LISTROLE_REP: {
        g.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
        auto rep = g.Await<Packet::ListRoleRep>(c.reply);
        ASSERT_TRUE(rep);
        // The account does own a role; a forced error must not carry the list along with it.
        EXPECT_EQ(rep->rolelist_size(), 0);
        got = rep->errcode();
        break;
      }
      case Packet::CREATEROLE_REP: {
        Packet::CreateRoleReq req;
        req.set_nickname("new");
        g.Send(Packet::CREATEROLE_REQ, req);
        auto rep = g.Await<Packet::CreateRoleRep>(c.reply);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->roleid(), 0u);
        got = rep->errcode();
        break;
      }
      case Packet::REMOVEROLE_REP: {
        Packet::RemoveRoleReq req;
        // This names the existing role, so without the forced code the removal would succeed. The
        // check after the switch shows that the role is still there.
        req.set_roleid(role);
        g.Send(Packet::REMOVEROLE_REQ, req);
        auto rep = g.Await<Packet::RemoveRoleRep>(c.reply);
        ASSERT_TRUE(rep);
        got = rep->errcode();
        break;
      }
      case Packet::ENTERROLE_REP: {
        Packet::EnterRoleReq req;
        req.set_roleid(role);
        g.Send(Packet::ENTERROLE_REQ, req);
        auto rep = g.Await<Packet::EnterRoleRep>(c.reply);
        ASSERT_TRUE(rep);
        got = rep->errcode();
        break;
      }
    }
    EXPECT_EQ(got, c.code);
    // Nothing follows a refusal (no time sync, no ready notice, no player data).
    g.Send(Packet::CLIENT_PING, Packet::ClientPing());
    EXPECT_EQ(g.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
    // Code 0 turns the switch off again. Without this the forced token-login error would still be
    // active for the role rows, whose preparation needs a successful token login.
    EXPECT_TRUE(server.SetReplyErrorCode(c.reply, 0));
    ASSERT_EQ(server.RolesOf("ann").size(), 1u);
    EXPECT_EQ(server.RolesOf("ann")[0].id(), role);
  }
  // Only the replies' own codes are taken.
  EXPECT_FALSE(server.SetReplyErrorCode(Packet::LISTROLE_REP, 3));
  // The number 3 lies between codes that the login reply does use, so a plain range check would
  // wrongly accept it. The last call names a packet that has no such switch.
  EXPECT_FALSE(server.SetReplyErrorCode(Packet::LOGIN_REP, 3));
  EXPECT_FALSE(server.SetReplyErrorCode(Packet::LOGIN_REP, -1));
  EXPECT_FALSE(server.SetReplyErrorCode(Packet::GAMEREADY_NTF, 1));
}

// --- logout and pings ----------------------------------------------------

TEST_F(GameServerTest, LogoutNoticesCarryTheirReasonAndPingsCanGoUnanswered) {
  for (auto reason : {Packet::LogoutNtf::LOGOUT_ACTIVE, Packet::LogoutNtf::LOGOUT_KICKOUT,
                      Packet::LogoutNtf::LOGOUT_REPLACE, Packet::LogoutNtf::LOGOUT_CLOSE,
                      Packet::LogoutNtf::LOGOUT_UNKNOWN}) {
    SCOPED_TRACE(reason);
    // Each reason needs a new entry because the notice before it ended the connection.
    auto c = Enter("ann");
    ASSERT_TRUE(server.SendLogout(reason));
    auto ntf = c->Await<Packet::LogoutNtf>(Packet::LOGOUT_NTF);
    ASSERT_TRUE(ntf);
    EXPECT_EQ(ntf->reason(), reason);
    // The client object is still open here and the short login connection is long closed, so
    // reaching zero means that the server closed its side.
    ASSERT_TRUE(server.WaitForOpenConnections(0));  // closed after the notice
  }
  // A logout request is answered with an active logout, then the close.
  auto c = Enter("ann");
  c->Send(Packet::LOGOUT_REQ, Packet::LogoutReq());
  auto ntf = c->Await<Packet::LogoutNtf>(Packet::LOGOUT_NTF);
  ASSERT_TRUE(ntf);
  EXPECT_EQ(ntf->reason(), Packet::LogoutNtf::LOGOUT_ACTIVE);
  ASSERT_TRUE(server.WaitForOpenConnections(0));
  server.SetLogoutReason(Packet::LogoutNtf::LOGOUT_REPLACE);  // or the reason chosen
  // The assignment replaces the earlier client, whose connection the server has already closed;
  // the chosen reason applies to logout requests on new connections too.
  c = Enter("ann");
  c->Send(Packet::LOGOUT_REQ, Packet::LogoutReq());
  ntf = c->Await<Packet::LogoutNtf>(Packet::LOGOUT_NTF);
  ASSERT_TRUE(ntf);
  EXPECT_EQ(ntf->reason(), Packet::LogoutNtf::LOGOUT_REPLACE);
  ASSERT_TRUE(server.WaitForOpenConnections(0));
  EXPECT_FALSE(server.SendLogout(Packet::LogoutNtf::LOGOUT_CLOSE));  // no one to tell

  auto p = Enter("ann");
  p->Send(Packet::SERVER_PING, Packet::ServerPing());
  EXPECT_TRUE(p->Next(Packet::SERVER_PING));
  server.SetAnswerPings(false);
  // Read before the ping is sent. Taken afterwards, the count might already include the ping, and
  // the wait below would then expect a packet that never comes.
  const std::size_t before = server.ReceivedCount();
  p->Send(Packet::CLIENT_PING, Packet::ClientPing());
  // The first ping must have reached the server while answers are off. Without this wait it could
  // be handled after they are switched on again and be answered as well.
  ASSERT_TRUE(server.WaitForReceived(before + 1));
  server.SetAnswerPings(true);
  p->Send(Packet::CLIENT_PING, Packet::ClientPing());
  ASSERT_TRUE(p->Next(Packet::CLIENT_PING));
  // No waiting is needed: an answer to the first ping would have come ahead of the second one's on
  // the same connection, so it would be here by now.
  EXPECT_FALSE(p->Next(Packet::CLIENT_PING, std::chrono::milliseconds(0)));  // one answer for two pings
}

// --- the packet log --------------------------------------------------------

std::vector<std::string> CreatedNames(const std::vector<GameServer::Received>& record) {
  std::vector<std::string> names;
  for (const auto& r : record) {
    // Dropped requests were never carried out and are left out. Repeated ones are kept on purpose,
    // so a name handled twice shows up twice.
    if (r.id != Packet::CREATEROLE_REQ || r.dropped) continue;
    names.push_back(net::PacketSerializer::Deserialize<Packet::CreateRoleReq>(r.body)->nickname());
  }
  return names;
}

TEST_F(GameServerTest, ThePacketLogShowsNothingLostOrDoubledAcrossADropAndAReverification) {
  const Packet::Token token = TokenFor("ann");
  // The login packet is already in the log. Counting from here lets the rest of the test speak of
  // game packets only.
  const std::size_t loginPackets = server.ReceivedCount();
  WireClient c(server.gamePort());
  ASSERT_TRUE(c.Connect());
  ASSERT_EQ(TokenLogin(c, token), Packet::TokenLoginRep::SUCCESS);
  Packet::CreateRoleReq create;
  create.set_nickname("a");
  c.Send(Packet::CREATEROLE_REQ, create);
  ASSERT_TRUE(c.Next(Packet::CREATEROLE_REP));
  const std::uint16_t acked = c.lastAck;
  // The token login went out as number 1 and the request for "a" as number 2, so the reply
  // acknowledges 2.
  EXPECT_EQ(acked, 2);

  // The reply to "b" is held back (the client sees no acknowledgement of
  // it) and "c" is lost with the connection.
  server.HoldReplies(true);
  create.set_nickname("b");
  const std::uint16_t bSeq = c.Send(Packet::CREATEROLE_REQ, create);
  // The three packets are the token login, "a" and "b". The drop must not be armed until "b" has
  // been received, or "b" could be the packet that is lost with the connection.
  ASSERT_TRUE(server.WaitForReceived(loginPackets + 3));
  server.DropAfterPackets(1);
  create.set_nickname("c");
  const std::uint16_t cSeq = c.Send(Packet::CREATEROLE_REQ, create);
  // The server closes the connection after one more packet, which is "c", so zero open connections
  // means that "c" has arrived and been discarded.
  ASSERT_TRUE(server.WaitForOpenConnections(0));
  // Replies have to flow again before the new connection logs in, since its token-login reply
  // would otherwise be held back too.
  server.HoldReplies(false);
  c.Close();

  // The client re-verifies on a new connection: sequence 1, acknowledging
  // what it had; the server's answer acknowledges "b", the last it took.
  WireClient r(server.gamePort());
  ASSERT_TRUE(r.Connect());
  // Carries the old connection's receive position over, so that the new one acknowledges what the
  // client really had, which does not include the reply to "b".
  r.recvSeq = c.recvSeq;
  ASSERT_EQ(TokenLogin(r, token, false), Packet::TokenLoginRep::SUCCESS);
  EXPECT_EQ(r.lastAck, bSeq);
  // It sends again what that leaves unacknowledged, with fresh numbers.
  r.sendSeq = r.lastAck;
  create.set_nickname("c");
  // The counter was set back to 3, the number of "b", so this goes out as 4, the number that "c"
  // had when it was lost.
  const std::uint16_t resent = r.Send(Packet::CREATEROLE_REQ, create);
  EXPECT_EQ(resent, cSeq);
  auto rep = r.Await<Packet::CreateRoleRep>(Packet::CREATEROLE_REP);
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->nickname(), "c");
  EXPECT_EQ(r.lastAck, resent);

  const auto all = server.ReceivedPackets();
  std::vector<GameServer::Received> game(all.begin() + static_cast<std::ptrdiff_t>(loginPackets), all.end());
  // Four packets came on the first game connection (token login, "a", "b" and the dropped "c") and
  // two on the second (token login and "c" again).
  ASSERT_EQ(game.size(), 6u);
  struct Row {
    std::uint16_t id, seq;
    bool dropped;
  };
  const Row rows[] = {{Packet::TOKEN_LOGIN_REQ, 1, false}, {Packet::CREATEROLE_REQ, 2, false},
                      {Packet::CREATEROLE_REQ, 3, false},  {Packet::CREATEROLE_REQ, 4, true},
                      {Packet::TOKEN_LOGIN_REQ, 1, false}, {Packet::CREATEROLE_REQ, 4, false}};
  for (std::size_t i = 0; i < game.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game[i].id, rows[i].id);
    EXPECT_EQ(game[i].seq, rows[i].seq);
    EXPECT_EQ(game[i].dropped, rows[i].dropped);
    // Numbers 1 and 4 both occur twice without being repeats: the second 1 is the re-verification,
    // and the first 4 was dropped, so the server never took it.
    EXPECT_FALSE(game[i].repeated);
    EXPECT_EQ(game[i].listener, devtools::Listener::Game);
    // Connections are numbered in the order they came: the login was 1, so the first four game
    // packets belong to 2 and the remaining two to 3.
    EXPECT_EQ(game[i].connection, i < 4 ? 2 : 3);
  }
  EXPECT_EQ(CreatedNames(game), (std::vector<std::string>{"a", "b", "c"}));
  std::vector<std::string> stored;
  for (const auto& role : server.RolesOf("ann")) stored.push_back(role.nickname());
  // The log shows what was received and this shows what was carried out; each role exists exactly
  // once, "b" included, though its reply never reached the client.
  EXPECT_EQ(stored, (std::vector<std::string>{"a", "b", "c"}));

  // A client that sent "b" again under its old number would show in the log.
  create.set_nickname("b");
  r.SendAs(Packet::CREATEROLE_REQ, create, bSeq);
  // The reply proves that the request has been logged, so the last entry read next is this one. It
  // also shows that the server marks a repeat but still answers it.
  ASSERT_TRUE(r.Next(Packet::CREATEROLE_REP));
  const auto last = server.ReceivedPackets().back();
  EXPECT_TRUE(last.repeated);
  // The length printed is the second argument, not something taken from the record. The
  // acknowledgement is copied from the entry because its value depends on how many packets the
  // client had received.
  EXPECT_EQ(GameServer::LogLine(last, 12), "[GameServer] recv id=9 seq=3 ack=" + std::to_string(last.ack) +
                                               " len=12 conn=3 port=game repeated");
}

TEST_F(GameServerTest, TheRecordKeepsNoPasswordOrSignature) {
  auto rep = Login("ann", "hunter2");
  ASSERT_TRUE(rep);
  WireClient g(server.gamePort());
  ASSERT_TRUE(g.Connect());
  ASSERT_EQ(TokenLogin(g, rep->token()), Packet::TokenLoginRep::SUCCESS);
  const auto record = server.ReceivedPackets();
  // The login request comes first and the token login second, so the indices below are fixed.
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].listener, devtools::Listener::Login);
  // The stored body still parses, and the account and zone are intact: only the secret fields are
  // blanked, so the log stays useful for tracing a login.
  auto login = net::PacketSerializer::Deserialize<Packet::LoginReq>(record[0].body);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->account(), "ann");
  EXPECT_EQ(login->zone(), 3);
  EXPECT_TRUE(login->password().empty());
  auto verify = net::PacketSerializer::Deserialize<Packet::TokenLoginReq>(record[1].body);
  ASSERT_TRUE(verify);
  EXPECT_TRUE(verify->isfirst());
  EXPECT_EQ(verify->token().accid(), rep->token().accid());
  EXPECT_TRUE(verify->token().signature().empty());
  // Empty fields alone would not rule out a copy elsewhere in the body, so the raw bytes are
  // searched for both secrets as well.
  for (const auto& r : record) {
    const std::string bytes(r.body.begin(), r.body.end());
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
    EXPECT_EQ(bytes.find(rep->token().signature()), std::string::npos);
  }
}

// --- bad input --------------------------------------------------------------

TEST_F(GameServerTest, BadInputIsDroppedAndTheServerGoesOn) {
  server.AddAccount("ann", "pw");
  // Builds a raw packet from a head of six bytes and an arbitrary body. It bypasses the client's
  // message encoder, which could not be made to produce malformed bodies.
  auto packet = [](std::uint16_t id, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> p(6);
    net::PacketHead(id, 1, 0).WriteTo(p.data());
    p.insert(p.end(), body.begin(), body.end());
    return p;
  };
  const std::vector<std::vector<std::uint8_t>> bad = {
      packet(Packet::LOGIN_REQ, {0x1A, 0x05, 0x61}),              // a field cut off
      packet(Packet::LOGIN_REQ, {0x30, 0x09}),                     // a mode outside its enumeration
      packet(Packet::TOKEN_LOGIN_REQ, {0x0A, 0x7F, 0x01}),         // a token running past the end
      packet(Packet::TOKEN_LOGIN_REQ, {0x0A, 0x02, 0x10, 0x00}),   // a token without an account id
      packet(Packet::CREATEROLE_REQ, {0xFF, 0xFF, 0xFF}),
      packet(Packet::QUEUEINFO_REQ, {0x08, 0x01}),
      packet(60000, {1, 2, 3}),
      {1, 2, 3},  // shorter than a packet head
  };
  // Both listeners get the same list, each on a single connection, so one bad packet must not
  // spoil the handling of those after it.
  for (int port : {server.loginPort(), server.gamePort()}) {
    WireClient c(port);
    ASSERT_TRUE(c.Connect());
    for (const auto& p : bad) c.SendRaw(p);
    Packet::LoginReq huge;
    // Unlike the raw packets this is a well-formed message, only with a name of 60000 characters,
    // so it tests size and not syntax.
    huge.set_account(std::string(60000, 'x'));
    c.Send(Packet::LOGIN_REQ, huge);
    c.Send(Packet::CLIENT_PING, Packet::ClientPing());
    const auto ids = c.IdsUntil(Packet::CLIENT_PING);
    ASSERT_FALSE(ids.empty());
    // Refusals may come before the ping's answer, so only the last id is fixed. The answer shows
    // that the connection survived the whole list.
    EXPECT_EQ(ids.back(), Packet::CLIENT_PING);
  }
  // Still serving whole logins.
  auto rep = Login("ann", "pw");
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->errcode(), Packet::LoginRep::SUCCESS);
}

TEST(AccountFile, ParsesAnObjectOfNamesToPasswordsAndRefusesAnythingElse) {
  std::string error;
  // An empty password is accepted here, while an empty account name is refused below.
  auto ok = devtools::ParseAccounts(R"({"dev": "pw", "ann": ""})", &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->size(), 2u);
  struct Bad {
    const char* json;
    const char* error;
  };
  // The messages are compared word for word. Cut-off text and an empty string count as no JSON at
  // all, while an array is valid JSON of the wrong shape and gets a message of its own.
  const Bad bad[] = {
      {"{\"dev\": ", "not JSON"},
      {"[\"dev\"]", "not a JSON object of account names to passwords"},
      {"{\"dev\": 5}", "the password of 'dev' is not a string"},
      {"{\"\": \"pw\"}", "an account name is empty"},
      {"", "not JSON"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.json);
    // Emptied before every call, so that a row which set no message would fail instead of passing
    // on the text of the row before.
    error.clear();
    EXPECT_FALSE(devtools::ParseAccounts(b.json, &error));
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace
