#pragma once
// The second step of a login: verify the login token on one of the chosen
// server's game-server addresses (Client.GameUrls, each tried at most once
// in a random order). It stops at the first address that verifies the
// token, and at the first refusal for any reason but an overloaded server.
// Each attempt waits at most VerifyTimeoutMs on the login clock for the reply.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "login/verdict_wait.h"

namespace login {

// Splits "host:port" at its last ':'; the port is a decimal number from 1
// to 65535. False (nothing set) for anything else.
bool SplitServerAddress(const std::string& entry, std::string& host, int& port);

class ProcessGameVerify : public std::enable_shared_from_this<ProcessGameVerify> {
 public:
  static constexpr std::uint64_t VerifyTimeoutMs = 10000;
  enum class ErrorCode : std::int32_t { ERROR_NONE = 0, ERROR_NETWORK = 1, ERROR_VERIFY = 2 };

  engine::Routine Start();
  ErrorCode errorcode() const { return errorcode_; }
  void set_errorcode(ErrorCode c) { errorcode_ = c; }
  // The addresses in the order they were tried (diagnostics, tests).
  const std::vector<std::string>& attempts() const { return attempts_; }

 private:
  engine::Routine GameVerifyRoutine(std::shared_ptr<ProcessGameVerify> self);
  engine::Routine VerifyAddress(std::string host, int port);

  VerdictWait verdict_;
  ErrorCode errorcode_ = ErrorCode::ERROR_NONE;
  std::vector<std::string> attempts_;
};

}  // namespace login
