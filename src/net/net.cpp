#include "net/net.h"

#include <algorithm>
#include <exception>

#include "engine/debug.h"
#include "engine/resets.h"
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
}  // namespace

Net& Net::Instance() {
  auto& held = Held();
  if (!held) held = std::make_unique<Net>();
  return *held;
}

void Net::DestroyInstance() { Held().reset(); }

Net::Net(NetConfig config) : config_(config) {}

Net::~Net() { Close(); }

bool Net::Send(std::uint16_t id, const google::protobuf::Message& message, bool reliable) {
  // Encode first: a message that does not encode takes no number.
  std::vector<std::uint8_t> body;
  if (!PacketSerializer::SerializeTo(message, body)) return false;
  std::uint16_t seq = 1;
  if (!useReverifyingSeq_) {
    sendSeq_ = static_cast<std::uint16_t>(sendSeq_ + 1);
    seq = sendSeq_;
  }
  const PacketHead head(id, seq, recvSeq_);
  if (reliable) {
    auto packet = std::make_shared<PacketData>(head, std::move(body));
    packet->WriteTo(outbound_);
    SendBytes(outbound_);
    unackedPackets_.push_back(std::move(packet));
  } else {
    outbound_.resize(PacketHead::Length + body.size());
    head.WriteTo(outbound_.data());
    std::copy(body.begin(), body.end(), outbound_.begin() + PacketHead::Length);
    SendBytes(outbound_);
  }
  return true;
}

void Net::SendBytes(std::span<const std::uint8_t> bytes) {
  if (heartBeat_) heartBeat_->OnSendPacket();
  if (tcpClient_) tcpClient_->Send(bytes);
}

void Net::RetransCmd() {
  for (auto& packet : unackedPackets_) {
    sendSeq_ = static_cast<std::uint16_t>(sendSeq_ + 1);
    packet->_head._seq = sendSeq_;
    packet->_head._ack = recvSeq_;
    packet->WriteTo(outbound_);
    SendBytes(outbound_);
  }
}

void Net::Close() {
  if (!tcpClient_) return;
  tcpClient_->Close();
  tcpClient_.reset();
  if (heartBeat_) {
    heartBeat_->Close();
    heartBeat_.reset();
  }
  unackedPackets_.clear();
  sendSeq_ = 0;
  recvSeq_ = 0;
  connected_ = false;
}

void Net::Disconnect() {
  if (tcpClient_) tcpClient_->Close();
}

void Net::StartHeartBeat() {
  if (heartBeat_) heartBeat_->Close();
  heartBeat_ = std::make_shared<TcpClientHeartBeat>(*this);
  routines_.push_back(heartBeat_->Start());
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
    while (tcpClient_ && tcpClient_->DequeuePacket(inbound_)) {
      if (heartBeat_) heartBeat_->OnRecvPacket();
      std::uint16_t id = 0;
      try {
        PacketHead head;
        head.ParseFromArray(inbound_);
        id = head._id;
        HandlePacket(head, std::span<const std::uint8_t>(inbound_).subspan(PacketHead::Length));
      } catch (const std::exception& e) {
        // The packets behind this one wait for the next frame.
        Debug::LogError("[消息处理]消息处理失败，消息ID = " + std::to_string(id) + "，长度 = " +
                        std::to_string(inbound_.size()) + ": " + e.what());
        failed = true;
        break;
      }
    }
    if (!failed) CheckDisconnect();
  }
  StepRoutines();
}

void Net::HandlePacket(const PacketHead& head, std::span<const std::uint8_t> body) {
  if (waitRestoreSeq_) {
    sendSeq_ = head._ack;
    waitRestoreSeq_ = false;
  }
  recvSeq_ = head._seq;
  while (!unackedPackets_.empty()) {
    const std::uint16_t diff = static_cast<std::uint16_t>(head._ack - unackedPackets_.front()->_head._seq);
    if (diff >= 32768) break;
    unackedPackets_.pop_front();
  }
  PacketHandlerFactory::Process(head._id, body);
}

void Net::CheckDisconnect() {
  if (!connected_ || !tcpClient_ || tcpClient_->Connected()) return;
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

void Net::StepRoutines() {
  for (std::size_t i = 0; i < routines_.size();) {
    if (routines_[i]->Step()) {
      routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// --- connection routines -------------------------------------------------

class Net::ConnectRoutine final : public NetRoutine {
 public:
  explicit ConnectRoutine(Net& net) : net_(net) {}
  bool Step() override {
    if (ended_) return true;
    if (!started_) {
      started_ = true;
      if (!net_.tcpClient_) return ended_ = true;
      net_.tcpClient_->SetKey(net_.config_.sessionKey);
      connector_ = std::make_unique<TcpClientConnector>(net_.tcpClient_);
      attempts_ = connector_->Connect();
    }
    if (!attempts_->Step()) return false;
    net_.connected_ = connector_->Connected();
    return ended_ = true;
  }

 private:
  Net& net_;
  bool started_ = false;
  bool ended_ = false;
  std::unique_ptr<TcpClientConnector> connector_;
  std::unique_ptr<NetRoutine> attempts_;
};

class Net::OpenRoutine final : public NetRoutine {
 public:
  OpenRoutine(Net& net, std::string host, int port) : net_(net), host_(std::move(host)), port_(port) {}
  bool Step() override {
    if (ended_) return true;
    if (!connect_) {
      if (net_.tcpClient_) net_.Close();
      net_.tcpClient_ = std::make_shared<TcpClient>(host_, port_, net_.config_.zipEnabled);
      connect_ = net_.Connect();
    }
    if (!connect_->Step()) return false;
    return ended_ = true;
  }

 private:
  Net& net_;
  std::string host_;
  int port_;
  bool ended_ = false;
  std::unique_ptr<NetRoutine> connect_;
};

class Net::OpenListRoutine final : public NetRoutine {
 public:
  OpenListRoutine(Net& net, std::vector<std::string>& list) : net_(net), list_(list) {}
  bool Step() override {
    if (ended_) return true;
    if (!started_) {
      started_ = true;
      const std::size_t n = list_.size();
      for (std::size_t i = 0; i + 1 < n; ++i) {
        std::uniform_int_distribution<std::size_t> pick(i, n - 1);
        std::swap(list_[i], list_[pick(net_.rng_)]);
      }
    }
    for (;;) {
      if (!open_) {
        if (index_ >= list_.size()) return ended_ = true;
        const std::string& entry = list_[index_];
        Debug::Log("服务器[" + entry + "]连接中...");
        std::string host;
        int port = 0;
        if (!Split(entry, host, port)) {
          Debug::LogError("Server address \"" + entry + "\" is not host:port; skipped");
          ++index_;
          continue;
        }
        open_ = net_.Open(host, port);
      }
      if (!open_->Step()) return false;
      open_.reset();
      if (net_.connected_) return ended_ = true;
      ++index_;
    }
  }

  static bool Split(const std::string& entry, std::string& host, int& port) {
    const auto colon = entry.rfind(':');
    if (colon == std::string::npos || colon + 1 >= entry.size()) return false;
    const std::string digits = entry.substr(colon + 1);
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    port = std::stoi(digits);
    if (port > 65535) return false;
    host = entry.substr(0, colon);
    return true;
  }

 private:
  Net& net_;
  std::vector<std::string>& list_;
  bool started_ = false;
  bool ended_ = false;
  std::size_t index_ = 0;
  std::unique_ptr<NetRoutine> open_;
};

std::unique_ptr<NetRoutine> Net::Open(std::vector<std::string>& addresses) {
  return std::make_unique<OpenListRoutine>(*this, addresses);
}

std::unique_ptr<NetRoutine> Net::Open(std::string host, int port) {
  return std::make_unique<OpenRoutine>(*this, std::move(host), port);
}

std::unique_ptr<NetRoutine> Net::Connect() { return std::make_unique<ConnectRoutine>(*this); }

namespace {
// The connection.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "net::Net", engine::reset_rank::kNet, [] { Net::DestroyInstance(); }};
}  // namespace

}  // namespace net
