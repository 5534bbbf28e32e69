#pragma once
// Counts heap allocations of the whole process, so that a benchmark can show
// that its measured loop allocates nothing.
#include <atomic>
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
// While on, every counted allocation prints a backtrace to stderr (to find
// the source of an allocation that should not be there).
void SetTraceAllocations(bool on);
}

// Reports allocations per iteration of the loop it wraps as a counter.
#define ZQ_COUNT_ALLOCS(state, body)                                                     \
  do {                                                                                   \
    const std::uint64_t zq_before = ::bench::AllocationCount();                         \
    body;                                                                                \
    const std::uint64_t zq_after = ::bench::AllocationCount();                          \
    (state).counters["allocs/iter"] = benchmark::Counter(                                \
        static_cast<double>(zq_after - zq_before) / static_cast<double>((state).iterations())); \
  } while (0)
