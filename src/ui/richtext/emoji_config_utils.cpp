#include "ui/richtext/emoji_config_utils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "assets/resource_manager.h"
#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/json_nesting.h"

namespace ui {
namespace {

// How deep the table may nest; real rows are two levels deep.
constexpr int kMaxTableDepth = 256;

struct Cache {
  EmojiConfigUtils::Index index;
  bool built = false;
};
Cache& C() {
  static Cache c;
  return c;
}
std::uint64_t& Changes() {
  static std::uint64_t n = 0;
  return n;
}

// A value within the single-precision range, as that float (the nearest).
std::optional<float> AsFloat(double d) {
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(d);
}

// The number text without the digit-group separators of its integer part
// ("1,234.5" reads as 1234.5): a "," right after a digit, before any point
// or exponent, is dropped.
std::string WithoutGroupSeparators(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool integerPart = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' || c == 'e' || c == 'E') integerPart = false;
    if (c == ',' && integerPart && !out.empty() && std::isdigit(static_cast<unsigned char>(out.back()))) continue;
    out.push_back(c);
  }
  return out;
}

// A number given as a JSON number or as a string that holds one; none
// beyond the single-precision range (nor infinities and NaN in a string).
std::optional<float> Number(const nlohmann::json& v) {
  if (v.is_number()) return AsFloat(v.get<double>());
  if (!v.is_string()) return std::nullopt;
  const std::string s = WithoutGroupSeparators(v.get<std::string>());
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return AsFloat(d);
}

}  // namespace

bool EmojiConfigUtils::Parse(const std::string& text, Index& out, std::string& error) {
  // The table comes with the update. A key that is no text is printed for
  // the index, one call deeper per level, so a table nested past the limit
  // is refused as it is read.
  bool tooDeep = false;
  const nlohmann::json doc = util::ParseNestedWithin(text, kMaxTableDepth, tooDeep);
  if (tooDeep) {
    error = "the emoji table nests deeper than " + std::to_string(kMaxTableDepth) + " levels";
    return false;
  }
  if (doc.is_discarded()) {
    error = "the emoji table is not JSON";
    return false;
  }
  if (doc.is_null()) {
    engine::Debug::LogError(config::JsonManager::kNullResultMessage);
    return true;
  }
  if (!doc.is_array()) {
    error = "the emoji table is not an array";
    return false;
  }
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const nlohmann::json& e = doc[i];
    const auto member = [&](const char* key) -> const nlohmann::json* {
      if (!e.is_object()) return nullptr;
      auto it = e.find(key);
      return it == e.end() || it->is_null() ? nullptr : &*it;
    };
    const nlohmann::json *key = member("Key"), *x = member("X"), *y = member("Y"), *size = member("Size");
    const auto fx = x ? Number(*x) : std::nullopt, fy = y ? Number(*y) : std::nullopt,
               fs = size ? Number(*size) : std::nullopt;
    if (!key || !x || !y || !size) {
      error = "emoji table element " + std::to_string(i) + " lacks Key, X, Y or Size";
      return false;
    }
    if (!fx || !fy || !fs) {
      error = "emoji table element " + std::to_string(i) + ": X, Y and Size must be numbers within float range";
      return false;
    }
    const std::string k = key->is_string() ? key->get<std::string>() : key->dump();
    if (!out.emplace(k, EmojiInfo{*fx, *fy, *fs, 0}).second) {
      error = "emoji table element " + std::to_string(i) + " repeats the key " + k;
      return false;
    }
  }
  return true;
}

const EmojiConfigUtils::Index& EmojiConfigUtils::EmojiIndex() {
  Cache& c = C();
  if (c.built) return c.index;
  const std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes(kTable);
  // Not there yet (the table's bundle is not loaded): an empty index for now.
  if (!bytes) return c.index;
  c.built = true;
  ++Changes();
  if (bytes->empty()) return c.index;
  std::string error;
  if (!Parse(*bytes, c.index, error)) engine::Debug::LogError("[EmojiConfigUtils] " + error);
  return c.index;
}

void EmojiConfigUtils::Clear() {
  C() = Cache{};
  ++Changes();
}
bool EmojiConfigUtils::IsBuilt() { return C().built; }
void EmojiConfigUtils::SetIndex(Index index) {
  C().index = std::move(index);
  C().built = true;
  ++Changes();
}
std::uint64_t EmojiConfigUtils::Version() { return Changes(); }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::EmojiConfigUtils", engine::reset_rank::kUi,
                                                        [] { EmojiConfigUtils::Clear(); }};
}  // namespace

}  // namespace ui
