// The command line: the client's own options and, after "--", the game's
// custom arguments. Arguments are separated by NUL bytes in the input.
#include <string>
#include <vector>

#include "client/options.h"
#include "config/command_line_reader.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(command_line) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(std::move(current));
  const client::ParseResult r = client::ParseOptions(args);
  config::CommandLineReader::SetCommandLineArgs(r.options ? r.options->passthrough : args);
  config::CommandLineReader::GetCustomArguments();
  config::CommandLineReader::GetCustomArgument("Channel", "");
  return 0;
}
