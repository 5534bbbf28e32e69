#include "login/verdict_wait.h"

#include "engine/core/debug.h"
#include "engine/core/server_wait.h"
#include "login/login_clock.h"
#include "net/net.h"

namespace login {

void VerdictWait::OnVerdict(bool ok) {
  state_ = ok ? State::VERIFIED_SUCCESS : State::VERIFIED_FAILED;
  if (!ok) net::Net::Instance().DropReceived();
}

engine::Routine VerdictWait::Wait(std::uint64_t timeoutMs, Lines lines, Outcome& outcome,
                                  std::function<void()> onTimeout) {
  const std::uint64_t start = LoginTick();
  net::Net& n = net::Net::Instance();
  const std::uint64_t received = n.packetsReceived();
  const net::TcpClient* client = n.tcpClient();
  outcome = Outcome::Lost;
  const engine::ServerWait wait;
  // Set once the limit has been found passed with packets waiting in the
  // inbound queue: they came in time (a frame that stalled the game's thread
  // after the session's update, a long load) and the verdict may be among
  // them, so the next frame's dispatch is let take them first. What comes
  // after that frame holds the wait no longer.
  bool dispatching = false;
  while (!disconnected_) {
    co_await engine::NextFrame{};
    if (state_ == State::VERIFIED_SUCCESS) {
      outcome = Outcome::Verified;
      engine::Debug::Log(lines.verified);
      break;
    }
    if (state_ == State::VERIFIED_FAILED) {
      outcome = Outcome::Refused;
      engine::Debug::Log(lines.refused);
      break;
    }
    if (TickPassed(LoginTick(), start, timeoutMs)) {
      const net::TcpClient* now = net::Net::Instance().tcpClient();
      if (!dispatching && now && now->QueuedPackets() > 0) {
        dispatching = true;
        continue;
      }
      if (onTimeout) onTimeout();
      outcome = Outcome::TimedOut;
      engine::Debug::Log(lines.timedOut);
      break;
    }
  }
  if (disconnected_) {
    // A refusal stands whatever the connection does after it: a server
    // that refuses often closes right behind its answer, and both come in
    // the same frame. Anything else the loss ends as lost.
    if (outcome != Outcome::Refused) outcome = Outcome::Lost;
    engine::Debug::Log(lines.lost);
    // What came on the connection, if anything, tells a server keyed
    // otherwise (its replies do not read either) from one that just dropped
    // the client.
    net::Net& now = net::Net::Instance();
    const bool unread = client && now.tcpClient() == client && client->UnreadableFrames() > 0;
    if (unread && lines.lostUnreadable)
      engine::Debug::LogError(lines.lostUnreadable);
    else if (lines.lostUnanswered && now.packetsReceived() == received)
      engine::Debug::LogError(lines.lostUnanswered);
  }
}

}  // namespace login
