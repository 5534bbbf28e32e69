#pragma once
// MD5 digests as 32 lowercase hex digits, over nettle: of bytes in memory, of
// data fed in pieces, and of a file read in large blocks. Download lists,
// bundle checks, scripts and configuration texts all compare these strings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nettle/md5.h>

namespace util {

// The digest of data that arrives in pieces: Update with each piece, then
// HexDigest once. HexDigest starts the digest afresh, so the object can be
// reused for the next data.
class Md5 {
 public:
  Md5();
  void Update(std::string_view bytes);
  void Update(const void* data, std::size_t size);
  std::string HexDigest();

 private:
  md5_ctx ctx_;
};

// 32 lowercase hex digits of the MD5 of the bytes.
std::string Md5Hex(std::string_view bytes);

// MD5 of a file, read in large blocks; nullopt when the file cannot be opened
// or read.
std::optional<std::string> Md5OfFile(const std::filesystem::path& path);

}  // namespace util
