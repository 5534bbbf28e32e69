#include "util/encrypt_key_config.h"

#include <charconv>
#include <string>

#include "engine/resources.h"

namespace util {

EncryptKeyConfig& EncryptKeyConfig::Instance() {
  static EncryptKeyConfig c;
  return c;
}

int EncryptKeyConfig::GetKey() {
  if (!key_) {
    int v = 0;
    if (auto text = engine::Resources::LoadText("encrypt_key")) {
      std::string t = *text;
      const auto b = t.find_first_not_of(" \t\r\n");
      const auto e = t.find_last_not_of(" \t\r\n");
      if (b != std::string::npos) {
        int parsed = 0;
        auto [p, ec] = std::from_chars(t.data() + b, t.data() + e + 1, parsed);
        if (ec == std::errc() && p == t.data() + e + 1) v = parsed;
      }
    }
    key_ = v;
  }
  return *key_;
}

}  // namespace util
