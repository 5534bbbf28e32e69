#pragma once
// The encrypt key number: the integer in the packaged text asset
// "encrypt_key" (0 when the asset is missing or does not hold one), read on
// first use and kept.
#include <optional>

namespace util {

class EncryptKeyConfig {
 public:
  static EncryptKeyConfig& Instance();
  int GetKey();
  // Reads the asset again at the next GetKey (tests).
  void Forget() { key_.reset(); }

 private:
  std::optional<int> key_;
};

}  // namespace util
