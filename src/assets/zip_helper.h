#pragma once
// Zip archives (libzip, deflate) and the short-text cipher (DES-CBC with
// PKCS#7 padding, Base64) of the client.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

// Raised by every ZipHelper operation on failure.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZipHelper {
 public:
  ZipHelper() = default;

  // The cipher's key (12 characters of Base64, 8 bytes) and initialisation
  // vector (24 characters of Base64; the first 8 decoded bytes are used).
  // Settings: they must match the texts the client reads.
  static void SetKeyText(std::string base64Key);
  static void SetIvText(std::string base64Iv);
  static const std::string& KeyText();
  static const std::string& IvText();

  // Flat archive of the files (entry = file name); with key != 0 every byte is
  // XORed with its low 8 bits. onProgress gets 1, 2, ... after each file.
  static void ZipFiles(const std::vector<std::string>& files, const std::string& zipPath,
                       const std::function<void(std::int32_t)>& onProgress, std::int32_t key);
  // One file; the entry is the text after the last backslash, else the whole path.
  static void ZipFile(const std::string& file, const std::string& zipPath);
  static void ZipFile(const std::string& file, const std::string& zipPath, std::int32_t level,
                      std::int32_t blockSize);
  // A folder tree; entries are relative paths with backslashes between levels.
  static void ZipFileDirectory(const std::string& folder, const std::string& zipPath);
  // Unpacks into the folder (the working folder when empty). Backslashes in
  // entry names become "/"; an entry that would land outside the folder, or
  // reach it through a symbolic link below it, is skipped and logged.
  // Existing files stay unless overwrite is true. Entries are streamed to
  // disk and each file is written atomically (a temporary name, then a
  // rename), all of them flushed once at the end; an unpack that would write more
  // than MaxUnpackedBytes (or more than deflate can expand the archive to)
  // stops with a ZipError.
  static void UnZip(const std::string& zipPath, const std::string& targetFolder, bool overwrite);
  // The bytes of one entry of an archive, named exactly as stored; nullopt
  // when the archive holds no such entry. An archive that does not open, an
  // entry past `maxBytes` or one that cannot be read raises ZipError.
  static std::optional<std::string> ReadEntry(const std::string& zipPath, const std::string& entryName,
                                              std::uint64_t maxBytes);
  static void UnZipBytes(std::string_view archive, const std::string& targetFolder, bool overwrite);

  static constexpr std::uint64_t kDefaultMaxUnpackedBytes = std::uint64_t{4} << 30;
  static void SetMaxUnpackedBytes(std::uint64_t bytes);
  static std::uint64_t MaxUnpackedBytes();

  static std::string EncryptString(std::string_view text);
  static std::string DecryptString(std::string_view base64);

  // 32 lowercase hex digits of the MD5 of the bytes.
  static std::string GetMD5HashFromFile(std::string_view data);

  // Base64 (standard alphabet, "=" padding). Decode raises ZipError on bad input.
  static std::string Base64Encode(std::string_view bytes);
  static std::string Base64Decode(std::string_view text);
  // Raw DES-CBC with PKCS#7 over bytes, for a given 8-byte key and IV.
  static std::string DesCbcEncrypt(std::string_view key8, std::string_view iv8, std::string_view plain);
  static std::string DesCbcDecrypt(std::string_view key8, std::string_view iv8, std::string_view cipher);
};

// One archive unpacked entry by entry, with the safety rules of
// ZipHelper::UnZip (names that would leave the folder and folders reached
// through links are skipped and logged, each file streamed to a temporary
// name and renamed into place once whole, the unpack's byte limit), so that
// a caller can spread the work over frames: by entries (Next) or by bytes
// (Advance, which goes on inside a large entry). The files are not flushed
// one by one: Flush flushes all that the unpack wrote at once, which the
// caller does before it records the unpack as done. The archive stays open
// until the unpacker goes; an entry cut short then leaves nothing behind.
class ZipUnpacker {
 public:
  // Raises ZipError when the archive does not open as a zip.
  ZipUnpacker(const std::string& zipPath, const std::string& targetFolder, bool overwrite);
  ~ZipUnpacker();
  ZipUnpacker(const ZipUnpacker&) = delete;
  ZipUnpacker& operator=(const ZipUnpacker&) = delete;
  std::size_t EntryCount() const;
  // Unpacks the next entry whole (a folder entry only makes its folder, a
  // skipped entry writes nothing); false when no entry is left. A failing
  // write or a damaged entry raises ZipError.
  bool Next();
  // Unpacks on, writing `budget` bytes at most (what it writes is
  // taken off `budget`): true when that finished an entry, false when the
  // entry under way needs more or no entry is left.
  bool Advance(std::uint64_t& budget);
  // No entry left, none under way.
  bool AtEnd() const;
  // The entries left out so far because something already in the target
  // stands in their way (a link or a file where a folder of theirs goes, a
  // folder where a file goes), and the first of them as the archive names
  // it (empty while there is none). Names that would leave the folder are
  // refused, not counted here.
  std::size_t UnplacedCount() const;
  const std::string& FirstUnplaced() const;
  // Makes every file and folder the unpack wrote durable (one flush of the
  // target's file system); ZipError on failure.
  void Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace assets
