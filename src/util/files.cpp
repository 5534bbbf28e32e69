#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "engine/resources/fd_io.h"

namespace util {

namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

namespace {
// The path with "." and ".." resolved and every symbolic link of the part
// that exists followed; empty when the path cannot be examined.
fs::path Resolved(const fs::path& p) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(p, ec);
  if (ec) return {};
  fs::path r = fs::weakly_canonical(absolute, ec);
  if (ec) return {};
  return r.lexically_normal();
}
}  // namespace

bool IsInside(const fs::path& path, const fs::path& root) {
  if (path.empty() || root.empty()) return false;
  const fs::path p = Resolved(path);
  const fs::path r = Resolved(root);
  if (p.empty() || r.empty()) return false;
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) break;  // the trailing separator of a folder
    if (pi == p.end() || *pi != *ri) return false;
  }
  return pi != p.end() && !pi->empty();
}

int WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string& why, FileAccess access) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(rng() % 1000000000ULL);
  // An owner-only file is created with its mode, so that it is never readable
  // by others, not even for a moment.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    const int failure = errno;
    why = "cannot create:" + tmp.string() + " (" + std::strerror(failure) + ")";
    return failure;
  }
  int failure = 0;
  auto step = [&failure](bool done) {
    if (!done && !failure) failure = errno ? errno : EIO;
    return done;
  };
  bool ok = step(access != FileAccess::OwnerOnly || ::fchmod(fd, 0600) == 0);
  ok = step(engine::WriteAllFd(fd, bytes.data(), bytes.size())) && ok;
  // The content is on the disk before the name points at it, and the new
  // name is on the disk before the caller goes on.
  ok = step(::fsync(fd) == 0) && ok;
  ok = step(::close(fd) == 0) && ok;
  if (ok) {
    fs::rename(tmp, path, ec);
    ok = !ec;
    if (ec) failure = ec.value();
    if (ok) engine::SyncFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
  }
  if (!ok) {
    why = "cannot write:" + path.string() + " (" + std::strerror(failure) + ")";
    fs::remove(tmp, ec);
    return failure;
  }
  return 0;
}

}  // namespace util
