/*
 * Reads single values out of parsed JSON and checks the kind of each before converting it. A value
 * that does not fit leaves as a ConfigError naming the key, so a caller can chain these reads
 * without testing results.
 */
#include "launch/config/json_reads.h"

namespace launch::detail {
namespace {

config::ConfigError WrongKind(const char* key, const char* want, const config::Value& v) {
  return config::ConfigError(config::ConfigError::Kind::Type,
                             std::string("'") + key + "' must be " + want + ", not " + config::KindName(v));
}

}  // namespace

// The result refers into the object, so it is valid only while that object lives unchanged. A key
// present with null is returned, not refused.
const config::Value& Required(const config::Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end())
    throw config::ConfigError(config::ConfigError::Kind::Argument, std::string("missing key '") + key + "'");
  return *it;
}

std::int32_t ToInt(const config::Value& v, const char* key) {
  if (v.is_null()) throw WrongKind(key, "an integer", v);
  try {
    return config::ToInt32(v);
  } catch (const config::ConfigError& e) {
    // Rethrown with the same kind, so callers can still tell the errors apart; only the key is put
    // in front.
    throw config::ConfigError(e.kind(), std::string("'") + key + "': " + e.what());
  }
}

std::optional<std::string> ToOptText(const config::Value& v, const char* key) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) throw WrongKind(key, "a text", v);
  return v.get<std::string>();
}

std::vector<std::string> ToTextList(const config::Value& v, const char* key) {
  if (!v.is_array()) throw WrongKind(key, "an array of texts", v);
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    // The error names the kind of the offending element, not of the array.
    if (!e.is_string()) throw WrongKind(key, "an array of texts", e);
    out.push_back(e.get<std::string>());
  }
  return out;
}

const config::Value& AsObject(const config::Value& v, const char* what) {
  if (!v.is_object()) throw WrongKind(what, "an object", v);
  return v;
}

}  // namespace launch::detail
