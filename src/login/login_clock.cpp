#include "login/login_clock.h"

#include "engine/core/resets.h"
#include "net/packet_log_clock.h"

namespace login {

namespace {
std::function<std::uint64_t()>& Clock() {
  static std::function<std::uint64_t()> clock;
  return clock;
}
}  // namespace

std::uint64_t LoginTick() {
  const auto& c = Clock();
  return c ? c() : net::PacketLogClock::GetMonotonicTick();
}

void SetLoginClock(std::function<std::uint64_t()> clock) { Clock() = std::move(clock); }

namespace {
// A clock a test put in.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::LoginClock", engine::reset_rank::kLogin,
                                                         [] { SetLoginClock(nullptr); }};
}  // namespace

}  // namespace login
