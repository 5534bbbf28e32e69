#include "config/typed_prefs.h"

#include <cmath>
#include <vector>

#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"

namespace config {
namespace {

DateTime& BeginTimeStore() {
  static DateTime t = DateTime::FromParts(1970, 1, 1);
  return t;
}

}  // namespace

Value TypedPrefs::Get(const std::string& key) {
  if (!engine::PlayerPrefs::HasKey(key)) return Value();
  const std::string text = engine::PlayerPrefs::GetString(key);
  try {
    return JsonManager::Deserialize(text);
  } catch (const std::exception& e) {
    engine::Debug::LogError("[TypedPrefs] The preference \"" + key + "\" holds no valid JSON and reads as absent: " +
                            e.what());
    return Value();
  }
}

void TypedPrefs::Set(const std::string& key, const Value& value) {
  // JSON has no infinity and no NaN; written out they would become null and
  // the value would read back as absent. The key keeps what it held.
  std::vector<const Value*> open{&value};
  while (!open.empty()) {
    const Value* v = open.back();
    open.pop_back();
    if (v->is_number_float() && !std::isfinite(v->get<double>()))
      throw ConfigError(ConfigError::Kind::Argument, "The preference \"" + key + "\" was not stored: its value holds " +
                                                         TextForm(*v) +
                                                         ", a number JSON cannot hold");
    if (v->is_structured())
      for (const Value& child : *v) open.push_back(&child);
  }
  engine::PlayerPrefs::SetString(key, JsonManager::Serialize(value));
}

bool TypedPrefs::HasKey(const std::string& key) { return engine::PlayerPrefs::HasKey(key); }

void TypedPrefs::DeleteKey(const std::string& key) { engine::PlayerPrefs::DeleteKey(key); }

void TypedPrefs::SaveNowTickByKey(const std::string& key) {
  engine::PlayerPrefs::SetString(key, std::to_string(DateTime::Now().ticks));
}

bool TypedPrefs::ChecIsNewDayByKey(const std::string& key) {
  const std::string text = engine::PlayerPrefs::HasKey(key) ? engine::PlayerPrefs::GetString(key) : std::string();
  if (text.empty()) return true;
  const auto ticks = TryParseInt64(text);
  if (!ticks) return false;
  // A mark outside the calendar cannot be a moment of a past day we know of.
  if (*ticks < 0 || *ticks > DateTime::kMaxTicks - DateTime::kTicksPerDay) return false;
  const DateTime boundary = DateTime::FromTicks(*ticks).Date().AddDays(1);
  return DateTime::Now().ticks > boundary.ticks;
}

bool DailyFlag::HasFlag(const std::string& key) {
  if (!engine::PlayerPrefs::HasKey(key)) return false;
  const auto date = DateTime::Parse(engine::PlayerPrefs::GetString(key));
  if (!date) return false;
  return date->Date().ticks == DateTime::Now().Date().ticks;
}

void DailyFlag::SetFlag(const std::string& key) {
  engine::PlayerPrefs::SetString(key, DateTime::Now().ToDateString());
}

std::uint64_t DailyFlag::ZeroClickRemained() {
  const DateTime now = DateTime::Now();
  const std::int64_t remaining = now.Date().AddDays(1).ticks - now.ticks;
  return static_cast<std::uint64_t>(remaining / DateTime::kTicksPerSecond);
}

DateTime DailyFlag::BeginTime() { return BeginTimeStore(); }
void DailyFlag::SetBeginTime(DateTime t) { BeginTimeStore() = t; }

}  // namespace config
