#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include "engine/resources/fd_io.h"
#include "engine/resources/file_read.h"

namespace util {

namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<std::string> ReadFileWithin(const fs::path& path, std::uint64_t maxBytes, std::string& why,
                                          bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  // A device or a pipe is no file the client wrote, and reading one may
  // never end.
  if (!IsFile(path)) {
    why = path.string() + " is no file";
    return std::nullopt;
  }
  std::string data;
  switch (engine::ReadFileWithin(path, maxBytes, data)) {
    case engine::FileReadFault::None:
      return data;
    case engine::FileReadFault::CannotOpen:
      why = "cannot open " + path.string() + " (" + std::strerror(errno) + ")";
      return std::nullopt;
    case engine::FileReadFault::TooLarge:
      why = path.filename().string() + " holds more than " + std::to_string(maxBytes) + " bytes";
      if (tooLarge) *tooLarge = true;
      return std::nullopt;
    case engine::FileReadFault::ReadError:
      break;
  }
  why = "cannot read " + path.string();
  return std::nullopt;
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

fs::path TemporaryPathFor(const fs::path& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const std::string name = path.filename().string();
  fs::path tmp = path;
  tmp.replace_filename(name.substr(0, kTempNameBytes) + ".tmp" + std::to_string(rng() % 1000000000ULL));
  return tmp;
}

AtomicFile::AtomicFile(fs::path path, FileAccess access, bool makeFolders) : path_(std::move(path)) {
  std::error_code ec;
  if (makeFolders && path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
  tmp_ = TemporaryPathFor(path_);
  // An owner-only file is created with its mode, so that it is never readable
  // by others, not even for a moment.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd_ < 0) {
    failure_ = errno ? errno : EIO;
    return;
  }
  created_ = true;
  if (access == FileAccess::OwnerOnly && ::fchmod(fd_, 0600) != 0) Fail(errno);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) {
    std::error_code ec;
    fs::remove(tmp_, ec);
  }
}

void AtomicFile::Fail(int error) {
  if (!failure_) failure_ = error ? error : EIO;
}

bool AtomicFile::Write(const void* bytes, std::size_t size) {
  if (failure_) return false;
  if (!engine::WriteAllFd(fd_, static_cast<const char*>(bytes), size)) Fail(errno);
  return !failure_;
}

int AtomicFile::Commit(std::string& why) {
  if (committed_) return 0;
  if (!created_) {
    why = "cannot create:" + tmp_.string() + " (" + std::strerror(failure_) + ")";
    return failure_;
  }
  // The content is on the disk before the name points at it, and the new
  // name is on the disk before the caller goes on.
  if (!failure_ && ::fsync(fd_) != 0) Fail(errno);
  if (fd_ >= 0 && ::close(fd_) != 0) Fail(errno);
  fd_ = -1;
  if (!failure_) {
    std::error_code ec;
    fs::rename(tmp_, path_, ec);
    if (ec) Fail(ec.value());
  }
  if (failure_) {
    why = "cannot write:" + path_.string() + " (" + std::strerror(failure_) + ")";
    std::error_code ec;
    fs::remove(tmp_, ec);
    created_ = false;
    return failure_;
  }
  committed_ = true;
  engine::SyncFolder(path_.has_parent_path() ? path_.parent_path() : fs::path("."));
  return 0;
}

int WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string& why, FileAccess access) {
  AtomicFile file(path, access);
  file.Write(bytes.data(), bytes.size());
  return file.Commit(why);
}

}  // namespace util
