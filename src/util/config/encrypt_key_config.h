#pragma once
// The numeric key that masks the resource files, read once from the
// built-in text asset "encrypt_key", and the development key table.
#include <cstdint>
#include <map>
#include <string>

namespace util {

// The asset's decimal number is turned into the working key by a fixed
// derivation (it must match the tool that masks the files) and kept for the
// process. RecordEncyptKey looks a key number up by id in
// "<data>/ClientFramework/diff_Config/client/encrypt_key.json" (a list of
// {"id", "key"} objects). Key numbers are never written to the log.
class EncryptKeyConfig {
 public:
  // The derivation: key = (n rem D) + (n quot D) * M, truncating toward
  // zero, in wrapping 32-bit arithmetic.
  static constexpr std::int32_t kSplitDivisor = 10000;
  static constexpr std::int32_t kSpreadMultiplier = 104729;
  static std::int32_t Derive(std::int32_t n);

  static EncryptKeyConfig& Instance();

  // The working key. The first call reads the asset, parses and derives;
  // later calls return the kept key (a key of -1, the "not read" mark, is
  // read again each time). A missing asset or a text that is not a decimal
  // 32-bit integer is logged and thrown (std::runtime_error); nothing is
  // kept then.
  std::int32_t GetKey();
  // Reloads the key table and gives the key number of the id (the id
  // itself when the table has none); the log says only whether it was found.
  std::int32_t RecordEncyptKey(std::int32_t id);
  // Empties the key table.
  void Clear();
  const std::map<std::int32_t, std::int32_t>& keyTable() const { return keyTable_; }
  // Where RecordEncyptKey reads the key table.
  static std::string keyTablePath();

  // Reads the asset again at the next GetKey (tests).
  void Forget();

 private:
  bool LoadKeyTable(const std::string& path);

  std::map<std::int32_t, std::int32_t> keyTable_;
};

}  // namespace util
