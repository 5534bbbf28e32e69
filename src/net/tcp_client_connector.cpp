#include "net/tcp_client_connector.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/server_wait.h"
#include "net/packet_log_clock.h"

namespace net {

TcpClientConnector::TcpClientConnector(std::shared_ptr<TcpClient> client, std::function<bool()> wanted)
    : tcpClient_(std::move(client)), wanted_(std::move(wanted)) {}

void TcpClientConnector::Schedule() {
  const int i = attempt_;
  ++attempt_;
  delay_ = retryDelays_[static_cast<std::size_t>(i)] * 1000;
  startTime_ = PacketLogClock::GetMonotonicTick();
  step_ = Step::Delay;
}

bool TcpClientConnector::GiveUpOrRetry() {
  if (attempt_ >= static_cast<int>(retryDelays_.size())) {
    step_ = Step::Ended;
    return false;
  }
  Schedule();
  return true;
}

engine::Routine TcpClientConnector::Connect() {
  if (!tcpClient_) {
    step_ = Step::Ended;
    co_return;
  }
  // The retry delays and the connection are waits on the server, in real time.
  const engine::ServerWait wait;
  Schedule();
  for (;;) {
    co_await engine::WaitUntil{
        [this] { return PacketLogClock::GetMonotonicTick() >= startTime_ + delay_ || !Wanted(); }};
    // Left meanwhile: whoever left has closed the client (or connects it
    // anew); no attempt goes over it from here.
    if (!Wanted()) {
      step_ = Step::Ended;
      co_return;
    }
    engine::Debug::Log("第" + std::to_string(attempt_) + "次尝试连接...");
    handle_ = tcpClient_->ConnectAsync();
    if (!handle_) {
      if (!GiveUpOrRetry()) co_return;
      continue;
    }
    // The attempt's time starts now. A name is looked up on the
    // connection's thread after this (the frame never waits on it), so the
    // lookup counts against the attempt's limit together with the connect.
    startTime_ = PacketLogClock::GetMonotonicTick();
    step_ = Step::Connecting;
    co_await engine::WaitUntil{[this] {
      return handle_->IsCompleted() || PacketLogClock::GetMonotonicTick() >= startTime_ + CONNECT_TIMEOUT ||
             !Wanted();
    }};
    handle_.reset();
    if (!Wanted()) {
      step_ = Step::Ended;
      co_return;
    }
    if (tcpClient_->Connected()) {
      connected_ = true;
      step_ = Step::Ended;
      co_return;
    }
    tcpClient_->Close();
    if (!GiveUpOrRetry()) co_return;
  }
}

}  // namespace net
