#pragma once
// The engine's memory figures and its profiler switch. The native figures are
// the process heap's (allocated bytes in use, and the bytes the heap holds from
// the system); the managed heap is the script state's, reported by whoever
// runs it through SetManagedHeapSource. Each figure is read afresh at every call.
#include <cstdint>
#include <functional>

namespace engine {

class Profiler {
 public:
  // Whether the profiler records (the figures are read either way).
  static bool enabled();
  static void set_enabled(bool on);

  static std::int64_t GetTotalAllocatedMemoryLong();
  static std::int64_t GetTotalReservedMemoryLong();
  // The managed heap's used and total bytes (0 while no source is set).
  static std::int64_t GetMonoUsedSizeLong();
  static std::int64_t GetMonoHeapSizeLong();

  struct Heap {
    std::int64_t used = 0;
    std::int64_t size = 0;
  };
  static void SetManagedHeapSource(std::function<Heap()> source);
  // Replaces the native figures (tests); an empty function goes back to the heap's.
  static void SetNativeHeapSource(std::function<Heap()> source);
};

}  // namespace engine
