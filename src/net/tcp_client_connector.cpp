#include "net/tcp_client_connector.h"

#include <string>

#include "engine/debug.h"
#include "net/packet_log_clock.h"

namespace net {

class TcpClientConnector::Routine final : public NetRoutine {
 public:
  explicit Routine(TcpClientConnector* c) : c_(c) {}
  bool Step() override { return c_->Advance(); }

 private:
  TcpClientConnector* c_;
};

TcpClientConnector::TcpClientConnector(std::shared_ptr<TcpClient> client) : tcpClient_(std::move(client)) {}

std::unique_ptr<NetRoutine> TcpClientConnector::Connect() { return std::make_unique<Routine>(this); }

void TcpClientConnector::Schedule() {
  const int i = attempt_;
  ++attempt_;
  delay_ = retryDelays_[static_cast<std::size_t>(i)] * 1000;
  startTime_ = PacketLogClock::GetMonotonicTick();
  step_ = Step::Delay;
}

void TcpClientConnector::GiveUpOrRetry() {
  if (attempt_ >= static_cast<int>(retryDelays_.size())) {
    step_ = Step::Ended;
  } else {
    Schedule();
  }
}

bool TcpClientConnector::Advance() {
  for (;;) {
    switch (step_) {
      case Step::Begin:
        if (!tcpClient_) {
          step_ = Step::Ended;
          break;
        }
        Schedule();
        break;
      case Step::Delay: {
        if (PacketLogClock::GetMonotonicTick() < startTime_ + delay_) return false;
        engine::Debug::Log("第" + std::to_string(attempt_) + "次尝试连接...");
        handle_ = tcpClient_->ConnectAsync();
        if (!handle_) {
          GiveUpOrRetry();
          break;
        }
        // Time spent resolving the name does not count.
        startTime_ = PacketLogClock::GetMonotonicTick();
        step_ = Step::Connecting;
        break;
      }
      case Step::Connecting:
        if (!handle_->IsCompleted() && PacketLogClock::GetMonotonicTick() < startTime_ + CONNECT_TIMEOUT)
          return false;
        handle_.reset();
        if (tcpClient_->Connected()) {
          connected_ = true;
          step_ = Step::Ended;
          break;
        }
        tcpClient_->Close();
        GiveUpOrRetry();
        break;
      case Step::Ended:
        return true;
    }
  }
}

}  // namespace net
