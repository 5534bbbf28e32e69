// The development game server spoken to over a real socket by a peer that
// sends requests and never reads their answers: the answers waiting for it
// have a limit, past which the server ends the connection, and it serves
// the next peer. And an account's roles: a name or a list that its answers
// could not carry is refused, and the roles already made stay listed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "devtools/gameserver/game_server.h"
#include "net/frame_codec.h"
#include "net/packet.h"
#include "login.pb.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "support/shipped_session_key.h"
#include "support/wire_client.h"
#include "sync.pb.h"

namespace {

// The server as these tests run it: the shipped session key, no packet
// record.
class GameServerLimits : public ::testing::Test {
 protected:
  static devtools::GameServerOptions Options() {
    devtools::GameServerOptions o;
    o.logPackets = false;
    o.sessionKey = test_support::ShippedSessionKey();
    return o;
  }
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  devtools::GameServer server{Options()};
};

constexpr std::size_t kSendAtMost = 32u << 20;  // far past the answers any client leaves unread

TEST_F(GameServerLimits, APeerThatNeverReadsItsAnswersIsCutOffAndTheServerServesOn) {

  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // A small window, so that what the server sends waits on its side.
  int small = 4096;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(server.gamePort()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // A server that neither reads nor closes fails the test in place of
  // holding it.
  timeval tv{20, 0};
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  // Pings, each answered, a batch per send.
  net::FrameCodec codec(false);
  codec.SetKey(test_support::ShippedSessionKey());
  std::uint16_t seq = 0;
  std::size_t sent = 0;
  int err = 0;
  std::vector<std::uint8_t> batch, frame;
  while (sent < kSendAtMost) {
    batch.clear();
    for (int i = 0; i < 4096; ++i) {
      net::PacketData p(net::PacketHead(Packet::CLIENT_PING, ++seq, 0), {});
      frame.clear();
      ASSERT_TRUE(codec.Pack(p.ToArray(), frame, nullptr));
      batch.insert(batch.end(), frame.begin(), frame.end());
    }
    std::size_t at = 0;
    while (at < batch.size()) {
      const ssize_t n = ::send(s, batch.data() + at, batch.size() - at, MSG_NOSIGNAL);
      if (n < 0) break;
      at += static_cast<std::size_t>(n);
    }
    sent += at;
    if (at < batch.size()) {
      err = errno;
      break;
    }
  }
  ::close(s);
  EXPECT_LT(sent, kSendAtMost) << "the server kept every answer the peer left unread";
  EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << "the send ended with errno " << err;

  test_support::WireClient c(server.gamePort());
  ASSERT_TRUE(c.Connect());
  c.Send(Packet::CLIENT_PING, Packet::ClientPing());
  EXPECT_EQ(c.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
}

// A game connection of the account whose token login succeeded and whose
// game is ready.
std::unique_ptr<test_support::WireClient> EnterGame(devtools::GameServer& server, const std::string& name) {
  test_support::WireClient login(server.loginPort());
  if (!login.Connect()) return nullptr;
  Packet::LoginReq req;
  req.set_account(name);
  req.set_password("pw");
  req.set_mode(Packet::LoginReq::MODE_LOGIN_REGISTER);
  login.Send(Packet::LOGIN_REQ, req);
  auto rep = login.Await<Packet::LoginRep>(Packet::LOGIN_REP);
  if (!rep || rep->errcode() != Packet::LoginRep::SUCCESS) return nullptr;
  auto c = std::make_unique<test_support::WireClient>(server.gamePort());
  if (!c->Connect()) return nullptr;
  Packet::TokenLoginReq token;
  *token.mutable_token() = rep->token();
  token.set_isfirst(true);
  c->Send(Packet::TOKEN_LOGIN_REQ, token);
  auto verified = c->Await<Packet::TokenLoginRep>(Packet::TOKEN_LOGIN_REP);
  if (!verified || verified->errcode() != Packet::TokenLoginRep::SUCCESS) return nullptr;
  if (!c->Next(Packet::GAMEREADY_NTF)) return nullptr;
  return c;
}

// Letters that deflate can hardly shorten.
std::string Scrambled(std::size_t length, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> letter('!', '~');
  std::string s(length, ' ');
  for (char& ch : s) ch = static_cast<char>(letter(gen));
  return s;
}

// The answer to a creation; its code, or -1 when none came.
int Create(test_support::WireClient& c, const std::string& nickname) {
  Packet::CreateRoleReq req;
  req.set_nickname(nickname);
  req.set_role(1);
  c.Send(Packet::CREATEROLE_REQ, req);
  auto rep = c.Await<Packet::CreateRoleRep>(Packet::CREATEROLE_REP);
  if (!rep) return -1;
  if (rep->errcode() != Packet::CreateRoleRep::SUCCESS) {
    EXPECT_EQ(rep->roleid(), 0u);
  }
  return rep->errcode();
}

TEST_F(GameServerLimits, ARoleNameOrListPastWhatOneFrameCarriesIsRefusedAndTheRolesStayListed) {

  struct Case {
    const char* what;
    std::vector<std::string> made;     // created, in this order
    std::vector<std::string> refused;  // asked for after them, each refused
  };
  const Case cases[] = {
      // The request's body inflates to what the frame limit allows; its
      // answer would still fit, the role list would not for long.
      {"a name of a megabyte", {"hero"}, {std::string(std::size_t{1} << 20, 'a')}},
      // Each answer fits, and so would a list of one of them: the second
      // one would leave the account with a list no frame carries.
      {"two names of 40 KB that do not compress", {"hero"}, {Scrambled(40000, 1), Scrambled(40000, 2)}},
      {"a name of 300 bytes after one of 64", {"hero", Scrambled(64, 3)}, {Scrambled(300, 4)}},
  };
  int account = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string name = "acc" + std::to_string(++account);
    auto c = EnterGame(server, name);
    ASSERT_TRUE(c);
    for (const std::string& n : k.made) ASSERT_EQ(Create(*c, n), Packet::CreateRoleRep::SUCCESS);
    for (const std::string& n : k.refused) EXPECT_EQ(Create(*c, n), Packet::CreateRoleRep::PARAM_ERROR);
    // The list is answered, under the next number, and holds the roles made.
    const std::uint16_t before = c->recvSeq;
    c->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
    auto list = c->Await<Packet::ListRoleRep>(Packet::LISTROLE_REP);
    ASSERT_TRUE(list) << "the account's role list was not answered";
    EXPECT_EQ(c->recvSeq, static_cast<std::uint16_t>(before + 1));
    EXPECT_EQ(list->errcode(), Packet::ListRoleRep::SUCCESS);
    // (Lengths, so that a failure does not print a megabyte of name.)
    std::vector<std::size_t> lengths, made;
    std::vector<std::string> listed;
    for (const auto& r : list->rolelist()) {
      listed.push_back(r.nickname());
      lengths.push_back(r.nickname().size());
    }
    for (const std::string& n : k.made) made.push_back(n.size());
    EXPECT_EQ(lengths, made);
    EXPECT_TRUE(listed == k.made) << "the listed names are not the ones made";
    EXPECT_EQ(server.RolesOf(name).size(), k.made.size());
  }
}

TEST_F(GameServerLimits, AnAccountTakesRolesUntilItsListWouldNotFitAndItsListIsStillAnswered) {
  auto c = EnterGame(server, "many");
  ASSERT_TRUE(c);
  // Names of a sane length, each unlike the others.
  int made = 0;
  int last = 0;
  for (int i = 0; i < 20000; ++i) {
    last = Create(*c, Scrambled(30, static_cast<unsigned>(i) + 100));
    if (last != Packet::CreateRoleRep::SUCCESS) break;
    ++made;
  }
  ASSERT_EQ(last, Packet::CreateRoleRep::PARAM_ERROR) << "after " << made << " roles";
  EXPECT_GT(made, 100);
  c->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq());
  auto list = c->Await<Packet::ListRoleRep>(Packet::LISTROLE_REP);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->errcode(), Packet::ListRoleRep::SUCCESS);
  EXPECT_EQ(list->rolelist_size(), made);
  // A removal makes room for one more.
  Packet::RemoveRoleReq remove;
  remove.set_roleid(list->rolelist(0).id());
  c->Send(Packet::REMOVEROLE_REQ, remove);
  auto removed = c->Await<Packet::RemoveRoleRep>(Packet::REMOVEROLE_REP);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->errcode(), Packet::RemoveRoleRep::SUCCESS);
  EXPECT_EQ(Create(*c, "again"), Packet::CreateRoleRep::SUCCESS);
}

// A login under a name its answer could not carry (the token holds the
// name, and the answer names the account again) is refused, and no such
// account is made.
TEST_F(GameServerLimits, ALoginUnderANameItsAnswerCouldNotCarryIsRefusedAndMakesNoAccount) {
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"40 KB that do not compress", Scrambled(40000, 7)},
      {"a megabyte", std::string(std::size_t{1} << 20, 'b')},
      {"300 bytes", Scrambled(300, 8)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test_support::WireClient c(server.loginPort());
    ASSERT_TRUE(c.Connect());
    Packet::LoginReq req;
    req.set_account(k.name);
    req.set_password("pw");
    req.set_mode(Packet::LoginReq::MODE_LOGIN_REGISTER);
    c.Send(Packet::LOGIN_REQ, req);
    auto rep = c.Await<Packet::LoginRep>(Packet::LOGIN_REP);
    ASSERT_TRUE(rep) << "the login was not answered";
    EXPECT_EQ(rep->errcode(), Packet::LoginRep::PARAM_ERROR);
    EXPECT_FALSE(rep->has_token());
    EXPECT_FALSE(server.HasAccount(k.name));
  }
  // A name of a usual length still registers.
  test_support::WireClient c(server.loginPort());
  ASSERT_TRUE(c.Connect());
  Packet::LoginReq req;
  req.set_account(Scrambled(64, 9));
  req.set_password("pw");
  c.Send(Packet::LOGIN_REQ, req);
  auto rep = c.Await<Packet::LoginRep>(Packet::LOGIN_REP);
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->errcode(), Packet::LoginRep::SUCCESS);
  EXPECT_TRUE(server.HasAccount(req.account()));
}

}  // namespace
