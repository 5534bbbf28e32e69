/*
 * Times code in two ways. Time() runs a callback repeatedly and logs wall and CPU time, in total
 * and per run. StartTime() and StopTime() bracket a stretch of code instead, matched by a ticket,
 * with the open stopwatches held in one shared list.
 */
#include "config/code_timer.h"

#include <ctime>
#include <list>

#include "engine/core/clock.h"
#include "engine/core/debug.h"

namespace config {
namespace {

// Elapsed seconds add up over several Start and Stop pairs. A stretch still running is not
// counted, so call Stop before reading the result.
struct Stopwatch {
  double started = 0.0;
  double elapsed = 0.0;
  bool running = false;
  void Start() {
    started = engine::Clock::Get().Monotonic();
    running = true;
  }
  void Stop() {
    if (running) elapsed += engine::Clock::Get().Monotonic() - started;
    running = false;
  }
  std::int64_t ElapsedMilliseconds() const { return static_cast<std::int64_t>(elapsed * 1000.0); }
};

struct Running {
  std::int32_t ticket;
  Stopwatch watch;
};

std::list<Running>& RunningList() {
  static std::list<Running> l;
  return l;
}

std::int32_t& NextTicket() {
  static std::int32_t t = 0x2A5F17;
  return t;
}

// Digits grouped by thousands with commas.
std::string Grouped(std::int64_t v) {
  const bool neg = v < 0;
  // Negating as unsigned keeps the smallest 64-bit value from overflowing.
  const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const std::string digits = std::to_string(mag);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: "1234567" gets one at i = 1 and
    // i = 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (neg ? "-" : "") + out;
}

void Measure(const std::string& name, std::int32_t iteration, const std::function<void()>& call) {
  engine::Debug::Log(name);
  Stopwatch watch;
  watch.Start();
  const std::int64_t cpu0 = CodeTimer::GetCurrentThreadTimes();
  for (std::int32_t i = 0; i < iteration; ++i) call();
  const std::int64_t cpu1 = CodeTimer::GetCurrentThreadTimes();
  watch.Stop();
  const std::int64_t ms = watch.ElapsedMilliseconds();
  // The thread times count units of 100 ns.
  const std::int64_t cpu_ns = (cpu1 - cpu0) * 100;
  // A zero or negative count runs nothing, and zero here guards the divisions below.
  const std::int64_t runs = iteration > 0 ? iteration : 0;
  engine::Debug::Log("\tTime Elapsed:\t\t" + Grouped(ms) + "ms");
  engine::Debug::Log("\tTime Elapsed (one time):" + Grouped(runs ? ms / runs : 0) + "ms");
  engine::Debug::Log("\tCPU time:\t\t" + Grouped(cpu_ns) + "ns");
  engine::Debug::Log("\tCPU time (one time):\t" + Grouped(runs ? cpu_ns / runs : 0) + "ns");
}

}  // namespace

std::int64_t CodeTimer::GetCurrentThreadTimes() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  // For example, 2 s and 500 ns give 20,000,005.
  return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

void CodeTimer::Time(const std::string& name, std::int32_t iteration, const ActionDelegate& action) {
  // With an empty name the action is not run at all, not merely left unlogged.
  if (!action || name.empty()) return;
  Measure(name, iteration, action);
}

void CodeTimer::Time(const std::string& name, std::int32_t iteration, IAction* action) {
  if (!action || name.empty()) return;
  Measure(name, iteration, [action] { action->Action(); });
}

std::int32_t CodeTimer::StartTime(const std::string& /*name*/) {
  Running r{NextTicket()++, {}};
  r.watch.Start();
  RunningList().push_back(r);
  return r.ticket;
}

// An unknown or already stopped ticket changes nothing.
void CodeTimer::StopTime(std::int32_t ticket, const std::string& /*name*/) {
  auto& list = RunningList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->ticket == ticket) {
      it->watch.Stop();
      list.erase(it);
      return;
    }
  }
}

std::size_t CodeTimer::RunningCount() { return RunningList().size(); }

}  // namespace config
