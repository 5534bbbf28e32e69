#pragma once
// Settings of the game-server session. The session key is shared with the
// server and provisioned by the deployment: the client reads it from its
// data's "Resources/NetConfig.json" ("session_key", 16 hex digits; the game
// server from the file its --net-config names), and no key is built in.
// Never log it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

struct NetConfig {
  static constexpr std::size_t kSessionKeySize = 8;
  using SessionKey = std::array<std::uint8_t, kSessionKeySize>;

  // All zero until the deployment's settings give the key.
  SessionKey sessionKey{};
  // Compression of outgoing packets over 128 bytes.
  bool zipEnabled = true;

  // 16 hex digits (either case) to a key; none for anything else.
  static std::optional<SessionKey> ParseSessionKey(std::string_view hex);
  static std::string FormatSessionKey(const SessionKey& key);
  // Reads "session_key" (required) and "zip_enabled" (default true) from a
  // JSON object text. None, with error set, on bad or missing input.
  static std::optional<NetConfig> FromJson(std::string_view text, std::string* error);
  // The same from a file; none, with error naming the file and the reason,
  // when it cannot be read or is not such an object.
  static std::optional<NetConfig> FromFile(const std::string& path, std::string* error);
};

}  // namespace net
