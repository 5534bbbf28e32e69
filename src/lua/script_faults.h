#pragma once
// The errors the scripts raised or logged at error level in this process: a
// played demo ends with a failing status on them, naming the first.
#include <cstddef>
#include <string>
#include <string_view>

namespace lua {

class ScriptFaults {
 public:
  // Counts one error; the first one's first line is kept.
  static void Record(std::string_view text);
  // Records the error and logs it at error level.
  static void LogError(std::string_view text);
  static std::size_t Count();
  // The first line of the first error; empty when there was none.
  static std::string First();
  static void Reset();
};

}  // namespace lua
