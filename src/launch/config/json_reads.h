#pragma once
// Typed member reads shared by the launch tables. Each throws
// config::ConfigError with the key in its message when the value does not
// fit, so that a table's Load can log the one error and stop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/value.h"

namespace launch::detail {

// The member's value; throws when the object lacks the key.
const config::Value& Required(const config::Value& object, const char* key);
// A 32-bit integer (the configuration layer's conversion: integers, doubles
// rounded half to even, decimal texts, booleans); null throws.
std::int32_t ToInt(const config::Value& v, const char* key);
// A text, or none for null; any other kind throws.
std::optional<std::string> ToOptText(const config::Value& v, const char* key);
// An array of texts (null and other kinds throw, as does a non-text element).
std::vector<std::string> ToTextList(const config::Value& v, const char* key);
// The value as an object; throws for any other kind.
const config::Value& AsObject(const config::Value& v, const char* what);

}  // namespace launch::detail
