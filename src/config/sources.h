#pragma once
// Where configuration reads its files from. The resource manager of the
// bundle layer plugs in here at start-up; until then tables are read from
// "<dataPath>/config/<name>.json" and built-in resources through the engine.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace config {

class ConfigSources {
 public:
  // Bytes of a named file, or none when there is no such file.
  using Reader = std::function<std::optional<std::string>(std::string_view name)>;

  // A configuration file by its path without extension ("string/StringConfig_Hint").
  static std::optional<std::string> LoadConfigBytes(std::string_view name);
  // A text resource packaged with the client ("CSLangType", "ClientConfig").
  static std::optional<std::string> LoadBuiltinText(std::string_view name);

  // Replace the readers; an empty function restores the default.
  static void SetConfigReader(Reader reader);
  static void SetBuiltinReader(Reader reader);

  // A table in the data folder past kMaxTableBytes reads as none, with an
  // error line naming it, and is read no further than the bound: the
  // shipped tables hold kilobytes.
  static constexpr std::uint64_t kMaxTableBytes = std::uint64_t{64} << 20;
  static std::optional<std::string> DefaultConfigReader(std::string_view name);
  static std::optional<std::string> DefaultBuiltinReader(std::string_view name);
};

}  // namespace config
