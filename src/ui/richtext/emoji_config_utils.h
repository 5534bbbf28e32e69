#pragma once
// The emoji atlas index of the process: bracketed emoji names ("[smile]",
// exactly as written in a text) to their square cell in the emoji atlas,
// read from the table "ui/UIEmojiConfig" (a JSON array of objects with
// "Key", "X", "Y" and "Size"; numbers as JSON numbers or strings). The
// index is built on the first access that finds the table's resources
// loaded; an access before that returns an empty index and tries again next
// time, so an early mesh build does not leave the index empty for good.
// The index is dropped with the resource tables at a return to the
// launcher, and built again from the tables in use after it.
// Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace ui {

// One emoji's cell: texture coordinates of its lower left corner and side;
// len is the UTF-16 length of one occurrence (0 in the index itself).
struct EmojiInfo {
  float x = 0.0f;
  float y = 0.0f;
  float size = 0.0f;
  std::int32_t len = 0;
};

class EmojiConfigUtils {
 public:
  using Index = std::unordered_map<std::string, EmojiInfo>;
  static constexpr const char* kTable = "ui/UIEmojiConfig";

  // The index; built from the table when it is first there. A faulty table
  // (not JSON, an element without its four members, a repeated key) is
  // logged; the entries read before the fault stay.
  static const Index& EmojiIndex();
  // Drops the index: the next access reads the table again.
  static void Clear();
  // Whether the table has been read (an access before its resources were
  // there leaves it unread).
  static bool IsBuilt();
  // Takes an index made elsewhere (from Parse) as the built one.
  static void SetIndex(Index index);
  // Counts the index's changes (built, taken, dropped): a text that drew
  // with an older one draws again.
  static std::uint64_t Version();
  // Builds an index from the table's text (tests, and the access above);
  // false with `error` set when the text is faulty.
  static bool Parse(const std::string& json, Index& out, std::string& error);
};

}  // namespace ui
