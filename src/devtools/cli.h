#pragma once
// Command-line pieces shared by the development servers.
#include <string_view>

namespace devtools {

// A port given on the command line: decimal digits only, 0 to 65535 (0 lets
// the OS pick one).
bool ParsePort(std::string_view text, int& port);
// A count given on the command line: decimal digits only, lo to hi.
bool ParseCount(std::string_view text, int lo, int hi, int& value);

}  // namespace devtools
