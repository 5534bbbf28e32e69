#pragma once
// Where and why a JSON text does not read, as the JSON library's own parser
// finds it, so that an error can name the line and column of a file. A
// number beyond the range of a double (1e400) is a fault of its own kind:
// the text is JSON as far as its grammar goes, and the library's exception
// for it carries no place.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct JsonFault {
  std::size_t offset = 0;    // the byte (0-based) where reading stopped; a number's first byte
  std::size_t length = 0;    // the number's length, for a number beyond range
  bool beyondRange = false;  // a number that no double holds
  bool atEnd = false;        // the text ended before its value did
  std::string why;           // the library's words, without its exception's name
};

// The first fault of the text; none when it reads.
std::optional<JsonFault> FindJsonFault(std::string_view text);

}  // namespace engine
