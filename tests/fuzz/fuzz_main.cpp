// The libFuzzer driver of one target: the executable links exactly one
// target file, whose entry is the only one registered.
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zq_fuzz::QuietLog();
  if (zq_fuzz::Targets().size() != 1) {
    std::fprintf(stderr, "a fuzz executable links exactly one target, not %zu\n", zq_fuzz::Targets().size());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zq_fuzz::Entry entry = zq_fuzz::Targets().begin()->second;
  return entry(data, size);
}
