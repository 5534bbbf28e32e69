/*
 * Stores an ordered JSON object and converts between it, plain text values and its compact text
 * form. SetData writes through Ensure and GetData reads through TextOf, so a caller gets text
 * whatever kind the value has. Reading the text "null" drops the map; lookups then find nothing,
 * and the next write starts an empty one. The record counter is one global shared by all records.
 */
#include "sdk/platform/vask_base_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "util/strings.h"

namespace sdk {
namespace {
std::int32_t g_counter = 0;

// How deep a text from the native side may nest its arrays and objects:
// the SDKs send flat records, and a value is turned back into text by a
// writer that goes one call deeper per level (a hundred thousand levels
// ran the stack out).
constexpr int kMaxDepth = 64;
}  // namespace

VaskBaseData::VaskBaseData() : map_(Map::object()) {
  (*map_)["data_ins_key"] = std::to_string(g_counter);
  // The first record gets "0"; copying or moving a record does not run this constructor and so
  // does not count.
  ++g_counter;
}

std::int32_t VaskBaseData::dataInsCounter() { return g_counter; }
void VaskBaseData::ResetCounterForTests() { g_counter = 0; }

VaskBaseData::Map& VaskBaseData::Ensure() {
  if (!map_) map_ = Map::object();
  return *map_;
}

void VaskBaseData::SetData(std::string_view key, std::string value) { Ensure()[std::string(key)] = std::move(value); }
void VaskBaseData::SetData(std::string_view key, std::int32_t value) { SetData(key, std::to_string(value)); }
// Digits rather than words, because GetBool reads through GetInt.
void VaskBaseData::SetData(std::string_view key, bool value) { SetData(key, std::string(value ? "1" : "0")); }

bool VaskBaseData::Has(std::string_view key) const {
  return map_ && map_->find(std::string(key)) != map_->end();
}

std::string VaskBaseData::TextOf(const Map& v) {
  switch (v.type()) {
    case Map::value_t::string: return v.get<std::string>();
    case Map::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
    case Map::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
    case Map::value_t::number_float: {
      // The shortest text that reads back as the same number.
      char buf[32];
      const double d = v.get<double>();
      // Adds digits until the text reads back equal: 0.25 fails as "0.2" and stops at "0.25"; 17
      // digits are enough for any finite double.
      for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (std::strtod(buf, nullptr) == d) break;
      }
      return buf;
    }
    case Map::value_t::boolean: return v.get<bool>() ? "True" : "False";
    case Map::value_t::null:
    case Map::value_t::discarded: return {};
    default: return v.dump(-1, ' ', false, Map::error_handler_t::replace);
  }
}

std::string VaskBaseData::GetData(std::string_view key) const {
  if (!map_) return {};
  auto it = map_->find(std::string(key));
  return it == map_->end() ? std::string() : TextOf(*it);
}

std::int32_t VaskBaseData::GetInt(std::string_view key) const {
  const std::string text = GetData(key);
  const std::string_view t = util::Trim(text);
  if (t.empty()) throw std::invalid_argument("'" + std::string(key) + "' is not a decimal integer");
  const std::string s(t);
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old ERANGE must be cleared first.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  const bool digitsOnly = s.find_first_not_of("+-0123456789") == std::string::npos;
  // The character test alone is not enough: "1+2" passes it, but strtoll stops after the 1, short
  // of the end.
  if (!digitsOnly || end != s.c_str() + s.size())
    throw std::invalid_argument("'" + std::string(key) + "' is not a decimal integer: " + s);
  // ERANGE covers overflow of long long itself; 2147483648 fits there and is caught by the
  // comparison.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    throw std::out_of_range("'" + std::string(key) + "' is beyond 32 bits: " + s);
  return static_cast<std::int32_t>(v);
}

// Goes through text, so a source without a map gives "{}" and an empty map here, and the depth
// limit applies.
void VaskBaseData::copyData(const VaskBaseData& other) { StringToData(other.DataToString()); }

std::string VaskBaseData::DataToString() const {
  if (!map_) return "{}";
  return map_->dump(-1, ' ', false, Map::error_handler_t::replace);
}

VaskBaseData::Map VaskBaseData::Parse(const std::string& text) {
  return Map::parse(text, [](int depth, Map::parse_event_t, Map&) {
    // Throwing here ends the read at the first value found too deep, before the rest is built.
    if (depth > kMaxDepth)
      throw std::invalid_argument("the text nests deeper than " + std::to_string(kMaxDepth) + " levels");
    return true;
  });
}

void VaskBaseData::StringToData(const std::optional<std::string>& text) {
  // Cleared before parsing, so that a throw below leaves no old values behind.
  Ensure().clear();
  const std::string& t = text && !text->empty() ? *text : std::string("{}");
  Map parsed = Parse(t);
  if (parsed.is_null()) {
    engine::Debug::LogError("Json.Deserialize出错，得到null，请检查配置格式！！");
    map_.reset();
    return;
  }
  if (!parsed.is_object()) throw Map::type_error::create(302, "the text is not a JSON object", nullptr);
  map_ = std::move(parsed);
}

}  // namespace sdk
