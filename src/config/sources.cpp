/*
 * Reads configuration tables and built-in texts as optional strings. Each load goes to the reader
 * plugged in for its kind, or to the default one when none is set; the default table reader checks
 * the name, then reads a bounded file. Both readers are process-wide state kept in function-local
 * statics.
 */
#include "config/sources.h"

#include <filesystem>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/resources/file_read.h"
#include "engine/resources/resources.h"

namespace config {
namespace {

ConfigSources::Reader& ConfigReader() {
  static ConfigSources::Reader r;
  return r;
}
ConfigSources::Reader& BuiltinReader() {
  static ConfigSources::Reader r;
  return r;
}

// Names are relative paths from our own code and tables; anything that would
// leave the folder is refused.
bool SafeRelative(std::string_view name) {
  if (name.empty()) return false;
  std::filesystem::path p{std::string(name)};
  // On Windows a name such as "C:x" is not absolute yet has a root name, hence both tests.
  if (p.is_absolute() || p.has_root_name()) return false;
  // Whole components are compared: "a/../b" is refused, "a..b" passes.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With the error code, a failed lookup counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::string data;
  switch (engine::ReadFileWithin(path, ConfigSources::kMaxTableBytes, data)) {
    case engine::FileReadFault::None:
      return data;
    case engine::FileReadFault::TooLarge:
      engine::Debug::LogError(
          engine::FileTooLargeMessage(path, ConfigSources::kMaxTableBytes, "a table of the configuration"));
      return std::nullopt;
    // Both faults read as none without a log line, like a missing file.
    case engine::FileReadFault::CannotOpen:
    case engine::FileReadFault::ReadError:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ConfigSources::DefaultConfigReader(std::string_view name) {
  if (!SafeRelative(name)) return std::nullopt;
  return ReadFile(std::filesystem::path(engine::Application::dataPath()) / "config" /
                  (std::string(name) + ".json"));
}

std::optional<std::string> ConfigSources::DefaultBuiltinReader(std::string_view name) {
  return engine::Resources::LoadText(name);
}

std::optional<std::string> ConfigSources::LoadConfigBytes(std::string_view name) {
  auto& r = ConfigReader();
  // A plugged-in reader's answer is final: its none does not fall back to the default.
  return r ? r(name) : DefaultConfigReader(name);
}

std::optional<std::string> ConfigSources::LoadBuiltinText(std::string_view name) {
  auto& r = BuiltinReader();
  return r ? r(name) : DefaultBuiltinReader(name);
}

void ConfigSources::SetConfigReader(Reader reader) { ConfigReader() = std::move(reader); }
void ConfigSources::SetBuiltinReader(Reader reader) { BuiltinReader() = std::move(reader); }

}  // namespace config
