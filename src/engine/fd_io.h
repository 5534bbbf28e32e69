#pragma once
// Writing to a file descriptor, for the code that writes files atomically
// itself (a temporary name, fsync, then rename).
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace engine {

// Writes all `n` bytes at `p`, going on after short writes and interrupted
// calls; false (errno set) on the first real error.
inline bool WriteAllFd(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace engine
