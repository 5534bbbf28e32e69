#pragma once
// The entry functions of the fuzz targets. Each target is one parser of input
// from outside the client (the network, the file server, the disk, the
// command line), written once and run two ways: by libFuzzer (tools/fuzz.sh
// builds one executable per target with clang) and, over the seed corpus
// under tests/fuzz/corpus/<target>/, as an ordinary test (corpus_test.cpp).
// An entry returns 0; a fault is a crash, a sanitizer report, an exception
// escaping where the parser promises none, or an oracle's check (Expect)
// that fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace zq_fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

inline std::map<std::string, Entry>& Targets() {
  static std::map<std::string, Entry> targets;
  return targets;
}

struct Registration {
  Registration(const char* name, Entry entry) { Targets()[name] = entry; }
};

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Silences the engine's log for the whole run: parsers log every bad input.
void QuietLog();

// An oracle's check: when it does not hold, the input has found a fault and
// the run stops with the reason.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: the check failed: %s\n", what);
  std::abort();
}

}  // namespace zq_fuzz

#define ZQ_FUZZ_TARGET(name)                                                      \
  static int ZqFuzzEntry_##name(const std::uint8_t* data, std::size_t size);      \
  static const ::zq_fuzz::Registration zq_fuzz_registration_##name(#name,         \
                                                                  &ZqFuzzEntry_##name); \
  static int ZqFuzzEntry_##name(const std::uint8_t* data, std::size_t size)
