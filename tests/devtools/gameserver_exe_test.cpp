// The gameserver executable as a developer starts it: its two port lines,
// its key option, its packet log, its switches and files, and its stop on
// SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devtools/gameserver/game_server.h"
#include "engine/core/clock.h"
#include "login.pb.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "net/packet_serializer.h"
#include "net/tcp_client.h"
#include "packet_id.pb.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wire_client.h"

namespace {

using test_support::Process;

// Runs the built server as a child process and checks it from outside, through its output, its
// exit status and real TCP connections. Started launches it and reads the ports from its first two
// lines. LogIn then fetches a token on the login port, and TokenLogin presents that token on a
// second connection to the game port, which later requests go on using. Tests that inspect the
// remaining output or the error text stop the process first and read afterwards.
const std::string kExe = std::string(ZQ_BINARY_DIR) + "/src/devtools/gameserver";
// The client's shipped session settings; the tests run outside the source
// tree, where the server's default path names nothing.
const std::string kNetConfig = std::string(ZQ_SOURCE_DIR) + "/data/Resources/NetConfig.json";

TEST(GameServerExecutable, ListensOnAnOsPortWithTheGivenKeyAndLogsEachPacket) {
  Process server({kExe, "--port", "0", "--key", "0102030405060708"});
  const std::string first = server.Line();
  const std::string second = server.Line();
  const std::string prefix = "listening on 127.0.0.1:";
  // rfind(prefix, 0) == 0 is a starts-with test. It has to hold before the stoi calls below, since
  // substr throws on a line shorter than the prefix and stoi throws where no digits follow.
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
  // stoi stops at the first non-digit, so "40001 (game)" gives 40001.
  const int gamePort = std::stoi(first.substr(prefix.size()));
  const int port = std::stoi(second.substr(prefix.size()));
  ASSERT_GT(gamePort, 0);
  ASSERT_GT(port, 0);
  EXPECT_NE(port, gamePort);
  // Rebuilding the whole line from the parsed number also rules out stray text between the port
  // and its label, which stoi would have passed over.
  EXPECT_EQ(first, prefix + std::to_string(gamePort) + " (game)");
  EXPECT_EQ(second, prefix + std::to_string(port) + " (login)");

  net::TcpClient client("127.0.0.1", port, true);
  client.SetKey(*net::NetConfig::ParseSessionKey("0102030405060708"));
  ASSERT_TRUE(client.Connect());
  Packet::LoginReq req;
  req.set_account("dev");
  req.set_mode(Packet::LoginReq::MODE_LOGIN_REGISTER);
  // Id 3, sequence 1 and ack 0 are the values that the log line and the reply's ack are checked
  // against below.
  net::PacketData packet(net::PacketHead(3, 1, 0), *net::PacketSerializer::Serialize(req));
  client.Send(packet.ToArray());

  // The compared text ends at "len=", so the size of the serialized request is not pinned here.
  EXPECT_EQ(server.Line().rfind("[GameServer] recv id=3 seq=1 ack=0 len=", 0), 0u);
  std::vector<std::uint8_t> reply;
  // Polls about once a millisecond for at least three seconds. If nothing comes, reply keeps its
  // initial empty state and the size check below ends the test before the packet is parsed.
  for (int i = 0; i < 3000 && !client.DequeuePacket(reply); ++i) usleep(1000);
  ASSERT_GE(reply.size(), 6u);
  net::PacketData rep(reply);
  EXPECT_EQ(rep._head._id, 4);
  // The reply acknowledges the request's sequence number, 1.
  EXPECT_EQ(rep._head._ack, 1);
  auto login = net::PacketSerializer::Deserialize<Packet::LoginRep>(rep._body);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->errcode(), Packet::LoginRep::SUCCESS);
  EXPECT_EQ(login->token().accname(), "dev");

  client.Close();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(GameServerExecutable, RefusesAMalformedKey) {
  // The first key is too short; the second has the full 16 characters but begins with two that are
  // not hex digits. Both must end the process with status 2.
  for (const char* bad : {"0102", "zz02030405060708"}) {
    Process server({kExe, "--key", bad});
    EXPECT_EQ(server.Wait(), 2) << bad;
  }
}

// A started executable and the two ports it announced.
struct Started {
  // The lambda runs inside the member initializer because process needs its complete argument list
  // when it is constructed. Started({"--queue", "2"}) therefore runs the executable with --queue 2
  // --net-config and the shipped file's path. Pass false for shippedSettings when a test must
  // control the settings file itself.
  explicit Started(std::vector<std::string> args, bool shippedSettings = true) : process([&] {
    args.insert(args.begin(), kExe);
    if (shippedSettings) args.insert(args.end(), {"--net-config", kNetConfig});
    return args;
  }()) {
    const std::string prefix = "listening on 127.0.0.1:";
    // The order of the two reads matters: the game line is printed first and the login line
    // second, and the declarators are evaluated left to right.
    const std::string game = process.Line(), login = process.Line();
    // A line without the prefix, such as an empty one from a server that did not start, leaves the
    // port at 0 instead of making stoi throw in the constructor.
    if (game.rfind(prefix, 0) == 0) gamePort = std::stoi(game.substr(prefix.size()));
    if (login.rfind(prefix, 0) == 0) loginPort = std::stoi(login.substr(prefix.size()));
  }
  Process process;
  // 0 means that no port was announced. These initializers run before the constructor's body, so
  // the ports parsed there stay.
  int gamePort = 0, loginPort = 0;
};

Packet::LoginReq LoginOf(const std::string& name, const std::string& password,
                         Packet::LoginReq::Mode mode = Packet::LoginReq::MODE_LOGIN_REGISTER) {
  Packet::LoginReq req;
  req.set_account(name);
  req.set_password(password);
  req.set_mode(mode);
  return req;
}

// Uses a connection of its own that ends with the call; the returned token is what carries the
// login over to the game port. The result is null both when the connection fails and when no reply
// arrives, so callers assert it before reading it.
std::unique_ptr<Packet::LoginRep> LogIn(int port, const Packet::LoginReq& req) {
  test_support::WireClient c(port);
  if (!c.Connect()) return nullptr;
  c.Send(Packet::LOGIN_REQ, req);
  return c.Await<Packet::LoginRep>(Packet::LOGIN_REP);
}

// Returns the reply's error code, or -1 when no reply came. The connection belongs to the caller
// and is left open, so further requests can follow on it.
int TokenLogin(test_support::WireClient& c, const Packet::Token& token) {
  Packet::TokenLoginReq req;
  *req.mutable_token() = token;
  req.set_isfirst(true);
  c.Send(Packet::TOKEN_LOGIN_REQ, req);
  auto rep = c.Await<Packet::TokenLoginRep>(Packet::TOKEN_LOGIN_REP);
  return rep ? rep->errcode() : -1;
}

TEST(GameServerExecutable, SwitchesAndFilesOfTheCommandLine) {
  test_support::TempDir tmp{"zq_gameserver_"};
  tmp.Write("accounts.json", R"({"ann": "right"})");
  // One server run: its arguments, the login sent to it, and the codes expected from the login and
  // from the token login after it.
  struct Case {
    std::vector<std::string> args;
    Packet::LoginReq login;
    int loginCode;
    int tokenCode;  // -1: no token login
  };
  const auto ONLY = Packet::LoginReq::MODE_LOGIN_ONLY;
  const std::string accounts = tmp.str("accounts.json");
  // The rows play the register setting against the request's mode. Bob is an unknown account:
  // "never" refuses him even in the registering mode, "always" admits him even in the login-only
  // mode, and with no option the mode decides, as with "by-mode". An error can be given by name or
  // by number: "5" must come back as NUMLIMIT_ERROR.
  const Case cases[] = {
      {{"--login-error", "PASSWORD_ERROR"}, LoginOf("ann", "x"), Packet::LoginRep::PASSWORD_ERROR, -1},
      {{"--login-error", "5"}, LoginOf("ann", "x"), Packet::LoginRep::NUMLIMIT_ERROR, -1},
      {{"--accounts", accounts, "--register", "never"}, LoginOf("ann", "right"), Packet::LoginRep::SUCCESS,
       Packet::TokenLoginRep::SUCCESS},
      {{"--accounts", accounts}, LoginOf("ann", "wrong"), Packet::LoginRep::PASSWORD_ERROR, -1},
      {{"--accounts", accounts, "--register", "never"}, LoginOf("bob", "pw"), Packet::LoginRep::FIRSTCREATE_ERROR, -1},
      {{}, LoginOf("bob", "pw", ONLY), Packet::LoginRep::FIRSTCREATE_ERROR, -1},  // by mode, by default
      {{"--register", "always"}, LoginOf("bob", "pw", ONLY), Packet::LoginRep::SUCCESS, Packet::TokenLoginRep::SUCCESS},
      {{"--register", "by-mode"}, LoginOf("bob", "pw"), Packet::LoginRep::SUCCESS, Packet::TokenLoginRep::SUCCESS},
      {{"--token-error", "LOAD_ERROR"}, LoginOf("bob", "pw"), Packet::LoginRep::SUCCESS,
       Packet::TokenLoginRep::LOAD_ERROR},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // Lives for one pass of the loop, so accounts registered in one case cannot affect the next.
    Started server(c.args);
    ASSERT_GT(server.loginPort, 0);
    auto rep = LogIn(server.loginPort, c.login);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->errcode(), c.loginCode);
    // Rows with -1 expect a refused login, so there is no token to present on the game port.
    if (c.tokenCode < 0) continue;
    test_support::WireClient g(server.gamePort);
    ASSERT_TRUE(g.Connect());
    EXPECT_EQ(TokenLogin(g, rep->token()), c.tokenCode);
  }
}

TEST(GameServerExecutable, TokensLiveForTheGivenSeconds) {
  Started server({"--token-lifetime", "60"});
  // The server stamps the token at some moment between the two readings, so the expiry must lie
  // between both readings plus 60 seconds. With readings of 1000 and 1040 ms, 61000 to 61040 is
  // accepted. This needs the test and the server to share the machine's wall clock.
  const std::int64_t before = engine::SystemClock().WallMillis();
  auto rep = LogIn(server.loginPort, LoginOf("ann", "pw"));
  const std::int64_t after = engine::SystemClock().WallMillis();
  ASSERT_TRUE(rep);
  const auto expiry = static_cast<std::int64_t>(rep->token().expirytime());
  EXPECT_GE(expiry, before + 60000);
  EXPECT_LE(expiry, after + 60000);
}

TEST(GameServerExecutable, AnswersALogoutRequestWithTheChosenReason) {
  Started server({"--logout-reason", "LOGOUT_KICKOUT"});
  auto rep = LogIn(server.loginPort, LoginOf("ann", "pw"));
  ASSERT_TRUE(rep);
  test_support::WireClient g(server.gamePort);
  ASSERT_TRUE(g.Connect());
  // The logout request goes over a connection that has already been admitted by its token.
  ASSERT_EQ(TokenLogin(g, rep->token()), Packet::TokenLoginRep::SUCCESS);
  g.Send(Packet::LOGOUT_REQ, Packet::LogoutReq());
  auto ntf = g.Await<Packet::LogoutNtf>(Packet::LOGOUT_NTF);
  ASSERT_TRUE(ntf);
  EXPECT_EQ(ntf->reason(), Packet::LogoutNtf::LOGOUT_KICKOUT);
}

TEST(GameServerExecutable, HoldsTheQueueAndDropsOnTheChosenPacket) {
  // The drop count runs across both ports and connections: the login is packet 1, and the game
  // connection's first packet is number 2.
  Started server({"--queue", "2", "--hold-queue", "--drop-after", "4"});
  auto rep = LogIn(server.loginPort, LoginOf("ann", "pw"));  // packet 1
  ASSERT_TRUE(rep);
  test_support::WireClient g(server.gamePort);
  ASSERT_TRUE(g.Connect());
  ASSERT_EQ(TokenLogin(g, rep->token()), Packet::TokenLoginRep::SUCCESS);  // packet 2
  // This sync follows the token login without being asked for; the one after it answers the
  // explicit request. Both show 2, which is how holding the queue becomes visible.
  auto first = g.Await<Packet::QueueInfoSync>(Packet::QUEUEINFO_SYNC);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->waitnum(), 2);
  g.Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq());  // packet 3
  auto held = g.Await<Packet::QueueInfoSync>(Packet::QUEUEINFO_SYNC);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->waitnum(), 2);
  g.Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq());  // packet 4: lost with the connection
  // The drop is noticed asynchronously, so the test waits up to about three seconds for it.
  for (int i = 0; i < 3000 && g.Connected(); ++i) usleep(1000);
  EXPECT_FALSE(g.Connected());
  // A zero wait looks just at what has already arrived: the dropped request must have left no
  // answer behind.
  EXPECT_FALSE(g.Next(Packet::QUEUEINFO_SYNC, std::chrono::milliseconds(0)));
  EXPECT_EQ(server.process.Stop(SIGTERM), 0);
  std::vector<std::string> lines;  // the packet log among the other lines
  for (const auto& l : server.process.RestOfOutput())
    if (l.rfind("[GameServer] recv ", 0) == 0) lines.push_back(l);
  // The dropped packet is logged too, hence four lines and not three.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("recv id=3 seq=1 ack=0"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" conn=1 port=login"), std::string::npos) << lines[0];
  // The sequence starts again at 1 because this is a new connection, which conn=2 confirms.
  EXPECT_NE(lines[1].find("recv id=5 seq=1 ack=0"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" conn=2 port=game"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("recv id=21 seq=2 ack=3"), std::string::npos) << lines[2];
  // The ack is one higher than in the line before, after the one further sync received between the
  // two requests.
  EXPECT_NE(lines[3].find("recv id=21 seq=3 ack=4"), std::string::npos) << lines[3];
  // " dropped" is 8 characters long. The filter above admits just lines that begin with an
  // 18-character prefix, so the subtraction cannot wrap around.
  EXPECT_EQ(lines[3].substr(lines[3].size() - 8), " dropped");
}

TEST(GameServerExecutable, SignsWithTheSecretOfItsFileAndNeverPrintsASecret) {
  test_support::TempDir tmp{"zq_gameserver_"};
  const std::string secret = "s3cret-signing-key-of-the-test";
  const std::string password = "hunter2-of-the-test";
  // The second line checks that the secret ends at the first line break: the comparison below
  // signs with the first line alone, without its newline.
  tmp.Write("secret.txt", secret + "\nignored second line\n");
  tmp.Write("accounts.json", "{\"ann\": \"" + password + "\"}");
  Started server({"--token-secret-file", tmp.str("secret.txt"), "--accounts", tmp.str("accounts.json"), "--key",
                  "0102030405060708"});
  const auto key = *net::NetConfig::ParseSessionKey("0102030405060708");
  // The server was given --key, so both clients of this test must be built with that same key.
  test_support::WireClient l(server.loginPort, key);
  ASSERT_TRUE(l.Connect());
  l.Send(Packet::LOGIN_REQ, LoginOf("ann", password));
  auto rep = l.Await<Packet::LoginRep>(Packet::LOGIN_REP);
  ASSERT_TRUE(rep);
  ASSERT_EQ(rep->errcode(), Packet::LoginRep::SUCCESS);
  const Packet::Token& t = rep->token();

  // The signature is the one that secret gives, not the built-in one's.
  devtools::GameServerOptions same;
  same.tokenSecret = secret;
  // Issues the token again in the test's own process, for the same account and expiry, so that the
  // secret is the one input that can make the signatures differ.
  EXPECT_EQ(devtools::GameServer(same).IssueToken("ann", t.expirytime()).signature(), t.signature());
  EXPECT_NE(devtools::GameServer().IssueToken("ann", t.expirytime()).signature(), t.signature());

  test_support::WireClient g(server.gamePort, key);
  ASSERT_TRUE(g.Connect());
  EXPECT_EQ(TokenLogin(g, t), Packet::TokenLoginRep::SUCCESS);
  Packet::Token forged = t;
  // Changes the name but keeps the signature issued for "ann". Sent on the connection that has
  // just been accepted, it shows that an earlier success does not spare a later token its check.
  forged.set_accname("root");
  EXPECT_EQ(TokenLogin(g, forged), Packet::TokenLoginRep::VERIFY_ERROR);

  EXPECT_EQ(server.process.Stop(SIGTERM), 0);
  std::vector<std::string> out = server.process.RestOfOutput();
  const std::string err = server.process.Errors();
  // Without this, the search below would pass on empty output. The three packets are one login and
  // two token logins.
  ASSERT_GE(out.size(), 3u);  // a line per packet at least
  EXPECT_EQ(err.find("built-in secret"), std::string::npos) << err;  // its own secret: no warning
  // Adds the error text to the lines so that one loop searches both streams.
  out.push_back(err);
  for (const std::string& line : out) {
    for (const std::string& s : {secret, password, t.signature(), std::string("0102030405060708")})
      EXPECT_EQ(line.find(s), std::string::npos) << line;
  }
}

// --drop-after with several counts drops the connection on each of those
// packets: here on the role list's request and on its resend after the
// reconnection; the third connection gets its answer.
TEST(GameServerExecutable, DropsOnEachOfTheChosenPackets) {
  Started server({"--drop-after", "3,5"});
  auto rep = LogIn(server.loginPort, LoginOf("ann", "pw"));  // packet 1
  ASSERT_TRUE(rep);
  // The same token is presented on all three connections, so a drop must not use it up.
  for (int connection = 1; connection <= 3; ++connection) {
    SCOPED_TRACE(connection);
    test_support::WireClient g(server.gamePort);
    ASSERT_TRUE(g.Connect());
    ASSERT_EQ(TokenLogin(g, rep->token()), Packet::TokenLoginRep::SUCCESS);  // packets 2, 4, 6
    g.Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());                      // packets 3, 5, 7
    if (connection == 3) {
      EXPECT_TRUE(g.Await<Packet::ListRoleRep>(Packet::LISTROLE_REP));
      continue;
    }
    for (int i = 0; i < 3000 && g.Connected(); ++i) usleep(1000);
    EXPECT_FALSE(g.Connected());
    EXPECT_FALSE(g.Next(Packet::LISTROLE_REP, std::chrono::milliseconds(0)));
  }
  EXPECT_EQ(server.process.Stop(SIGTERM), 0);
  std::vector<bool> dropped;
  for (const auto& l : server.process.RestOfOutput())
    if (l.rfind("[GameServer] recv ", 0) == 0) dropped.push_back(l.size() > 8 && l.substr(l.size() - 8) == " dropped");
  // Seven packets arrive: one login, then two on each of three connections. Counting from 1,
  // numbers 3 and 5 are marked, which are indexes 2 and 4 here.
  EXPECT_EQ(dropped, (std::vector<bool>{false, false, true, false, true, false, false}));
}

// The session key comes from the settings file the clients share, unless
// --key names one; a file that cannot serve is a clear error.
TEST(GameServerExecutable, TakesTheSessionKeyFromItsSettingsFile) {
  test_support::TempDir tmp{"zq_gameserver_"};
  const std::string other = "0102030405060708";
  // The raw strings end at the parenthesis and quote, so the pieces join into {"session_key":
  // "0102030405060708"}.
  tmp.Write("other.json", R"({"session_key": ")" + other + R"("})");
  tmp.Write("broken.json", R"({"session_key": "short"})");
  const auto otherKey = *net::NetConfig::ParseSessionKey(other);
  tmp.Write("keyless.json", "{}");
  const auto shipped = test_support::ShippedSessionKey();
  // Both keys are tried against other.json, so the refused row shows that the file's key is really
  // in force. The row after it adds --key with the shipped key, which must win over the file.
  const struct {
    std::vector<std::string> args;
    net::NetConfig::SessionKey clientKey;
    bool answered;
  } rows[] = {
      {{"--net-config", kNetConfig}, shipped, true},
      {{"--net-config", tmp.str("other.json")}, otherKey, true},
      {{"--net-config", tmp.str("other.json")}, shipped, false},
      {{"--net-config", tmp.str("other.json"), "--key", net::NetConfig::FormatSessionKey(shipped)}, shipped, true},
      {{"--key", other}, otherKey, true},  // no file needed then
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1] + (row.answered ? " answered" : " not answered"));
    // No settings file is added here: the rows name their own, and the last one has to work with
    // none.
    Started server(row.args, false);
    ASSERT_GT(server.loginPort, 0);
    test_support::WireClient c(server.loginPort, row.clientKey);
    // Connecting succeeds even with the wrong key; the mismatch shows once a packet has been sent.
    ASSERT_TRUE(c.Connect());
    c.Send(Packet::LOGIN_REQ, LoginOf("dev", "pw"));
    auto rep = c.Await<Packet::LoginRep>(Packet::LOGIN_REP);
    EXPECT_EQ(rep != nullptr, row.answered);
    c.Close();
    EXPECT_EQ(server.process.Stop(SIGTERM), 0);
    // A client with another key is told off by the connection's end, and the
    // server says why.
    EXPECT_EQ(server.process.Errors().find("session key differs from this server's") != std::string::npos,
              !row.answered);
  }
  // missing.json is never written, and an empty name makes tmp.str give the folder itself, which
  // covers a path that exists but is no file.
  for (const auto& [file, said] : {std::pair{tmp.str("missing.json"), std::string("No such file or directory")},
                                   std::pair{tmp.str("broken.json"), std::string("session_key must be 16 hex digits")},
                                   std::pair{tmp.str("keyless.json"), std::string("session_key is missing")},
                                   std::pair{tmp.str(""), std::string("it is a folder")}}) {
    // Uses Process directly because no port lines are expected: the server must end by itself with
    // status 2.
    Process server({kExe, "--net-config", file});
    EXPECT_EQ(server.Wait(), 2) << file;
    const std::string err = server.Errors();
    EXPECT_NE(err.find(said), std::string::npos) << file << ": " << err;
    EXPECT_NE(err.find("network settings " + file), std::string::npos) << err;  // the file is named
  }
}

TEST(GameServerExecutable, WarnsAtStartWhenItSignsWithTheBuiltInSecret) {
  test_support::TempDir tmp{"zq_gameserver_"};
  tmp.Write("secret.txt", "s3cret-of-the-warning-test\n");
  // --quiet must not silence the warning; naming a secret file is what removes it.
  const struct {
    std::vector<std::string> args;
    bool warned;
  } rows[] = {
      {{}, true},
      {{"--quiet"}, true},
      {{"--token-secret-file", tmp.str("secret.txt")}, false},
  };
  for (const auto& row : rows) {
    // The first row has no arguments, so args[0] may be read just for the others.
    SCOPED_TRACE(row.args.empty() ? "no arguments" : row.args[0]);
    Started server(row.args);
    // The port lines come first on standard output, warned or not.
    ASSERT_GT(server.gamePort, 0);
    ASSERT_GT(server.loginPort, 0);
    EXPECT_EQ(server.process.Stop(SIGTERM), 0);
    const std::string err = server.process.Errors();
    // Comparing the search result with the expected flag checks both directions at once: the
    // warning is present where it is due and absent where it is not.
    EXPECT_EQ(err.find("gameserver: warning: no --token-secret-file given: tokens are signed with the built-in "
                       "secret") != std::string::npos,
              row.warned)
        << err;
  }
}

}  // namespace
