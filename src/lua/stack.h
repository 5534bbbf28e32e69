#pragma once
// Conversions between native values and script values.
//
// Convert<T> gives, for each supported type:
//   Push(L, v)      push v (never raises a script error)
//   Score(L, idx)   how well the script value at idx fits T: 0 = not at all,
//                   1 = by coercion (a fractional number for an integer, nil
//                   for a pointer), 2 = good, 3 = exact; overloads take the
//                   candidate with the highest total
//   Get(L, idx)     the native value (call after a positive Score)
//   Read(L, idx, out) optional: checks and reads in one pass; true (with out
//                   set) exactly when Score would be positive, and out is
//                   then what Get gives (ReadValue falls back to Score + Get)
//
// Numbers within +-2^53 travel as Lua numbers; 64-bit integers beyond that
// travel as boxed integers (LuaJIT cdata int64_t / uint64_t), in both directions.
//
// Score, Get and Read only read the value: a bound call reads its arguments
// before it counts as running native code (see AtOutermostFrame), so they
// never call into the scripts.
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/drawn.h"
#include "engine/core/pool_allocator.h"
#include "engine/core/pool_function.h"
#include "engine/objects/object.h"
#include "lua/ref.h"
#include "lua/script_faults.h"

namespace lua {

template <class T, class Enable = void>
struct Convert {};  // unsupported type: no members

template <class T>
concept Convertible = requires(lua_State* L) { Convert<T>::Push; };

// Number of script values a type pushes (tuples push one per element).
template <class T>
struct ResultCount : std::integral_constant<int, 1> {};
template <>
struct ResultCount<void> : std::integral_constant<int, 0> {};
template <class... T>
struct ResultCount<std::tuple<T...>> : std::integral_constant<int, sizeof...(T)> {};

inline constexpr double kMaxExactDouble = 9007199254740992.0;  // 2^53

inline bool IsNoneOrNil(lua_State* L, int idx) { return lua_type(L, idx) <= LUA_TNIL; }

// ---- integers and floating point -------------------------------------------

inline std::int64_t Int64FromNumber(double d) {
  if (!(d == d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}
// A number as an integer narrower than 64 bits, held to the type's two
// ends (no number as 0): a whole number past the type never keeps its low
// bits (2^32 + 5 as 5, -2^31 - 1 as 2^31 - 1). Fractions go toward zero.
template <class T>
[[gnu::cold]] T NarrowIntegerFromNumber(double d) {
  if (!(d == d)) return 0;
  return d < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}
template <class T>
inline T NarrowFromNumber(double d) {
  constexpr double kBelow = static_cast<double>(std::numeric_limits<T>::min()) - 1.0;
  constexpr double kAbove = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  if (d > kBelow && d < kAbove) [[likely]] return static_cast<T>(d);
  return NarrowIntegerFromNumber<T>(d);
}
// A 64-bit integer (a boxed one's bits, read as signed or unsigned) held to
// the narrower type's two ends.
template <class T>
inline T NarrowFromInt64(std::uint64_t bits, bool is_unsigned) {
  if (is_unsigned) return bits > static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                              ? std::numeric_limits<T>::max() : static_cast<T>(bits);
  const auto v = static_cast<std::int64_t>(bits);
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}
// A number as a uint64: one past the type is its largest; a negative one
// gives its two's complement (as an int64 holds it), no number 0.
inline std::uint64_t UInt64FromNumber(double d) {
  if (d >= 0 && d < 18446744073709551616.0) return static_cast<std::uint64_t>(d);
  if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(Int64FromNumber(d));
}
// A text that is a whole decimal number (sign, digits, blanks around) in
// the 64-bit range, read exactly into `bits`: an identifier past 2^53 that a
// script holds as text reaches native code as itself, not as the nearest
// double. A negative text for an unsigned target gives its two's complement,
// as a negative number does. False for any other text (a fraction, hex, an
// exponent: those read as numbers do).
inline bool ReadIntegerText(lua_State* L, int idx, bool is_unsigned, std::uint64_t& bits) {
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  const char* end = s + n;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (s != end && blank(*s)) ++s;
  while (end != s && blank(end[-1])) --end;
  if (s != end && *s == '+') ++s;  // as the number reader takes it
  auto whole = [end](std::from_chars_result r) { return r.ec == std::errc() && r.ptr == end; };
  if (std::int64_t v = 0; whole(std::from_chars(s, end, v))) {
    bits = static_cast<std::uint64_t>(v);
    return true;
  }
  if (std::uint64_t v = 0; is_unsigned && whole(std::from_chars(s, end, v))) {
    bits = v;
    return true;
  }
  return false;
}
inline std::int64_t ToInt64(lua_State* L, int idx) {
  const double d = lua_tonumber(L, idx);
  if (d == 0 && lua_type(L, idx) == kCData && BoxedInt64Kind(L, idx))
    return static_cast<std::int64_t>(ReadBoxedInt64(L, idx));
  if (std::uint64_t bits = 0; lua_type(L, idx) == LUA_TSTRING && ReadIntegerText(L, idx, false, bits))
    return static_cast<std::int64_t>(bits);
  return Int64FromNumber(d);
}
inline std::uint64_t ToUInt64(lua_State* L, int idx) {
  const double d = lua_tonumber(L, idx);
  if (d == 0 && lua_type(L, idx) == kCData && BoxedInt64Kind(L, idx)) return ReadBoxedInt64(L, idx);
  if (std::uint64_t bits = 0; lua_type(L, idx) == LUA_TSTRING && ReadIntegerText(L, idx, true, bits)) return bits;
  return UInt64FromNumber(d);
}
// A number, or a text that reads as one (as the C API's own checks take
// them), into `d`. One call for anything but 0: whatever else reads as 0, so
// only a 0 needs the second look that tells a number from the rest.
inline bool ReadNumber(lua_State* L, int idx, lua_Number& d) {
  if ((d = lua_tonumber(L, idx)) != 0) return true;
  int isnum = 0;
  d = lua_tonumberx(L, idx, &isnum);
  return isnum != 0;
}

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) {
    if constexpr (sizeof(T) == 8) {
      constexpr T kLimit = static_cast<T>(1) << 53;
      bool exact;
      if constexpr (std::is_unsigned_v<T>) exact = v <= kLimit;
      else exact = v <= kLimit && v >= -kLimit;
      if (exact) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
      } else {
        PushBoxedInt64(L, static_cast<std::uint64_t>(v), std::is_unsigned_v<T>);
      }
    } else {
      lua_pushnumber(L, static_cast<lua_Number>(v));
    }
  }
  static int Score(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t == LUA_TNUMBER) {
      const double d = lua_tonumber(L, idx);
      return d == std::floor(d) ? 3 : 1;
    }
    if (t == kCData && BoxedInt64Kind(L, idx)) return sizeof(T) == 8 ? 3 : 1;
    if (t == LUA_TSTRING && lua_isnumber(L, idx)) return 1;  // a text that reads as a number
    return 0;
  }
  static T Get(lua_State* L, int idx) {
    if constexpr (sizeof(T) < 8) {
      const double d = lua_tonumber(L, idx);
      if (d == 0 && lua_type(L, idx) == kCData) {
        if (const int kind = BoxedInt64Kind(L, idx)) return NarrowFromInt64<T>(ReadBoxedInt64(L, idx), kind == 2);
      }
      return NarrowFromNumber<T>(d);
    } else if constexpr (std::is_unsigned_v<T>) {
      return static_cast<T>(ToUInt64(L, idx));
    } else {
      return static_cast<T>(ToInt64(L, idx));
    }
  }
  // Numbers and texts that read as numbers (ReadNumber), then boxed integers.
  static bool Read(lua_State* L, int idx, T& out) {
    if (lua_Number d = 0; ReadNumber(L, idx, d)) {
      if constexpr (sizeof(T) == 8) {
        // Past 2^53 a double cannot hold every whole number a text can.
        if (std::uint64_t bits = 0; lua_type(L, idx) == LUA_TSTRING &&
                                    ReadIntegerText(L, idx, std::is_unsigned_v<T>, bits)) {
          out = static_cast<T>(bits);
          return true;
        }
      }
      if constexpr (sizeof(T) < 8) out = NarrowFromNumber<T>(d);
      else if constexpr (std::is_unsigned_v<T>) out = static_cast<T>(UInt64FromNumber(d));
      else out = static_cast<T>(Int64FromNumber(d));
      return true;
    }
    if (lua_type(L, idx) == kCData && BoxedInt64Kind(L, idx)) {
      out = Get(L, idx);
      return true;
    }
    return false;
  }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static int Score(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t == LUA_TNUMBER) return 2;
    if (t == kCData && BoxedInt64Kind(L, idx)) return 1;
    if (t == LUA_TSTRING && lua_isnumber(L, idx)) return 1;  // a text that reads as a number
    return 0;
  }
  static T Get(lua_State* L, int idx) {
    const lua_Number d = lua_tonumber(L, idx);
    if (d != 0 || lua_type(L, idx) != kCData) return static_cast<T>(d);
    {
      return BoxedInt64Kind(L, idx) == 2 ? static_cast<T>(ReadBoxedInt64(L, idx))
                                          : static_cast<T>(static_cast<std::int64_t>(ReadBoxedInt64(L, idx)));
    }
  }
  // Numbers and texts that read as numbers (ReadNumber), then boxed integers.
  static bool Read(lua_State* L, int idx, T& out) {
    if (lua_Number d = 0; ReadNumber(L, idx, d)) {
      out = static_cast<T>(d);
      return true;
    }
    if (lua_type(L, idx) == kCData && BoxedInt64Kind(L, idx)) {
      out = Get(L, idx);
      return true;
    }
    return false;
  }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void Push(lua_State* L, T v) { Convert<U>::Push(L, static_cast<U>(v)); }
  static int Score(lua_State* L, int idx) { return Convert<U>::Score(L, idx) == 3 ? 3 : 0; }
  static T Get(lua_State* L, int idx) { return static_cast<T>(Convert<U>::Get(L, idx)); }
};

template <>
struct Convert<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN ? 3 : 0; }
  static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static bool Read(lua_State* L, int idx, bool& out) {
    if (lua_type(L, idx) != LUA_TBOOLEAN) return false;
    out = lua_toboolean(L, idx) != 0;
    return true;
  }
};

// ---- strings ----------------------------------------------------------------

// The text of a string or number at idx, as lua_tolstring gives it, save
// that a whole number from 10^14 to 2^53 either side of 0 (an id or an
// order number the bindings handed out as a number) is written with all its
// digits: the runtime's own conversion keeps 14 significant digits and
// writes 1234567890123456 as 1.2345678901235e+15. As with lua_tolstring, a
// number's slot holds its text afterwards.
inline const char* ToText(lua_State* L, int idx, size_t* n) {
  if (lua_type(L, idx) == LUA_TNUMBER) {
    const double d = lua_tonumber(L, idx);
    const double a = std::fabs(d);
    if (a >= 1e14 && a <= 9007199254740992.0 && d == std::trunc(d) && lua_checkstack(L, 1)) {
      if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
      char digits[24];
      const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(d));
      lua_pushlstring(L, digits, static_cast<size_t>(r.ptr - digits));
      lua_replace(L, idx);
    }
  }
  return lua_tolstring(L, idx, n);
}

inline int StringScore(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  return t == LUA_TSTRING ? 3 : (t == LUA_TNUMBER ? 1 : 0);
}

template <>
struct Convert<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static int Score(lua_State* L, int idx) { return StringScore(L, idx); }
  static std::string Get(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = ToText(L, idx, &n);
    return s ? std::string(s, n) : std::string();
  }
  // ToText gives a text exactly for strings and whole numbers within 2^53.
  static bool Read(lua_State* L, int idx, std::string& out) {
    size_t n = 0;
    const char* s = ToText(L, idx, &n);
    if (!s) return false;
    out.assign(s, n);
    return true;
  }
};
template <>
struct Convert<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static int Score(lua_State* L, int idx) { return StringScore(L, idx); }
  // Points into the script string, valid while it stays on the stack.
  static std::string_view Get(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = ToText(L, idx, &n);
    return s ? std::string_view(s, n) : std::string_view();
  }
  static bool Read(lua_State* L, int idx, std::string_view& out) {
    size_t n = 0;
    const char* s = ToText(L, idx, &n);
    if (!s) return false;
    out = std::string_view(s, n);
    return true;
  }
};
template <>
struct Convert<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v); else lua_pushnil(L);
  }
  static int Score(lua_State* L, int idx) { return IsNoneOrNil(L, idx) ? 1 : StringScore(L, idx); }
  static const char* Get(lua_State* L, int idx) { return IsNoneOrNil(L, idx) ? nullptr : ToText(L, idx, nullptr); }
};
template <>
struct Convert<char*> : Convert<const char*> {};
template <std::size_t N>
struct Convert<char[N]> {
  static void Push(lua_State* L, const char (&v)[N]) { lua_pushstring(L, v); }
};

// ---- references and values --------------------------------------------------

template <class R, int LuaType>
struct RefConvert {
  static void Push(lua_State* L, const R& r) { r.Push(L); }
  static int Score(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    return t == LuaType ? 3 : (t <= LUA_TNIL ? 1 : 0);
  }
  static R Get(lua_State* L, int idx) { return R(LuaRef(L, idx)); }
  static bool Read(lua_State* L, int idx, R& out) {
    const int t = lua_type(L, idx);
    if (t == LuaType) out = R(LuaRef(L, idx));
    else if (t > LUA_TNIL) return false;
    return true;  // nil or none: the empty reference
  }
};
template <>
struct Convert<LuaFunction> : RefConvert<LuaFunction, LUA_TFUNCTION> {};
template <>
struct Convert<LuaTable> : RefConvert<LuaTable, LUA_TTABLE> {};
template <>
struct Convert<LuaRef> {
  static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
  static int Score(lua_State*, int) { return 2; }
  static LuaRef Get(lua_State* L, int idx) { return LuaRef(L, idx); }
};
template <>
struct Convert<Value> {
  static void Push(lua_State* L, const Value& v) { v.Push(L); }
  static int Score(lua_State*, int) { return 2; }
  static Value Get(lua_State* L, int idx) { return Value::FromStack(L, idx); }
};
template <>
struct Convert<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
  static int Score(lua_State* L, int idx) { return IsNoneOrNil(L, idx) ? 3 : 0; }
  static std::nullptr_t Get(lua_State*, int) { return nullptr; }
};

// ---- containers ---------------------------------------------------------------

// Checks the value at idx against T and reads it in one pass.
template <class T>
bool ReadValue(lua_State* L, int idx, T& out) {
  if constexpr (requires { Convert<T>::Read(L, idx, out); }) {
    return Convert<T>::Read(L, idx, out);
  } else {
    if (Convert<T>::Score(L, idx) <= 0) return false;
    out = Convert<T>::Get(L, idx);
    return true;
  }
}

template <class T>
struct Convert<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) Convert<T>::Push(L, *v); else lua_pushnil(L);
  }
  static int Score(lua_State* L, int idx) { return IsNoneOrNil(L, idx) ? 2 : Convert<T>::Score(L, idx); }
  static std::optional<T> Get(lua_State* L, int idx) {
    if (IsNoneOrNil(L, idx)) return std::nullopt;
    return Convert<T>::Get(L, idx);
  }
  static bool Read(lua_State* L, int idx, std::optional<T>& out) {
    if (IsNoneOrNil(L, idx)) {
      out.reset();
      return true;
    }
    if constexpr (std::is_default_constructible_v<T>) {
      return ReadValue(L, idx, out.emplace());
    } else {
      if (Convert<T>::Score(L, idx) <= 0) return false;
      out.emplace(Convert<T>::Get(L, idx));
      return true;
    }
  }
};

// A field UI graphics are drawn from travels as the value it holds.
template <class T>
struct Convert<engine::Drawn<T>> {
  static void Push(lua_State* L, const engine::Drawn<T>& v) { Convert<T>::Push(L, v.value()); }
  static int Score(lua_State* L, int idx) { return Convert<T>::Score(L, idx); }
  static engine::Drawn<T> Get(lua_State* L, int idx) { return Convert<T>::Get(L, idx); }
};

// Results handed on to a script: a table of the values, as a vector's.
template <>
struct Convert<Values> {
  static void Push(lua_State* L, const Values& v) {
    ++detail::g_objects_made;
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i].Push(L);
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  }
};

template <class T>
struct Convert<std::vector<T>> {
  static void Push(lua_State* L, const std::vector<T>& v) {
    ++detail::g_objects_made;
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
      Convert<T>::Push(L, v[i]);
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  }
  static int Score(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) return 0;
    // An element that does not fit rules the table out, so overloads on
    // element types stay distinguishable.
    const int n = static_cast<int>(lua_objlen(L, idx));
    if (n > 0) {
      lua_rawgeti(L, idx, 1);
      const int s = Convert<T>::Score(L, lua_gettop(L));
      lua_pop(L, 1);
      if (s == 0) return 0;
    }
    return 2;
  }
  static std::vector<T> Get(lua_State* L, int idx) {
    std::vector<T> out;
    const int n = static_cast<int>(lua_objlen(L, idx));
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      const int top = lua_gettop(L);
      out.push_back(Convert<T>::Score(L, top) ? Convert<T>::Get(L, top) : T{});
      lua_pop(L, 1);
    }
    return out;
  }
};

template <class... T>
struct Convert<std::tuple<T...>> {
  static void Push(lua_State* L, const std::tuple<T...>& v) {
    std::apply([L](const auto&... e) { (Convert<std::decay_t<decltype(e)>>::Push(L, e), ...); }, v);
  }
};

// ---- native objects -----------------------------------------------------------

template <class T>
void* DynamicPointer(T* p) {
  if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<void*>(p);
  else return p;
}
template <class T>
const void* DynamicType(T* p) {
  if constexpr (std::is_polymorphic_v<T>) return &typeid(*p);
  else return nullptr;
}

template <class T>
std::shared_ptr<engine::Lifetime> LifetimeOf(T* p) {
  if constexpr (std::is_base_of_v<engine::Object, T>) {
    return static_cast<const engine::Object*>(p)->lifetime();
  } else {
    return nullptr;
  }
}

// Pushes a borrowed object (the caller guarantees its lifetime, or it is an
// engine object whose destruction the box notices).
template <class T>
void PushBorrowed(lua_State* L, T* p) {
  if (!p) {
    lua_pushnil(L);
    return;
  }
  using U = std::remove_cv_t<T>;
  U* q = const_cast<U*>(p);
  PushObject(L, KeyOf<U>(), DynamicType(q), DynamicPointer(q), q, LifetimeOf(q), nullptr);
}

// Pushes an object that the script owns; it is deleted when collected.
template <class T>
void PushOwned(lua_State* L, T* p) {
  if (!p) {
    lua_pushnil(L);
    return;
  }
  PushObject(L, KeyOf<T>(), nullptr, nullptr, p, LifetimeOf(p), [](void* q) { delete static_cast<T*>(q); });
}

// A record that native code holds only while it calls the script (one it
// made up on its stack for the call): a script that keeps it must not reach
// it after the call. Pushed, the script gets its own box of the record when
// it owns the record already (one it made and handed in), else a copy of
// the record that it owns, which reads as the record did when handed over
// and lives as long as the script keeps it.
template <class T>
struct Lent {
  T* ptr = nullptr;
};
template <class T>
struct Convert<Lent<T>> {
  static void Push(lua_State* L, Lent<T> r) {
    if (!r.ptr) {
      lua_pushnil(L);
      return;
    }
    using U = std::remove_cv_t<T>;
    U* p = const_cast<U*>(r.ptr);
    if (PushHeldObject(L, KeyOf<U>(), p)) return;
    PushOwned(L, new U(*p));
  }
};

template <class T>
T* ToObject(lua_State* L, int idx, bool* exact = nullptr) {
  Box* b = ToBox(L, idx);
  if (!b || !b->alive()) return nullptr;
  if (b->cls->key == KeyOf<std::remove_cv_t<T>>()) {
    if (exact) *exact = true;
    return static_cast<T*>(b->ptr);
  }
  return static_cast<T*>(CastTo(b->cls, b->ptr, KeyOf<std::remove_cv_t<T>>(), exact));
}

template <class T>
int ObjectScore(lua_State* L, int idx, bool nil_ok) {
  const int t = lua_type(L, idx);
  if (t <= LUA_TNIL) return nil_ok ? 1 : 0;
  Box* b = ToBox(L, idx);
  if (!b) return 0;
  bool exact = false;
  if (!CastTo(b->cls, b->ptr, KeyOf<std::remove_cv_t<T>>(), &exact)) return 0;
  if (!b->alive()) return nil_ok ? 1 : 0;  // a destroyed object passes as null
  return exact ? 3 : 2;
}

template <class T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T>>> {
  static void Push(lua_State* L, T* p) { PushBorrowed(L, p); }
  static int Score(lua_State* L, int idx) { return ObjectScore<T>(L, idx, true); }
  static T* Get(lua_State* L, int idx) { return ToObject<T>(L, idx); }
  static bool Read(lua_State* L, int idx, T*& out) {
    if (lua_type(L, idx) <= LUA_TNIL) {
      out = nullptr;
      return true;
    }
    Box* b = ToBox(L, idx);
    if (!b) return false;
    void* p = CastTo(b->cls, b->ptr, KeyOf<std::remove_cv_t<T>>());
    if (!p) return false;
    out = b->alive() ? static_cast<T*>(p) : nullptr;  // a destroyed object passes as null
    return true;
  }
};

// An object that the script and native code share (a record both keep):
// pushed, the box holds a share; read, the native side gets the script's
// own object, never a copy. Only for objects the script owns or shares: a
// borrowed object does not fit. Engine objects go by their lifetime instead.
template <class T>
struct Convert<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<engine::Object, T>>> {
  using U = std::remove_cv_t<T>;
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
      lua_pushnil(L);
      return;
    }
    U* q = const_cast<U*>(p.get());
    PushObject(L, KeyOf<U>(), DynamicType(q), DynamicPointer(q), q, nullptr, nullptr,
               std::const_pointer_cast<U>(p));
  }
  static int Score(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    if (!b || !b->alive() || (!b->owner && !b->deleter)) return 0;
    return ObjectScore<U>(L, idx, false);
  }
  static std::shared_ptr<T> Get(lua_State* L, int idx) {
    U* p = ToObject<U>(L, idx);
    std::shared_ptr<void> owner = ShareObject(ToBox(L, idx));
    if (!p || !owner) return nullptr;
    return std::shared_ptr<T>(std::move(owner), p);
  }
};

// An engine object whose box shares it (a texture a script and a component
// both hold, a control a script made): it lives while the box or a native
// holder keeps it, and reads as absent once destroyed.
template <class T>
void PushSharedObject(lua_State* L, const std::shared_ptr<T>& p) {
  T* q = p.get();
  if (!q) {
    lua_pushnil(L);
    return;
  }
  PushObject(L, KeyOf<T>(), DynamicType(q), DynamicPointer(q), q, LifetimeOf(q), nullptr, std::shared_ptr<void>(p));
}

// A part of an engine object (one of its events or lists), pushed borrowed:
// the script reads it as absent once its owner is destroyed.
template <class T>
struct PartOfObject {
  T* ptr = nullptr;
  std::shared_ptr<engine::Lifetime> life;
};
template <class T>
PartOfObject<T> PartOf(T* part, const engine::Object& owner) {
  return {part, owner.lifetime()};
}
template <class T>
struct Convert<PartOfObject<T>> {
  static void Push(lua_State* L, const PartOfObject<T>& p) {
    if (!p.ptr) {
      lua_pushnil(L);
      return;
    }
    using U = std::remove_cv_t<T>;
    U* q = const_cast<U*>(p.ptr);
    PushObject(L, KeyOf<U>(), DynamicType(q), DynamicPointer(q), q, p.life, nullptr);
  }
};

template <class T>
struct Convert<engine::Ref<T>> {
  static void Push(lua_State* L, const engine::Ref<T>& r) {
    if (!r) {
      lua_pushnil(L);
      return;
    }
    T* p = r.raw();
    PushObject(L, KeyOf<std::remove_cv_t<T>>(), DynamicType(p), DynamicPointer(p), p, r.life(), nullptr);
  }
  static int Score(lua_State* L, int idx) { return ObjectScore<T>(L, idx, true); }
  static engine::Ref<T> Get(lua_State* L, int idx) { return engine::Ref<T>(ToObject<T>(L, idx)); }
};

// ---- native callbacks made from script functions --------------------------------

namespace detail {
// The room of the callbacks made from script functions: a script passes a
// function for a native callback on every call of many bindings (a load's
// completion, a button's action), and the callback is copied as it is handed
// on, so its shared reference and the callback's own body come from free
// lists by size: the engine's callbacks' pool (engine::CallbackBlocks), which
// the native load callbacks they are handed to take theirs from as well.
using engine::CallbackBlocks;
// Blocks waiting on the callbacks' free lists (tests).
inline std::size_t CallbackFreeBlocks() { return CallbackBlocks::FreeBlocks(); }

// The body of a callback made from a script function. std::function keeps a
// body this size (a shared reference) outside itself, and makes it with a
// new-expression, which takes this class's room from the pool.
template <class R, class... A>
struct ScriptCallback {
  std::shared_ptr<LuaFunction> fn;

  static void* operator new(std::size_t bytes) { return CallbackBlocks::Take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { CallbackBlocks::Give(block, bytes); }

  R operator()(A... args) const {
    if constexpr (std::is_void_v<R>) {
      fn->Invoke<void>(args...);
    } else {
      auto r = fn->Invoke<R>(args...);
      return r ? std::move(*r) : R{};
    }
  }
};
}  // namespace detail

template <class R, class... A>
struct Convert<std::function<R(A...)>> {
  static void Push(lua_State* L, const std::function<R(A...)>&) { lua_pushnil(L); }
  static int Score(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    return t == LUA_TFUNCTION ? 3 : (t <= LUA_TNIL ? 1 : 0);
  }
  // The callback keeps the script function alive until the last copy of the
  // callback goes; a call after the state closed does nothing (and returns R{}).
  static std::function<R(A...)> Get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TFUNCTION) return {};
    return detail::ScriptCallback<R, A...>{
        std::allocate_shared<LuaFunction>(engine::PoolAllocator<LuaFunction, detail::CallbackBlocks>{}, LuaRef(L, idx))};
  }
};

// ---- the stack helper ---------------------------------------------------------------

class Stack {
 public:
  explicit Stack(lua_State* L) : L_(L) {}
  lua_State* L() const { return L_; }
  int Top() const { return lua_gettop(L_); }
  void SetTop(int n) const { lua_settop(L_, n); }
  void Pop(int n = 1) const { lua_pop(L_, n); }

  template <class... T>
  void Push(const T&... v) const {
    (Convert<std::decay_t<T>>::Push(L_, v), ...);
  }
  template <class T>
  bool Is(int idx) const {
    return Convert<T>::Score(L_, idx) > 0;
  }
  template <class T>
  T Get(int idx) const {
    return Convert<T>::Get(L_, idx);
  }
  // The value when it fits T, else `fallback`.
  template <class T>
  T Get(int idx, T fallback) const {
    return Convert<T>::Score(L_, idx) > 0 ? Convert<T>::Get(L_, idx) : std::move(fallback);
  }

 private:
  lua_State* L_;
};

// ---- protected calls --------------------------------------------------------------

// Runs the function at the top of the stack below nargs arguments under the
// traceback handler; on error logs the message with its traceback and
// returns false (the stack is restored to `base`). On success leaves nres results.
bool ProtectedCall(lua_State* L, int base, int nargs, int nres);
// Pushes the traceback message handler.
void PushTraceback(lua_State* L);
// Logs the error message at the top of the stack and restores the stack to base.
void ReportError(lua_State* L, int base);
// Logs a protected call's failure (its status) and restores the stack to
// base: a stack that ran out is logged as "stack overflow", naming the
// function of the registry reference fn_ref (LUA_NOREF: none known); any
// other failure as ReportError does.
void ReportFailure(lua_State* L, int base, int status, int fn_ref);
// Pushes, in place of a function whose call nests one too deep
// (ScriptCall::TooDeep), a C function that raises the script error
// "script callbacks nested too deep": the call then fails as one whose
// function raised it, with its traceback.
[[gnu::cold]] void PushNestedTooDeep(lua_State* L);

// True while no C function that the scripts called runs native code on this
// thread: a state's main thread is then at its outermost frame, whose first
// slot is the handler (kHandlerSlot). A bound call counts from its wrapper's
// ScriptFaults::OnBehalf, around the callable and the push of its result,
// at no cost of its own; the layer's other C functions with NativeFrame.
// Native code that serves a script later (an asset load's report) counts as
// well, which only costs its calls the handler's push.
inline bool AtOutermostFrame() noexcept {
  return (detail::native_frames | ScriptFaults::OnBehalf::Depth()) == 0;
}

template <class R>
R ReadResults(lua_State* L, int first) {
  if constexpr (ResultCount<R>::value > 1 || requires { std::tuple_size<R>::value; }) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return R{Convert<std::tuple_element_t<I, R>>::Get(L, first + static_cast<int>(I))...};
    }(std::make_index_sequence<std::tuple_size_v<R>>{});
  } else {
    return Convert<R>::Get(L, first);
  }
}

// Built into its caller (a few places call it): the library's calls then run
// from the caller's frame, with no frame of its own to set up and tear down,
// and the list is filled where the caller reads it.
template <class... A>
[[gnu::always_inline]] inline std::optional<Values> LuaFunction::Call(A&&... args) const {
  // Every path returns this one object, so it is built in the caller's
  // place: a moved list would move each of its values once more. It starts
  // engaged (an empty list), since a value-initialised optional would clear
  // all of its inline room first.
  std::optional<Values> out(std::in_place);
  const StateCore* core = core_.get();
  if (!core || !core->L || ref_ == LUA_NOREF) {
    out.reset();
    return out;
  }
  lua_State* L = core->L;
  if constexpr (sizeof...(A) + 6 > LUA_MINSTACK) {
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 6)) {
      out.reset();
      return out;
    }
  }
  const int base = lua_gettop(L);
  // At the outermost frame the handler waits in its slot; inside a C
  // function's frame it goes under the function.
  const int frames = detail::native_frames;
  int pushed = 0;
  if (!AtOutermostFrame()) [[unlikely]] {
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->traceback_ref);
    pushed = 1;
  }
  // The function may let go of this reference while it runs (a holder's
  // field it sets anew, the holder itself destroyed): after the call only
  // locals are read, the reference's number among them.
  const int fn_ref = ref_;
  const ScriptCall call;
  if (call.TooDeep()) [[unlikely]] PushNestedTooDeep(L);
  else lua_rawgeti(L, LUA_REGISTRYINDEX, fn_ref);
  (Convert<std::decay_t<A>>::Push(L, args), ...);
  if (const int status = lua_pcall(L, static_cast<int>(sizeof...(A)), LUA_MULTRET, pushed ? base + 1 : kHandlerSlot);
      status != 0) {
    detail::native_frames = frames;  // every C function the error left has ended
    ReportFailure(L, base, status, fn_ref);
    out.reset();
    return out;
  }
  try {
    out->AppendFromStack(L, base + 1 + pushed, lua_gettop(L));
  } catch (...) {
    lua_settop(L, base);  // a result that cannot be held leaves no slot behind
    throw;
  }
  lua_settop(L, base);
  return out;
}

// The stack is addressed from the top (no lua_gettop): a pushed handler
// sits below the function, and after the call below the results; at the
// outermost frame the handler waits in its slot and nothing is pushed.
template <class R, class... A>
InvokeResult<R> LuaFunction::Invoke(A&&... args) const {
  const StateCore* core = core_.get();
  if (!core || !core->L || ref_ == LUA_NOREF) return InvokeResult<R>{};
  lua_State* L = core->L;
  if constexpr (sizeof...(A) + 6 > LUA_MINSTACK) {
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 6)) return InvokeResult<R>{};
  }
  constexpr int nargs = static_cast<int>(sizeof...(A));
  constexpr int nres = ResultCount<R>::value;
  const int frames = detail::native_frames;
  int pushed = 0;
  if (!AtOutermostFrame()) [[unlikely]] {
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->traceback_ref);
    pushed = 1;
  }
  // As in Call: after the call only locals are read.
  const int fn_ref = ref_;
  const ScriptCall call;
  if (call.TooDeep()) [[unlikely]] PushNestedTooDeep(L);
  else lua_rawgeti(L, LUA_REGISTRYINDEX, fn_ref);
  (Convert<std::decay_t<A>>::Push(L, args), ...);
  if (const int status = lua_pcall(L, nargs, nres, pushed ? -(nargs + 2) : kHandlerSlot); status != 0) {
    detail::native_frames = frames;  // every C function the error left has ended
    // Error message on top of the pushed handler, if any.
    ReportFailure(L, lua_gettop(L) - 1 - pushed, status, fn_ref);
    return InvokeResult<R>{};
  }
  if constexpr (std::is_void_v<R>) {
    if (pushed) lua_pop(L, 1);
    return true;
  } else {
    std::optional<R> r;
    const int keep = lua_gettop(L) - nres - pushed;
    try {
      // A result of the wrong type reads as a failed call.
      if constexpr (nres == 1 && std::is_default_constructible_v<R> &&
                    (requires { Convert<R>::Read; } || requires { Convert<R>::Score; })) {
        if (!ReadValue(L, -1, r.emplace())) r.reset();
      } else {
        const int first = keep + pushed + 1;
        bool ok = true;
        if constexpr (requires { Convert<R>::Score; }) ok = Convert<R>::Score(L, first) > 0;
        if (ok) r.emplace(ReadResults<R>(L, first));
      }
    } catch (...) {
      lua_settop(L, keep);
      throw;
    }
    lua_settop(L, keep);
    return r;
  }
}

template <class T>
T* Value::AsObject() const {
  const LuaRef* r = ref();
  lua_State* L = r ? r->state() : nullptr;
  if (!L) return nullptr;
  r->Push(L);
  T* p = ToObject<T>(L, -1);
  lua_pop(L, 1);
  return p;
}

template <class T, class K>
T LuaTable::Get(const K& key) const {
  lua_State* L = state();
  if (!L) return T{};
  // t[key] with metamethods (inherited fields), in a protected call.
  const int base = lua_gettop(L);
  PushTraceback(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core_->gettable_ref);
  Push(L);
  Convert<std::decay_t<K>>::Push(L, key);
  if (!ProtectedCall(L, base, 2, 1)) return T{};
  try {
    T r = Convert<T>::Score(L, -1) > 0 ? Convert<T>::Get(L, lua_gettop(L)) : T{};
    lua_settop(L, base);
    return r;
  } catch (...) {
    lua_settop(L, base);
    throw;
  }
}

template <class K, class V>
void LuaTable::Set(const K& key, const V& value) const {
  lua_State* L = state();
  if (!L) return;
  Push(L);
  Convert<std::decay_t<K>>::Push(L, key);
  Convert<std::decay_t<V>>::Push(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

template <class... A>
std::optional<Values> LuaTable::Call(std::string_view name, A&&... args) const {
  LuaFunction f = Get<LuaFunction>(name);
  return f.Call(std::forward<A>(args)...);
}

}  // namespace lua
