#pragma once
// UTF-8 texts seen as UTF-16 units, as the UI's text positions count them
// (a character outside the basic plane is two units, a broken byte one).
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// Whether unit i of a UTF-16 text is the first half of a surrogate pair, or the second.
inline bool IsLeadSurrogate(char16_t c) { return c >= 0xd800 && c < 0xdc00; }
inline bool IsTrailSurrogate(char16_t c) { return c >= 0xdc00 && c < 0xe000; }
// The longest prefix of at most `units` units that does not end inside a pair.
std::size_t WholePrefix(std::u16string_view s, std::size_t units);

}  // namespace engine
