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

// Which text the iterator holds for a walk: each text set gets a new mark.
std::uint64_t held = 0, marks = 0;

}  // namespace

void LineBreaker::Find(const char16_t* utf16, std::size_t units, const std::uint32_t* codePointAt,
                       std::size_t codePoints, bool mandatory, std::vector<std::uint8_t>& out) {
  out.assign(codePoints, kNone);
  Iterator& b = I();
  if (units == 0 || !b.it) return;
  UErrorCode status = U_ZERO_ERROR;
  held = 0;  // no walk goes on through this text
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

std::int32_t LineBreaker::Walk(const char16_t* utf16, std::size_t units, std::int32_t upTo, std::uint64_t& walk,
                               std::vector<std::uint8_t>& out) {
  const auto end = static_cast<std::int32_t>(units);
  Iterator& b = I();
  if (walk == 0) out.assign(units, kNone);
  if (units == 0 || !b.it) return end;
  std::int32_t p = 0;
  if (walk != 0 && walk == held) {
    p = ubrk_next(b.it);
  } else {
    // From the start (the breaks before where it stopped come again, the same).
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(b.it, reinterpret_cast<const UChar*>(utf16), end, &status);
    if (U_FAILURE(status)) {
      held = 0;
      return end;
    }
    walk = held = ++marks;
    p = ubrk_first(b.it);
  }
  for (; p != UBRK_DONE; p = ubrk_next(b.it)) {
    if (p <= 0 || p >= end) continue;
    out[static_cast<std::size_t>(p)] = kSoft;
    if (p >= upTo) return p;
  }
  held = 0;  // at its end: nothing to go on from
  return end;
}

}  // namespace engine
