#pragma once
// Counts every heap call of the whole process (malloc, calloc, realloc, free,
// aligned_alloc, posix_memalign, memalign, valloc, pvalloc and every operator
// new and delete), so that a benchmark shows what its measured loop allocates,
// and tells the client's own allocations from the libraries'.
//
// Who allocated is read from the return address of the allocation call:
// - an address in the benchmark executable is the client's own (our code is
//   linked into it statically, with the library templates it instantiates:
//   a std::vector growing in our code, a btAlignedObjectArray's inline code);
// - an address in the C and C++ runtimes (libc, libstdc++, libgcc_s, the
//   dynamic loader: std::string's out-of-line growth, strdup, fopen) is
//   looked past: the stack is unwound to the first frame outside them, and
//   that frame's place decides;
// - an address in the script heap's allocator (the one LuaJIT is handed,
//   kept in a section of its own) is the library's: it allocates for the
//   scripts;
// - any other address is in a shared library (Bullet's btAlignedAlloc,
//   HarfBuzz, ICU, FreeType, OpenAL Soft, libcurl, libzip, protobuf, Google
//   Benchmark itself): the library's.
// Reading one return address costs a compare; only calls from inside the
// runtimes pay for an unwind.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

struct AllocationCounts {
  std::uint64_t allocs = 0;  // every allocating call, realloc included
  std::uint64_t own = 0;     // of those, the client's own
  std::uint64_t frees = 0;   // free and operator delete of a pointer
  std::uint64_t library() const { return allocs - own; }
};

AllocationCounts Allocations();

// The calls told apart by whose code made them (the shared object whose code
// holds the caller's return address, from the loader's list of objects; past
// the C and C++ runtimes as above): "client" (the benchmark executable's own code),
// "LuaJIT" (the script heap's allocator and LuaJIT itself), and each other
// library by its file name without the version ("libvorbis", "libopenal",
// "swrast_dri"). Only calls told apart count here (see
// SetClassifyAllocations); "runtime" holds those whose caller could not be
// looked past (the unwinder's own).
constexpr int kMaxLibraries = 64;
struct LibraryCalls {
  int count = 0;  // of entries used
  const char* names[kMaxLibraries] = {};
  std::uint64_t calls[kMaxLibraries] = {};
};
// A reading of every library's calls so far (the names live for the process).
void ReadLibraryCalls(LibraryCalls& out);
// Every allocating call of the process so far.
std::uint64_t AllocationCount();
// While off (default on), calls are counted but not told apart: none is the
// client's own, and none pays for an unwind. A call from inside the runtimes
// (std::regex's construction, std::filesystem's paths) costs an unwind of
// some microseconds to be told apart, so a timed stretch that is not counted
// turns it off (bench_frames times frames outside its counted windows so).
void SetClassifyAllocations(bool on);
// While on, every counted allocation of the client's own prints a backtrace
// to stderr (to find the source of an allocation that should not be there),
// headed "alloc of N bytes:"; with `libraries`, the libraries' calls too,
// headed "library alloc of N bytes:" (the unwinder's own are never traced).
void SetTraceAllocations(bool on, bool libraries = false);

// The timed loop of a benchmark, counting the heap calls made inside it:
//   for (auto _ : bench::Counted(state)) { ... }
// When the loop ends, "allocs/iter" (every allocating call), "own/iter" (the
// client's) and "lib/iter" (the libraries') are set on the state.
class Counted {
 public:
  explicit Counted(benchmark::State& state) : state_(state) {}
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted();
  benchmark::State::StateIterator begin() {
    before_ = Allocations();
    return state_.begin();
  }
  benchmark::State::StateIterator end() { return state_.end(); }

 private:
  benchmark::State& state_;
  AllocationCounts before_;
};

// Adds the calls made between two readings to a sum (for loops that count
// only the part of each iteration they time, set-up paused outside it).
inline void AddAllocations(AllocationCounts& sum, const AllocationCounts& before, const AllocationCounts& after) {
  sum.allocs += after.allocs - before.allocs;
  sum.own += after.own - before.own;
}

// Sets the three counters of the calls made between two readings over n
// iterations (for loops timed by hand).
void ReportAllocations(benchmark::State& state, const AllocationCounts& before,
                       const AllocationCounts& after, double iterations);

}  // namespace bench
