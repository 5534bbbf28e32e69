#pragma once
// Reading a file whole, up to a bound the caller names: a file's size as the
// folder gives it may change while it is read (or be none, for a device), so
// the file is read by pieces and the read stops as soon as it passes the
// bound. Callers say what the bound is in their own error lines.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

enum class FileReadFault {
  None,
  CannotOpen,  // errno tells why
  TooLarge,    // more than the bound; no more of it than that was read
  ReadError,
};

// Reads `path` into `out` (emptied first; left empty on a fault).
FileReadFault ReadFileWithin(const std::filesystem::path& path, std::uint64_t max_bytes, std::string& out);

// "File '<path>' is larger than <max_bytes> bytes, the most <what> may hold".
std::string FileTooLargeMessage(const std::filesystem::path& path, std::uint64_t max_bytes, const std::string& what);

}  // namespace engine
