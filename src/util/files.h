#pragma once
// File-system tests and the atomic file write every layer shares. A path
// that cannot be examined (missing folder, no permission) answers false
// rather than throwing: the callers treat such a path as holding nothing
// they can read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// True when a regular file (or a link to one) stands at the path.
bool IsFile(const std::filesystem::path& path);

// A file read whole when it holds at most `maxBytes` bytes. It is read by
// pieces (engine::ReadFileWithin), so a file past the bound (damaged,
// planted, sparse) is never read further than the bound, and the size the folder gives counts for nothing
// (it may change while the file is read). Nothing when the path is no
// regular file or cannot be read, or the file is larger, with the reason in
// `why`: "<name> holds more than N bytes" for a file past the bound, which
// also sets `*tooLarge` when given.
std::optional<std::string> ReadFileWithin(const std::filesystem::path& path, std::uint64_t maxBytes,
                                          std::string& why, bool* tooLarge = nullptr);

// True when `path` lies below the folder `root` (not at it) once "." and
// ".." are resolved and the symbolic links of the part of each that exists
// are followed, so that a link already in the folder cannot lead a path made
// from a script's or a peer's name out of it. Every such path is checked
// with this before anything is made, written or deleted there.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& root);

// Who may read a file written atomically: whoever the folder lets in, or its
// owner alone (mode 0600 from the moment it is created).
enum class FileAccess { Default, OwnerOnly };

// The temporary file beside `path` that an atomic write fills before its
// rename: "<name>.tmp<digits>", the digits random. A target's name may
// already take all of a file name's length, so at most kTempNameBytes
// bytes of it go into the temporary name; a start after a kill finds the
// leftovers by this form.
inline constexpr std::size_t kTempNameBytes = 200;
std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);

// Writes the bytes to a temporary name beside the target, flushes it to the
// disk and renames it over the target, then flushes the folder; missing
// folders are made. A crash never leaves a half-written file under the real
// name, and a failed write (a full disk) leaves the target as it was and no
// temporary file. 0 on success, else the failing step's errno with the
// reason in `why`.
int WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string& why,
                    FileAccess access = FileAccess::Default);

// The same write made piece by piece, for a file too large to be built whole
// in memory first (a screen capture's PNG): each Write appends to the
// temporary file, Commit flushes and renames it as WriteFileAtomic does. A
// writer that goes without a successful Commit removes its temporary file,
// so a failure at any step leaves the target as it was and nothing beside it.
class AtomicFile {
 public:
  // Creates the temporary file, after making the missing folders unless
  // told not to (a missing folder is then the write's failure).
  explicit AtomicFile(std::filesystem::path path, FileAccess access = FileAccess::Default, bool makeFolders = true);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Appends the bytes; false once any step has failed (later writes do nothing).
  bool Write(const void* bytes, std::size_t size);
  // 0 when the file stands under its name, else the first failing step's
  // errno with the reason in `why`.
  int Commit(std::string& why);

 private:
  void Fail(int error);
  std::filesystem::path path_, tmp_;
  int fd_ = -1;
  int failure_ = 0;
  bool created_ = false;
  bool committed_ = false;
};

}  // namespace util
