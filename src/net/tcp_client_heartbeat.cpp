#include "net/tcp_client_heartbeat.h"

#include "engine/debug.h"
#include "net/net.h"
#include "net/packet_log_clock.h"
#include "role.pb.h"

namespace net {

namespace {
// One ping message for every ping of every heartbeat: its body is empty.
const Packet::ClientPing& PingMsg() {
  static const Packet::ClientPing ping;
  return ping;
}
}  // namespace

class TcpClientHeartBeat::Routine final : public NetRoutine {
 public:
  explicit Routine(std::shared_ptr<TcpClientHeartBeat> hb) : hb_(std::move(hb)) {}
  bool Step() override {
    if (ended_) return true;
    ended_ = hb_->StepRoutine(started_, handler_);
    return ended_;
  }

 private:
  std::shared_ptr<TcpClientHeartBeat> hb_;
  bool started_ = false;
  bool ended_ = false;
  int handler_ = 0;
};

std::unique_ptr<NetRoutine> TcpClientHeartBeat::Start() { return std::make_unique<Routine>(shared_from_this()); }

void TcpClientHeartBeat::OnRecvPacket() {
  lastRecvTime_ = PacketLogClock::GetMonotonicTick();
  state_ = HeartBeatState::PING_WAIT;
}

void TcpClientHeartBeat::OnSendPacket() { lastSendTime_ = PacketLogClock::GetMonotonicTick(); }

void TcpClientHeartBeat::SendPing() { net_.Send(1, PingMsg(), false); }

bool TcpClientHeartBeat::StepRoutine(bool& started, int& handler) {
  if (!started) {
    started = true;
    engine::Debug::Log("心跳检测开始");
    state_ = HeartBeatState::PING_WAIT;
    lastSendTime_ = lastRecvTime_ = PacketLogClock::GetMonotonicTick();
    std::weak_ptr<TcpClientHeartBeat> weak = weak_from_this();
    handler = net_.AddDisconnectHandler([weak] {
      if (auto hb = weak.lock()) hb->closed_ = true;
    });
  }
  bool end = closed_;
  if (!end) {
    const std::uint64_t now = PacketLogClock::GetMonotonicTick();
    if (state_ == HeartBeatState::PING_WAIT) {
      if (now > lastRecvTime_ + PING_INTERVAL) {
        SendPing();
        state_ = HeartBeatState::PING_REPLY_WAIT;
        pingTime_ = now;
      }
    } else if (state_ == HeartBeatState::PING_REPLY_WAIT) {
      if (now > pingTime_ + PING_REPLY_TIMEOUT) {
        net_.Disconnect();
        end = true;
      }
    }
    if (!end && now > lastSendTime_ + PING_INTERVAL) {
      SendPing();
      state_ = HeartBeatState::PING_REPLY_WAIT;
      pingTime_ = now;
    }
  }
  if (!end) return false;
  net_.RemoveDisconnectHandler(handler);
  engine::Debug::Log("心跳检测结束");
  return true;
}

}  // namespace net
