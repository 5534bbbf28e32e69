#pragma once
// Where a byte offset of a text stands as a line and a column (both from 1),
// for error messages that point a person at the place in a file.
#include <cstddef>
#include <string_view>

namespace engine {

struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The position of the byte at `offset` (0-based; past the end: just after
// the last byte).
inline TextPosition PositionOf(std::string_view text, std::size_t offset) {
  TextPosition p;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

}  // namespace engine
