#pragma once
// Text helpers every layer shares: trimming, splitting, ASCII case and the
// UTF-8 / UTF-16 conversions of the texts that count 16-bit characters.
// Trimming returns a view into the text it was given, so that text must
// outlive the result.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The ASCII white space of the C locale: space, tab, line feed, vertical tab,
// form feed and carriage return.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// Blanks as line-oriented text files hold them: space, tab, CR and LF.
inline constexpr std::string_view kLineBlanks = " \t\r\n";

// The text without the given characters at its ends (start, end or both).
std::string_view Trim(std::string_view text, std::string_view blanks = kWhiteSpace);
std::string_view TrimStart(std::string_view text, std::string_view blanks = kWhiteSpace);
std::string_view TrimEnd(std::string_view text, std::string_view blanks = kWhiteSpace);

// The pieces between the separators, empty pieces included: n separators
// give n + 1 pieces, and an empty text gives one empty piece.
std::vector<std::string> Split(std::string_view text, char separator);

// The text with A to Z made a to z; every other byte as it was.
std::string ToLowerAscii(std::string_view text);
// The same in place (a buffer whose room is reused).
void LowerAsciiInPlace(std::string& text);

// A float as a plain "{0}" shows it: the shortest text that reads back as
// the same single-precision number ("0.5", "12", "0.1").
std::string FloatText(float v);

// The text as one log line holds it: a backslash as \\, CR and LF as \r and
// \n, other control characters as \xHH; every other byte as it was. A line
// break in a text from outside would otherwise write a line that reads as
// another entry of the log.
std::string OneLineText(std::string_view text);
// The same, of the text's first maxBytes bytes at most, cut at the start of
// a character, "..." after a cut one: a log line of a text from outside that
// may be megabytes long.
std::string OneLineText(std::string_view text, std::size_t maxBytes);
// The text's first maxBytes bytes at most, cut at the start of a character,
// "..." after a cut one (a text already on one line, bounded for a log line).
std::string CutText(std::string_view text, std::size_t maxBytes);
// A name from a player or the server (of any length, a name of megabytes
// still fits a frame) as a log line shows it: on one line, by its first
// kLoggedNameMaxBytes bytes, so that one record cannot take the run's log
// file to its bound.
inline constexpr std::size_t kLoggedNameMaxBytes = 256;
inline std::string LoggedName(std::string_view name) { return OneLineText(name, kLoggedNameMaxBytes); }

// UTF-8 to UTF-16 and back. Broken UTF-8 is read with U+FFFD in place of
// each bad sequence, and a lone surrogate is written as U+FFFD, never thrown on.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

}  // namespace util
