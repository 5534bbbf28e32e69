#include "net/net.h"

#include <algorithm>
#include <exception>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "net/net_host.h"
#include "net/packet_handler.h"
#include "net/packet_serializer.h"
#include "net/tcp_client_connector.h"

namespace net {

using engine::Debug;

namespace {
std::unique_ptr<Net>& Held() {
  static std::unique_ptr<Net> instance;
  return instance;
}
NetConfig& Deployment() {
  static NetConfig config;
  return config;
}
}  // namespace

Net& Net::Instance() {
  auto& held = Held();
  if (!held) held = std::make_unique<Net>(Deployment());
  return *held;
}

void Net::SetDeploymentConfig(const NetConfig& config) {
  Deployment() = config;
  if (auto& held = Held()) held->SetConfig(config);
}

void Net::DestroyInstance() { Held().reset(); }

Net::Net(NetConfig config) : config_(config) {}

Net::~Net() { Close(); }

bool Net::Send(std::uint16_t id, const google::protobuf::Message& message, bool reliable) {
  // Encode first: a message that does not encode takes no number.
  std::vector<std::uint8_t> body;
  if (!PacketSerializer::SerializeTo(message, body)) return false;
  if (reliable) {
    const std::size_t size = PacketHead::Length + body.size();
    if (unackedPackets_.size() >= kMaxKeptPackets || keptBytes_ + size > kMaxKeptBytes) {
      // The resend could not write all that is kept in one go, nor could
      // the server's acknowledgement name it without doubt: the request is
      // refused before it takes a number.
      if (refusedKept_++ == 0)
        Debug::LogError("[Net] Request " + std::to_string(id) + " not sent: " +
                        std::to_string(unackedPackets_.size()) + " requests (" + std::to_string(keptBytes_) +
                        " bytes) are kept for the resend, unacknowledged, as many as the session keeps; reliable "
                        "requests are refused until the server acknowledges some");
      return false;
    }
    if (refusedKept_ > 0) {
      Debug::Log("[Net] " + std::to_string(refusedKept_) +
                 " reliable request(s) were refused while the resend queue was full");
      refusedKept_ = 0;
    }
  }
  const std::uint16_t seqBefore = sendSeq_;
  std::uint16_t seq = 1;
  if (!useReverifyingSeq_) {
    sendSeq_ = static_cast<std::uint16_t>(sendSeq_ + 1);
    seq = sendSeq_;
  }
  const PacketHead head(id, seq, recvSeq_);
  if (reliable) {
    auto packet = std::make_shared<PacketData>(head, std::move(body));
    // While a re-verification waits for the server's answer, the send
    // counter is not yet the server's: a request written now would carry a
    // number from before the loss, which the server would take as its last
    // and the resend would then repeat. It waits for that resend, which
    // numbers it after what the server holds.
    //
    // Once restored, the packets kept from before the loss wait for the
    // resend, which numbers them on from the server's count: a request
    // written ahead of them would take the number the first of them is to
    // get (and its acknowledgement would clear them unsent), and the resend
    // would write it again after them. It waits for that resend too, in
    // its place behind them, and takes its number there.
    const bool held = (waitRestoreSeq_ || resendDue_) && !useReverifyingSeq_;
    if (held && !waitRestoreSeq_) sendSeq_ = seqBefore;
    if (!held) {
      packet->WriteTo(outbound_);
      // A packet too large for a frame never goes, here or in a resend: it
      // gives its number back and is not kept.
      if (!SendBytes(outbound_)) {
        sendSeq_ = seqBefore;
        return false;
      }
    } else if (tcpClient_) {
      // Kept to go once the numbering is restored: one too large for a
      // frame would be dropped then, with nobody told; it is refused now,
      // as it would be if written at once.
      packet->WriteTo(outbound_);
      if (!tcpClient_->Fits(outbound_)) {
        sendSeq_ = seqBefore;
        return false;
      }
    }
    keptBytes_ += static_cast<std::size_t>(packet->Length());
    unackedPackets_.push_back(std::move(packet));
  } else {
    outbound_.resize(PacketHead::Length + body.size());
    head.WriteTo(outbound_.data());
    std::copy(body.begin(), body.end(), outbound_.begin() + PacketHead::Length);
    if (!SendBytes(outbound_)) {
      sendSeq_ = seqBefore;
      return false;
    }
  }
  return true;
}

bool Net::SendBytes(std::span<const std::uint8_t> bytes) {
  if (heartBeat_) heartBeat_->OnSendPacket();
  return !tcpClient_ || tcpClient_->Send(bytes);
}

bool Net::RetransCmd() {
  if (!tcpClient_ || !tcpClient_->Connected()) return false;
  resendDue_ = false;
  if (resendNone_) {
    resendNone_ = false;
    return true;
  }
  for (auto it = unackedPackets_.begin(); it != unackedPackets_.end();) {
    PacketData& packet = **it;
    sendSeq_ = static_cast<std::uint16_t>(sendSeq_ + 1);
    packet._head._seq = sendSeq_;
    packet._head._ack = recvSeq_;
    packet.WriteTo(outbound_);
    if (!SendBytes(outbound_)) {
      // Kept while the numbering waited and too large for a frame: it
      // never goes, and the next packet takes its number.
      sendSeq_ = static_cast<std::uint16_t>(sendSeq_ - 1);
      keptBytes_ -= static_cast<std::size_t>(packet.Length());
      it = unackedPackets_.erase(it);
      continue;
    }
    ++it;
  }
  return true;
}

void Net::Close() {
  ++connectEpoch_;  // a connect under way ends
  if (!tcpClient_) return;
  tcpClient_->Close();
  tcpClient_.reset();
  if (heartBeat_) {
    heartBeat_->Close();
    heartBeat_.reset();
  }
  ForgetKept();
  resendDue_ = false;
  resendNone_ = false;
  sendSeq_ = 0;
  recvSeq_ = 0;
  connected_ = false;
  staleInbound_ = 0;
}

void Net::ForgetKept() {
  unackedPackets_.clear();
  keptBytes_ = 0;
  refusedKept_ = 0;
}

void Net::Disconnect() {
  ++connectEpoch_;  // a connect under way ends, connecting nothing
  if (tcpClient_) tcpClient_->Close();
}

void Net::DropReceived() {
  if (tcpClient_) tcpClient_->DropReceived();
  staleInbound_ = 0;
}

void Net::StartHeartBeat() {
  if (heartBeat_) heartBeat_->Close();
  heartBeat_ = std::make_shared<TcpClientHeartBeat>(*this);
  routines_.Start(heartBeat_->Start());
}

void Net::CloseHeartBeat() {
  if (!heartBeat_) return;
  heartBeat_->Close();
  heartBeat_.reset();
}

int Net::AddDisconnectHandler(std::function<void()> handler) {
  const int token = nextToken_++;
  disconnectHandlers_.push_back({token, std::move(handler)});
  return token;
}

void Net::RemoveDisconnectHandler(int token) {
  std::erase_if(disconnectHandlers_, [token](const Subscriber& s) { return s.token == token; });
}

std::vector<std::uint16_t> Net::UnackedSeqs() const {
  std::vector<std::uint16_t> seqs;
  for (const auto& p : unackedPackets_) seqs.push_back(p->_head._seq);
  return seqs;
}

void Net::Update() {
  if (tcpClient_) {
    bool failed = false;
    std::size_t shortPackets = 0;
    // Packets of an id no handler serves: the first is told as the registry
    // tells it, the rest of the frame's in one counted line, so that a flood
    // of them does not write a log line each.
    std::size_t unhandled = 0;
    std::uint16_t lastUnhandled = 0;
    // The frame takes what had arrived when it began; what arrives while it
    // is handled waits for the next one, so a server sending faster than the
    // handlers take its packets cannot hold the frame for ever.
    std::size_t arrived = tcpClient_->QueuedPackets();
    while (arrived > 0 && tcpClient_ && tcpClient_->DequeuePacket(inbound_)) {
      --arrived;
      const bool current = staleInbound_ == 0;
      if (!current) --staleInbound_;
      if (heartBeat_) heartBeat_->OnRecvPacket();
      if (inbound_.size() < PacketHead::Length) {
        // No head: nothing to number or dispatch. Dropped, so that a burst
        // of them does not hold the real messages behind it, and counted
        // into one line for the frame.
        ++shortPackets;
        continue;
      }
      std::uint16_t id = 0;
      try {
        PacketHead head;
        head.ParseFromArray(inbound_);
        id = head._id;
        if (!HandlePacket(head, std::span<const std::uint8_t>(inbound_).subspan(PacketHead::Length), current)) {
          if (unhandled++ == 0) PacketHandlerFactory::LogUnhandled(id);
          lastUnhandled = id;
        }
      } catch (const std::exception& e) {
        // A failing handler: the packets behind it wait for the next frame.
        Debug::LogError("[消息处理]消息处理失败，消息ID = " + std::to_string(id) + "，长度 = " +
                        std::to_string(inbound_.size()) + ": " + e.what());
        failed = true;
        break;
      }
    }
    if (unhandled > 1)
      Debug::Log("[消息处理]" + std::to_string(unhandled - 1) +
                 " more packet(s) without a handler dropped, the last of id " + std::to_string(lastUnhandled));
    if (shortPackets > 0)
      Debug::LogError("[消息处理]" + std::to_string(shortPackets) + " packet(s) shorter than the " +
                      std::to_string(PacketHead::Length) + "-byte packet head dropped");
    if (!failed) CheckDisconnect();
  }
}

bool Net::HandlePacket(const PacketHead& head, std::span<const std::uint8_t> body, bool current) {
  // The counter is restored by the first packet of the new connection (the
  // answer to the re-verification), not by one the closed connection left.
  bool restored = false;
  if (waitRestoreSeq_ && current) {
    // Packets still waiting for the resend of an earlier restore (its
    // connection went before the resend) carry the numbers they had before
    // that restore: the counter that restore found stays the one to weigh
    // them against, not the server's count it put in its place.
    if (!resendDue_) restoredFrom_ = sendSeq_;
    sendSeq_ = head._ack;
    waitRestoreSeq_ = false;
    restored = true;
  }
  recvSeq_ = head._seq;
  ++packetsReceived_;
  if (!unackedPackets_.empty()) {
    // The newest number given: the last kept packet's, or the send counter
    // when it has moved on from there (and not back, as a restore may). A
    // restore moves the counter back while the kept packets still carry the
    // numbers given before it: until the resend numbers them anew, the
    // counter to look at is the one the restore found. (The restored one,
    // told apart by serial order, reads as the newer once the kept packets
    // span more than half the numbers, and every one of them would then
    // read as acknowledged.)
    std::uint16_t newest = unackedPackets_.back()->_head._seq;
    const std::uint16_t counter = restored || resendDue_ ? restoredFrom_ : sendSeq_;
    if (static_cast<std::uint16_t>(counter - newest) < 32768) newest = counter;
    while (!unackedPackets_.empty()) {
      const std::uint16_t seq = unackedPackets_.front()->_head._seq;
      const std::uint16_t diff = static_cast<std::uint16_t>(head._ack - seq);
      // An acknowledgement of a number given between the packet and the
      // newest covers it however far apart they are: serial order alone
      // would keep every packet once the queue spans half the numbers.
      const bool named = diff <= static_cast<std::uint16_t>(newest - seq);
      if (!named && diff >= 32768) break;
      keptBytes_ -= static_cast<std::size_t>(unackedPackets_.front()->Length());
      unackedPackets_.pop_front();
    }
  }
  // What the server lacks of the kept packets goes with the resend.
  if (restored) {
    resendDue_ = !unackedPackets_.empty();
    resendNone_ = unackedPackets_.empty();
  }
  return PacketHandlerFactory::Dispatch(head._id, body);
}

void Net::CheckDisconnect() {
  if (!connected_ || !tcpClient_ || tcpClient_->Connected()) return;
  // What the connection delivered before it went is handled before its loss
  // is told: the packets left for the next frame come first. (A packet is
  // queued before the connection is marked down, so none is missed here.)
  if (tcpClient_->QueuedPackets() > 0) return;
  connected_ = false;
  if (disconnectHandlers_.empty()) return;
  // Subscribers may remove themselves (or others) while being called.
  const auto subscribers = disconnectHandlers_;
  for (const auto& s : subscribers) {
    const bool still = std::any_of(disconnectHandlers_.begin(), disconnectHandlers_.end(),
                                   [&](const Subscriber& x) { return x.token == s.token; });
    if (still) s.fn();
  }
}

// --- connection routines -------------------------------------------------

namespace {
// Splits "host:port" at its last colon; the port is 1 to 65535 in decimal.
// The host may not be empty: a lookup of no name gives this device's own
// addresses, so ":port" would connect to the device itself.
bool SplitAddress(const std::string& entry, std::string& host, int& port) {
  const auto colon = entry.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= entry.size()) return false;
  const std::string digits = entry.substr(colon + 1);
  if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  port = std::stoi(digits);
  if (port < 1 || port > 65535) return false;
  host = entry.substr(0, colon);
  return true;
}
}  // namespace

engine::Routine Net::Connect() {
  if (!tcpClient_) co_return;
  NetHost::EnsureAgain();
  // A connection the client still holds (a re-login) goes before the key
  // changes: its reads decipher on the I/O thread with the codec the key
  // resets. The connect would close it a moment later anyway. That close
  // is the client's own, no loss: the flag goes with the connection, or the
  // next frame's check would tell the subscribers (the re-login's own wait
  // for its verdict among them) that the connection was lost. Its heartbeat
  // goes too, as a loss stops it: its pings must not go ahead of the token
  // login on the new connection, nor its time-out cut that connection.
  tcpClient_->Close();
  // What that connection delivered and is not handled yet stays to be
  // handled; once closed it adds nothing, so this counts all of it.
  staleInbound_ = tcpClient_->QueuedPackets();
  // What a restore on the closed connection found is not this one's.
  resendNone_ = false;
  if (connected_) {
    connected_ = false;
    CloseHeartBeat();
  }
  tcpClient_->SetKey(config_.sessionKey);
  const std::shared_ptr<TcpClient> client = tcpClient_;
  // The attempts end once the session is closed or dropped, or connected
  // by a newer connect, while they go on.
  const std::uint64_t epoch = ++connectEpoch_;
  lastConnect_ = epoch;
  TcpClientConnector connector(client, [this, epoch] { return connectEpoch_ == epoch; });
  co_await connector.Connect();
  // A session closed (or opened anew) meanwhile is not the one connected
  // here: that connection goes with the connector.
  if (tcpClient_ != client || connectEpoch_ != epoch) co_return;
  connected_ = connector.Connected();
}

engine::Routine Net::Open(std::string host, int port) {
  if (tcpClient_) Close();
  // What was sent while no session was open (a script's answer to the
  // logout, made after the connection closed) belongs to no session: the
  // new one starts at the first number with nothing kept for resending.
  ForgetKept();
  resendDue_ = false;
  resendNone_ = false;
  sendSeq_ = 0;
  recvSeq_ = 0;
  tcpClient_ = std::make_shared<TcpClient>(host, port, config_.zipEnabled);
  co_await Connect();
}

engine::Routine Net::Open(std::vector<std::string>& list) {
  const std::size_t n = list.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    std::uniform_int_distribution<std::size_t> pick(i, n - 1);
    std::swap(list[i], list[pick(rng_)]);
  }
  for (std::size_t index = 0; index < list.size(); ++index) {
    const std::string entry = list[index];
    Debug::Log("服务器[" + entry + "]连接中...");
    std::string host;
    int port = 0;
    if (!SplitAddress(entry, host, port)) {
      Debug::LogError("Server address \"" + entry + "\" is not host:port; skipped");
      continue;
    }
    co_await Open(host, port);
    if (connected_) co_return;
    // Closed or dropped while it connected: the list is left with it.
    if (connectEpoch_ != lastConnect_) co_return;
  }
}

namespace {
// The connection.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "net::Net", engine::reset_rank::kNet, [] {
      Net::DestroyInstance();
      Deployment() = NetConfig{};
    }};
}  // namespace

}  // namespace net
