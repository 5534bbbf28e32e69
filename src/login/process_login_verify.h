#pragma once
// The first step of a login: connect to one of the zone's login servers
// (Client.LoginUrls, tried once each in a random order), have the login
// manager send the login request, and wait at most VerifyTimeoutMs on the
// login clock for the verdict. The result is errorcode.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "login/verdict_wait.h"

namespace login {

class ProcessLoginVerify : public std::enable_shared_from_this<ProcessLoginVerify> {
 public:
  static constexpr std::uint64_t VerifyTimeoutMs = 20000;
  enum class ErrorCode : std::int32_t { ERROR_NONE = 0, ERROR_NETWORK = 1, ERROR_VERIFY = 2 };

  // The step's routine, not started; it keeps the step alive.
  engine::Routine Start();
  ErrorCode errorcode() const { return errorcode_; }
  void set_errorcode(ErrorCode c) { errorcode_ = c; }

 private:
  engine::Routine LoginVerifyRoutine(std::shared_ptr<ProcessLoginVerify> self);

  VerdictWait verdict_;
  ErrorCode errorcode_ = ErrorCode::ERROR_NONE;
  std::vector<std::string> loginUrls_;
};

}  // namespace login
