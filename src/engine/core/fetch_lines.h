#pragma once
// Asking memory for an object's lines ahead of a loop that reads it: passes
// over a thousand objects otherwise wait on each in turn once the device's
// work has pushed them out of the caches.
#include <cstddef>

namespace engine {

// The first `most` bytes of `*p`, at most its size, a line at a time.
template <class T>
[[gnu::always_inline]] inline void FetchLines(const T* p, std::size_t most = 256) {
  const char* bytes = reinterpret_cast<const char*>(p);
  for (std::size_t at = 0; at < sizeof(T) && at < most; at += 64) __builtin_prefetch(bytes + at);
}

}  // namespace engine
