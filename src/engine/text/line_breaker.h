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
  // One entry per code point of a text: whether a line may (kSoft) or must
  // (kHard, after a line break) start at it. Entry 0 is kNone. The text is
  // given in UTF-16 (`units` of them), with the code point that each unit
  // belongs to in `codePointAt`, or null when every code point is one unit;
  // `codePoints` is their count. `out` is refilled. `mandatory` says whether
  // the text may hold a character after which a line must end (the line
  // break classes BK, CR, LF and NL); without one every break is kSoft and
  // the iterator's rule status is not asked for.
  static void Find(const char16_t* utf16, std::size_t units, const std::uint32_t* codePointAt,
                   std::size_t codePoints, bool mandatory, std::vector<std::uint8_t>& out);

  // The same for a text of one unit per code point without a mandatory
  // break, found in steps as far as they are needed: Walk writes every
  // break up to the first at or past `upTo` (or to the text's end) and
  // returns that break's place (`units` at the end); every place up to it
  // is then known. `walk` is 0 for a text not walked yet (`out` is then
  // refilled with kNone first), and afterwards what Walk set: it goes on
  // from where it stopped while the iterator still holds that text, and
  // else starts the text again.
  static std::int32_t Walk(const char16_t* utf16, std::size_t units, std::int32_t upTo, std::uint64_t& walk,
                           std::vector<std::uint8_t>& out);
};

}  // namespace engine
