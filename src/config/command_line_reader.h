#pragma once
// The custom launch arguments of the command line: one argument holding
// "-CustomArgs:" followed by key=value pairs joined by "+".
#include <map>
#include <string>
#include <vector>

namespace config {

class CommandLineReader {
 public:
  static constexpr const char* kCustomArgsPrefix = "-CustomArgs:";
  static constexpr char kSeparator = '+';

  // The start-up command hands over the process arguments once.
  static void SetCommandLineArgs(std::vector<std::string> args);

  static std::vector<std::string> GetCommandLineArgs();
  // The arguments joined by single spaces, or "" with an error log.
  static std::string GetCommandLine();
  // The custom-argument map; a key given twice keeps its last value, with a
  // warning.
  static std::map<std::string, std::string> GetCustomArguments();
  static std::string GetCustomArgument(const std::string& key, const std::string& default_value);
};

}  // namespace config
