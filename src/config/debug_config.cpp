#include "config/debug_config.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "config/client_config.h"
#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/debug_log.h"

namespace config {
namespace {

constexpr const char* kDefaultBattleReplayIP = "http://192.168.1.200:8090/battlereplay/";
constexpr const char* kDefaultBattleErrorUploadIP = "192.168.1.200";

std::unique_ptr<DebugConfig>& Shared() {
  static std::unique_ptr<DebugConfig> d;
  return d;
}

bool& LocalIOSSPFlag() {
  static bool flag = false;
  return flag;
}

void SetIOSSPMode() {
  if (ILaunchLayer* launch = GetUpperLayers().launch) launch->SetIOSSPMode();
  else LocalIOSSPFlag() = true;
}

std::string& ReplayIPSetting() {
  static std::string s = kDefaultBattleReplayIP;
  return s;
}
std::string& UploadIPSetting() {
  static std::string s = kDefaultBattleErrorUploadIP;
  return s;
}

std::int32_t NumberReading(const Value& v) { return v.is_null() ? 0 : ToInt32(v); }

std::string TextReading(const Value& v, const char* key) {
  if (v.is_null()) throw ConfigError(ConfigError::Kind::Type, std::string("\"") + key + "\" is null");
  return TextForm(v);
}

std::int32_t TextNumberReading(const Value& v, const char* key) {
  return TryParseInt32(TextReading(v, key)).value_or(0);
}

std::optional<std::string> StrictTextReading(const Value& v, const char* key) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string())
    throw ConfigError(ConfigError::Kind::Type, std::string("\"") + key + "\" holds " + KindName(v) + ", not text");
  return v.get<std::string>();
}

}  // namespace

DebugConfig& DebugConfig::Instance() {
  auto& d = Shared();
  if (!d) d = std::make_unique<DebugConfig>();
  return *d;
}

bool DebugConfig::IsIOSSPMode() {
  ILaunchLayer* launch = GetUpperLayers().launch;
  return launch ? launch->IsIOSSPMode() : LocalIOSSPFlag();
}

void DebugConfig::SetDefaultBattleReplayIP(std::string address) { ReplayIPSetting() = std::move(address); }
void DebugConfig::SetDefaultBattleErrorUploadIP(std::string host) { UploadIPSetting() = std::move(host); }
const std::string& DebugConfig::DefaultBattleReplayIP() { return ReplayIPSetting(); }
const std::string& DebugConfig::DefaultBattleErrorUploadIP() { return UploadIPSetting(); }

void DebugConfig::ResetForTests() {
  Shared().reset();
  LocalIOSSPFlag() = false;
  GetUpperLayers() = UpperLayers{};
  ReplayIPSetting() = kDefaultBattleReplayIP;
  UploadIPSetting() = kDefaultBattleErrorUploadIP;
}

bool DebugConfig::Load(const std::string& path) {
  Clear();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  auto data = JsonManager::DeserializeFileObject(path);
  // No file means a group without switches: every accessor gives its
  // default and the launch goes on. A file that is there but is no JSON
  // object is damaged, and that is reported.
  if (!data && !exists) {
    (void)ApplyConfig(std::nullopt);
    return true;
  }
  return ApplyConfig(std::move(data));
}

bool DebugConfig::LoadBytes(std::string_view bytes, const std::string& source) {
  Clear();
  return ApplyConfig(JsonManager::DeserializeBytesObject(bytes, source));
}

bool DebugConfig::ApplyConfig(std::optional<Value> data) {
  if (!data) {
    util::DebugLog::LogErrorFormat("Debug Parse Error:base node is not dictionary");
    return false;
  }
  try {
    Clear();
    m_ConfigData = std::move(data);
    const UpperLayers& up = GetUpperLayers();
    if (Lookup("config_type") && !StrictText("config_type"))
      throw ConfigError(ConfigError::Kind::Type, "\"config_type\" is null");
    const std::string config_type = StrictText("config_type").value_or(std::string());
    if (config_type.find("ios_sp") != std::string::npos) SetIOSSPMode();
    if (up.login) {
      const std::int32_t group = IsIOSSPMode() ? 2 : LoginSceneType();
      up.login->SetLoginSceneObjectShowState(group, true);
    }
    if (IsResLoadingShow() && up.updateScreen && up.updateScreen->ModuleExists()) {
      std::int32_t button_type = 0;
      std::optional<std::string> url1, url2;
      GetResLoadingShowBtnState(button_type, url1, url2);
      // A button address must be a text, but only a screen that stands takes them.
      if ((!url1 || !url2) && up.updateScreen->ScreenExists())
        throw ConfigError(ConfigError::Kind::Argument, "A loading-picture button URL is null");
      up.updateScreen->SetLoadingImageState(button_type, url1.value_or(std::string()), url2.value_or(std::string()),
                                            GetResLoadingShowNextImgTime());
      up.updateScreen->StartPlayLoadingImage(false);
    }
    return true;
  } catch (const std::exception& e) {
    LogException(e);
    return false;
  }
}

void DebugConfig::Clear() {
  if (m_ConfigData) m_ConfigData->clear();
}

const Value* DebugConfig::Lookup(const char* key) const {
  if (!m_ConfigData || !m_ConfigData->is_object()) return nullptr;
  auto it = m_ConfigData->find(key);
  return it == m_ConfigData->end() ? nullptr : &*it;
}

std::int32_t DebugConfig::Number(const char* key, std::int32_t def) const {
  const Value* v = Lookup(key);
  return v ? NumberReading(*v) : def;
}

std::int32_t DebugConfig::TextNumber(const char* key, std::int32_t def) const {
  const Value* v = Lookup(key);
  return v ? TextNumberReading(*v, key) : def;
}

std::string DebugConfig::Text(const char* key, const std::string& def) const {
  const Value* v = Lookup(key);
  return v ? TextReading(*v, key) : def;
}

std::optional<std::string> DebugConfig::StrictText(const char* key) const {
  const Value* v = Lookup(key);
  return v ? StrictTextReading(*v, key) : std::optional<std::string>(std::string());
}

std::optional<std::string> DebugConfig::GetConfigType() const { return StrictText("config_type"); }
std::optional<std::string> DebugConfig::GetDefaultUIConfigType() const { return StrictText("default_ui_config_type"); }
std::string DebugConfig::GetPayDebugValue() const { return Text("pay_debug_flag_value", "1"); }
std::string DebugConfig::GetCWRequestUrl() const { return Text("cw_requesturl", ""); }
std::string DebugConfig::BattleReplayIP() const { return Text("battle_replay_ip", DefaultBattleReplayIP()); }
std::string DebugConfig::BattleErrorUploadIP() const {
  return Text("battle_error_upload_ip", DefaultBattleErrorUploadIP());
}

std::int32_t DebugConfig::LoginSceneType() const { return Number("login_scene_type", 1); }
std::int32_t DebugConfig::GMViewFlag() const { return Number("gm_view_flag", 0); }
std::int32_t DebugConfig::LogViewFlag() const { return Number("log_view_flag", 0); }
std::int32_t DebugConfig::GetQNPayOpenLevel() const { return TextNumber("qn_pay_open_level", 2147483647); }
std::int32_t DebugConfig::GetResLoadingShowNextImgTime() const { return Number("Res_loading_show_next_img_time", 4); }

bool DebugConfig::ShowLoginScene2DBG() const { return TextNumber("show_login_scene_2dbg", 0) == 1; }
bool DebugConfig::HasLanguageType() const { return Number("has_language_type", 1) != 0; }
bool DebugConfig::IsOpenInternalPay() const { return TextNumber("internalpay", 0) == 1; }
bool DebugConfig::IsThirdPayOpen() const { return TextNumber("tolvtechpay", 0) == 1; }
bool DebugConfig::IsWebActivityOpen() const { return TextNumber("tolv_web_activity", 0) == 1; }
bool DebugConfig::IsGiftCenterActivityOpen() const { return TextNumber("tolv_giftcenter_activity", 0) == 1; }
bool DebugConfig::PayDebugFlag() const { return Number("pay_debug_flag", 0) == 1; }
bool DebugConfig::IsResLoadingShow() const { return Number("Res_loading_show_img_type", 0) == 1; }

bool DebugConfig::GetResLoadingShowBtnState(std::int32_t& button_type, std::optional<std::string>& url1,
                                            std::optional<std::string>& url2) const {
  button_type = 0;
  url1 = std::string();
  url2 = std::string();
  const Value* type = Lookup("Res_loading_show_button_type");
  if (!type) return false;
  button_type = NumberReading(*type);
  if (const Value* v = Lookup("Res_loading_show_button_url_1")) url1 = StrictTextReading(*v, "Res_loading_show_button_url_1");
  if (const Value* v = Lookup("Res_loading_show_button_url_2")) url2 = StrictTextReading(*v, "Res_loading_show_button_url_2");
  return true;
}

std::string DebugConfig::GetPayCallbackUrl() {
  if (m_PayCallbackUrl) return *m_PayCallbackUrl;
  std::string result;
  const Value* channels = Lookup("channels");
  if (!channels) return result;
  if (!channels->is_array())
    throw ConfigError(ConfigError::Kind::Type, std::string("\"channels\" holds ") + KindName(*channels) + ", not a list");
  for (const Value& entry : *channels) {
    if (!entry.is_object())
      throw ConfigError(ConfigError::Kind::Type, std::string("A \"channels\" entry holds ") + KindName(entry) +
                                                     ", not an object");
    auto sdk = entry.find("sdk_id");
    auto channel = entry.find("channel_id");
    if (sdk == entry.end() || sdk->is_null() || channel == entry.end() || channel->is_null()) continue;
    if (NumberReading(*sdk) != Client::sdkid() || NumberReading(*channel) != Client::Channel()) continue;
    auto url = entry.find("pay_callback_url");
    result = (url != entry.end() && !url->is_null()) ? TextReading(*url, "pay_callback_url") : std::string();
    m_PayCallbackUrl = result;
  }
  return result;
}

namespace {
// The debug settings.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "config::DebugConfig", engine::reset_rank::kConfig, [] { DebugConfig::ResetForTests(); }};
}  // namespace

}  // namespace config
