#include "util/config/encrypt_key_config.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "config/value.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "util/debug_log.h"
#include "util/json_errors.h"
#include "util/strings.h"

namespace util {

namespace {

constexpr std::int32_t kNotRead = -1;

// One per process, shared by every instance.
std::int32_t& CachedKey() {
  static std::int32_t key = kNotRead;
  return key;
}

// A decimal 32-bit integer with an optional sign, or why not. The text is
// the key number itself, so the reason never quotes it.
std::optional<std::int32_t> ParseKey(std::string_view t, std::string& error) {
  if (t.empty()) {
    error = "the text is empty";
    return std::nullopt;
  }
  std::string_view digits = t;
  // from_chars takes '-' only; a '+' is taken here, and then no second sign.
  const bool plus = digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec == std::errc::result_out_of_range) {
    error = "the number lies outside the 32-bit range";
    return std::nullopt;
  }
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits.front() == '+' ||
      (plus && digits.front() == '-')) {
    error = "the text of " + std::to_string(t.size()) + " characters is not a decimal integer";
    return std::nullopt;
  }
  return n;
}

// A member of a key-table object as a 32-bit integer; throws naming the
// element and the member, never the value.
std::int32_t Member(const nlohmann::json& element, const char* name, std::size_t index) {
  const std::string where = "element " + std::to_string(index + 1) + " of encrypt_key.json";
  if (!element.contains(name)) throw std::runtime_error(where + " has no \"" + name + "\"");
  const nlohmann::json& v = element[name];
  if (v.is_number_integer()) {
    if (const auto n = config::TryStoredInt32(v)) return *n;
  } else if (v.is_string()) {
    std::string ignored;
    if (auto n = ParseKey(Trim(v.get_ref<const std::string&>()), ignored)) return *n;
  }
  throw std::runtime_error(where + ": \"" + name + "\" is not a 32-bit integer");
}

}  // namespace

std::int32_t EncryptKeyConfig::Derive(std::int32_t n) {
  const std::int32_t rem = n % kSplitDivisor;  // C++ truncates toward zero
  const std::int32_t quot = n / kSplitDivisor;
  const std::uint32_t spread = static_cast<std::uint32_t>(quot) * static_cast<std::uint32_t>(kSpreadMultiplier);
  return static_cast<std::int32_t>(spread + static_cast<std::uint32_t>(rem));
}

EncryptKeyConfig& EncryptKeyConfig::Instance() {
  static EncryptKeyConfig c;
  return c;
}

std::string EncryptKeyConfig::keyTablePath() {
  return engine::Application::dataPath() + "/ClientFramework/diff_Config/client/encrypt_key.json";
}

std::int32_t EncryptKeyConfig::GetKey() {
  if (CachedKey() != kNotRead) return CachedKey();
  const std::optional<std::string> text = engine::Resources::LoadText("encrypt_key");
  if (!text) {
    DebugLog::LogFormat("Can't find encrypt_key.txt, pleasse check it!");
    throw std::runtime_error("Can't find encrypt_key.txt, pleasse check it!");
  }
  std::string error;
  const std::optional<std::int32_t> n = ParseKey(Trim(*text), error);
  if (!n) {
    DebugLog::LogErrorFormat("Can't parse the encrypt key to int type. Error message :{0}", {error});
    throw std::runtime_error("Can't parse the encrypt key to int type: " + error);
  }
  CachedKey() = Derive(*n);
  return CachedKey();
}

void EncryptKeyConfig::Clear() { keyTable_.clear(); }

bool EncryptKeyConfig::LoadKeyTable(const std::string& path) {
  Clear();
  std::optional<nlohmann::json> list;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the file cannot be opened");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    nlohmann::json doc = nlohmann::json::parse(text);
    if (doc.is_null()) {
      engine::Debug::LogError("Json.Deserialize出错，得到null，请检查配置格式！！");
    } else if (!doc.is_array()) {
      throw std::runtime_error("the top level is not a list");
    } else {
      list = std::move(doc);
    }
  } catch (const nlohmann::json::parse_error& e) {
    engine::Debug::LogError(path);
    engine::Debug::LogError(JsonErrorWithoutText(e.what()));
  } catch (const std::exception& e) {
    engine::Debug::LogError(path);
    engine::Debug::LogError(e.what());
  }
  if (!list) {
    DebugLog::LogErrorFormat("Encypt key parse error:base node is not dictionary!");
    return true;
  }
  try {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const nlohmann::json& element = (*list)[i];
      if (!element.is_object()) throw std::runtime_error("element " + std::to_string(i + 1) + " of encrypt_key.json is not an object");
      const std::int32_t id = Member(element, "id", i);
      if (keyTable_.count(id)) {
        DebugLog::LogErrorFormat("Repeating id in Encypt_key.json, which is {0},please chech it.", {std::to_string(id)});
        continue;
      }
      keyTable_[id] = Member(element, "key", i);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return false;
  }
  return true;
}

std::int32_t EncryptKeyConfig::RecordEncyptKey(std::int32_t id) {
  (void)LoadKeyTable(keyTablePath());
  const auto it = keyTable_.find(id);
  DebugLog::LogFormat("Record encrypt key of id {0}: {1}",
                      {std::to_string(id), it == keyTable_.end() ? "not in the key table" : "found"});
  return it == keyTable_.end() ? id : it->second;
}

void EncryptKeyConfig::Forget() { CachedKey() = kNotRead; }

namespace {
// The kept key (another data folder may hold another asset).
[[maybe_unused]] const engine::ResetRegistration kReset{"util::EncryptKeyConfig", engine::reset_rank::kUtil, [] {
  EncryptKeyConfig::Instance().Forget();
  EncryptKeyConfig::Instance().Clear();
}};
}  // namespace

}  // namespace util
