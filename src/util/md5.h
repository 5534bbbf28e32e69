#pragma once
// MD5 digests as 32 lowercase hex digits, over OpenSSL's digest interface:
// of bytes in memory, of data fed in pieces, and of a file read in large
// blocks. Download lists, bundle checks, scripts and configuration texts all
// compare these strings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace util {

// The digest of data that arrives in pieces: Update with each piece, then
// HexDigest once. HexDigest starts the digest afresh, so the object can be
// reused for the next data. A context the library cannot make (out of
// memory) throws std::bad_alloc.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Update(std::string_view bytes);
  void Update(const void* data, std::size_t size);
  std::string HexDigest();

 private:
  EVP_MD_CTX* ctx_;
};

// 32 lowercase hex digits of the MD5 of the bytes.
std::string Md5Hex(std::string_view bytes);

// MD5 of a file, read in large blocks; nullopt when the file cannot be opened
// or read.
std::optional<std::string> Md5OfFile(const std::filesystem::path& path);

}  // namespace util
