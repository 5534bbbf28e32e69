/*
 * Holds Lua values for C++ in registry slots, copies values between the Lua stack and a C++
 * variant, and runs script functions under lua_pcall. Reference counts, cached registry slots and
 * the error handler's marks live in the StateCore, which can outlast its lua_State. A call puts
 * the handler at base + 1 and the function at base + 2, then the arguments; results replace the
 * function onward. A failure is logged and drops the stack back to base, so no Lua error reaches
 * the caller of CallWith from the script function.
 */
#include <cstring>
#include <string>

#include "engine/core/debug.h"
#include "lua/script_faults.h"
#include "lua/stack.h"

namespace lua {

// ---- references ------------------------------------------------------------------

LuaRef::LuaRef(lua_State* L, int idx) {
  // LUA_TNONE is -1 and LUA_TNIL is 0, so a missing argument and a nil both leave the reference
  // empty.
  if (lua_type(L, idx) <= LUA_TNIL) return;
  StateCore* core = CoreOf(L);
  core_ = core->self.lock();
  // luaL_ref pops what it stores, so it gets a copy and the caller's stack stays as it was.
  lua_pushvalue(L, idx);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  ++core->ref_count;
}

// A copy takes a registry slot of its own, so either object can be released without affecting the
// other.
LuaRef::LuaRef(const LuaRef& o) {
  if (!o.IsAlive()) return;
  core_ = o.core_;
  lua_State* L = core_->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, o.ref_);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  ++core_->ref_count;
}

LuaRef& LuaRef::operator=(const LuaRef& o) {
  if (this != &o) {
    // The new slot exists before the old one is released; until then this object keeps its value.
    LuaRef copy(o);
    *this = std::move(copy);
  }
  return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& o) noexcept {
  if (this != &o) {
    // Without this the old slot would stay in the registry and keep its value from being
    // collected.
    Release();
    core_ = std::move(o.core_);
    ref_ = o.ref_;
    o.ref_ = LUA_NOREF;
  }
  return *this;
}

// With L null there is no registry left to free from, so only the fields are cleared. A second
// call does nothing.
void LuaRef::Release() noexcept {
  if (core_ && core_->L && ref_ != LUA_NOREF) {
    luaL_unref(core_->L, LUA_REGISTRYINDEX, ref_);
    --core_->ref_count;
  }
  ref_ = LUA_NOREF;
  core_.reset();
}

// Pushes exactly one value either way. L must share the reference's registry, since the slot
// number means nothing in another.
void LuaRef::Push(lua_State* L) const {
  if (IsAlive()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  } else {
    lua_pushnil(L);
  }
}

int LuaRef::type() const {
  if (!IsAlive()) return LUA_TNIL;
  lua_State* L = core_->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  const int t = lua_type(L, -1);
  lua_pop(L, 1);
  return t;
}

// Copies of one value have different slot numbers, so the values themselves are compared, without
// __eq. Two dead references are equal; a dead and a live one are not.
bool LuaRef::operator==(const LuaRef& o) const {
  if (!IsAlive() || !o.IsAlive()) return !IsAlive() && !o.IsAlive();
  if (core_ != o.core_) return false;
  lua_State* L = core_->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  lua_rawgeti(L, LUA_REGISTRYINDEX, o.ref_);
  const bool eq = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return eq;
}

// nullopt means the call failed; an empty Values means it succeeded and returned nothing.
std::optional<Values> LuaFunction::CallWith(const std::vector<Value>& args) const {
  if (!IsAlive()) return std::nullopt;
  lua_State* L = core_->L;
  const int base = lua_gettop(L);
  // Room for the arguments plus the handler, the function and a few slots.
  if (!lua_checkstack(L, static_cast<int>(args.size()) + 6)) {
    engine::Debug::LogError("stack overflow");
    return std::nullopt;
  }
  PushTraceback(L);
  Push(L);
  for (const Value& v : args) v.Push(L);
  if (!ProtectedCall(L, base, static_cast<int>(args.size()), LUA_MULTRET)) return std::nullopt;
  Values out;
  try {
    // With base 5 the handler is at 6 and three results are at 7 to 9. With no results the top is
    // 6, below the first index, so the range is empty.
    out.AppendFromStack(L, base + 2, lua_gettop(L));
  } catch (...) {
    lua_settop(L, base);
    throw;
  }
  lua_settop(L, base);
  return out;
}

std::size_t LuaTable::Length() const {
  lua_State* L = state();
  if (!L) return 0;
  Push(L);
  const std::size_t n = lua_objlen(L, -1);
  lua_pop(L, 1);
  return n;
}

// ---- values --------------------------------------------------------------------------

Value::Kind Value::kind() const {
  // The case numbers are positions in the variant, which AsBool and Push rely on too; reordering
  // its alternatives means changing all three.
  switch (v_.index()) {
    case 0: return Kind::Nil;
    case 1: return Kind::Boolean;
    case 2: return Kind::Number;
    case 3: return Kind::Int64;
    case 4: return Kind::UInt64;
    case 5: return Kind::String;
    default: return std::get<LuaRef>(v_).IsAlive() ? ref_kind_ : Kind::Nil;
  }
}

// Follows Lua's truth rule: 0 and the empty string are true. A reference whose state has gone is
// false.
bool Value::AsBool() const {
  switch (v_.index()) {
    case 0: return false;
    case 1: return std::get<bool>(v_);
    default: return kind() != Kind::Nil;
  }
}

// A double loses its fraction (-2.9 gives -2) and an unsigned value keeps its bits (2^64 - 1 gives
// -1). Strings are not parsed; they give 0.
std::int64_t Value::AsInt64() const {
  if (auto* d = std::get_if<double>(&v_)) return static_cast<std::int64_t>(*d);
  if (auto* i = std::get_if<I64>(&v_)) return i->v;
  if (auto* u = std::get_if<U64>(&v_)) return static_cast<std::int64_t>(u->v);
  return 0;
}

std::string Value::AsString() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  if (auto* d = std::get_if<double>(&v_)) {
    char buf[64];
    // Fourteen significant digits, as Lua prints numbers: 3.0 gives 3, but 2^53 gives
    // 9.007199254741e+15. The boxed integers below print every digit.
    std::snprintf(buf, sizeof buf, "%.14g", *d);
    return buf;
  }
  if (auto* i = std::get_if<I64>(&v_)) return std::to_string(i->v);
  if (auto* u = std::get_if<U64>(&v_)) return std::to_string(u->v);
  return {};
}

LuaFunction Value::AsFunction() const {
  if (kind() == Kind::Function) return LuaFunction(std::get<LuaRef>(v_));
  return {};
}

LuaTable Value::AsTable() const {
  if (kind() == Kind::Table) return LuaTable(std::get<LuaRef>(v_));
  return {};
}

void Value::Push(lua_State* L) const {
  switch (v_.index()) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, std::get<bool>(v_)); break;
    case 2: lua_pushnumber(L, std::get<double>(v_)); break;
    case 3: Convert<std::int64_t>::Push(L, std::get<I64>(v_).v); break;
    case 4: Convert<std::uint64_t>::Push(L, std::get<U64>(v_).v); break;
    case 5: Convert<std::string>::Push(L, std::get<std::string>(v_)); break;
    default: std::get<LuaRef>(v_).Push(L); break;
  }
}

Value Value::FromStack(lua_State* L, int idx) { return FromStack(L, idx, lua_type(L, idx)); }

// The type must be the one lua_type gives for idx, as it alone selects the reader.
Value Value::FromStack(lua_State* L, int idx, int type) {
  switch (type) {
    case LUA_TNONE:
    case LUA_TNIL: return Value();
    case LUA_TBOOLEAN: return Value(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER: return Value(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: return Value(Convert<std::string>::Get(L, idx));
    case LUA_TTABLE: return Value(LuaRef(L, idx), Kind::Table);
    case LUA_TFUNCTION: return Value(LuaRef(L, idx), Kind::Function);
    case kCData: {
      // Only boxed 64-bit integers become C++ integers, which keeps the bits a double would lose
      // past 2^53. Other cdata stays a reference.
      const int k = BoxedInt64Kind(L, idx);
      if (k == 1) return Value(static_cast<std::int64_t>(ReadBoxedInt64(L, idx)));
      if (k == 2) return Value(static_cast<std::uint64_t>(ReadBoxedInt64(L, idx)));
      return Value(LuaRef(L, idx), Kind::Other);
    }
    default: return Value(LuaRef(L, idx), Kind::Other);
  }
}

// ---- boxed 64-bit integers ----------------------------------------------------------

void PushBoxedInt64(lua_State* L, std::uint64_t bits, bool is_unsigned) {
  StateCore* core = CoreOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->int64_new_ref);
  lua_pushboolean(L, is_unsigned);
  // The call is unprotected, so an error in it passes to the caller. It must return a new box each
  // time, because the bytes are then overwritten in place.
  lua_call(L, 1, 1);
  // The payload of an int64_t/uint64_t cdata is its 8 bytes.
  std::memcpy(const_cast<void*>(lua_topointer(L, -1)), &bits, sizeof bits);
}

int BoxedInt64Kind(lua_State* L, int idx) {
  if (lua_type(L, idx) != kCData) return 0;
  // The pushes below move the top, so a relative index is made absolute first: with five values,
  // -1 becomes 5. Pseudo-indices stay as they are.
  if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
  StateCore* core = CoreOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->int64_kind_ref);
  lua_pushvalue(L, idx);
  lua_call(L, 1, 1);
  const int k = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return k;
}

// Reads eight bytes from wherever the value points, so the caller must first get 1 or 2 from
// BoxedInt64Kind, as FromStack does.
std::uint64_t ReadBoxedInt64(lua_State* L, int idx) {
  std::uint64_t bits = 0;
  if (const void* p = lua_topointer(L, idx)) std::memcpy(&bits, p, sizeof bits);
  return bits;
}

// ---- protected calls ------------------------------------------------------------------

namespace {
int Traceback(lua_State* L) {
  const NativeFrame frame;
  StateCore* core = CoreOf(L);
  struct Running {  // also when an error leaves the handler
    StateCore* core;
    explicit Running(StateCore* c) : core(c) { ++core->handlers_running; }
    ~Running() { --core->handlers_running; }
  } running(core);
  // Tells ReportFailure that the handler did start at this depth.
  core->handler_ran_at = detail::script_calls;
  const char* msg = lua_tostring(L, 1);
  // The stack is full: the traceback may find no room, and LuaJIT cannot
  // grow the stack here; the failed call names what ran out.
  if (msg && std::strstr(msg, "stack overflow")) core->handler_overflow_at = detail::script_calls;
  // The error object is neither a string nor a number. Its __tostring is tried first; a plain
  // table gives "(error object is a table value)".
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
      msg = lua_tostring(L, -1);
    } else {
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  // Level 1 leaves the handler itself out of the trace.
  luaL_traceback(L, L, msg, 1);
  return 1;
}
}  // namespace

// The handler is registered once per StateCore, on first use, and its slot is reused.
void PushTraceback(lua_State* L) {
  StateCore* core = CoreOf(L);
  if (core->traceback_ref == LUA_NOREF) {
    lua_pushcfunction(L, &Traceback);
    core->traceback_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->traceback_ref);
}

void ReportError(lua_State* L, int base) {
  size_t n = 0;
  const char* msg = lua_tolstring(L, -1, &n);
  try {
    ScriptFaults::LogError(msg ? std::string_view(msg, n) : std::string_view("unknown script error"));
  } catch (const std::exception&) {
  }
  // Comes after logging because msg points into the string still on the stack.
  lua_settop(L, base);
}

void ReportFailure(lua_State* L, int base, int status, int fn_ref) {
  StateCore* core = CoreOf(L);
  const int depth = detail::script_calls;
  // An error in error handling whose handler never started at this call's
  // depth while no other handler ran, or whose handler met a full stack
  // there: the call ran the stack out.
  const bool ran_out = status == LUA_ERRERR &&
                       ((core->handler_ran_at != depth && core->handlers_running == 0) ||
                        core->handler_overflow_at == depth);
  // Cleared so that a later failure at the same depth does not read these marks.
  core->handler_ran_at = core->handler_overflow_at = -1;
  if (!ran_out) {
    ReportError(L, base);
    return;
  }
  lua_settop(L, base);
  std::string where = "a script function";
  if (fn_ref != LUA_NOREF && lua_checkstack(L, 2)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn_ref);
    lua_Debug ar{};
    // The ">" makes lua_getinfo pop the function; the lua_settop below also covers a value that
    // was no function.
    if (lua_isfunction(L, -1) && lua_getinfo(L, ">S", &ar)) {
      where = std::string("the script function at ") + ar.short_src;
      // A C function has -1 here and a main chunk 0, so neither gets a line number.
      if (ar.linedefined > 0) where += ":" + std::to_string(ar.linedefined);
    }
    lua_settop(L, base);
  }
  try {
    ScriptFaults::LogError("stack overflow in " + where +
                           " called from native code (its calls nest without end; no traceback)");
  } catch (const std::exception&) {
  }
}

namespace {
int RaiseNestedTooDeep(lua_State* L) { return luaL_error(L, "script callbacks nested too deep"); }
}  // namespace

void PushNestedTooDeep(lua_State* L) { lua_pushcfunction(L, &RaiseNestedTooDeep); }

// Expects the handler at base + 1, then the function and nargs arguments. On success the handler
// stays under the results for the caller to remove.
bool ProtectedCall(lua_State* L, int base, int nargs, int nres) {
  const int frames = detail::native_frames;
  const ScriptCall call;
  if (call.TooDeep()) [[unlikely]] {
    PushNestedTooDeep(L);
    // Swaps the function for one that raises, so this refusal takes the same error path as any
    // other. With two arguments the function is at -4 once the raiser is on top.
    lua_replace(L, -(nargs + 2));
  }
  if (const int status = lua_pcall(L, nargs, nres, base + 1); status != 0) {
    detail::native_frames = frames;  // every C function the error left has ended
    ReportFailure(L, base, status, LUA_NOREF);
    return false;
  }
  return true;
}

}  // namespace lua
