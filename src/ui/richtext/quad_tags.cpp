#include "ui/richtext/quad_tags.h"

namespace ui {

namespace {

constexpr std::string_view kOpen = "<quad name=";
constexpr std::string_view kSize = " size=";
constexpr std::string_view kWidth = " width=";
constexpr std::string_view kClose = " />";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, at most one point, a digit last; then a percent sign or not.
bool IsNumber(std::string_view t) {
  if (!t.empty() && t.back() == '%') t.remove_suffix(1);
  if (t.empty() || !IsDigit(t.back())) return false;
  bool point = false;
  for (const char c : t) {
    if (c == '.' && !point) {
      point = true;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return true;
}

// The number from `at` up to the blank that must follow it; npos when
// there is no blank or no number.
std::size_t NumberEnd(std::string_view text, std::size_t at) {
  const std::size_t end = text.find(' ', at);
  return end != std::string_view::npos && IsNumber(text.substr(at, end - at)) ? end : std::string_view::npos;
}

}  // namespace

std::optional<QuadTag> FindQuadTag(std::string_view text, std::size_t from) {
  const std::size_t open = text.find(kOpen, from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t nameAt = open + kOpen.size();
  // Whether what follows a name ending at `q` completes the tag does not
  // depend on where the name starts: the first " size=" that does is this
  // tag's, and without one no later opening makes a tag either.
  for (std::size_t q = text.find(kSize, nameAt + 1); q != std::string_view::npos; q = text.find(kSize, q + 1)) {
    const std::size_t sizeAt = q + kSize.size();
    const std::size_t sizeEnd = NumberEnd(text, sizeAt);
    if (sizeEnd == std::string_view::npos || text.substr(sizeEnd, kWidth.size()) != kWidth) continue;
    const std::size_t widthAt = sizeEnd + kWidth.size();
    const std::size_t widthEnd = NumberEnd(text, widthAt);
    if (widthEnd == std::string_view::npos || text.substr(widthEnd, kClose.size()) != kClose) continue;
    QuadTag tag;
    tag.position = open;
    tag.length = widthEnd + kClose.size() - open;
    tag.name = text.substr(nameAt, q - nameAt);
    tag.size = text.substr(sizeAt, sizeEnd - sizeAt);
    tag.width = text.substr(widthAt, widthEnd - widthAt);
    return tag;
  }
  return std::nullopt;
}

}  // namespace ui
