#include "support/alloc_counter.h"

#include <execinfo.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// glibc's own allocator under its exported names: the calls below count and
// then hand the work to it.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
// Bounds of the script heap's allocator (see the header); absent from a
// benchmark without the script runtime.
extern const char __start_zq_script_heap[] __attribute__((weak));
extern const char __stop_zq_script_heap[] __attribute__((weak));
// The executable's own code.
extern const char __executable_start[];
extern const char etext[];
}

namespace {

std::atomic<std::uint64_t> g_allocs{0};
std::atomic<std::uint64_t> g_own{0};
std::atomic<std::uint64_t> g_frees{0};
std::atomic<bool> g_classify{true};
std::atomic<int> g_trace{0};  // 0: off, 1: the client's own, 2: every call
// Set while this thread is inside the counter's own unwinding or tracing, so
// that the runtime's allocations made there are not looked into again.
thread_local bool t_busy = false;

struct Range {
  std::uintptr_t begin = 0, end = 0;
  bool Holds(std::uintptr_t a) const { return a >= begin && a < end; }
};

// The runtimes' executable segments, found once at start-up.
constexpr int kMaxRuntime = 16;
Range g_runtime[kMaxRuntime];
std::atomic<int> g_runtime_count{0};
// Of those, the unwinder's (libgcc_s). It allocates its tables of frame
// descriptions while it holds its own lock (an exception thrown through
// LuaJIT's error path, a backtrace), so a call from it is never unwound: the
// unwind would wait for that lock for ever. Its calls are the library's.
constexpr int kMaxUnwinder = 4;
Range g_unwinder[kMaxUnwinder];
std::atomic<int> g_unwinder_count{0};

// Whose calls they are, by the executable segment of the caller's object.
// Filled at start-up and again when an address falls in none of them (an
// object loaded later: the GL driver, its LLVM); never shrinks. Names are
// kept in the table itself, so that counting allocates nothing.
struct Library {
  Range code;
  char name[40] = {};
  int slot = -1;  // in g_names / g_calls (objects of one name share it)
};
constexpr int kMaxSegments = 256;
Library g_segments[kMaxSegments];
std::atomic<int> g_segment_count{0};
char g_names[bench::kMaxLibraries][40];
std::atomic<std::uint64_t> g_calls[bench::kMaxLibraries];
std::atomic<int> g_name_count{0};
std::atomic_flag g_table_lock = ATOMIC_FLAG_INIT;
int g_client_slot = -1, g_lua_slot = -1, g_runtime_slot = -1;

int SlotOf(const char* name) {
  const int n = g_name_count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(g_names[i], name) == 0) return i;
  if (n == bench::kMaxLibraries) return bench::kMaxLibraries - 1;  // the last one takes the rest
  std::snprintf(g_names[n], sizeof g_names[n], "%s", name);
  g_name_count.store(n + 1, std::memory_order_release);
  return n;
}

// "libvorbis.so.0.4.9" -> "libvorbis"; "libluajit-5.1.so.2" -> "LuaJIT".
void ShortName(const char* path, char* out, std::size_t room) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  if (std::strncmp(base, "libluajit", 9) == 0) {
    std::snprintf(out, room, "LuaJIT");
    return;
  }
  std::size_t n = std::strcspn(base, ".");
  if (n >= room) n = room - 1;
  std::memcpy(out, base, n);
  out[n] = 0;
}

int AddSegments(dl_phdr_info* info, std::size_t, void*) {
  const char* path = info->dlpi_name;
  char name[40];
  if (!path || !*path) {
    std::snprintf(name, sizeof name, "client");
  } else {
    ShortName(path, name, sizeof name);
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    const int n = g_segment_count.load(std::memory_order_relaxed);
    bool known = false;
    for (int k = 0; k < n && !known; ++k) known = g_segments[k].code.begin == begin;
    if (known) continue;
    if (n == kMaxSegments) return 1;
    Library& l = g_segments[n];
    l.code = {begin, begin + ph.p_memsz};
    std::memcpy(l.name, name, sizeof name);
    l.slot = SlotOf(name);
    g_segment_count.store(n + 1, std::memory_order_release);
  }
  return 0;
}

int FindSegment(std::uintptr_t a) {
  const int n = g_segment_count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    if (g_segments[i].code.Holds(a)) return g_segments[i].slot;
  return -1;
}

// Pages of code that no object holds (JIT code), so that a call from them
// does not look through the objects again each time.
constexpr int kUnknownPages = 16;
std::atomic<std::uintptr_t> g_unknown[kUnknownPages];
std::atomic<int> g_unknown_next{0};

// The slot of the object whose code holds `a`, looked up again among the
// objects loaded since when none does; "runtime" when none holds it (JIT
// code), or while another thread is looking (it may be waiting for the
// loader, which this call may hold: a library's constructor allocating).
int LibrarySlot(std::uintptr_t a) {
  int slot = FindSegment(a);
  if (slot >= 0) return slot;
  const std::uintptr_t page = a >> 12;
  for (const auto& u : g_unknown)
    if (u.load(std::memory_order_relaxed) == page) return g_runtime_slot;
  if (g_table_lock.test_and_set(std::memory_order_acquire)) return g_runtime_slot;
  dl_iterate_phdr(&AddSegments, nullptr);
  slot = FindSegment(a);
  if (slot < 0) g_unknown[g_unknown_next.fetch_add(1, std::memory_order_relaxed) % kUnknownPages].store(page);
  g_table_lock.clear(std::memory_order_release);
  return slot >= 0 ? slot : g_runtime_slot;
}

bool InRuntime(std::uintptr_t a) {
  const int n = g_runtime_count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    if (g_runtime[i].Holds(a)) return true;
  }
  return false;
}

bool InUnwinder(std::uintptr_t a) {
  const int n = g_unwinder_count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    if (g_unwinder[i].Holds(a)) return true;
  }
  return false;
}

bool InExecutable(std::uintptr_t a) {
  return a >= reinterpret_cast<std::uintptr_t>(__executable_start) &&
         a < reinterpret_cast<std::uintptr_t>(etext);
}

bool InScriptHeap(std::uintptr_t a) {
  if (!__start_zq_script_heap) return false;
  return a >= reinterpret_cast<std::uintptr_t>(__start_zq_script_heap) &&
         a < reinterpret_cast<std::uintptr_t>(__stop_zq_script_heap);
}

int AddRuntime(dl_phdr_info* info, std::size_t, void*) {
  const char* name = info->dlpi_name;
  if (!name || !*name) return 0;
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  static const char* const kRuntimes[] = {"libc.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "libm.so"};
  bool runtime = false;
  for (const char* r : kRuntimes) runtime = runtime || std::strncmp(base, r, std::strlen(r)) == 0;
  if (!runtime) return 0;
  const bool unwinder = std::strncmp(base, "libgcc_s.so", 11) == 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    const int n = g_runtime_count.load(std::memory_order_relaxed);
    if (n == kMaxRuntime) return 1;
    g_runtime[n].begin = info->dlpi_addr + ph.p_vaddr;
    g_runtime[n].end = g_runtime[n].begin + ph.p_memsz;
    g_runtime_count.store(n + 1, std::memory_order_release);
    const int u = g_unwinder_count.load(std::memory_order_relaxed);
    if (unwinder && u < kMaxUnwinder) {
      g_unwinder[u] = g_runtime[n];
      g_unwinder_count.store(u + 1, std::memory_order_release);
    }
  }
  return 0;
}

// Whose is a call from the runtime whose return address is `from`: the
// first frame past it that is outside the runtimes decides (its slot; the
// runtime's when no frame is found).
int SlotPastRuntime(std::uintptr_t from) {
  if (t_busy) return g_runtime_slot;
  t_busy = true;
  void* frames[48];
  const int depth = backtrace(frames, 48);
  t_busy = false;
  int i = 0;
  while (i < depth && reinterpret_cast<std::uintptr_t>(frames[i]) != from) ++i;
  for (++i; i < depth; ++i) {
    const auto a = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (InRuntime(a)) continue;
    if (InExecutable(a)) return InScriptHeap(a) ? g_lua_slot : g_client_slot;
    return LibrarySlot(a);
  }
  return g_runtime_slot;
}

void Trace(std::size_t n, bool own) {
  if (t_busy) return;
  t_busy = true;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  std::fprintf(stderr, "%salloc of %zu bytes:\n", own ? "" : "library ", n);
  backtrace_symbols_fd(frames, depth, 2);
  t_busy = false;
}

// Counts one allocating call made from return address `from`.
inline void CountAlloc(void* from, std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (!g_classify.load(std::memory_order_relaxed)) return;
  const auto a = reinterpret_cast<std::uintptr_t>(from);
  int slot;
  if (InExecutable(a)) {
    slot = InScriptHeap(a) ? g_lua_slot : g_client_slot;
  } else if (InUnwinder(a)) {
    // Not traced either: a backtrace from here waits for the same lock.
    g_calls[g_runtime_slot].fetch_add(1, std::memory_order_relaxed);
    return;
  } else if (InRuntime(a)) {
    slot = SlotPastRuntime(a);
  } else {
    slot = LibrarySlot(a);
  }
  g_calls[slot].fetch_add(1, std::memory_order_relaxed);
  const bool own = slot == g_client_slot;
  if (own) g_own.fetch_add(1, std::memory_order_relaxed);
  const int trace = g_trace.load(std::memory_order_relaxed);
  if (trace == 2 || (own && trace == 1)) Trace(n, own);
}

inline void CountFree(void* p) {
  if (p) g_frees.fetch_add(1, std::memory_order_relaxed);
}

// Finds the runtimes and loads the unwinder before anything is measured (the
// first backtrace loads libgcc_s, which allocates).
struct Setup {
  Setup() {
    dl_iterate_phdr(&AddRuntime, nullptr);
    g_client_slot = SlotOf("client");
    g_lua_slot = SlotOf("LuaJIT");
    g_runtime_slot = SlotOf("runtime");
    dl_iterate_phdr(&AddSegments, nullptr);
    t_busy = true;
    void* frames[4];
    backtrace(frames, 4);
    t_busy = false;
  }
} g_setup;

void* Aligned(std::size_t align, std::size_t n) {
  if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
  return __libc_memalign(align, n ? n : 1);
}

}  // namespace

namespace bench {

AllocationCounts Allocations() {
  AllocationCounts c;
  c.allocs = g_allocs.load(std::memory_order_relaxed);
  c.own = g_own.load(std::memory_order_relaxed);
  c.frees = g_frees.load(std::memory_order_relaxed);
  return c;
}
std::uint64_t AllocationCount() { return g_allocs.load(std::memory_order_relaxed); }
void ReadLibraryCalls(LibraryCalls& out) {
  out.count = g_name_count.load(std::memory_order_acquire);
  for (int i = 0; i < out.count; ++i) {
    out.names[i] = g_names[i];
    out.calls[i] = g_calls[i].load(std::memory_order_relaxed);
  }
}
void SetClassifyAllocations(bool on) { g_classify.store(on, std::memory_order_relaxed); }
void SetTraceAllocations(bool on, bool libraries) {
  g_trace.store(on ? (libraries ? 2 : 1) : 0, std::memory_order_relaxed);
}

void ReportAllocations(benchmark::State& state, const AllocationCounts& before, const AllocationCounts& after,
                       double iterations) {
  if (iterations <= 0) iterations = 1;
  const double all = static_cast<double>(after.allocs - before.allocs);
  const double own = static_cast<double>(after.own - before.own);
  state.counters["allocs/iter"] = benchmark::Counter(all / iterations);
  state.counters["own/iter"] = benchmark::Counter(own / iterations);
  state.counters["lib/iter"] = benchmark::Counter((all - own) / iterations);
}

Counted::~Counted() {
  ReportAllocations(state_, before_, Allocations(), static_cast<double>(state_.iterations()));
}

}  // namespace bench

// The C allocator's entry points. The return address is read here, in the
// call the caller made, so it names the caller.
extern "C" {

void* malloc(std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
  CountAlloc(__builtin_return_address(0), count * n);
  return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
  if (n == 0 && p) {
    CountFree(p);
  } else {
    CountAlloc(__builtin_return_address(0), n);
  }
  return __libc_realloc(p, n);
}
void free(void* p) {
  CountFree(p);
  __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  return __libc_memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), n);
}
void* pvalloc(std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return __libc_memalign(page, (n + page - 1) / page * page);
}

}  // extern "C"

void* operator new(std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  CountAlloc(__builtin_return_address(0), n);
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  CountAlloc(__builtin_return_address(0), n);
  return __libc_malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  CountAlloc(__builtin_return_address(0), n);
  return __libc_malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t al) {
  CountAlloc(__builtin_return_address(0), n);
  if (void* p = Aligned(static_cast<std::size_t>(al), n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t al) {
  CountAlloc(__builtin_return_address(0), n);
  if (void* p = Aligned(static_cast<std::size_t>(al), n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  CountAlloc(__builtin_return_address(0), n);
  return Aligned(static_cast<std::size_t>(al), n);
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  CountAlloc(__builtin_return_address(0), n);
  return Aligned(static_cast<std::size_t>(al), n);
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }
