#pragma once
// The wait of a verification step (the login server's, the game server's, the
// game server's again after a lost connection) for the server's verdict on
// its request: the verdict, a time-out on the login clock or the loss of the
// connection, whichever comes first, each told by one log line of the step.
// Packets already in the connection's inbound queue when the limit is found
// passed came in time: the wait lets the next frame's dispatch take them
// before it calls the wait timed out.
// A connection lost at the end still ends the wait as lost, also after an
// acceptance in the same frame; a refusal in that frame stays a refusal.
#include <cstdint>
#include <functional>

#include "engine/core/routine.h"

namespace login {

class VerdictWait {
 public:
  enum class Outcome { Verified, Refused, TimedOut, Lost };
  // The step's log line of each outcome.
  struct Lines {
    const char* verified;
    const char* refused;
    const char* timedOut;
    const char* lost;
    // Also said when the connection was lost before the server sent
    // anything at all (none: nothing more is said).
    const char* lostUnanswered = nullptr;
    // Said instead when the connection brought frames this client's key
    // cannot read (what a server with another session key writes).
    const char* lostUnreadable = nullptr;
  };

  // A refusal also drops what the refusing server sent behind it and the
  // frame has not handled yet: the flow closes that connection (or moves on
  // to the next address) as it takes the refusal, and a logout notice or a
  // game-ready notice sent in the same breath belongs to no session.
  void OnVerdict(bool ok);
  void OnDisconnected() { disconnected_ = true; }
  bool disconnected() const { return disconnected_; }

  // Waits frame by frame from now for at most timeoutMs; onTimeout runs
  // before the time-out's line.
  engine::Routine Wait(std::uint64_t timeoutMs, Lines lines, Outcome& outcome, std::function<void()> onTimeout = {});

  // The step's error code of an outcome: none, a refusal, or the network's.
  template <class ErrorCode>
  static ErrorCode ErrorOf(Outcome o) {
    return o == Outcome::Verified ? ErrorCode::ERROR_NONE
           : o == Outcome::Refused ? ErrorCode::ERROR_VERIFY
                                   : ErrorCode::ERROR_NETWORK;
  }

 private:
  enum class State : std::int32_t { NONE = 0, VERIFIED_SUCCESS = 1, VERIFIED_FAILED = 2 };
  State state_ = State::NONE;
  bool disconnected_ = false;
};

}  // namespace login
