#include "util/strings.h"

namespace util {

std::string_view TrimStart(std::string_view text, std::string_view blanks) {
  const std::size_t b = text.find_first_not_of(blanks);
  return b == std::string_view::npos ? text.substr(text.size()) : text.substr(b);
}

std::string_view TrimEnd(std::string_view text, std::string_view blanks) {
  const std::size_t e = text.find_last_not_of(blanks);
  return e == std::string_view::npos ? text.substr(0, 0) : text.substr(0, e + 1);
}

std::string_view Trim(std::string_view text, std::string_view blanks) { return TrimEnd(TrimStart(text, blanks), blanks); }

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace util
