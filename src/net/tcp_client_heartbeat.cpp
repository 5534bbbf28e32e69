#include "net/tcp_client_heartbeat.h"

#include "engine/core/debug.h"
#include "engine/core/time.h"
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
// Milliseconds the app has spent in the background so far.
std::uint64_t AwayMillis() {
  const double s = engine::Time::backgroundSecondsAsDouble();
  return s <= 0 ? 0 : static_cast<std::uint64_t>(s * 1000.0);
}
}  // namespace

void TcpClientHeartBeat::OnRecvPacket() {
  lastRecvTime_ = PacketLogClock::GetMonotonicTick();
  state_ = HeartBeatState::PING_WAIT;
}

void TcpClientHeartBeat::OnSendPacket() { lastSendTime_ = PacketLogClock::GetMonotonicTick(); }

void TcpClientHeartBeat::SendPing() {
  pingAway_ = AwayMillis();
  net_.Send(1, PingMsg(), false);
}

engine::Routine TcpClientHeartBeat::Start() {
  // The routine holds the heartbeat until it ends.
  return Run(shared_from_this());
}

engine::Routine TcpClientHeartBeat::Run(std::shared_ptr<TcpClientHeartBeat> self) {
  engine::Debug::Log("心跳检测开始");
  state_ = HeartBeatState::PING_WAIT;
  lastSendTime_ = lastRecvTime_ = PacketLogClock::GetMonotonicTick();
  std::weak_ptr<TcpClientHeartBeat> weak = self;
  const int handler = net_.AddDisconnectHandler([weak] {
    if (auto hb = weak.lock()) hb->closed_ = true;
  });
  while (!closed_) {
    const std::uint64_t now = PacketLogClock::GetMonotonicTick();
    if (state_ == HeartBeatState::PING_WAIT) {
      if (now > lastRecvTime_ + PING_INTERVAL) {
        SendPing();
        state_ = HeartBeatState::PING_REPLY_WAIT;
        pingTime_ = now;
      }
    } else if (state_ == HeartBeatState::PING_REPLY_WAIT) {
      // The answer's time is of the foreground: on a phone the session's
      // reader is held while the app is away, and an answer that came
      // meanwhile is read only after the first frames back.
      const std::uint64_t awayNow = AwayMillis();
      const std::uint64_t away = awayNow > pingAway_ ? awayNow - pingAway_ : 0;
      // A packet already in the connection's inbound queue has come in
      // time and only waits for the next frame's dispatch: a frame that
      // stalled the game's thread past the limit (a long load) after the
      // session's update has not made the server silent.
      const TcpClient* client = net_.tcpClient();
      const bool answered = client && client->QueuedPackets() > 0;
      if (!answered && now > pingTime_ + away + PING_REPLY_TIMEOUT) {
        net_.Disconnect();
        break;
      }
    }
    if (now > lastSendTime_ + PING_INTERVAL) {
      SendPing();
      state_ = HeartBeatState::PING_REPLY_WAIT;
      pingTime_ = now;
    }
    co_await engine::NextFrame{};
  }
  net_.RemoveDisconnectHandler(handler);
  engine::Debug::Log("心跳检测结束");
}

}  // namespace net
