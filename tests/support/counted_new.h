#pragma once
// The global allocation functions of one test executable, counted on the
// thread that asks: include this header in exactly one file of the
// executable (in place of replaced_new.h), and AllocationsOf tells what a
// call made on the calling thread.
#include <cstdint>
#include <cstdlib>

#include "support/replaced_new.h"

namespace test_support {

inline thread_local bool t_countingAllocations = false;
inline thread_local std::uint64_t t_countedAllocations = 0;

// The allocations that fn() makes on this thread.
template <class F>
std::uint64_t AllocationsOf(F&& fn) {
  t_countedAllocations = 0;
  t_countingAllocations = true;
  fn();
  t_countingAllocations = false;
  return t_countedAllocations;
}

}  // namespace test_support

void* TestAllocate(std::size_t n) {
  if (test_support::t_countingAllocations) ++test_support::t_countedAllocations;
  return std::malloc(n ? n : 1);
}
