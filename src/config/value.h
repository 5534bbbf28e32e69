#pragma once
// Cell and configuration values as the JSON reader gives them for a value read
// without a target type: null (none), a 64-bit integer, a double, a text, a
// boolean, or an array / object node. Objects keep their member order.
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace config {

using Value = nlohmann::ordered_json;

// The failures that table reads and value conversions hand to their caller.
class ConfigError : public std::runtime_error {
 public:
  enum class Kind { Type, Overflow, Format, OutOfRange, Argument, Duplicate };
  ConfigError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// The one null value handed out for absent cells.
const Value& NullValue();

// True for a JSON number without fraction or exponent.
inline bool IsInteger(const Value& v) { return v.is_number_integer(); }

// The integer conversion of table cells and configuration values:
// integers must fit 32 bits; doubles round half to even; texts are decimal
// integers with optional sign and blanks; true/false give 1/0. Arrays,
// objects and null raise a type error (callers decide what null means).
std::int32_t ToInt32(const Value& v);

// Decimal integer with optional sign and surrounding white space.
// Throws Format or Overflow.
std::int32_t ParseInt32(std::string_view text);
std::optional<std::int32_t> TryParseInt32(std::string_view text);
std::optional<std::int64_t> TryParseInt64(std::string_view text);

// A number as this client writes the 32-bit integers it stores: a JSON
// integer (no fraction, no exponent) within the 32-bit range, whether the
// reader took it as signed or as unsigned. None for any other value, such as
// 18446744073709551615 (which a plain signed read of an unsigned number
// takes as -1), 2.5 or 1e30. Defined here, for either of the reader's JSON
// types, so that the layers below this one take it without linking to it.
template <class Json, class = std::enable_if_t<nlohmann::detail::is_basic_json<Json>::value>>
std::optional<std::int32_t> TryStoredInt32(const Json& v) {
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.template get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(u);
  }
  if (!v.is_number_integer()) return std::nullopt;
  const std::int64_t i = v.template get<std::int64_t>();
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(i);
}

// The text form of a value: integers in decimal, doubles in their shortest
// form (1.0 gives "1"), booleans as True / False, texts unchanged, arrays and
// objects as compact JSON. Null raises a type error.
std::string TextForm(const Value& v);

// A short name of the value's kind for messages ("integer", "text", ...).
const char* KindName(const Value& v);

// Composite formatting: "{0}", "{1,5}", "{0:0.00}" are replaced by the text
// form of the argument; "{{" and "}}" stand for braces. A placeholder past
// the arguments, a malformed one or one padded to a million or more raises a
// Format error.
std::string FormatComposite(std::string_view format, const std::vector<Value>& args);

}  // namespace config
