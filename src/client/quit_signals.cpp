#include "client/quit_signals.h"

#include <atomic>
#include <csignal>
#include <string>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"

namespace client {

namespace {

// The only thing a handler touches: a lock-free atomic.
std::atomic<int> g_pending{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The frame loop's own: the signal it quit on.
int g_quitSignal = 0;

// The first signal is the one the run ends on: a second one (run.sh passes
// a Ctrl-C on as SIGTERM) changes nothing.
extern "C" void OnQuitSignal(int sig) {
  int none = 0;
  g_pending.compare_exchange_strong(none, sig, std::memory_order_relaxed);
}

const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace

bool QuitOnPendingSignal() {
  const int sig = g_pending.exchange(0, std::memory_order_relaxed);
  if (sig == 0) return false;
  if (g_quitSignal == 0) g_quitSignal = sig;
  engine::Debug::Log(std::string("client: ") + SignalName(sig) + " received, quitting");
  engine::Application::Quit(0);
  return true;
}

int QuitSignal() { return g_quitSignal; }

int InterruptedStatus(int code) { return g_quitSignal != 0 ? 128 + g_quitSignal : code; }

void InstallQuitSignals() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Between frames, so that the frame before the quit is the last and
    // nothing of a frame comes after the quit's line.
    engine::Engine::Get().AddFrameHook(engine::FramePhase::BetweenFrames, [] { QuitOnPendingSignal(); });
    return true;
  }();
  (void)installed;
}

}  // namespace client
