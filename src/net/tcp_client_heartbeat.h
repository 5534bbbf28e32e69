#pragma once
// Finds out that the server has gone silent: after 10 s without a packet in
// either direction it sends a ping, and when no packet at all arrives within
// 5 s after that it has the session front disconnect. Time is the monotonic
// millisecond tick; the 5 s of an answer leave out the time the app spends
// in the background, and a packet that has come in and waits in the inbound
// queue for its dispatch counts as the answer.
#include <cstdint>
#include <memory>

#include "engine/core/routine.h"

namespace net {

class Net;

class TcpClientHeartBeat : public std::enable_shared_from_this<TcpClientHeartBeat> {
 public:
  static constexpr std::uint64_t PING_INTERVAL = 10000;
  static constexpr std::uint64_t PING_REPLY_TIMEOUT = 5000;
  enum class HeartBeatState : std::int32_t { NONE = 0, PING_WAIT = 1, PING_REPLY_WAIT = 2 };

  explicit TcpClientHeartBeat(Net& net) : net_(net) {}

  // The heartbeat routine; it keeps the heartbeat alive until it ends.
  engine::Routine Start();
  void OnRecvPacket();
  void OnSendPacket();
  void Close() { closed_ = true; }

  HeartBeatState state() const { return state_; }
  bool closed() const { return closed_; }
  std::uint64_t lastSendTime() const { return lastSendTime_; }
  std::uint64_t lastRecvTime() const { return lastRecvTime_; }
  std::uint64_t pingTime() const { return pingTime_; }

 private:
  void SendPing();
  engine::Routine Run(std::shared_ptr<TcpClientHeartBeat> self);

  Net& net_;
  std::uint64_t lastSendTime_ = 0;
  std::uint64_t lastRecvTime_ = 0;
  std::uint64_t pingTime_ = 0;
  // The app's milliseconds in the background when the last ping went out.
  std::uint64_t pingAway_ = 0;
  bool closed_ = false;
  HeartBeatState state_ = HeartBeatState::NONE;
};

}  // namespace net
