// The session front against the development game server: numbering,
// acknowledgements, the resend queue, dispatch and the disconnect report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "login.pb.h"
#include "net/net.h"
#include "net/packet_handler.h"
#include "net/packet_serializer.h"
#include "net_test_support.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "support/refused_port.h"
#include "support/watchdog.h"

namespace {

// Bytes no compression shrinks: a xorshift generator's output from `seed`.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string noise(size, '\0');
  std::uint32_t x = seed;
  for (char& c : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return noise;
}

using nettest::PollUntil;
using Received = devtools::GameServer::Received;

// Keeps the bodies that arrive under one id.
class Keep : public net::PacketHandler {
 public:
  Keep(std::uint16_t id, std::vector<std::vector<std::uint8_t>>* out) : PacketHandler(id), out_(out) {}
  void OnMessage(std::span<const std::uint8_t> body) override { out_->emplace_back(body.begin(), body.end()); }

 private:
  std::vector<std::vector<std::uint8_t>>* out_;
};

class Throws : public net::PacketHandler {
 public:
  explicit Throws(std::uint16_t id) : PacketHandler(id) {}
  void OnMessage(std::span<const std::uint8_t>) override { throw std::runtime_error("handler failed"); }
};

// Counts the packets of one id; while `slow` holds it takes a millisecond
// over each, as a handler that runs scripts may.
class Slow : public net::PacketHandler {
 public:
  Slow(std::uint16_t id, const std::atomic<bool>* slow, int* handled)
      : PacketHandler(id), slow_(slow), handled_(handled) {}
  void OnMessage(std::span<const std::uint8_t>) override {
    if (slow_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++*handled_;
  }

 private:
  const std::atomic<bool>* slow_;
  int* handled_;
};

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::PacketHandlerFactory::Clear();
    for (std::uint16_t id : {1, 4, 6, 8, 10, 19, 20, 22, 101, 200, 201}) new Keep(id, &got[id]);
    ASSERT_TRUE(server.Start());
    Open();
  }
  void TearDown() override {
    session.reset();
    net::PacketHandlerFactory::Clear();
  }
  void Open() {
    auto r = session->Open("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::RunRoutine(std::move(r)));
    ASSERT_TRUE(session->Connected());
    ASSERT_TRUE(server.WaitForAccepted(++opened));  // the server's side is up too
  }
  // Runs frames until pred holds (bytes take real time over the loopback).
  bool Pump(const std::function<bool()>& pred) {
    return PollUntil([&] {
      session->Update();
      return pred();
    });
  }
  const Received& SentLast() {
    EXPECT_TRUE(server.WaitForReceived(seen + 1));
    auto all = server.ReceivedPackets();
    last = all.back();
    seen = all.size();
    return last;
  }
  // Has the server send a packet with the given acknowledgement and waits
  // until the client handled it.
  void ServerAcks(std::uint16_t ack) {
    const std::size_t before = got[1].size();
    server.SetNextAck(ack);
    ASSERT_TRUE(server.Push(1, Packet::ClientPing()));
    ASSERT_TRUE(Pump([&] { return got[1].size() > before; }));
  }
  std::shared_ptr<Packet::Token> LoginAndEnter() {
    Packet::LoginReq login;
    login.set_account("alice");
    session->Send(Packet::LOGIN_REQ, login, false);
    EXPECT_TRUE(Pump([&] { return !got[4].empty(); }));
    auto rep = net::PacketSerializer::Deserialize<Packet::LoginRep>(got[4].back());
    std::shared_ptr<Packet::Token> token(rep->release_token());
    session->Close();
    Open();
    Packet::TokenLoginReq verify;
    *verify.mutable_token() = *token;
    verify.set_isfirst(true);
    session->Send(Packet::TOKEN_LOGIN_REQ, verify, false);
    EXPECT_TRUE(Pump([&] { return !got[20].empty(); }));
    return token;
  }

  // Roles "a" and "b" asked for while the server holds its replies back and
  // drops the connection at the second (which is lost), then "c" asked for
  // while the connection is down (only kept); the replies flow again after.
  // True once the loss was told to the disconnect handlers (`disconnects`).
  bool CreateRolesAcrossALoss(const int& disconnects) {
    server.HoldReplies(true);
    server.DropAfterPackets(2);
    Packet::CreateRoleReq create;
    for (const char* name : {"a", "b"}) {
      create.set_nickname(name);
      session->Send(Packet::CREATEROLE_REQ, create, true);
    }
    const bool lost = Pump([&] { return disconnects == 1; });
    EXPECT_TRUE(lost);
    create.set_nickname("c");
    session->Send(Packet::CREATEROLE_REQ, create, true);
    server.HoldReplies(false);
    return lost;
  }
  // The re-verification over the same client: the numbering waits to be
  // restored, the connection is made again and the token verified; true once
  // its answer is in.
  bool Reverify(const Packet::Token& token) {
    session->ResetSeqAndWaitRestore();
    if (!nettest::RunRoutine(session->Connect()) || !session->Connected()) {
      ADD_FAILURE() << "no connection again";
      return false;
    }
    EXPECT_TRUE(server.WaitForAccepted(++opened));
    Packet::TokenLoginReq verify;
    *verify.mutable_token() = token;
    session->SetUseReverifyingSeq(true);
    session->Send(Packet::TOKEN_LOGIN_REQ, verify, false);
    session->SetUseReverifyingSeq(false);
    const std::size_t replies = got[6].size();
    const bool answered = Pump([&] { return got[6].size() > replies; });
    EXPECT_TRUE(answered);
    return answered;
  }
  // The names of the account's roles, as the server lists them now.
  std::vector<std::string> ListedRoleNames() {
    const std::size_t before = got[8].size();
    session->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq{}, true);
    std::vector<std::string> names;
    if (!Pump([&] { return got[8].size() > before; })) {
      ADD_FAILURE() << "no role list";
      return names;
    }
    auto roles = net::PacketSerializer::Deserialize<Packet::ListRoleRep>(got[8].back());
    if (!roles) {
      ADD_FAILURE() << "an unreadable role list";
      return names;
    }
    for (const auto& r : roles->rolelist()) names.push_back(r.nickname());
    return names;
  }

  engine::ManualClock clock;
  engine::ScopedClock scoped{clock};
  nettest::SafeLog log;
  devtools::GameServer server{nettest::QuietServer()};
  std::unique_ptr<net::Net> session = std::make_unique<net::Net>(test_support::ShippedNetConfig());
  std::map<std::uint16_t, std::vector<std::vector<std::uint8_t>>> got;
  std::size_t seen = 0;
  int opened = 0;
  Received last;
};

TEST_F(NetTest, SequenceAndAcknowledgementNumbers) {
  Packet::ListRoleReq req;
  session->Send(7, req, false);
  EXPECT_EQ(SentLast().seq, 1);  // fresh session
  EXPECT_EQ(last.ack, 0);

  // Restoring from the server's acknowledgement, then wrapping after 65535.
  session->ResetSeqAndWaitRestore();
  ServerAcks(40);
  EXPECT_EQ(session->sendSeq(), 40);
  ServerAcks(7);  // only the first packet after the reset restores
  EXPECT_EQ(session->sendSeq(), 40);
  session->Send(7, req, false);
  EXPECT_EQ(SentLast().seq, 41);
  EXPECT_EQ(last.ack, session->recvSeq());

  session->ResetSeqAndWaitRestore();
  ServerAcks(65535);
  session->Send(7, req, false);
  EXPECT_EQ(SentLast().seq, 0);

  session->SetUseReverifyingSeq(true);
  session->Send(7, req, false);
  EXPECT_EQ(SentLast().seq, 1);
  session->Send(7, req, false);
  EXPECT_EQ(SentLast().seq, 1);
  EXPECT_EQ(session->sendSeq(), 0);
  session->SetUseReverifyingSeq(false);

  // A message that does not encode takes no number and is not queued.
  Packet::LoginReq bad;
  bad.set_mode(static_cast<Packet::LoginReq::Mode>(9));
  EXPECT_FALSE(session->Send(3, bad, true));
  EXPECT_EQ(session->sendSeq(), 0);
  EXPECT_EQ(session->UnackedCount(), 0u);

  // Nor does one too large for a frame even compressed, reliable or not.
  Packet::ScriptCallNtf huge;
  const std::string noise = Noise(70000, 2463534242u);
  huge.set_buff(noise);
  for (const bool reliable : {true, false}) {
    EXPECT_FALSE(session->Send(Packet::SCRIPTCALL_NTF, huge, reliable));
    EXPECT_EQ(session->sendSeq(), 0);
    EXPECT_EQ(session->UnackedCount(), 0u);
  }
  session->Send(7, req, false);
  EXPECT_EQ(SentLast().seq, 1);
}

TEST_F(NetTest, AcknowledgementsPruneTheResendQueueInSerialOrder) {
  server.SetSilent(true);
  Packet::ListRoleReq req;
  struct Case {
    std::uint16_t restore;  // sendSeq before three reliable sends
    std::uint16_t ack;
    std::vector<std::uint16_t> left;
  } cases[] = {
      {4, 6, {7}},
      {65534, 0, {1}},
      {65533, 3, {}},                   // 65534, 65535, 0 are all before 3
      {2, 65534, {3, 4, 5}},            // 65534 is not after 3 in serial order
  };
  for (const auto& c : cases) {
    session->Close();
    Open();
    session->ResetSeqAndWaitRestore();
    ServerAcks(c.restore);
    for (int i = 0; i < 3; ++i) session->Send(7, req, true);
    ServerAcks(c.ack);
    EXPECT_EQ(session->UnackedSeqs(), c.left) << c.restore << " ack " << c.ack;
  }
  session->Send(7, req, false);
  EXPECT_EQ(session->UnackedCount(), 3u);  // unreliable sends never queue
}

// More requests kept than half the sequence numbers (a server that
// acknowledges nothing for a long while): an acknowledgement still clears
// every request up to the one it names, and a resend repeats none of them.
TEST_F(NetTest, AcknowledgementsClearAQueueLongerThanHalfTheNumbers) {
  server.SetSilent(true);
  Packet::ListRoleReq req;
  constexpr int kKept = 40000;
  for (int i = 0; i < kKept; ++i) ASSERT_TRUE(session->Send(7, req, true));
  ASSERT_EQ(session->UnackedCount(), static_cast<std::size_t>(kKept));
  ServerAcks(35000);
  ASSERT_EQ(session->UnackedCount(), 5000u);
  EXPECT_EQ(session->UnackedSeqs().front(), 35001);
  ServerAcks(kKept);
  EXPECT_EQ(session->UnackedCount(), 0u);
  ASSERT_TRUE(server.WaitForReceived(kKept));
  ASSERT_TRUE(session->RetransCmd());
  session->Send(7, req, false);
  ASSERT_TRUE(server.WaitForReceived(kKept + 1));
  EXPECT_EQ(server.ReceivedCount(), static_cast<std::size_t>(kKept + 1));  // nothing written again
  EXPECT_EQ(server.ReceivedPackets().back().seq, kKept + 1);
}

// More requests kept than half the numbers when the connection is lost (a
// long outage): the server's count after the loss clears only what it had,
// whatever part of the numbers the rest spans, and the resend writes all
// the rest again, numbered on from that count.
TEST_F(NetTest, ARestoreKeepsWhatTheServerLacksOfAQueueLongerThanHalfTheNumbers) {
  server.SetSilent(true);
  Packet::ListRoleReq req;
  struct Case {
    int kept;  // requests kept when the connection goes
    int had;   // of them, the server had the first
  } cases[] = {{40000, 10}, {40000, 0}, {49000, 30000}, {3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kept << " kept, " << c.had << " had");
    session->Close();
    Open();
    const std::size_t base = server.ReceivedCount();
    for (int i = 0; i < c.kept; ++i) ASSERT_TRUE(session->Send(7, req, true));
    session->ResetSeqAndWaitRestore();
    ServerAcks(static_cast<std::uint16_t>(c.had));
    EXPECT_EQ(session->sendSeq(), static_cast<std::uint16_t>(c.had));
    ASSERT_EQ(session->UnackedCount(), static_cast<std::size_t>(c.kept - c.had));
    EXPECT_EQ(session->UnackedSeqs().front(), static_cast<std::uint16_t>(c.had + 1));
    ASSERT_TRUE(server.WaitForReceived(base + static_cast<std::size_t>(c.kept)));
    ASSERT_TRUE(session->RetransCmd());
    ASSERT_TRUE(server.WaitForReceived(base + static_cast<std::size_t>(2 * c.kept - c.had)));
    EXPECT_EQ(server.ReceivedPackets().back().seq, static_cast<std::uint16_t>(c.kept));
    EXPECT_EQ(session->sendSeq(), static_cast<std::uint16_t>(c.kept));
    // The acknowledgement of the last clears them all.
    ServerAcks(static_cast<std::uint16_t>(c.kept));
    EXPECT_EQ(session->UnackedCount(), 0u);
  }
}

// The server's count after the loss is 10: it lacks the three requests
// numbered 11 to 13, which the resend writes again behind new heads.
TEST_F(NetTest, RetransCmdWritesTheQueueAgainWithFreshNumbers) {
  server.SetSilent(true);
  Packet::ListRoleReq list;
  for (int i = 0; i < 10; ++i) session->Send(7, list, false);
  Packet::EnterRoleReq req;
  for (std::uint64_t role = 1; role <= 3; ++role) {
    req.set_roleid(role);
    session->Send(13, req, true);
  }
  ASSERT_TRUE(server.WaitForReceived(13));
  session->ResetSeqAndWaitRestore();
  ServerAcks(10);
  ASSERT_EQ(session->sendSeq(), 10);
  ASSERT_EQ(session->UnackedSeqs(), (std::vector<std::uint16_t>{11, 12, 13}));
  session->RetransCmd();
  ASSERT_TRUE(server.WaitForReceived(16));
  const auto all = server.ReceivedPackets();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(all[13 + i].seq, 11 + i);
    EXPECT_EQ(all[13 + i].ack, session->recvSeq());
    EXPECT_EQ(all[13 + i].body, all[10 + i].body);  // the stored body, not re-encoded
  }
  EXPECT_EQ(session->sendSeq(), 13);
  EXPECT_EQ(session->UnackedSeqs(), (std::vector<std::uint16_t>{11, 12, 13}));
}

// The server's count after the loss is 7 and nothing is kept: the requests
// made after that are written on the new connection numbered 8 to 10, and
// the resend that follows writes none of them a second time.
TEST_F(NetTest, RequestsWrittenAfterARestoreThatFoundNothingKeptAreNotResent) {
  server.SetSilent(true);
  session->ResetSeqAndWaitRestore();
  ServerAcks(7);
  Packet::EnterRoleReq req;
  for (std::uint64_t role = 1; role <= 3; ++role) {
    req.set_roleid(role);
    session->Send(13, req, true);
  }
  ASSERT_TRUE(server.WaitForReceived(3));
  EXPECT_TRUE(session->RetransCmd());
  session->Send(7, Packet::ListRoleReq{}, false);
  ASSERT_TRUE(server.WaitForReceived(4));
  const auto all = server.ReceivedPackets();
  ASSERT_EQ(all.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(all[i].seq, 8 + i);
  EXPECT_EQ(all[3].id, 7);
  EXPECT_EQ(all[3].seq, 11);
  EXPECT_EQ(session->sendSeq(), 11);
  // They wait for their acknowledgement as any request does.
  EXPECT_EQ(session->UnackedSeqs(), (std::vector<std::uint16_t>{8, 9, 10}));
  ServerAcks(10);
  EXPECT_EQ(session->UnackedCount(), 0u);
}

// A request too large for a frame, made while the numbering waits: kept, it
// would never go and its sender would never hear of it. It is refused at
// once, as it is connected; the resend leaves nothing out, and the next
// request takes its number.
TEST_F(NetTest, ARequestTooLargeForAFrameMadeWhileTheNumberingWaitsIsRefusedAtOnce) {
  server.SetSilent(true);
  const std::string noise = Noise(70000, 88172645u);
  Packet::ScriptCallNtf huge;
  huge.set_buff(noise);
  Packet::EnterRoleReq req;
  req.set_roleid(4);
  session->ResetSeqAndWaitRestore();
  EXPECT_FALSE(session->Send(Packet::SCRIPTCALL_NTF, huge, true));  // not kept
  EXPECT_TRUE(session->UnackedSeqs().empty());
  EXPECT_TRUE(session->Send(13, req, true));
  ServerAcks(0);  // the server holds nothing of this session
  ASSERT_TRUE(session->RetransCmd());
  ASSERT_TRUE(server.WaitForReceived(1));
  const auto all = server.ReceivedPackets();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 13);
  EXPECT_EQ(all[0].seq, 1);
  EXPECT_EQ(session->sendSeq(), 1);
  EXPECT_EQ(session->UnackedSeqs(), (std::vector<std::uint16_t>{1}));
}

TEST_F(NetTest, ReliableRequestsSurviveAForcedDisconnectNoneLostOrDoubled) {
  auto token = LoginAndEnter();
  int disconnects = 0;
  session->AddDisconnectHandler([&] { ++disconnects; });

  // The server holds its replies back, so nothing is acknowledged, and it
  // drops the connection when the second request arrives (that one is lost);
  // the third is sent while down: only queued.
  ASSERT_TRUE(CreateRolesAcrossALoss(disconnects));
  ASSERT_EQ(session->UnackedCount(), 3u);
  const std::uint16_t a_seq = session->UnackedSeqs()[0];

  // Re-verify over the same client, then resend what the server lacks.
  ASSERT_TRUE(Reverify(*token));
  EXPECT_EQ(session->sendSeq(), a_seq);  // the server had a, not b
  EXPECT_EQ(session->UnackedCount(), 2u);

  session->RetransCmd();
  ASSERT_TRUE(Pump([&] { return got[10].size() >= 2; }));
  EXPECT_EQ(ListedRoleNames(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(session->UnackedCount(), 0u);  // every reply acknowledged them
  EXPECT_EQ(disconnects, 1);
}

// A request made between the re-verification's answer and the resend (a
// script's call in that frame) goes once, after the older ones the resend
// writes, and takes none of their numbers.
TEST_F(NetTest, ARequestMadeBetweenTheReverificationAndTheResendGoesOnceAfterTheOlderOnes) {
  auto token = LoginAndEnter();
  int disconnects = 0;
  session->AddDisconnectHandler([&] { ++disconnects; });
  ASSERT_TRUE(CreateRolesAcrossALoss(disconnects));
  ASSERT_TRUE(Reverify(*token));
  ASSERT_EQ(session->UnackedCount(), 2u);  // b and c wait for the resend

  Packet::CreateRoleReq create;
  create.set_nickname("d");  // made before the resend
  EXPECT_TRUE(session->Send(Packet::CREATEROLE_REQ, create, true));
  ASSERT_TRUE(session->RetransCmd());
  ASSERT_TRUE(Pump([&] { return got[10].size() >= 3; }));
  EXPECT_EQ(ListedRoleNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Every request reached the server once, numbered one after the other.
  std::vector<std::uint16_t> seqs;
  for (const auto& r : server.ReceivedPackets()) {
    EXPECT_FALSE(r.repeated) << "id " << r.id << " seq " << r.seq;
    if (r.connection == opened && (r.id == Packet::CREATEROLE_REQ || r.id == Packet::LISTROLE_REQ))
      seqs.push_back(r.seq);
  }
  ASSERT_EQ(seqs.size(), 4u);
  for (std::size_t i = 1; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], static_cast<std::uint16_t>(seqs[0] + i));
  EXPECT_EQ(session->UnackedCount(), 0u);
  EXPECT_EQ(disconnects, 1);
}

TEST_F(NetTest, ALostConnectionIsReportedOnceAndCloseReportsNothing) {
  int calls = 0;
  const int token = session->AddDisconnectHandler([&] { ++calls; });
  session->Disconnect();
  EXPECT_EQ(calls, 0);
  session->Update();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(session->Connected());
  session->Update();
  session->Update();
  EXPECT_EQ(calls, 1);

  auto again = session->Connect();
  ASSERT_TRUE(nettest::RunRoutine(std::move(again)));
  ASSERT_TRUE(session->Connected());
  ASSERT_TRUE(server.WaitForAccepted(++opened));
  Packet::ListRoleReq req;
  session->Send(7, req, true);
  session->Close();
  session->Update();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(session->Connected());
  EXPECT_EQ(session->sendSeq(), 0);
  EXPECT_EQ(session->recvSeq(), 0);
  EXPECT_EQ(session->UnackedCount(), 0u);
  session->RemoveDisconnectHandler(token);

  // Without a client a reliable message still takes a number and waits.
  session->Send(7, req, true);
  EXPECT_EQ(session->UnackedSeqs(), (std::vector<std::uint16_t>{1}));
}

TEST_F(NetTest, OpeningAnotherServerStartsAFreshSessionEvenWhenItFails) {
  server.SetSilent(true);
  Packet::ListRoleReq req;
  session->Send(7, req, true);
  session->Send(7, req, true);
  ServerAcks(0);
  ASSERT_EQ(session->UnackedCount(), 2u);
  test_support::RefusedPort refused;
  const int dead = refused.port();
  ASSERT_NE(dead, 0);
  auto r = session->Open("127.0.0.1", dead);
  EXPECT_EQ(session->UnackedCount(), 2u);  // creating the routine does no work
  ASSERT_TRUE(nettest::RunRoutine(std::move(r), [&] { clock.Advance(0.25); }, std::chrono::seconds(10)));
  EXPECT_FALSE(session->Connected());
  EXPECT_EQ(session->UnackedCount(), 0u);
  EXPECT_EQ(session->sendSeq(), 0);
  EXPECT_EQ(session->recvSeq(), 0);
  ASSERT_NE(session->tcpClient(), nullptr);  // the new client stays, unconnected
  EXPECT_EQ(session->tcpClient()->port(), dead);
}

TEST_F(NetTest, AShortPacketIsDroppedWhileAFailingHandlerEndsTheFrame) {
  new Throws(200);
  ASSERT_TRUE(server.PushPacket({3, 2, 1}));  // shorter than a head
  ASSERT_TRUE(server.Push(200, Packet::ClientPing()));
  ASSERT_TRUE(server.Push(201, Packet::ClientPing()));
  ASSERT_TRUE(PollUntil([&] { return session->tcpClient()->QueuedPackets() == 3; }));
  // The short packet is dropped and the drain goes on to the handler that
  // fails: that one ends the frame.
  session->Update();
  EXPECT_EQ(session->tcpClient()->QueuedPackets(), 1u);
  EXPECT_TRUE(got[201].empty());
  session->Update();
  EXPECT_EQ(got[201].size(), 1u);
  EXPECT_EQ(log.Count("[消息处理]1 packet(s) shorter than the 6-byte packet head dropped"), 1);
  EXPECT_EQ(log.Count("[消息处理]消息处理失败"), 1);
}

TEST_F(NetTest, ABurstOfEmptyPacketsHoldsNoMessageBehindIt) {
  const std::uint16_t seqBefore = session->recvSeq();
  constexpr int kBurst = 10000;
  for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(server.PushPacket({}));
  ASSERT_TRUE(server.Push(201, Packet::ClientPing()));
  ASSERT_TRUE(PollUntil([&] { return session->tcpClient()->QueuedPackets() == kBurst + 1; }));
  session->Update();
  EXPECT_EQ(got[201].size(), 1u);
  EXPECT_EQ(session->tcpClient()->QueuedPackets(), 0u);
  EXPECT_NE(session->recvSeq(), seqBefore);  // only the real message was numbered
  // One line for the frame, with the count.
  EXPECT_EQ(log.Count("packet head dropped"), 1);
  EXPECT_EQ(log.Count("[消息处理]10000 packet(s) shorter than the 6-byte packet head dropped"), 1);
}

// Frames of no body cost the inbound queue nothing in bytes, yet each takes
// a place in it: while the game's frames stall (a scene loading), a server
// sending them without end must still find the client reading no further
// once its queue holds as many packets as it keeps, and nothing is lost.
TEST_F(NetTest, AFloodOfEmptyFramesWhileTheFramesStallStopsReadingAtTheQueuesPlaces) {
  constexpr std::size_t kEmpty = 3 * net::TcpClient::kMaxQueuedPackets;
  // One write of kEmpty frame words of length 0, enciphered in stream order.
  ASSERT_TRUE(server.PushFrame(0, std::vector<std::uint8_t>(4 * (kEmpty - 1), 0)));
  ASSERT_TRUE(server.Push(201, Packet::ClientPing()));
  net::TcpClient* client = session->tcpClient();
  ASSERT_TRUE(PollUntil([&] { return client->ReadPaused() || client->QueuedPackets() > kEmpty; },
                        std::chrono::seconds(10)));
  EXPECT_TRUE(client->ReadPaused());
  EXPECT_LE(client->QueuedPackets(), net::TcpClient::kMaxQueuedPackets);
  EXPECT_TRUE(got[201].empty());

  // The frames go on: each takes what had come, the reading resumes, and
  // the message behind the flood arrives once, the connection still up.
  int frames = 0;
  ASSERT_TRUE(PollUntil(
      [&] {
        EXPECT_LE(client->QueuedPackets(), net::TcpClient::kMaxQueuedPackets);
        session->Update();
        ++frames;
        return !got[201].empty();
      },
      std::chrono::seconds(20)));
  EXPECT_GE(frames, 3);
  EXPECT_EQ(got[201].size(), 1u);
  EXPECT_TRUE(session->Connected());
  EXPECT_FALSE(client->ReadPaused());
  std::size_t dropped = 0;
  for (const auto& line : log.Lines()) {
    const std::string tail = " packet(s) shorter than the 6-byte packet head dropped";
    const auto at = line.text.find(tail);
    if (at == std::string::npos) continue;
    const std::string head = "[消息处理]";
    dropped += std::stoul(line.text.substr(head.size(), at - head.size()));
  }
  EXPECT_EQ(dropped, kEmpty);
}

// Packets that came compressed hold the room of what they inflated to, no
// more: while the frames stall, the queue's bound in bytes is what the
// received packets hold, however small each is.
TEST_F(NetTest, CompressedPacketsQueuedWhileTheFramesStallHoldNoMoreThanTheirBytes) {
  constexpr int kPackets = 4000;
  std::vector<std::uint8_t> packet(net::PacketHead::Length + 200, 'x');  // compressed as it goes
  net::PacketHead(201, 1, 0).WriteTo(packet.data());
  for (int i = 0; i < kPackets; ++i) ASSERT_TRUE(server.PushPacket(packet));
  net::TcpClient* client = session->tcpClient();
  ASSERT_TRUE(PollUntil([&] { return client->QueuedPackets() == kPackets; }, std::chrono::seconds(10)));
  EXPECT_EQ(client->QueuedBytes(), kPackets * packet.size());
  // The rooms the queue keeps for reuse may be larger than what they carry:
  // at most their budget over the bytes.
  EXPECT_LE(client->QueuedRoom(), client->QueuedBytes() + (std::size_t{512} << 10));
  session->Update();
  EXPECT_EQ(got[201].size(), static_cast<std::size_t>(kPackets));
  EXPECT_EQ(client->QueuedRoom(), 0u);
}

// Packets of an id no handler serves are told one by one no more than once
// a frame: a server flooding them (a newer server's message, or noise)
// fills no log with a line each, while every one is still numbered and the
// messages behind them are handled.
TEST_F(NetTest, AFloodOfPacketsWithoutAHandlerIsToldInTwoLinesAFrame) {
  constexpr int kUnknown = 1000;
  for (int i = 0; i < kUnknown; ++i) ASSERT_TRUE(server.Push(777, Packet::ClientPing()));
  ASSERT_TRUE(server.Push(201, Packet::ClientPing()));
  ASSERT_TRUE(PollUntil([&] { return session->tcpClient()->QueuedPackets() == kUnknown + 1; }));
  const std::uint64_t before = session->packetsReceived();
  session->Update();
  EXPECT_EQ(got[201].size(), 1u);
  EXPECT_EQ(session->packetsReceived(), before + kUnknown + 1);
  EXPECT_EQ(log.Count("[消息处理]消息未处理，消息ID = 777"), 1);
  EXPECT_EQ(log.Count("[消息处理]999 more packet(s) without a handler dropped, the last of id 777"), 1);
  EXPECT_EQ(log.Count("without a handler"), 1);

  // The next frame's first one is told again.
  ASSERT_TRUE(server.Push(777, Packet::ClientPing()));
  ASSERT_TRUE(PollUntil([&] { return session->tcpClient()->QueuedPackets() == 1; }));
  session->Update();
  EXPECT_EQ(log.Count("[消息处理]消息未处理，消息ID = 777"), 2);
  EXPECT_EQ(log.Count("without a handler"), 1);
}

// A server that sends faster than the handlers take its packets: each frame
// still ends, and the loss of the connection is reported only once every
// packet received before it has been handled.
TEST_F(NetTest, AServerSendingFasterThanTheHandlersTakeCannotHoldAFrame) {
  std::atomic<bool> slow{true};
  int handled = 0;
  new Slow(202, &slow, &handled);
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    while (!stop.load() && server.Push(202, Packet::ClientPing())) {
    }
  });
  ASSERT_TRUE(PollUntil([&] { return session->tcpClient()->QueuedPackets() >= 20; }));
  {
    test_support::Watchdog watchdog(std::chrono::seconds(30));
    session->Update();
  }
  EXPECT_GT(handled, 0);
  EXPECT_TRUE(session->Connected());

  slow = false;
  stop = true;
  pusher.join();
  int reports = 0;
  std::size_t leftAtReport = 0;
  session->AddDisconnectHandler([&] {
    ++reports;
    leftAtReport = session->tcpClient()->QueuedPackets();
  });
  server.DropConnections();
  ASSERT_TRUE(PollUntil(
      [&] {
        session->Update();
        return reports > 0;
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(leftAtReport, 0u);
  EXPECT_FALSE(session->tcpClient()->DequeuePacket().has_value());
}

// A server that stops reading while it goes on sending (so no heartbeat
// would miss its answers) takes none of the client's requests: they pile up
// in the connection's write queue only up to its bounds, in bytes for large
// frames and in frames for small ones. Past them the connection is lost, as
// a dead peer's is, and told once; nothing more is queued.
TEST_F(NetTest, AServerThatStopsReadingCannotPileTheClientsRequestsUpWithoutBound) {
  struct Case {
    const char* name;
    std::size_t body;  // bytes of noise in each request
    int most;          // requests sent at most: far past the bound and the kernel's buffers
  };
  const Case cases[] = {
      {"large frames", 60000, 1200},  // some 72 MB
      {"small frames", 0, 2000000},   // some 24 MB in 12-byte frames
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int disconnects = 0;
    const int token = session->AddDisconnectHandler([&] { ++disconnects; });
    server.SetReading(false);
    Packet::ScriptCallNtf call;
    call.set_buff(Noise(c.body, 2463534242u));
    net::TcpClient* client = session->tcpClient();
    std::size_t mostBytes = 0, mostFrames = 0;
    int sent = 0;
    while (client->Connected() && sent < c.most) {
      ASSERT_TRUE(session->Send(Packet::SCRIPTCALL_NTF, call, false));
      ++sent;
      mostBytes = std::max(mostBytes, client->QueuedWriteBytes());
      mostFrames = std::max(mostFrames, client->QueuedWrites());
      if (sent % 1000 == 0) {
        ASSERT_TRUE(server.Push(1, Packet::ClientPing()));  // the server is alive
        session->Update();
      }
    }
    EXPECT_LE(mostBytes, net::TcpClient::kMaxQueuedWriteBytes);
    EXPECT_LE(mostFrames, net::TcpClient::kMaxQueuedWrites);
    EXPECT_TRUE(Pump([&] { return disconnects == 1; })) << sent << " sent, " << client->QueuedWrites()
                                                         << " frames of " << client->QueuedWriteBytes()
                                                         << " bytes queued";
    EXPECT_FALSE(session->Connected());
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(client->QueuedWriteBytes(), 0u);
    EXPECT_TRUE(log.Contains("wait unwritten")) << "no line tells why the connection went";
    // Sent once lost, nothing is queued; the loss is not told twice.
    session->Send(Packet::SCRIPTCALL_NTF, call, false);
    EXPECT_EQ(client->QueuedWrites(), 0u);
    session->Update();
    EXPECT_EQ(disconnects, 1);
    session->RemoveDisconnectHandler(token);

    // The server reads again: the next connection carries requests.
    server.SetReading(true);
    log.Clear();
    Open();
    const std::size_t answers = got[1].size();
    ASSERT_TRUE(session->Send(Packet::CLIENT_PING, Packet::ClientPing(), false));
    EXPECT_TRUE(Pump([&] { return got[1].size() > answers; }));
  }
}

TEST_F(NetTest, OpenTriesShuffledEntriesUntilOneConnects) {
  // A port nobody listens on refuses at once.
  test_support::RefusedPort refused;
  const int dead = refused.port();
  ASSERT_NE(dead, 0);

  std::vector<std::string> list{"127.0.0.1:" + std::to_string(dead), "127.0.0.1:" + std::to_string(server.port()),
                                "bad-entry"};
  session->SetShuffleSeed(7);
  // Connection attempts wait on the clock between retries; move it along.
  auto r = session->Open(list);
  ASSERT_TRUE(nettest::RunRoutine(std::move(r), [&] { clock.Advance(0.25); }, std::chrono::seconds(10)));
  EXPECT_TRUE(session->Connected());
  // Every entry before the live one was tried, none after it.
  const auto live = std::find(list.begin(), list.end(), "127.0.0.1:" + std::to_string(server.port()));
  for (auto it = list.begin(); it != list.end(); ++it)
    EXPECT_EQ(log.Count("服务器[" + *it + "]连接中..."), it <= live ? 1 : 0) << *it;

  std::vector<std::string> empty;
  engine::RoutineRunner runner;
  EXPECT_FALSE(runner.Start(session->Open(empty)).running());  // ends at its first step
  EXPECT_TRUE(session->Connected());  // not touched
}

// An entry that names no host before its port, or port 0 (a server list
// written wrongly), is skipped with its error like any malformed entry, as
// the game server's step skips it: taken as it reads, the name lookup of no
// name makes it the device itself, and port 0 costs every attempt's delay.
TEST_F(NetTest, OpenSkipsAnEntryWithoutAHostOrAPort) {
  for (const std::string& entry : {":" + std::to_string(server.port()), std::string("127.0.0.1:0")}) {
    SCOPED_TRACE(entry);
    session->Close();
    std::vector<std::string> list{entry};
    const int accepted = server.AcceptedConnections();
    log.Clear();
    auto r = session->Open(list);
    ASSERT_TRUE(nettest::RunRoutine(std::move(r), [&] { clock.Advance(0.25); }, std::chrono::seconds(10)));
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(server.AcceptedConnections(), accepted);
    EXPECT_TRUE(log.Contains("Server address \"" + entry + "\" is not host:port; skipped"));
    EXPECT_FALSE(log.Contains("次尝试连接..."));
  }
}

}  // namespace
