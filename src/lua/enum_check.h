#pragma once
// A script's number for an enumeration field: one that names none of the
// members (a typo, a number from the wrong table) is that script's error,
// raised before the field is touched, so the field keeps what it had.
#include <stdexcept>
#include <string>

namespace lua {

// `v` as an E whose members run from `lo` to `hi`; outside them throws
// std::invalid_argument naming `where` ("Light.type") and the number.
template <class E>
E Checked(int v, int lo, int hi, const char* where) {
  if (v < lo || v > hi) throw std::invalid_argument(std::string(where) + ": no value " + std::to_string(v));
  return static_cast<E>(v);
}

}  // namespace lua
