#include "login/login_clock.h"

#include "engine/core/resets.h"
#include "net/packet_log_clock.h"

namespace login {

namespace {
std::function<std::uint64_t()>& Clock() {
  static std::function<std::uint64_t()> clock;
  return clock;
}

// The time away so far, in the clock's milliseconds.
struct Away {
  bool paused = false;
  std::uint64_t since = 0;  // the clock's reading at the pause
  std::uint64_t total = 0;  // left out of every reading
};
Away& TimeAway() {
  static Away away;
  return away;
}

std::uint64_t RawTick() {
  const auto& c = Clock();
  return c ? c() : net::PacketLogClock::GetMonotonicTick();
}
}  // namespace

std::uint64_t LoginTick() {
  const std::uint64_t raw = RawTick();
  const std::uint64_t away = TimeAway().total;
  return raw > away ? raw - away : 0;
}

void SetLoginClock(std::function<std::uint64_t()> clock) {
  Clock() = std::move(clock);
  TimeAway() = Away{};  // another clock: its readings start afresh
}

void NoteApplicationPause(bool paused) {
  Away& a = TimeAway();
  const std::uint64_t now = RawTick();
  if (paused) {
    if (a.paused) return;
    a.paused = true;
    a.since = now;
    return;
  }
  if (!a.paused) return;
  a.paused = false;
  if (now > a.since) a.total += now - a.since;
}

namespace {
// A clock a test put in.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::LoginClock", engine::reset_rank::kLogin,
                                                         [] { SetLoginClock(nullptr); }};
}  // namespace

}  // namespace login
