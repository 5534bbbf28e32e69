#pragma once
// Opens the connection of one TcpClient in up to five attempts, waiting 0,
// 1, 2, 4 and 8 s before them and giving each 2,000 ms. Its waits are tested
// once per frame by the engine; time is the monotonic millisecond tick.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/routine.h"
#include "net/tcp_client.h"

namespace net {

class TcpClientConnector {
 public:
  static constexpr std::uint64_t CONNECT_TIMEOUT = 2000;

  // `wanted`, when given, tells whether the connection is still wanted: once
  // it is not (its session closed or dropped meanwhile), the attempts end at
  // the next frame, the client left as it is, none connected.
  explicit TcpClientConnector(std::shared_ptr<TcpClient> client, std::function<bool()> wanted = {});

  // The attempts routine; the connector must outlive it.
  engine::Routine Connect();
  bool Connected() const { return connected_; }
  int attempt() const { return attempt_; }
  // True while an attempt's connect is pending.
  bool AwaitingConnect() const { return step_ == Step::Connecting; }

 private:
  enum class Step { Begin, Delay, Connecting, Ended };
  void Schedule();
  // False when the attempts are used up (the routine ends).
  bool GiveUpOrRetry();
  bool Wanted() const { return !wanted_ || wanted_(); }

  std::shared_ptr<TcpClient> tcpClient_;
  std::function<bool()> wanted_;
  std::uint64_t startTime_ = 0;
  int attempt_ = 0;
  std::array<std::uint64_t, 5> retryDelays_{0, 1, 2, 4, 8};
  bool connected_ = false;
  Step step_ = Step::Begin;
  std::uint64_t delay_ = 0;
  std::shared_ptr<ConnectHandle> handle_;
};

}  // namespace net
