/*
 * Gathers a file in 64 KiB pieces, testing each against the room left before appending it, and
 * words the too-large error.
 */
#include "engine/resources/file_read.h"

#include <fstream>

namespace engine {

FileReadFault ReadFileWithin(const std::filesystem::path& path, std::uint64_t max_bytes, std::string& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileReadFault::CannotOpen;
  char piece[1 << 16];
  while (in) {
    in.read(piece, sizeof piece);
    const auto n = static_cast<std::uint64_t>(in.gcount());
    // The subtraction cannot wrap, as `out` never outgrows the bound: with 10 allowed and 10 held,
    // one more byte gives 1 > 0.
    if (n > max_bytes - out.size()) {
      out.clear();
      out.shrink_to_fit();
      return FileReadFault::TooLarge;
    }
    out.append(piece, static_cast<std::size_t>(n));
  }
  // End of file sets only eof and fail, so a short last piece is no error.
  if (in.bad()) {
    out.clear();
    return FileReadFault::ReadError;
  }
  return FileReadFault::None;
}

std::string FileTooLargeMessage(const std::filesystem::path& path, std::uint64_t max_bytes, const std::string& what) {
  return "File '" + path.string() + "' is larger than " + std::to_string(max_bytes) + " bytes, the most " + what +
         " may hold";
}

}  // namespace engine
