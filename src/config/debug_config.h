#pragma once
// The server group's switches from "debug.json": payment, activity pages,
// game-master view, configuration variants, test amounts, addresses and the
// loading-picture slideshow of the update screen. Every value has a default.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/upper_layers.h"
#include "config/value.h"

namespace config {

class DebugConfig {
 public:
  DebugConfig() = default;  // a separate, independent instance (scripts' New)

  static DebugConfig& Instance();

  // Reads and applies the file. A missing file is true with every default.
  // False when the file is unreadable or not a JSON object (every accessor
  // then gives its default), or when a key that applying reads holds a value
  // of the wrong kind.
  bool Load(const std::string& path);
  // The same from the file's bytes held in memory (a file that was fetched:
  // no bytes are an empty file, not a missing one); `source` names it in the log.
  bool LoadBytes(std::string_view bytes, const std::string& source);
  // Applies an already parsed object (none logs the parse error).
  bool ApplyConfig(std::optional<Value> data);
  void Clear();

  std::optional<std::string> GetConfigType() const;
  std::optional<std::string> GetDefaultUIConfigType() const;
  std::string GetPayDebugValue() const;
  std::string GetPayCallbackUrl();
  std::string GetCWRequestUrl() const;
  std::string BattleReplayIP() const;
  std::string BattleErrorUploadIP() const;

  std::int32_t LoginSceneType() const;
  std::int32_t GMViewFlag() const;
  std::int32_t LogViewFlag() const;
  std::int32_t GetQNPayOpenLevel() const;
  std::int32_t GetResLoadingShowNextImgTime() const;

  bool ShowLoginScene2DBG() const;
  bool HasLanguageType() const;
  bool IsOpenInternalPay() const;
  bool IsThirdPayOpen() const;
  bool IsWebActivityOpen() const;
  bool IsGiftCenterActivityOpen() const;
  bool PayDebugFlag() const;
  bool IsResLoadingShow() const;

  // False (type 0, empty URLs) when "Res_loading_show_button_type" is missing.
  // A null URL reads as none.
  bool GetResLoadingShowBtnState(std::int32_t& button_type, std::optional<std::string>& url1,
                                 std::optional<std::string>& url2) const;

  const std::optional<Value>& data() const noexcept { return m_ConfigData; }

  // The store-review mode as the switches see it: the launcher's
  // (config::ILaunchLayer) when one is registered, else a flag kept here.
  static bool IsIOSSPMode();
  // The built-in addresses used when the file gives none; settings so that a
  // build can point them elsewhere.
  static void SetDefaultBattleReplayIP(std::string address);
  static void SetDefaultBattleErrorUploadIP(std::string host);
  static const std::string& DefaultBattleReplayIP();
  static const std::string& DefaultBattleErrorUploadIP();
  // Restores the review flag kept here, the registered upper layers, the
  // default addresses and the shared instance (tests).
  static void ResetForTests();

 private:
  const Value* Lookup(const char* key) const;  // nullptr when missing
  std::int32_t Number(const char* key, std::int32_t def) const;
  std::int32_t TextNumber(const char* key, std::int32_t def) const;
  std::string Text(const char* key, const std::string& def) const;
  std::optional<std::string> StrictText(const char* key) const;  // missing: empty text

  std::optional<Value> m_ConfigData;
  std::optional<std::string> m_PayCallbackUrl;
};

}  // namespace config
