#pragma once
// Percent-encoding of a query value: ASCII letters and digits stay, every
// other byte of the text's UTF-8 form is "%" and two upper-case hexadecimal
// digits (a space is %20, never "+"; "&", "=", "+", "%" and the like are
// escaped; a character outside the Basic Multilingual Plane comes out as
// the escapes of its own four UTF-8 bytes). Every value that a publisher
// request puts in its query goes through it.
#include <string>
#include <string_view>

namespace sdk {

class URLEncoder {
 public:
  static std::string Encode(std::string_view text);
  // Appends the encoded text to out (no allocation once out has room).
  static void AppendEncoded(std::string& out, std::string_view text);
};

}  // namespace sdk
