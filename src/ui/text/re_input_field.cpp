#include "ui/text/re_input_field.h"

#include "engine/text/utf16.h"

namespace ui {

bool ReInputField::TagUnitBeforeCaret(std::u16string_view t, int p, int& s, int& e) {
  const int n = static_cast<int>(t.size());
  if (p <= 0 || p > n) return false;
  auto at = [&](int i) { return t[static_cast<std::size_t>(i)]; };
  if (at(p - 1) == u']') {
    for (int q = p - 2; q >= 0; --q)
      if (at(q) == u'[') {
        s = q;
        e = p;
        return true;
      }
    return false;
  }
  int a = -1, b = -1;
  for (int k = 0; k <= 2 && p + k < n; ++k)
    if (at(p + k) == u']') {
      a = k;
      break;
    }
  for (int k = 0; k <= 2 && p - 1 - k >= 0; ++k)
    if (at(p - 1 - k) == u'[') {
      b = k;
      break;
    }
  if (a >= 0 && b >= 0 && !(a == 2 && b == 2)) {
    s = p - 1 - b;
    e = p + a + 1;
    return true;
  }
  s = p - 1;
  e = p;
  // A surrogate pair goes whole.
  if (s > 0 && engine::IsTrailSurrogate(at(s)) && engine::IsLeadSurrogate(at(s - 1))) --s;
  return true;
}

bool ReInputField::TagUnitAfterCaret(std::u16string_view t, int p, int& s, int& e) {
  const int n = static_cast<int>(t.size());
  if (p < 0 || p >= n) return false;
  s = p;
  e = p + 1;
  if (t[static_cast<std::size_t>(p)] == u'[') {
    for (int q = p + 1; q < n && t[static_cast<std::size_t>(q)] != u'['; ++q)
      if (t[static_cast<std::size_t>(q)] == u']') {
        e = q + 1;
        return true;
      }
  }
  if (e < n && engine::IsLeadSurrogate(t[static_cast<std::size_t>(p)]) &&
      engine::IsTrailSurrogate(t[static_cast<std::size_t>(e)]))
    ++e;
  return true;
}

std::size_t ReInputField::CutBeforeCode(std::u16string_view t, std::size_t units) {
  const std::size_t cut = engine::WholePrefix(t, units);
  if (cut == 0 || cut >= t.size()) return cut;
  // The last bracket before the cut opens a code, and the first one at or
  // after it closes that code: the cut would keep half of it ("[0").
  const std::size_t open = t.find_last_of(u"[]", cut - 1);
  if (open == std::u16string_view::npos || t[open] != u'[') return cut;
  const std::size_t close = t.find_first_of(u"[]", cut);
  if (close == std::u16string_view::npos || t[close] != u']') return cut;
  return open;
}

std::size_t ReInputField::KeptUnderLimit(std::u16string_view t, std::size_t limit) const {
  return CutBeforeCode(t, limit);
}

bool ReInputField::BackspaceUnit(int caret, int& s, int& e) const {
  return TagUnitBeforeCaret(text16(), caret, s, e);
}

bool ReInputField::DeleteUnit(int caret, int& s, int& e) const { return TagUnitAfterCaret(text16(), caret, s, e); }

}  // namespace ui
