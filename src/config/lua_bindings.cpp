#include "config/lua_bindings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/json_reader.h"
#include "config/language_service.h"
#include "config/typed_prefs.h"
#include "engine/core/debug.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace config {
namespace {

// How deep a script table may nest to be written out as JSON.
constexpr int kMaxDepth = 64;
constexpr double kExactDouble = 9007199254740992.0;  // 2^53
constexpr std::int64_t kExactInteger = std::int64_t{1} << 53;

// How long a JSON text one script value may stand for. A table may hold the
// same table or text many times over and each is written out every time: a
// chain of tables each holding the next one twice stands for 2^n values.
// A value that passes this is refused before more of it is built.
constexpr std::size_t kMostJsonTextMiB = 8;
constexpr std::size_t kMostJsonTextBytes = kMostJsonTextMiB << 20;

// What one script value written out as JSON has built so far, in bytes of
// its compact JSON text (separators left out, so never more than the text).
class JsonTextBudget {
 public:
  void Add(std::size_t n) {
    bytes_ += n;
    if (bytes_ > kMostJsonTextBytes)
      throw ConfigError(ConfigError::Kind::Argument,
                        "value too large for JSON: its text would pass " + std::to_string(kMostJsonTextMiB) +
                            " MiB (a table or text it holds many times over is written out every time)");
  }

 private:
  std::size_t bytes_ = 0;
};

// JSON values become plain script values and tables, every level of them
// (what the JSON reader gives nests at most as deep as it allows);
// integers beyond 2^53 travel boxed.
void PushJson(lua_State* L, const Value& v) {
  switch (v.type()) {
    case Value::value_t::boolean:
      lua_pushboolean(L, v.get<bool>());
      return;
    case Value::value_t::number_integer: {
      const auto i = v.get<std::int64_t>();
      // Compared as integers: 2^53 + 1 turned into a double first reads as 2^53.
      if (i >= -kExactInteger && i <= kExactInteger) lua_pushnumber(L, static_cast<double>(i));
      else lua::Value(i).Push(L);
      return;
    }
    case Value::value_t::number_unsigned: {
      const auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(kExactInteger)) lua_pushnumber(L, static_cast<double>(u));
      else lua::Value(u).Push(L);
      return;
    }
    case Value::value_t::number_float:
      lua_pushnumber(L, v.get<double>());
      return;
    case Value::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case Value::value_t::array: {
      if (!lua_checkstack(L, 3)) throw ConfigError(ConfigError::Kind::Argument, "JSON value nested too deeply");
      lua_createtable(L, static_cast<int>(v.size()), 0);
      int i = 1;
      for (const auto& e : v) {
        PushJson(L, e);
        lua_rawseti(L, -2, i++);
      }
      return;
    }
    case Value::value_t::object: {
      if (!lua_checkstack(L, 3)) throw ConfigError(ConfigError::Kind::Argument, "JSON value nested too deeply");
      lua_createtable(L, 0, static_cast<int>(v.size()));
      for (auto it = v.begin(); it != v.end(); ++it) {
        lua_pushlstring(L, it.key().data(), it.key().size());
        PushJson(L, *it);
        lua_rawset(L, -3);
      }
      return;
    }
    default:
      lua_pushnil(L);
      return;
  }
}

lua::Value ToScript(lua_State* L, const Value& v) {
  const int top = lua_gettop(L);
  try {
    PushJson(L, v);
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
  lua::Value out = lua::Value::FromStack(L, -1);
  lua_pop(L, 1);
  return out;
}

Value FromStack(lua_State* L, int idx, int depth, JsonTextBudget& budget);

Value FromTable(lua_State* L, int idx, int depth, JsonTextBudget& budget) {
  if (depth >= kMaxDepth) throw ConfigError(ConfigError::Kind::Argument, "table nested too deeply for JSON");
  budget.Add(2);
  if (idx < 0) idx = lua_gettop(L) + idx + 1;
  // A table whose keys are all whole numbers from 1 on is a list, its gaps
  // (nil entries) kept as nulls so that each entry stays at its place, as
  // long as the gaps do not outnumber the entries; any other is an object.
  std::size_t keys = 0;
  double highest = 0;
  bool list = true;
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {
    ++keys;
    const double k = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0.0;
    if (!(k >= 1 && std::floor(k) == k)) list = false;
    else highest = std::max(highest, k);
    lua_pop(L, 1);
  }
  if (list && highest <= 2.0 * static_cast<double>(keys)) {
    const auto n = static_cast<std::size_t>(highest);
    Value arr = Value::array();
    for (std::size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, static_cast<int>(i));
      arr.push_back(FromStack(L, -1, depth + 1, budget));
      lua_pop(L, 1);
    }
    return arr;
  }
  Value obj = Value::object();
  ObjectMembers members(obj);
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {
    std::string key;
    if (lua_type(L, -2) == LUA_TSTRING) {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, -2, &len);
      key.assign(s, len);
    } else if (lua_type(L, -2) == LUA_TNUMBER) {
      key = TextForm(Value(lua_tonumber(L, -2)));
    } else {
      lua_pop(L, 1);
      continue;  // keys JSON cannot hold
    }
    budget.Add(key.size() + 3);
    Value member = FromStack(L, -1, depth + 1, budget);
    members.Member(std::move(key)) = std::move(member);
    lua_pop(L, 1);
  }
  return obj;
}

Value FromStack(lua_State* L, int idx, int depth, JsonTextBudget& budget) {
  switch (lua_type(L, idx)) {
    case LUA_TBOOLEAN:
      budget.Add(4);
      return Value(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER: {
      budget.Add(1);
      const double d = lua_tonumber(L, idx);
      if (std::floor(d) == d && std::fabs(d) <= kExactDouble) return Value(static_cast<std::int64_t>(d));
      return Value(d);
    }
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      budget.Add(len + 2);
      return Value(std::string(s, len));
    }
    case LUA_TTABLE:
      return FromTable(L, idx, depth, budget);
    case lua::kCData: {
      budget.Add(1);
      // A boxed 64-bit integer (a number past 2^53) keeps its exact value.
      const lua::Value v = lua::Value::FromStack(L, idx);
      if (v.kind() == lua::Value::Kind::Int64) return Value(v.AsInt64());
      if (v.kind() == lua::Value::Kind::UInt64) return Value(static_cast<std::uint64_t>(v.AsInt64()));
      return Value();
    }
    default:
      budget.Add(4);
      return Value();
  }
}

Value FromScript(lua_State* L, const lua::Value& v, JsonTextBudget& budget) {
  v.Push(L);
  const int top = lua_gettop(L);
  Value out;
  try {
    out = FromStack(L, top, 0, budget);
  } catch (...) {
    lua_settop(L, top - 1);
    throw;
  }
  lua_settop(L, top - 1);
  return out;
}

Value FromScript(lua_State* L, const lua::Value& v) {
  JsonTextBudget budget;
  return FromScript(L, v, budget);
}

// The arguments of a table whose keys are all whole numbers from 1 on,
// with nils between them (a hole has no key): each stands under its own
// number and a hole is an empty value, as a nil given in a call is. A table
// with any other key, or one whose highest key is past the limit, gives
// nothing.
constexpr double kMaxHoledArguments = 1024;

std::optional<std::vector<Value>> HoledArgumentList(lua_State* L, const lua::Value& table) {
  table.Push(L);
  const int top = lua_gettop(L);
  double highest = 0;
  std::size_t keys = 0;
  lua_pushnil(L);
  while (lua_next(L, top) != 0) {
    const double k = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0.0;
    lua_pop(L, 1);
    if (!(k >= 1 && k <= kMaxHoledArguments && std::floor(k) == k)) {
      lua_settop(L, top - 1);
      return std::nullopt;
    }
    highest = std::max(highest, k);
    ++keys;
  }
  if (keys == static_cast<std::size_t>(highest)) {  // no hole: the list as the JSON front reads it
    lua_settop(L, top - 1);
    return std::nullopt;
  }
  std::vector<Value> args(static_cast<std::size_t>(highest));
  JsonTextBudget budget;  // one for the whole list, as for a list without holes
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      lua_rawgeti(L, top, static_cast<int>(i + 1));
      if (!lua_isnil(L, -1)) args[i] = FromStack(L, -1, 1, budget);
      lua_pop(L, 1);
    }
  } catch (...) {
    lua_settop(L, top - 1);
    throw;
  }
  lua_settop(L, top - 1);
  return args;
}

// How many format arguments a script may give one by one (a table of them
// takes up to kMaxHoledArguments): every placeholder from {0} to {15}.
constexpr std::size_t kMostSeparateFormatArguments = 16;
using FormatArgument = std::optional<lua::Value>;
using SeparateFormatArguments = std::array<const FormatArgument*, kMostSeparateFormatArguments>;

std::vector<Value> FormatArgs(lua_State* L, const SeparateFormatArguments& given) {
  std::vector<Value> args;
  const FormatArgument& a = *given[0];
  // One table argument is the argument list itself.
  if (a && !*given[1] && a->kind() == lua::Value::Kind::Table) {
    if (auto holed = HoledArgumentList(L, *a)) return std::move(*holed);
    Value list = FromScript(L, *a);
    if (list.is_array()) {
      for (auto& e : list) args.push_back(std::move(e));
      return args;
    }
  }
  // Each argument keeps its number: a nil before the last one given stands
  // in its place as an empty value, so "{1}" is still the second argument.
  // They share one bound, as the entries of one list of them do.
  std::size_t count = given.size();
  while (count > 0 && !*given[count - 1]) --count;
  JsonTextBudget budget;
  for (std::size_t i = 0; i < count; ++i) args.push_back(*given[i] ? FromScript(L, **given[i], budget) : Value());
  return args;
}

}  // namespace

void BindConfig(lua::State& state) {
  lua_State* L = state.L();

  lua::Class<Client>(L, "Client")
      .StaticProperty("OnlineState", &Client::OnlineState)
      .StaticProperty("groupSuffix", &Client::groupSuffix)
      .StaticProperty("Version", [] { return Client::Version(); }, [](std::string v) { Client::SetVersion(std::move(v)); })
      .StaticProperty("ChannelToLocateGroup", [] { return Client::ChannelToLocateGroup(); },
                      [](std::int32_t v) { Client::SetChannelToLocateGroup(v); })
      .StaticProperty("Zone", [] { return Client::Zone(); }, [](std::int32_t v) { Client::SetZone(v); })
      .StaticProperty("ZoneName", [] { return Client::ZoneNameOrNone(); },
                      [](std::optional<std::string> v) { Client::SetZoneName(std::move(v)); })
      .StaticProperty("LoginUrls", [] { return Client::LoginUrls(); },
                      [](std::vector<std::string> v) { Client::SetLoginUrls(std::move(v)); })
      .StaticProperty("GameUrls", [] { return Client::GameUrls(); },
                      [](std::vector<std::string> v) { Client::SetGameUrls(std::move(v)); })
      .StaticProperty("ChannelToGetGoodsId", [] { return Client::ChannelToGetGoodsId(); })
      .StaticProperty("Channel", [] { return Client::Channel(); })
      .StaticProperty("SDKChannel", [] { return Client::SDKChannel(); })
      .StaticProperty("FileServerUrl", [] { return Client::FileServerUrl(); })
      .StaticProperty("AnalyticsAppID", [] { return Client::AnalyticsAppID(); })
      .StaticProperty("sdkid", [] { return Client::sdkid(); })
      .StaticProperty("GameID", [] { return Client::GameID(); })
      .StaticProperty("LoadingGroupID", [] { return Client::LoadingGroupID(); })
      .StaticProperty("LogoID", [] { return Client::LogoID(); });

  lua::Class<DebugConfig>(L, "DebugConfig")
      .Constructor<>()
      .StaticProperty("Instance", []() -> DebugConfig* { return &DebugConfig::Instance(); })
      .Method("Load", [](DebugConfig& c, const std::string& path) { return c.Load(path); })
      .Method("Clear", [](DebugConfig& c) { c.Clear(); })
      .Method("GetConfigType", [](DebugConfig& c) { return c.GetConfigType(); })
      .Method("GetDefaultUIConfigType", [](DebugConfig& c) { return c.GetDefaultUIConfigType(); })
      .Method("GetPayDebugValue", [](DebugConfig& c) { return c.GetPayDebugValue(); })
      .Method("GetPayCallbackUrl", [](DebugConfig& c) { return c.GetPayCallbackUrl(); })
      .Method("GetCWRequestUrl", [](DebugConfig& c) { return c.GetCWRequestUrl(); })
      .Method("BattleReplayIP", [](DebugConfig& c) { return c.BattleReplayIP(); })
      .Method("BattleErrorUploadIP", [](DebugConfig& c) { return c.BattleErrorUploadIP(); })
      .Method("LoginSceneType", [](DebugConfig& c) { return c.LoginSceneType(); })
      .Method("GMViewFlag", [](DebugConfig& c) { return c.GMViewFlag(); })
      .Method("LogViewFlag", [](DebugConfig& c) { return c.LogViewFlag(); })
      .Method("GetQNPayOpenLevel", [](DebugConfig& c) { return c.GetQNPayOpenLevel(); })
      .Method("GetResLoadingShowNextImgTime", [](DebugConfig& c) { return c.GetResLoadingShowNextImgTime(); })
      .Method("ShowLoginScene2DBG", [](DebugConfig& c) { return c.ShowLoginScene2DBG(); })
      .Method("HasLanguageType", [](DebugConfig& c) { return c.HasLanguageType(); })
      .Method("IsOpenInternalPay", [](DebugConfig& c) { return c.IsOpenInternalPay(); })
      .Method("IsThirdPayOpen", [](DebugConfig& c) { return c.IsThirdPayOpen(); })
      .Method("IsWebActivityOpen", [](DebugConfig& c) { return c.IsWebActivityOpen(); })
      .Method("IsGiftCenterActivityOpen", [](DebugConfig& c) { return c.IsGiftCenterActivityOpen(); })
      .Method("PayDebugFlag", [](DebugConfig& c) { return c.PayDebugFlag(); })
      .Method("IsResLoadingShow", [](DebugConfig& c) { return c.IsResLoadingShow(); })
      // The out arguments come back as further results: ok, type, url1, url2.
      .Method("GetResLoadingShowBtnState", [](DebugConfig& c) {
        std::int32_t type = 0;
        std::optional<std::string> u1, u2;
        const bool ok = c.GetResLoadingShowBtnState(type, u1, u2);
        return std::make_tuple(ok, type, u1, u2);
      });

  lua::Class<TypedPrefs>(L, "TypedPrefs")
      .Constructor<>()
      .Static("Get", [L](const std::string& key) { return ToScript(L, TypedPrefs::Get(key)); })
      .Static("Set", [L](const std::string& key, lua::Value v) { TypedPrefs::Set(key, FromScript(L, v)); })
      .Static("HasKey", [](const std::string& key) { return TypedPrefs::HasKey(key); })
      .Static("DeleteKey", [](const std::string& key) { TypedPrefs::DeleteKey(key); })
      .Static("ChecIsNewDayByKey", [](const std::string& key) { return TypedPrefs::ChecIsNewDayByKey(key); })
      .Static("SaveNowTickByKey", [](const std::string& key) { TypedPrefs::SaveNowTickByKey(key); });

  // BeginTime travels as a tick count.
  lua::Class<DailyFlag>(L, "DailyFlag")
      .Static("HasFlag", [](const std::string& key) { return DailyFlag::HasFlag(key); })
      .Static("SetFlag", [](const std::string& key) { DailyFlag::SetFlag(key); })
      .StaticProperty("ZeroClickRemained", [] { return DailyFlag::ZeroClickRemained(); })
      .StaticProperty("BeginTime", [] { return DailyFlag::BeginTime().ticks; },
                      [](std::int64_t ticks) { DailyFlag::SetBeginTime(DateTime::FromTicks(ticks)); });

  lua::Class<LanguageService>(L, "LanguageService")
      .Constructor<>()
      .StaticProperty("Instance", []() -> LanguageService* { return &LanguageService::Instance(); })
      .StaticProperty("Default", [] { return LanguageService::Default(); })
      .StaticProperty("Languages", [] { return LanguageService::Languages(); },
                      [](std::vector<std::string> v) { LanguageService::Languages() = std::move(v); })
      .Property("Language", [](const LanguageService& s) { return s.Language(); },
                [](LanguageService& s, const std::string& lang) { s.SetLanguage(lang); })
      // The text is pushed from the table itself, with no copy of it between.
      .Method("GetFromFile",
              [](LanguageService& s, TextType t, std::int32_t id) -> const std::optional<std::string>& {
                return s.GetFromFileRef(t, id);
              })
      .Method("GetFromFile",
              [](LanguageService& s, TextType t, std::int32_t id, std::string_view) -> const std::optional<std::string>& {
                return s.GetFromFileRef(t, id);
              })
      // The arguments one by one (up to kMostSeparateFormatArguments), or
      // one table of them.
      .Method("GetFromFileWithParam",
              [L](LanguageService& s, TextType t, std::int32_t id, FormatArgument a0, FormatArgument a1,
                  FormatArgument a2, FormatArgument a3, FormatArgument a4, FormatArgument a5, FormatArgument a6,
                  FormatArgument a7, FormatArgument a8, FormatArgument a9, FormatArgument a10, FormatArgument a11,
                  FormatArgument a12, FormatArgument a13, FormatArgument a14, FormatArgument a15) {
                const SeparateFormatArguments given = {&a0, &a1, &a2,  &a3,  &a4,  &a5,  &a6,  &a7,
                                                       &a8, &a9, &a10, &a11, &a12, &a13, &a14, &a15};
                return s.GetFromFileWithParam(t, id, FormatArgs(L, given));
              })
      .Method("Clear", [](LanguageService&) { LanguageService::Clear(); });

  std::string text_types = "TextType = {";
  for (int i = 0; i <= static_cast<int>(TextType::REVIEW); ++i)
    text_types += TextTypeName(static_cast<TextType>(i)) + " = " + std::to_string(i) + ", ";
  text_types += "}";
  if (!state.DoString(text_types, "TextType")) engine::Debug::LogError("BindConfig: the TextType table failed");
}

}  // namespace config
