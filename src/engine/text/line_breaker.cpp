#include "engine/text/line_breaker.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

namespace engine {
namespace {

struct Iterator {
  UBreakIterator* it = nullptr;
  std::vector<UChar> utf16;
  std::vector<std::uint32_t> codePointAt;  // UTF-16 index -> code point index

  Iterator() {
    UErrorCode status = U_ZERO_ERROR;
    it = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &status);
    if (U_FAILURE(status)) it = nullptr;
  }
  ~Iterator() {
    if (it) ubrk_close(it);
  }
};

Iterator& I() {
  static Iterator i;
  return i;
}

}  // namespace

void LineBreaker::Find(const char32_t* text, std::size_t length, std::vector<std::uint8_t>& out) {
  out.assign(length, kNone);
  Iterator& b = I();
  if (length == 0 || !b.it) return;
  b.utf16.clear();
  b.codePointAt.clear();
  for (std::size_t i = 0; i < length; ++i) {
    const auto cp = static_cast<UChar32>(text[i]);
    if (cp >= 0x10000 && cp <= 0x10ffff) {
      b.utf16.push_back(U16_LEAD(cp));
      b.utf16.push_back(U16_TRAIL(cp));
      b.codePointAt.push_back(static_cast<std::uint32_t>(i));
      b.codePointAt.push_back(static_cast<std::uint32_t>(i));
    } else {
      b.utf16.push_back(static_cast<UChar>(cp > 0xffff ? 0xfffd : cp));
      b.codePointAt.push_back(static_cast<std::uint32_t>(i));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(b.it, b.utf16.data(), static_cast<std::int32_t>(b.utf16.size()), &status);
  if (U_FAILURE(status)) return;
  for (std::int32_t p = ubrk_following(b.it, 0); p != UBRK_DONE; p = ubrk_next(b.it)) {
    if (p <= 0 || static_cast<std::size_t>(p) >= b.utf16.size()) continue;
    const std::int32_t rule = ubrk_getRuleStatus(b.it);
    out[b.codePointAt[static_cast<std::size_t>(p)]] =
        rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT ? kHard : kSoft;
  }
}

}  // namespace engine
