#pragma once
// Where a line may break, by ICU's line-break iterator (the Unicode line
// breaking rules with ICU's Chinese tailoring): between Chinese characters,
// after spaces and hyphens in Latin text, never before closing punctuation
// (，。》）) nor after opening punctuation (《（). Main thread only: the
// iterator is opened once and reused.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class LineBreaker {
 public:
  enum Break : std::uint8_t { kNone = 0, kSoft = 1, kHard = 2 };
  // One entry per code point of `text`: whether a line may (kSoft) or must
  // (kHard, after a line break) start at it. Entry 0 is kNone. `out` is refilled.
  static void Find(const char32_t* text, std::size_t length, std::vector<std::uint8_t>& out);
};

}  // namespace engine
