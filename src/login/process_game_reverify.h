#pragma once
// The first step of the re-verification after a lost connection: reconnect
// the session's own client (keeping its numbering and resend queue), send
// the token again with the fixed re-verification sequence number and the
// first-packet flag off, and wait at most VerifyTimeoutMs on the login clock.
#include <cstdint>
#include <memory>

#include "engine/core/routine.h"
#include "login/verdict_wait.h"

namespace login {

class ProcessGameReverify : public std::enable_shared_from_this<ProcessGameReverify> {
 public:
  static constexpr std::uint64_t VerifyTimeoutMs = 5000;
  enum class ErrorCode : std::int32_t { ERROR_NONE = 0, ERROR_NETWORK = 1, ERROR_VERIFY = 2 };

  engine::Routine Start();
  ErrorCode errorcode() const { return errorcode_; }
  void set_errorcode(ErrorCode c) { errorcode_ = c; }
  // Whether the step ended because the restored connection was lost (not a
  // failed reconnection, not a time-out alone).
  bool lost() const { return lost_; }

 private:
  engine::Routine ReverifyRoutine(std::shared_ptr<ProcessGameReverify> self);

  VerdictWait verdict_;
  ErrorCode errorcode_ = ErrorCode::ERROR_NONE;
  bool lost_ = false;
};

}  // namespace login
