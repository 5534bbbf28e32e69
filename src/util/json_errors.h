#pragma once
// The reader's account of a damaged JSON text, fit for the log.
#include <string>
#include <string_view>

namespace util {

// The parse error's text without the part of the document it quotes after
// "last read:", which is whatever the reader stopped at: in a file of keys
// or an account that is most often the key or the password with the slip
// in it. The line and the column still tell where the text is damaged.
inline std::string JsonErrorWithoutText(std::string_view what) {
  return std::string(what.substr(0, what.find("; last read:")));
}

}  // namespace util
