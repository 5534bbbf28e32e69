/*
 * Parses a packaged text into one process-wide integer, on demand and then kept until forgotten.
 */
#include "util/encrypt_key_config.h"

#include <charconv>
#include <string>
#include <string_view>

#include "engine/resources/resources.h"
#include "util/strings.h"

namespace util {

EncryptKeyConfig& EncryptKeyConfig::Instance() {
  static EncryptKeyConfig c;
  return c;
}

int EncryptKeyConfig::GetKey() {
  if (!key_) {
    int v = 0;
    if (auto text = engine::Resources::LoadText("encrypt_key")) {
      const std::string_view t = util::Trim(*text, util::kLineBlanks);
      if (!t.empty()) {
        int parsed = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
        // The number must fill the whole trimmed text: "12x", "+12" or an overflowing value leaves
        // 0.
        if (ec == std::errc() && p == t.data() + t.size()) v = parsed;
      }
    }
    // A failure is kept as 0 too, so later calls do not retry the load.
    key_ = v;
  }
  return *key_;
}

}  // namespace util
