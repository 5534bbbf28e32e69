#include "util/files/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "util/files.h"

namespace util {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowErrno(const char* action, const fs::path& p) {
  throw std::system_error(errno, std::generic_category(), std::string(action) + " " + p.string());
}

}  // namespace

void FileStore::CheckName(std::string_view name, std::string_view what) {
  auto refuse = [&](const char* why) {
    throw std::invalid_argument("the " + std::string(what) + " \"" + std::string(name) + "\" " + why);
  };
  if (name.empty()) refuse("is empty");
  if (name.find('\0') != std::string_view::npos) refuse("holds a NUL character");
  if (name.front() == '/') refuse("is an absolute path");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('/', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") refuse("would lead outside its folder");
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void FileStore::CheckInside(const fs::path& path, const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots)
    if (IsInside(path, root)) return;
  throw std::invalid_argument("the path \"" + path.string() + "\" lies outside the store's folder");
}

void FileStore::EnsureFile(const fs::path& folder, const fs::path& file) {
  if (!fs::is_directory(folder)) fs::create_directories(folder);
  // Made only where nothing stands, a dangling link included: a link is
  // never followed to make a file somewhere else.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST) ThrowErrno("cannot create", file);
}

void FileStore::EnsureFileInside(const fs::path& root, const fs::path& folder, const fs::path& file) {
  CheckInside(file, {root});
  EnsureFile(folder, file);
  CheckInside(file, {root});
}

std::string FileStore::ReadAll(const fs::path& file) {
  // Opened without waiting, and read only when it is a file: a pipe or a
  // device at the path would hold the reader for as long as it gives bytes,
  // or for good when it gives none.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowErrno("cannot open", file);
  File f(::fdopen(fd, "rb"));
  if (!f) {
    const int error = errno;
    ::close(fd);
    errno = error;
    ThrowErrno("cannot open", file);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowErrno("cannot read", file);
  if (!S_ISREG(st.st_mode)) throw std::invalid_argument("cannot read " + file.string() + ": it is no regular file");
  std::string text;
  char buf[8192];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) text.append(buf, n);
  if (std::ferror(f.get())) ThrowErrno("cannot read", file);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

void FileStore::WriteAll(const fs::path& file, std::string_view content) {
  // The folder must be there already, as for a plain open of the file.
  std::error_code ec;
  if (!fs::is_directory(file.has_parent_path() ? file.parent_path() : fs::path("."), ec)) {
    errno = ENOENT;
    ThrowErrno("cannot open", file);
  }
  // The old text stays whole until the new one is on the disk: a full disk
  // or a crash in the middle leaves the old file, never a cut one.
  std::string why;
  if (const int error = WriteFileAtomic(file, content, why))
    throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
}

void FileStore::DeleteFolder(const fs::path& folder) {
  if (fs::is_directory(folder)) fs::remove_all(folder);
}

std::optional<std::vector<std::string>> FileStore::ChildFolders(const fs::path& folder) {
  if (!fs::is_directory(folder)) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace util
