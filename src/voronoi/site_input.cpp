#include "voronoi/site_input.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace voronoi {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view NextWord(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && Blank(rest[i])) ++i;
  std::size_t j = i;
  while (j < rest.size() && !Blank(rest[j])) ++j;
  const std::string_view word = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return word;
}

// A coordinate: the whole word a decimal number (an optional sign, digits,
// a point, an exponent) whose value a float holds.
bool Coordinate(std::string_view word, float& out, std::string& why) {
  std::string_view digits = word;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);  // from_chars takes '-' only
  double v = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  const bool whole = end == digits.data() + digits.size() && !digits.empty() && digits.front() != '+';
  if (ec == std::errc::result_out_of_range && whole) {
    // Beyond a double: far beyond a float too, or too small to be told from
    // 0 (strtod says which, giving a huge value or a tiny one).
    const bool tiny = std::abs(std::strtod(std::string(digits).c_str(), nullptr)) < 1.0;
    if (!tiny) {
      why = "\"" + std::string(word) + "\" does not fit a float";
      return false;
    }
    out = 0.0f;
    return true;
  }
  if (ec != std::errc() || !whole) {
    why = "not \"x y\"";
    return false;
  }
  if (!std::isfinite(v)) {
    why = "\"" + std::string(word) + "\" is not finite";
    return false;
  }
  // Checked before the conversion, which has no defined result out of range.
  if (std::abs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    why = "\"" + std::string(word) + "\" does not fit a float";
    return false;
  }
  if (std::abs(v) > kMaxSiteCoordinate) {
    why = "\"" + std::string(word) + "\" lies beyond 1e9, the largest size of a coordinate";
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

}  // namespace

bool ReadSiteLine(std::string_view line, std::optional<glm::vec2>& site, std::string& why) {
  site.reset();
  if (line.size() > kMaxSiteLineLength) {
    why = "longer than " + std::to_string(kMaxSiteLineLength) + " characters";
    return false;
  }
  std::string_view rest = line;
  const std::string_view first = NextWord(rest);
  if (first.empty() || first.front() == '#') return true;
  const std::string_view second = NextWord(rest);
  if (second.empty() || !NextWord(rest).empty()) {
    why = "not \"x y\"";
    return false;
  }
  glm::vec2 p;
  if (!Coordinate(first, p.x, why) || !Coordinate(second, p.y, why)) return false;
  site = p;
  return true;
}

}  // namespace voronoi
