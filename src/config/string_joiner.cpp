/*
 * Replaces, lower-cases and measures text that is stored as UTF-8 but indexed in 16-bit units.
 * Apart from an in-place path for ASCII characters, an edit converts the text to UTF-16, checks
 * the range, changes it and converts back. The overloads without a range pass the whole length to
 * the ranged ones. The check precedes the change, so a refused range leaves the text as it was.
 */
#include "config/string_joiner.h"

#include <iterator>
#include <stdexcept>

#include <utf8.h>

#include "config/value.h"

namespace config {
namespace {

std::u16string To16(const std::string& s) {
  // Malformed bytes are replaced first, because utf8to16 throws on them.
  std::string valid;
  utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(valid));
  std::u16string out;
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

std::string To8(const std::u16string& s) {
  // Lone surrogates left by a ranged replace become U+FFFD.
  std::u16string clean;
  clean.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // Only a high unit followed by a low one is a pair; utf16to8 would throw on a lone half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      clean.push_back(c);
      clean.push_back(s[++i]);
    } else {
      clean.push_back(c >= 0xD800 && c <= 0xDFFF ? u'\uFFFD' : c);
    }
  }
  std::string out;
  utf8::utf16to8(clean.begin(), clean.end(), std::back_inserter(out));
  return out;
}

void CheckRange(const std::u16string& s, std::int32_t start, std::int32_t count) {
  // The signs are tested first, since a negative number cast to size_t would turn huge. With 5
  // units, start 3 and count 2 pass; start 4 and count 2 throw.
  if (start < 0 || count < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(count) > s.size())
    throw ConfigError(ConfigError::Kind::OutOfRange, "Index and count must refer to a location within the string");
}

void ReplaceIn(std::u16string& s, const std::u16string& from, const std::u16string& to, std::size_t start,
               std::size_t count) {
  std::u16string out = s.substr(0, start);
  const std::size_t end = start + count;
  std::size_t i = start;
  while (i < end) {
    // A match must end inside the range, and inserted text is not searched again: "aa" to "a"
    // turns "aaaa" into "aa". An empty from would never advance the loop, so Replace refuses it
    // beforehand.
    if (i + from.size() <= end && s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  out += s.substr(end);
  s = std::move(out);
}

}  // namespace

StringJoiner& StringJoiner::Replace(std::string_view old_text, std::optional<std::string_view> new_text) {
  const std::u16string s = To16(text_);
  return Replace(old_text, new_text, 0, static_cast<std::int32_t>(s.size()));
}

StringJoiner& StringJoiner::Replace(std::string_view old_text, std::optional<std::string_view> new_text,
                                    std::int32_t start, std::int32_t count) {
  if (old_text.empty()) throw ConfigError(ConfigError::Kind::Argument, "String cannot be of zero length. (oldValue)");
  std::u16string s = To16(text_);
  CheckRange(s, start, count);
  // No new text means deletion: each match is replaced by nothing.
  ReplaceIn(s, To16(std::string(old_text)), new_text ? To16(std::string(*new_text)) : std::u16string(),
            static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  text_ = To8(s);
  return *this;
}

StringJoiner& StringJoiner::Replace(char16_t old_char, char16_t new_char) {
  const std::u16string s = To16(text_);
  return Replace(old_char, new_char, 0, static_cast<std::int32_t>(s.size()));
}

StringJoiner& StringJoiner::Replace(char16_t old_char, char16_t new_char, std::int32_t start, std::int32_t count) {
  // The common case, ASCII for ASCII over the whole text, stays in place.
  if (old_char < 0x80 && new_char < 0x80 && start == 0 && count == Length()) {
    // Bytes below 0x80 occur in UTF-8 only as ASCII characters, so comparing bytes cannot hit part
    // of a longer sequence.
    for (char& c : text_)
      if (c == static_cast<char>(old_char)) c = static_cast<char>(new_char);
    return *this;
  }
  std::u16string s = To16(text_);
  CheckRange(s, start, count);
  for (std::int32_t i = start; i < start + count; ++i)
    if (s[static_cast<std::size_t>(i)] == old_char) s[static_cast<std::size_t>(i)] = new_char;
  text_ = To8(s);
  return *this;
}

StringJoiner StringJoiner::ToLower() const {
  std::u16string s = To16(text_);
  for (char16_t& c : s) {
    // Covers Latin-1, basic Greek and Cyrillic and leaves other letters as they are; 0xD7 is the
    // multiplication sign. "A" is 65 and becomes 97; 0x401 becomes 0x451.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) || (c >= 0x410 && c <= 0x42F))
      c = static_cast<char16_t>(c + 32);
    else if (c >= 0x400 && c <= 0x40F)
      c = static_cast<char16_t>(c + 80);
  }
  return StringJoiner(To8(s));
}

std::int32_t StringJoiner::Length() const {
  // A four-byte emoji counts 2 at its first byte and 0 for the rest; a two-byte "é" counts 1.
  std::int32_t n = 0;
  for (unsigned char c : text_) {
    if ((c & 0xC0) != 0x80) ++n;       // a code point starts here
    if ((c & 0xF8) == 0xF0) ++n;       // four-byte sequences need a surrogate pair
  }
  return n;
}

}  // namespace config
