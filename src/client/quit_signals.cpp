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

extern "C" void OnQuitSignal(int sig) { g_pending.store(sig, std::memory_order_relaxed); }

const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace

bool QuitOnPendingSignal() {
  const int sig = g_pending.exchange(0, std::memory_order_relaxed);
  if (sig == 0) return false;
  engine::Debug::Log(std::string("client: ") + SignalName(sig) + " received, quitting");
  engine::Application::Quit(0);
  return true;
}

void InstallQuitSignals() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Before the updates, so that the frame that sees the signal is the last.
    engine::Engine::Get().AddFrameHook(engine::FramePhase::BeforeUpdate, [] { QuitOnPendingSignal(); });
    return true;
  }();
  (void)installed;
}

}  // namespace client
