#pragma once
// Writing to a file descriptor and flushing a folder, for the code that
// writes files atomically itself (a temporary name, fsync, then rename).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>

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

// Flushes a folder's entries (a rename in it) to the disk; false on failure.
inline bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace engine
