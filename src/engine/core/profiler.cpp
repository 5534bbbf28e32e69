/*
 * Answers memory queries from one shared state, a switch and two optional callbacks. Native
 * figures come from the installed callback or else from mallinfo2; managed ones come only from a
 * callback.
 */
#include "engine/core/profiler.h"

#include <malloc.h>

#include "engine/core/resets.h"

namespace engine {
namespace {
struct State {
  bool enabled = false;
  std::function<Profiler::Heap()> managed;
  std::function<Profiler::Heap()> native;
};
State& S() {
  static State s;
  return s;
}
// The profiler switch and the figures' sources.
[[maybe_unused]] const ResetRegistration kReset{"engine::Profiler", reset_rank::kEngine, [] { S() = State{}; }};

Profiler::Heap NativeHeap() {
  // Both native getters land here, so reading used and then size runs the source twice.
  if (S().native) return S().native();
  const struct mallinfo2 m = mallinfo2();
  Profiler::Heap h;
  // Blocks mapped directly lie outside the arena, so hblkhd goes into both sums: uordblks 3, arena
  // 5 and hblkhd 2 give used 5 and size 7.
  h.used = static_cast<std::int64_t>(m.uordblks + m.hblkhd);
  h.size = static_cast<std::int64_t>(m.arena + m.hblkhd);
  return h;
}
Profiler::Heap ManagedHeap() { return S().managed ? S().managed() : Profiler::Heap{}; }
}  // namespace

bool Profiler::enabled() { return S().enabled; }
void Profiler::set_enabled(bool on) { S().enabled = on; }
std::int64_t Profiler::GetTotalAllocatedMemoryLong() { return NativeHeap().used; }
std::int64_t Profiler::GetTotalReservedMemoryLong() { return NativeHeap().size; }
std::int64_t Profiler::GetMonoUsedSizeLong() { return ManagedHeap().used; }
std::int64_t Profiler::GetMonoHeapSizeLong() { return ManagedHeap().size; }
void Profiler::SetManagedHeapSource(std::function<Heap()> source) { S().managed = std::move(source); }
void Profiler::SetNativeHeapSource(std::function<Heap()> source) { S().native = std::move(source); }

}  // namespace engine
