/*
 * Turns network settings, given as JSON text or a file, into a NetConfig, or into none plus a
 * reason. FromFile reads the whole file and hands the text to FromJson, which relies on
 * ParseSessionKey for the key. A config is returned only after every check has passed, so callers
 * never see a half-filled one.
 */
#include "net/net_config.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace net {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<NetConfig::SessionKey> NetConfig::ParseSessionKey(std::string_view hex) {
  // Checked before the loop, which then indexes pairs up to hex[15] without further bounds checks.
  if (hex.size() != kSessionKeySize * 2) return std::nullopt;
  SessionKey key{};
  for (std::size_t i = 0; i < kSessionKeySize; ++i) {
    const int hi = HexDigit(hex[2 * i]);
    const int lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit of a pair is the high half: "1F" gives 1 * 16 + 15 = 31.
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return key;
}

std::string NetConfig::FormatSessionKey(const SessionKey& key) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (auto b : key) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

std::optional<NetConfig> NetConfig::FromJson(std::string_view text, std::string* error) {
  // With exceptions turned off, malformed text comes back as a discarded value, tested next.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "network settings are not a JSON object";
    return std::nullopt;
  }
  NetConfig cfg;
  // The key is the deployment's: there is none to fall back on.
  const auto it = j.find("session_key");
  if (it == j.end()) {
    if (error) *error = "session_key is missing (16 hex digits, the key shared with the game server)";
    return std::nullopt;
  }
  // A value that isn't a string takes the same refusal as bad digits.
  const auto key = it->is_string() ? ParseSessionKey(it->get<std::string>()) : std::nullopt;
  if (!key) {
    if (error) *error = "session_key must be 16 hex digits";
    return std::nullopt;
  }
  cfg.sessionKey = *key;
  if (auto it = j.find("zip_enabled"); it != j.end()) {
    if (!it->is_boolean()) {
      if (error) *error = "zip_enabled must be true or false";
      return std::nullopt;
    }
    cfg.zipEnabled = it->get<bool>();
  }
  return cfg;
}

std::optional<NetConfig> NetConfig::FromFile(const std::string& path, std::string* error) {
  std::error_code ec;
  // Tested first because on some platforms opening a folder as a stream succeeds. With ec passed,
  // a missing path yields false instead of throwing, and the open below reports it.
  const bool folder = std::filesystem::is_directory(path, ec);
  std::ifstream in;
  if (!folder) in.open(path, std::ios::binary);
  if (folder || !in) {
    if (error)
      *error = "cannot read the network settings " + path + ": " + (folder ? "it is a folder" : std::strerror(errno));
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  auto cfg = FromJson(text.str(), &why);
  if (!cfg && error) *error = "the network settings " + path + " are refused: " + why;
  return cfg;
}

}  // namespace net
