#pragma once
// A mutable text accumulator that behaves like a text at its edges: texts
// convert into a joiner and back, and adding text appends in place.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace config {

class StringJoiner {
 public:
  StringJoiner() = default;
  StringJoiner(const std::string& text) : text_(text) {}           // NOLINT: converts like a text
  StringJoiner(const char* text) : text_(text ? text : "") {}      // NOLINT: a null text gives ""
  operator std::string() const { return ToString(); }             // NOLINT

  StringJoiner& operator+=(std::string_view text) {
    text_.append(text);
    return *this;
  }
  StringJoiner& operator+=(const char* text) {
    if (text) text_.append(text);
    return *this;
  }
  // Any object with a text form.
  template <class T>
  StringJoiner& Append(const T& value) {
    std::ostringstream os;
    os << value;
    text_ += os.str();
    return *this;
  }
  template <class T>
  StringJoiner& Append(const T* value) {
    if (value) Append(*value);
    return *this;
  }

  // Every occurrence, in place; an empty old text throws.
  StringJoiner& Replace(std::string_view old_text, std::optional<std::string_view> new_text);
  // Limited to `count` 16-bit units from `start`; the range must lie inside.
  StringJoiner& Replace(std::string_view old_text, std::optional<std::string_view> new_text, std::int32_t start,
                        std::int32_t count);
  StringJoiner& Replace(char16_t old_char, char16_t new_char);
  StringJoiner& Replace(char16_t old_char, char16_t new_char, std::int32_t start, std::int32_t count);

  StringJoiner ToLower() const;
  std::string ToString() const { return text_; }
  // The number of 16-bit units of the text.
  std::int32_t Length() const;

 private:
  std::string text_;
};

// Adding to a joiner appends to that very joiner and returns it.
inline StringJoiner& operator+(StringJoiner& j, std::string_view text) { return j += text; }
inline StringJoiner& operator+(StringJoiner& j, const char* text) { return j += text; }

class StringBuilderExtension {
 public:
  // Empties the builder and gives up its storage.
  static void Clear(std::string& builder) {
    builder.clear();
    builder.shrink_to_fit();
  }
};

}  // namespace config
