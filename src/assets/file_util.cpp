/*
 * Reads whole files, writes them through util's atomic writers, flushes a file system, and checks,
 * lower-cases and compares names. Failures come back as false or nullopt; the Try variants and the
 * flush hand the reason to the caller, while WriteFileAtomic logs it. The functions share no
 * state.
 */
#include "assets/file_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/debug.h"
#include "util/files.h"
#include "util/strings.h"

namespace assets {

namespace fs = std::filesystem;

std::optional<std::string> ReadFileBytes(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[1 << 16];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    out.append(buf, n);
    // A short read means end of file or an error, which ferror tells apart after the loop. A file
    // of exactly 65536 bytes takes a second read, which returns 0.
    if (n < sizeof buf) break;
  }
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return std::nullopt;
  return out;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, FileAccess access) {
  std::string why;
  if (TryWriteFileAtomic(path, bytes, why, access)) return true;
  engine::Debug::LogError("[WriteFile]" + why);
  return false;
}

bool TryWriteFileAtomic(const fs::path& path, std::string_view bytes, std::string& why, FileAccess access) {
  return util::WriteFileAtomic(path, bytes, why, access) == 0;
}

bool TryWritePngAtomic(const fs::path& path, const std::function<bool(const engine::PngSink&)>& encode,
                       std::string& why, bool makeFolders) {
  util::AtomicFile out(path, util::FileAccess::Default, makeFolders);
  // Holds the sink's latest result, so that a false from `encode` can be told apart as a failed
  // write or the encoder's own failure.
  bool written = true;
  const bool encoded =
      encode([&](const std::uint8_t* bytes, std::size_t n) { return written = out.Write(bytes, n); });
  // A write that failed says why through the commit, which then renames nothing.
  if (encoded || !written) return out.Commit(why) == 0;
  why = "cannot encode a picture for " + path.string();
  return false;
}

bool SyncFileSystemOf(const fs::path& folder, std::string& why) {
  // syncfs takes any descriptor on the file system, so opening the folder for reading is enough.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open:" + folder.string() + " (" + std::strerror(errno) + ")";
    return false;
  }
  const bool ok = ::syncfs(fd) == 0;
  // The reason is built before the close, which may change errno.
  if (!ok) why = "cannot flush:" + folder.string() + " (" + std::strerror(errno) + ")";
  ::close(fd);
  return ok;
}

bool IsSafeRelativeName(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  // With `<=`, the empty piece after a trailing slash is visited too; the last step sets `start`
  // to size + 1 and ends the loop. Whole segments are compared, so "a/../b" fails at its second
  // segment while "a..b" passes.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (seg == "." || seg == "..") return false;
    if (seg.find(':') != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

std::string ToLower(std::string_view s) {
  std::string r;
  ToLowerInto(s, r);
  return r;
}
void ToLowerInto(std::string_view s, std::string& out) {
  out.assign(s);
  util::LowerAsciiInPlace(out);
}
bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a suffix longer than
  // `s`. An empty suffix matches any text.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace assets
