#include "engine/text/line_breaker.h"

#include <unicode/ubrk.h>

namespace engine {
namespace {

struct Iterator {
  UBreakIterator* it = nullptr;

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

void LineBreaker::Find(const char16_t* utf16, std::size_t units, const std::uint32_t* codePointAt,
                       std::size_t codePoints, bool mandatory, std::vector<std::uint8_t>& out) {
  out.assign(codePoints, kNone);
  Iterator& b = I();
  if (units == 0 || !b.it) return;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(b.it, reinterpret_cast<const UChar*>(utf16), static_cast<std::int32_t>(units), &status);
  if (U_FAILURE(status)) return;
  // From the start (ubrk_first is a reset; ubrk_following(0) searches).
  // The rules tag hard breaks only after the mandatory classes' characters.
  for (std::int32_t p = ubrk_first(b.it); p != UBRK_DONE; p = ubrk_next(b.it)) {
    if (p <= 0 || static_cast<std::size_t>(p) >= units) continue;
    const std::size_t cp = codePointAt ? codePointAt[p] : static_cast<std::size_t>(p);
    if (!mandatory) {
      out[cp] = kSoft;
      continue;
    }
    const std::int32_t rule = ubrk_getRuleStatus(b.it);
    out[cp] = rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT ? kHard : kSoft;
  }
}

}  // namespace engine
