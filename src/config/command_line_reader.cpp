#include "config/command_line_reader.h"
#include "config/value.h"

#include <mutex>

#include "engine/core/debug.h"
#include "util/strings.h"

namespace config {
namespace {

std::mutex& ArgsMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Args() {
  static std::vector<std::string> a;
  return a;
}

std::string Join(const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    out += args[i];
  }
  return out;
}


}  // namespace

void CommandLineReader::SetCommandLineArgs(std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(ArgsMutex());
  Args() = std::move(args);
}

std::vector<std::string> CommandLineReader::GetCommandLineArgs() {
  std::lock_guard<std::mutex> lock(ArgsMutex());
  return Args();
}

std::string CommandLineReader::GetCommandLine() {
  const auto args = GetCommandLineArgs();
  if (!args.empty()) return Join(args);
  engine::Debug::LogError("CommandLineReader - GetCommandLine() - Can't find any command line arguments!");
  return std::string();
}

std::map<std::string, std::string> CommandLineReader::GetCustomArguments() {
  std::map<std::string, std::string> result;
  const auto args = GetCommandLineArgs();
  const std::string* match = nullptr;
  int matches = 0;
  for (const auto& a : args) {
    if (a.find(kCustomArgsPrefix) != std::string::npos) {
      if (!match) match = &a;
      ++matches;
    }
  }
  if (matches != 1) {
    const char* why = matches == 0 ? "Sequence contains no matching element"
                                   : "Sequence contains more than one matching element";
    engine::Debug::LogError(
        "CommandLineReader - GetCustomArguments() - Can't retrieve any custom arguments in the command line [" +
        Join(args) + "]. Exception: " + why);
    return result;
  }
  std::string text = *match;
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == '"') ++lead;
  text.erase(0, lead);
  while (!text.empty() && text.back() == '"') text.pop_back();
  const std::string prefix = kCustomArgsPrefix;
  for (std::size_t pos; (pos = text.find(prefix)) != std::string::npos;) text.erase(pos, prefix.size());

  for (const auto& piece : util::Split(text, kSeparator)) {
    const auto kv = util::Split(piece, '=');
    if (kv.size() != 2) {
      engine::Debug::LogWarning("CommandLineReader - GetCustomArguments() - The custom argument [" + piece +
                                "] seem to be malformed.");
      continue;
    }
    auto [it, inserted] = result.emplace(kv[0], kv[1]);
    if (!inserted) {
      engine::Debug::LogWarning("CommandLineReader - GetCustomArguments() - The custom argument [" + kv[0] +
                                "] is given more than once; the last value [" + kv[1] + "] is used.");
      it->second = kv[1];
    }
  }
  return result;
}

std::string CommandLineReader::GetCustomArgument(const std::string& key, const std::string& default_value) {
  const auto map = GetCustomArguments();
  if (auto it = map.find(key); it != map.end()) return it->second;
  const std::string line = GetCommandLine();
  if (line.empty()) {
    engine::Debug::LogWarning("CommandLineReader - GetCustomArgument() - Can't retrieve any custom argument named [" +
                              key + "] , use defaultVal:[" + default_value + "]");
  } else {
    engine::Debug::LogWarning("CommandLineReader - GetCustomArgument() - Can't retrieve any custom argument named [" +
                              key + "] in the command line [" + line + "], use defaultVal:[" + default_value + "]");
  }
  return default_value;
}

}  // namespace config
