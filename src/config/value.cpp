#include "config/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "util/strings.h"

namespace config {
namespace {

enum class ParseStatus { Ok, Format, Overflow };

// Parses [blanks][sign]digits[blanks] into a 64-bit value, limited to [lo, hi].
ParseStatus ParseDecimal(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  std::string_view s = util::Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return ParseStatus::Format;
  // Accumulate as a negative number so that the minimum fits.
  std::int64_t acc = 0;
  bool overflow = false;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : s) {
    if (c < '0' || c > '9') return ParseStatus::Format;
    const int d = c - '0';
    if (!overflow) {
      if (acc < (kMin + d) / 10) {
        overflow = true;
      } else {
        acc = acc * 10 - d;
      }
    }
  }
  if (overflow) return ParseStatus::Overflow;
  if (!negative) {
    if (acc == kMin) return ParseStatus::Overflow;
    acc = -acc;
  }
  if (acc < lo || acc > hi) return ParseStatus::Overflow;
  *out = acc;
  return ParseStatus::Ok;
}

std::string ShortestDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0.0) return std::signbit(d) ? "-0" : "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  // sci: [-]d[.ddd]e[+-]xx
  const bool neg = sci[0] == '-';
  const std::size_t epos = sci.find('e');
  std::string mant = sci.substr(neg ? 1 : 0, epos - (neg ? 1 : 0));
  const int exp = std::stoi(sci.substr(epos + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  std::string out = neg ? "-" : "";
  if (exp >= -5 && exp < 15) {
    if (exp >= 0) {
      if (static_cast<int>(digits.size()) <= exp + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exp + 1) - digits.size(), '0');
      } else {
        out += digits.substr(0, static_cast<std::size_t>(exp + 1));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(exp + 1));
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char ebuf[16];
  std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return out + ebuf;
}

// Commas between the thousands of a number's integer digits.
std::string GroupThousands(const std::string& s) {
  const bool neg = !s.empty() && s[0] == '-';
  std::size_t start = neg ? 1 : 0;
  std::size_t dot = s.find('.');
  if (dot == std::string::npos) dot = s.size();
  std::string intpart = s.substr(start, dot - start);
  std::string grouped;
  for (std::size_t i = 0; i < intpart.size(); ++i) {
    if (i > 0 && (intpart.size() - i) % 3 == 0) grouped += ',';
    grouped += intpart[i];
  }
  return (neg ? "-" : "") + grouped + s.substr(dot);
}

std::string FixedNumber(double d, int decimals, bool group) {
  // Sized by a first, measuring pass: a pattern of many places (its length
  // is the only bound on them) is written whole, never cut at a fixed room.
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, d);
  if (n <= 0) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, "%.*f", decimals, d);
  return group ? GroupThousands(s) : s;
}

// Applies a numeric format specifier where one is understood ("0.00", "F2",
// "N0", "D3"); any other specifier leaves the plain text form.
[[gnu::noinline]] std::string FormatArg(const Value& v, std::string_view fmt) {
  if (v.is_null()) return std::string();
  if (fmt.empty() || !v.is_number()) return TextForm(v);
  const double d = v.get<double>();
  const char head = fmt[0];
  if ((head == 'F' || head == 'f' || head == 'N' || head == 'n') ) {
    int decimals = 2;
    if (fmt.size() > 1) {
      auto p = TryParseInt32(fmt.substr(1));
      if (!p || *p < 0 || *p > 99) return TextForm(v);
      decimals = *p;
    }
    return FixedNumber(d, decimals, head == 'N' || head == 'n');
  }
  if ((head == 'D' || head == 'd') && IsInteger(v)) {
    int width = 0;
    if (fmt.size() > 1) {
      auto p = TryParseInt32(fmt.substr(1));
      if (!p || *p < 0 || *p > 99) return TextForm(v);
      width = *p;
    }
    std::string s = TextForm(v);
    const bool neg = !s.empty() && s[0] == '-';
    std::string digits = neg ? s.substr(1) : s;
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return (neg ? "-" : "") + digits;
  }
  // Custom pattern made of '0' and '#' with an optional '.' part.
  bool custom = true;
  for (char c : fmt)
    if (c != '0' && c != '#' && c != '.' && c != ',') custom = false;
  if (!custom) return TextForm(v);
  const std::size_t dot = fmt.find('.');
  int min_dec = 0, max_dec = 0;
  if (dot != std::string_view::npos) {
    for (char c : fmt.substr(dot + 1)) {
      if (c == '0') ++min_dec, ++max_dec;
      else if (c == '#') ++max_dec;
    }
  }
  std::string s = FixedNumber(d, max_dec, false);
  // Drop optional ('#') decimals that are zero.
  if (max_dec > min_dec && s.find('.') != std::string::npos) {
    int removable = max_dec - min_dec;
    while (removable > 0 && s.back() == '0') s.pop_back(), --removable;
    if (s.back() == '.') s.pop_back();
  }
  // Integer part: every digit place from the first '0' on is shown ("00"
  // gives 5 as "05"); "#" patterns drop a lone leading zero.
  std::string_view ipat = fmt.substr(0, dot);
  const std::size_t first_zero = ipat.find('0');
  if (first_zero == std::string_view::npos) {
    if (s.rfind("0.", 0) == 0 || s == "0") s = s.substr(1);
  } else if (std::isfinite(d)) {
    std::size_t places = 0;
    for (char c : ipat.substr(first_zero))
      if (c == '0' || c == '#') ++places;
    const std::size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
    const std::size_t digits = std::min(s.find('.'), s.size()) - sign;
    if (digits < places) s.insert(sign, places - digits, '0');
  }
  return ipat.find(',') != std::string_view::npos ? GroupThousands(s) : s;
}

}  // namespace

const Value& NullValue() {
  static const Value null_value;
  return null_value;
}

std::optional<std::int64_t> TryParseInt64(std::string_view text) {
  std::int64_t v = 0;
  if (ParseDecimal(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), &v) !=
      ParseStatus::Ok)
    return std::nullopt;
  return v;
}

std::optional<std::int32_t> TryParseInt32(std::string_view text) {
  std::int64_t v = 0;
  if (ParseDecimal(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), &v) !=
      ParseStatus::Ok)
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::int32_t ParseInt32(std::string_view text) {
  std::int64_t v = 0;
  switch (ParseDecimal(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), &v)) {
    case ParseStatus::Ok:
      return static_cast<std::int32_t>(v);
    case ParseStatus::Format:
      throw ConfigError(ConfigError::Kind::Format, "Input string was not in a correct format: '" + std::string(text) + "'");
    case ParseStatus::Overflow:
      break;
  }
  throw ConfigError(ConfigError::Kind::Overflow, "Value was either too large or too small for an Int32: '" +
                                                     std::string(text) + "'");
}

std::int32_t ToInt32(const Value& v) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  switch (v.type()) {
    case Value::value_t::number_integer: {
      const std::int64_t i = v.get<std::int64_t>();
      if (i < kMin || i > kMax)
        throw ConfigError(ConfigError::Kind::Overflow, "Value " + std::to_string(i) + " is outside the Int32 range");
      return static_cast<std::int32_t>(i);
    }
    case Value::value_t::number_unsigned: {
      const std::uint64_t u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(kMax))
        throw ConfigError(ConfigError::Kind::Overflow, "Value " + std::to_string(u) + " is outside the Int32 range");
      return static_cast<std::int32_t>(u);
    }
    case Value::value_t::number_float: {
      const double d = v.get<double>();
      // nearbyint rounds with the default mode: half to even.
      const double r = std::nearbyint(d);
      if (!(r >= static_cast<double>(kMin) && r <= static_cast<double>(kMax)))
        throw ConfigError(ConfigError::Kind::Overflow, "Value " + ShortestDouble(d) + " is outside the Int32 range");
      return static_cast<std::int32_t>(r);
    }
    case Value::value_t::string:
      return ParseInt32(v.get_ref<const std::string&>());
    case Value::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    default:
      break;
  }
  throw ConfigError(ConfigError::Kind::Type, std::string("Cannot convert ") + KindName(v) + " to Int32");
}

std::string TextForm(const Value& v) {
  switch (v.type()) {
    case Value::value_t::string:
      return v.get<std::string>();
    case Value::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Value::value_t::number_float:
      return ShortestDouble(v.get<double>());
    case Value::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Value::value_t::array:
    case Value::value_t::object:
      return v.dump();
    default:
      break;
  }
  throw ConfigError(ConfigError::Kind::Type, std::string("Cannot read text of ") + KindName(v));
}

const char* KindName(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "integer";
    case Value::value_t::number_float: return "float";
    case Value::value_t::string: return "text";
    case Value::value_t::array: return "array";
    case Value::value_t::object: return "object";
    default: return "binary";
  }
}

std::string FormatComposite(std::string_view format, const std::vector<Value>& args) {
  constexpr std::int32_t kMaxAlignment = 1000000;
  // What the items may add to the pattern's own text, all together: padded
  // or repeated items of a pattern from a table or a server never make a
  // text of gigabytes.
  constexpr std::size_t kMaxItemBytes = std::size_t{16} << 20;
  const std::size_t limit = format.size() + kMaxItemBytes;
  std::string out;
  out.reserve(format.size() + 16);
  auto fail = [&](const std::string& why) -> ConfigError {
    return ConfigError(ConfigError::Kind::Format, "Input string was not in a correct format (" + why + "): " +
                                                      std::string(format));
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      throw fail("unmatched '}'");
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    const std::size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) throw fail("unterminated placeholder");
    std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view fmt;
    if (auto colon = item.find(':'); colon != std::string_view::npos) {
      fmt = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    int align = 0;
    if (auto comma = item.find(','); comma != std::string_view::npos) {
      auto a = TryParseInt32(item.substr(comma + 1));
      if (!a) throw fail("bad alignment");
      // Patterns come from servers and tables: a width of a million or more
      // is refused, as the platform's own formatter refuses it, so that one
      // item never pads the text to gigabytes.
      if (*a <= -kMaxAlignment || *a >= kMaxAlignment) throw fail("alignment too wide");
      align = *a;
      item = item.substr(0, comma);
    }
    std::string_view idx_text = util::Trim(item);
    if (idx_text.empty() || idx_text.front() == '+' || idx_text.front() == '-') throw fail("bad index");
    auto idx = TryParseInt32(idx_text);
    if (!idx) throw fail("bad index");
    if (*idx < 0 || static_cast<std::size_t>(*idx) >= args.size())
      throw ConfigError(ConfigError::Kind::Format,
                        "Index (zero based) must be greater than or equal to zero and less than the size of the "
                        "argument list: {" + std::to_string(*idx) + "}");
    std::string piece = FormatArg(args[static_cast<std::size_t>(*idx)], fmt);
    // The width is in characters as a text's reader counts them (UTF-16
    // units), not in bytes: a name in Chinese pads to the same column as one
    // in Latin letters.
    const std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
    const std::size_t units = width == 0 ? 0 : util::ToUtf16(piece).size();
    const std::size_t pad = units < width ? width - units : 0;
    if (out.size() + piece.size() + pad > limit) throw fail("formatted text too long");
    if (pad > 0) {
      if (align > 0) piece.insert(0, pad, ' ');
      else piece.append(pad, ' ');
    }
    out += piece;
    i = close;
  }
  return out;
}

}  // namespace config
