#pragma once
// The millisecond clock of the login flow's time-outs and intervals. It is
// the monotonic clock (net::PacketLogClock::GetMonotonicTick), so a change of
// the device clock neither ends a wait early nor stretches it; tests put a
// clock of their own in its place. Time the app spends in the background is
// left out: a phone that comes back after a minute away finds every wait
// where it left it, not run out while nothing could answer it.
#include <cstdint>
#include <functional>

namespace login {

std::uint64_t LoginTick();
// An empty function puts the monotonic clock back.
void SetLoginClock(std::function<std::uint64_t()> clock);
// The app went to the background (true) or came back (false).
void NoteApplicationPause(bool paused);

// A time-out has passed only when the clock is strictly beyond start + limit.
inline bool TickPassed(std::uint64_t now, std::uint64_t start, std::uint64_t limit) {
  return now > start + limit;
}

}  // namespace login
