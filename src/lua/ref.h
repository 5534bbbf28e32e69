#pragma once
// References from native code into the script state (registry references).
// A reference is RAII: it is released when its owner drops it; once the
// state has been closed every reference reads not alive and releasing it is
// harmless.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "lua/types.h"

namespace lua {

class Value;

class LuaRef {
 public:
  LuaRef() noexcept = default;
  // References the value at idx (nil or none gives an empty reference).
  LuaRef(lua_State* L, int idx);
  LuaRef(const LuaRef& o);
  LuaRef& operator=(const LuaRef& o);
  LuaRef(LuaRef&& o) noexcept : core_(std::move(o.core_)), ref_(o.ref_) { o.ref_ = LUA_NOREF; }
  LuaRef& operator=(LuaRef&& o) noexcept;
  ~LuaRef() { Release(); }

  // False when empty, released, or the state has been closed.
  bool IsAlive() const noexcept { return core_ && core_->L && ref_ != LUA_NOREF; }
  explicit operator bool() const noexcept { return IsAlive(); }
  void Release() noexcept;

  // Pushes the referenced value (nil when not alive) on L, which must belong
  // to the same state.
  void Push(lua_State* L) const;
  lua_State* state() const noexcept { return core_ ? core_->L : nullptr; }
  int type() const;  // lua_type of the value, LUA_TNIL when not alive

  bool operator==(const LuaRef& o) const;

 protected:
  std::shared_ptr<StateCore> core_;
  int ref_ = LUA_NOREF;
};

// Typed results of Invoke: bool for void, std::optional<R> otherwise.
template <class R>
using InvokeResult = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

class LuaFunction : public LuaRef {
 public:
  using LuaRef::LuaRef;
  LuaFunction(LuaRef r) : LuaRef(std::move(r)) {}

  // Calls with the arguments and returns every result (nullopt when the
  // reference is not alive or the call raised an error, which is logged with
  // a traceback).
  template <class... A>
  std::optional<std::vector<Value>> Call(A&&... args) const;
  // Same with an argument list of values.
  std::optional<std::vector<Value>> CallWith(const std::vector<Value>& args) const;
  // Typed call without heap allocations of its own: R may be void, any
  // convertible type, or std::tuple<...> for several results.
  template <class R = void, class... A>
  InvokeResult<R> Invoke(A&&... args) const;
};

class LuaTable : public LuaRef {
 public:
  using LuaRef::LuaRef;
  LuaTable(LuaRef r) : LuaRef(std::move(r)) {}

  template <class T = Value, class K>
  T Get(const K& key) const;
  template <class K, class V>
  void Set(const K& key, const V& value) const;
  // Array length (the # operator without metamethods).
  std::size_t Length() const;
  // Calls the function in field `name` of the table (not as a method).
  template <class... A>
  std::optional<std::vector<Value>> Call(std::string_view name, A&&... args) const;
};

// A script value held by native code. Functions, tables, userdata and other
// reference types are held through a registry reference.
class Value {
 public:
  enum class Kind { Nil, Boolean, Number, Int64, UInt64, String, Table, Function, Other };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(std::int64_t i) : v_(I64{i}) {}
  Value(std::uint64_t u) : v_(U64{u}) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(LuaRef r, Kind k) : v_(std::move(r)), ref_kind_(k) {}

  Kind kind() const;
  bool IsNil() const { return kind() == Kind::Nil; }
  bool AsBool() const;           // Lua truth: nil and false are false
  double AsNumber() const;       // 0 when not a number
  std::int64_t AsInt64() const;  // exact for boxed integers
  std::string AsString() const;  // empty when not a string or number
  LuaFunction AsFunction() const;
  LuaTable AsTable() const;
  const LuaRef* ref() const { return std::get_if<LuaRef>(&v_); }
  // The native object held by a userdata value (nullptr when it is not one of
  // class T or its subclasses, or when the engine object has been destroyed).
  template <class T>
  T* AsObject() const;

  void Push(lua_State* L) const;
  static Value FromStack(lua_State* L, int idx);

 private:
  struct I64 { std::int64_t v; };
  struct U64 { std::uint64_t v; };
  std::variant<std::monostate, bool, double, I64, U64, std::string, LuaRef> v_;
  Kind ref_kind_ = Kind::Other;
};

}  // namespace lua
