#pragma once
// References from native code into the script state (registry references).
// A reference is RAII: it is released when its owner drops it; once the
// state has been closed every reference reads not alive and releasing it is
// harmless.
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "lua/types.h"

namespace lua {

class Value;
class Values;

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
  std::optional<Values> Call(A&&... args) const;
  // Same with an argument list of values.
  std::optional<Values> CallWith(const std::vector<Value>& args) const;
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
  std::optional<Values> Call(std::string_view name, A&&... args) const;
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
  // 0 when not a number. Inline: reading a call's numeric results is the
  // common case.
  double AsNumber() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<I64>(&v_)) return static_cast<double>(i->v);
    if (auto* u = std::get_if<U64>(&v_)) return static_cast<double>(u->v);
    return 0;
  }
  std::int64_t AsInt64() const;  // exact for boxed integers
  std::string AsString() const;  // empty when not a string or number
  LuaFunction AsFunction() const;
  LuaTable AsTable() const;
  const LuaRef* ref() const { return std::get_if<LuaRef>(&v_); }
  // Whether destroying it does anything: only a text and a reference own
  // something; the other kinds live in the value itself.
  bool OwnsStorage() const noexcept {
    return v_.index() - kFirstOwning < std::variant_size_v<decltype(v_)> - kFirstOwning;
  }
  // The native object held by a userdata value (nullptr when it is not one of
  // class T or its subclasses, or when the engine object has been destroyed).
  template <class T>
  T* AsObject() const;

  void Push(lua_State* L) const;
  static Value FromStack(lua_State* L, int idx);
  // The same for a slot whose lua_type the caller has asked already.
  static Value FromStack(lua_State* L, int idx, int type);

 private:
  struct I64 { std::int64_t v; };
  struct U64 { std::uint64_t v; };
  std::variant<std::monostate, bool, double, I64, U64, std::string, LuaRef> v_;
  // The kinds from here to the end own storage (see OwnsStorage).
  static constexpr std::size_t kFirstOwning = 5;
  static_assert(std::is_same_v<std::variant_alternative_t<kFirstOwning, decltype(v_)>, std::string>);
  Kind ref_kind_ = Kind::Other;
};


// The results of a call: a short list of values kept inline (a call of a
// script function returns one to four values far more often than more), so
// that a call allocates nothing for them; longer lists move to the heap.
// Used like a vector.
class Values {
 public:
  // User-provided, so that a value-initialised list does not zero its inline room.
  Values() noexcept {}
  Values(const Values& o) { Append(o.begin(), o.end()); }
  Values(Values&& o) noexcept { Take(std::move(o)); }
  Values& operator=(const Values& o) {
    if (this != &o) {
      clear();
      Append(o.begin(), o.end());
    }
    return *this;
  }
  Values& operator=(Values&& o) noexcept {
    if (this != &o) {
      clear();
      Release();
      Take(std::move(o));
    }
    return *this;
  }
  ~Values() {
    clear();
    Release();
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  Value& operator[](std::size_t i) noexcept { return data_[i]; }
  const Value& operator[](std::size_t i) const noexcept { return data_[i]; }
  Value* begin() noexcept { return data_; }
  Value* end() noexcept { return data_ + size_; }
  const Value* begin() const noexcept { return data_; }
  const Value* end() const noexcept { return data_ + size_; }
  // Bounds-checked, as a vector's.
  const Value& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("lua::Values::at");
    return data_[i];
  }
  Value& front() noexcept { return data_[0]; }
  Value& back() noexcept { return data_[size_ - 1]; }
  const Value& front() const noexcept { return data_[0]; }
  const Value& back() const noexcept { return data_[size_ - 1]; }

  void reserve(std::size_t n) {
    if (n <= cap_) return;
    Value* grown = static_cast<Value*>(::operator new(n * sizeof(Value)));
    for (std::size_t i = 0; i < size_; ++i) {
      new (grown + i) Value(std::move(data_[i]));
      data_[i].~Value();
    }
    Release();
    data_ = grown;
    cap_ = n;
  }
  template <class... A>
  Value& emplace_back(A&&... a) {
    if (size_ == cap_) reserve(cap_ * 2);
    Value* v = new (data_ + size_) Value(std::forward<A>(a)...);
    ++size_;
    return *v;
  }
  void push_back(Value v) { emplace_back(std::move(v)); }
  // Appends the values at first..top of L's stack. Numbers, the common
  // result of a script call, skip the general conversion and go straight
  // into the room reserved for them, the count kept aside until the end.
  void AppendFromStack(lua_State* L, int first, int top) {
    if (top < first) return;
    reserve(size_ + static_cast<std::size_t>(top - first + 1));
    Value* v = data_ + size_;
    for (int i = first; i <= top; ++i, ++v) {
      const int t = lua_type(L, i);
      if (t == LUA_TNUMBER) {
        new (v) Value(static_cast<double>(lua_tonumber(L, i)));
      } else {
        size_ = static_cast<std::size_t>(v - data_);  // a conversion that throws leaves the list whole
        new (v) Value(Value::FromStack(L, i, t));
      }
    }
    size_ = static_cast<std::size_t>(v - data_);
  }
  void clear() noexcept {
    // A number or a boolean needs no destructor run: results are mostly those.
    for (Value *v = data_, *e = data_ + size_; v != e; ++v)
      if (v->OwnsStorage()) [[unlikely]] v->~Value();
    size_ = 0;
  }
  std::vector<Value> ToVector() const { return std::vector<Value>(begin(), end()); }

 private:
  static constexpr std::size_t kInline = 4;
  Value* Inline() noexcept { return reinterpret_cast<Value*>(inline_); }
  void Release() noexcept {
    if (data_ != Inline()) ::operator delete(data_);
    data_ = Inline();
    cap_ = kInline;
  }
  void Append(const Value* b, const Value* e) {
    reserve(static_cast<std::size_t>(e - b));
    for (; b != e; ++b) emplace_back(*b);
  }
  // From a moved-from list: its heap block is taken over, inline values are moved.
  void Take(Values&& o) noexcept {
    if (o.data_ != o.Inline()) {
      data_ = o.data_;
      cap_ = o.cap_;
      size_ = o.size_;
      o.data_ = o.Inline();
      o.cap_ = kInline;
      o.size_ = 0;
      return;
    }
    for (std::size_t i = 0; i < o.size_; ++i) {
      new (Inline() + i) Value(std::move(o.data_[i]));
      o.data_[i].~Value();
    }
    size_ = o.size_;
    o.size_ = 0;
  }

  alignas(Value) unsigned char inline_[kInline * sizeof(Value)];
  Value* data_ = Inline();
  std::size_t size_ = 0;
  std::size_t cap_ = kInline;
};

}  // namespace lua
