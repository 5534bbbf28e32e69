#include "support/alloc_counter.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_allocs{0};
std::atomic<bool> g_trace{false};
thread_local bool t_tracing = false;

void Trace(std::size_t n) {
  if (!g_trace.load(std::memory_order_relaxed) || t_tracing) return;
  t_tracing = true;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  std::fprintf(stderr, "alloc of %zu bytes:\n", n);
  backtrace_symbols_fd(frames, depth, 2);
  t_tracing = false;
}
}  // namespace

namespace bench {
std::uint64_t AllocationCount() { return g_allocs.load(std::memory_order_relaxed); }
void SetTraceAllocations(bool on) { g_trace.store(on, std::memory_order_relaxed); }
}  // namespace bench

void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  Trace(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
