#include "lua/bind.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/core/debug.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"

namespace lua {

namespace {

// Registry keys of the shared metamethods: one function object each, so that
// __eq works between boxes of different classes (Lua 5.1 requires the same
// __eq on both sides).
const char kGcKey = 0, kEqKey = 0, kToStringKey = 0, kIndexFactoryKey = 0;

// The C functions here that run native code count themselves while they run
// (NativeFrame): a finaliser runs at any allocation, and an object's
// destructor may call back into the scripts. A bound call is counted by the
// ScriptFaults::OnBehalf its wrapper opens; __eq and IsNull read boxes and
// nothing else.
int BoxGc(lua_State* L) {
  const NativeFrame frame;  // an object's destructor is native code
  if (Box* b = ToBox(L, 1)) {
    if (b->deleter && b->ptr) b->deleter(b->ptr);
    b->~Box();
    b->magic = 0;
  }
  return 0;
}

int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  if (!a || !b) {
    lua_pushboolean(L, 0);
  } else if (!a->alive() || !b->alive()) {
    lua_pushboolean(L, !a->alive() && !b->alive());  // destroyed objects all read as null
  } else {
    lua_pushboolean(L, a->identity == b->identity);
  }
  return 1;
}

// The readable properties of a class, its bases' first, each name once.
void CollectFields(const ClassInfo* info, std::vector<const std::string*>& out) {
  for (const auto& base : info->bases) CollectFields(base.base, out);
  for (const std::string& f : info->fields) {
    bool seen = false;
    for (const std::string* o : out) seen = seen || *o == f;
    if (!seen) out.push_back(&f);
  }
}

// A number as a script would write it: the shortest text that reads back as
// the float it came from (a vector's 0.1f shows as 0.1), else as the double.
void AppendNumber(std::string& out, lua_Number v) {
  char buf[40];
  const float f = static_cast<float>(v);
  const auto [end, ec] = static_cast<lua_Number>(f) == v ? std::to_chars(buf, buf + sizeof buf, f)
                                                          : std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, ec == std::errc() ? end : buf);
}

// What print and tostring show of a native value: an engine object's kind
// and name (GameObject: "UICanvas"), a value's kind and its plain fields as
// its properties read them (Vector3: x=1, y=2, z=3), else the kind and the
// address. The box is at 1.
int BoxToString(lua_State* L) {
  const NativeFrame frame;
  Box* b = ToBox(L, 1);
  if (!b) {
    lua_pushstring(L, "?");
    return 1;
  }
  if (!b->alive()) {
    lua_pushstring(L, "null");
    return 1;
  }
  const ClassInfo* cls = b->cls;
  std::string text = cls->name + ": ";
  if (engine::Object* o = cls->as_object ? cls->as_object(b->ptr) : nullptr) {
    const std::string* name = nullptr;
    if (auto* go = dynamic_cast<engine::GameObject*>(o)) name = &go->name();
    else if (auto* c = dynamic_cast<engine::Component*>(o)) name = &c->name();
    if (name) {
      text += '"' + *name + '"';
      lua_pushlstring(L, text.data(), text.size());
      return 1;
    }
  }
  std::vector<const std::string*> fields;
  CollectFields(cls, fields);
  std::size_t shown = 0;
  const int top = lua_gettop(L);
  for (const std::string* f : fields) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->getters_ref);
    lua_getfield(L, -1, f->c_str());
    lua_pushvalue(L, 1);
    // A getter that raises leaves its field out.
    if (lua_pcall(L, 1, 1, 0) == 0) {
      const int t = lua_type(L, -1);
      if (t == LUA_TNUMBER || t == LUA_TBOOLEAN || t == LUA_TSTRING) {
        text += shown++ ? ", " : "";
        text += *f + "=";
        if (t == LUA_TNUMBER) {
          AppendNumber(text, lua_tonumber(L, -1));
        } else if (t == LUA_TBOOLEAN) {
          text += lua_toboolean(L, -1) ? "true" : "false";
        } else {
          std::size_t n = 0;
          const char* str = lua_tolstring(L, -1, &n);
          text += '"' + std::string(str, std::min<std::size_t>(n, 64)) + (n > 64 ? "...\"" : "\"");
        }
      }
    }
    lua_settop(L, top);
  }
  if (shown == 0) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", b->identity);
    text += address;
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// IsNull(v): true for nil and for a destroyed native object.
int IsNullFn(lua_State* L) {
  if (lua_type(L, 1) <= LUA_TNIL) {
    lua_pushboolean(L, 1);
  } else if (Box* b = ToBox(L, 1)) {
    lua_pushboolean(L, !b->alive());
  } else {
    lua_pushboolean(L, 0);
  }
  return 1;
}

void PushShared(lua_State* L, const char* key, lua_CFunction fn) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, fn);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
}

// Factories of the Lua closures used as __index/__newindex: a plain Lua
// function is traced by the JIT, a C function would cost a call per access.
const char* kIndexFactory = R"(
local error, rawset, tostring = error, rawset, tostring
local M = {}
function M.instance_index(methods, getters)
  return function(self, k)
    local m = methods[k]
    if m ~= nil then return m end
    local g = getters[k]
    if g ~= nil then return g(self) end
    return nil
  end
end
function M.instance_newindex(setters, getters, name)
  return function(self, k, v)
    local s = setters[k]
    if s ~= nil then return s(self, v) end
    if getters[k] ~= nil then error("property '" .. tostring(k) .. "' of " .. name .. " is read-only", 2) end
    error("cannot set field '" .. tostring(k) .. "' of " .. name, 2)
  end
end
function M.static_index(getters, mt)
  return function(t, k)
    local g = getters[k]
    if g ~= nil then return g() end
    local base = rawget(mt, "__base")  -- statics of the base class
    if base ~= nil then return base[k] end
    return nil
  end
end
function M.static_newindex(setters, getters, name)
  return function(t, k, v)
    local s = setters[k]
    if s ~= nil then return s(v) end
    if getters[k] ~= nil then error("property '" .. tostring(k) .. "' of " .. name .. " is read-only", 2) end
    rawset(t, k, v)
  end
end
-- Lookup through several base tables in declaration order (one base is
-- linked directly as __index).
function M.chain(...)
  local n, list = select("#", ...), {...}
  return function(_, k)
    for i = 1, n do
      local v = list[i][k]
      if v ~= nil then return v end
    end
    return nil
  end
end
function M.call(t, ...)
  local new = t.New
  if new == nil then error("class has no constructor", 2) end
  return new(...)
end
return M
)";

void PushFactory(lua_State* L, const char* field) {
  lua_pushlightuserdata(L, const_cast<char*>(&kIndexFactoryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, kIndexFactory, std::strlen(kIndexFactory), "=binding") != 0) lua_error(L);
    lua_call(L, 0, 1);
    lua_pushlightuserdata(L, const_cast<char*>(&kIndexFactoryKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_getfield(L, -1, field);
  lua_remove(L, -2);
}

int Dispatch(lua_State* L);

}  // namespace

void NoteStubCall(const std::string& qualified) {
  static std::mutex mutex;
  static std::unordered_set<std::string> noted;
  {
    std::lock_guard lock(mutex);
    if (!noted.insert(qualified).second) return;
  }
  engine::Debug::LogWarning("lua: " + qualified + " has no effect in this client; the call did nothing");
}

int RaiseNoMatch(lua_State* L, const FunctionSet* fs) {
  if (fs->is_method && fs->owner) {
    if (Box* b = ToBox(L, 1); b && !b->alive())
      return luaL_error(L, "attempt to use a destroyed %s (%s)", b->cls->name.c_str(), fs->name.c_str());
  }
  return luaL_error(L, "invalid arguments to method: %s", fs->name.c_str());
}

namespace {

int Dispatch(lua_State* L) {
  auto* fs = static_cast<const FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int n = lua_gettop(L);
  const Overload* best = nullptr;
  const std::size_t count = fs->overloads.size();
  if (count == 1) {
    const Overload& o = fs->overloads[0];
    if (n >= o.min_args && n <= o.max_args) {
      const int r = o.invoke_checked(L, o.fn);
      if (r >= 0) return r;
      if (r == -1) return lua_error(L);  // message pushed by the wrapper, no native frame left
    }
    return RaiseNoMatch(L, fs);
  } else {
    int best_score = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Overload& o = fs->overloads[i];
      if (n < o.min_args || n > o.max_args) continue;
      const int s = o.score(L, n);
      if (s > best_score) {
        best_score = s;
        best = &o;
      }
    }
  }
  if (!best) return RaiseNoMatch(L, fs);
  const int r = best->invoke(L, best->fn);
  if (r < 0) return lua_error(L);  // message pushed by the wrapper, no native frame left
  return r;
}


ClassInfo* FindClass(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  ClassInfo* info = nullptr;
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, 1);
    info = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return info;
}

void SetInstanceIndex(lua_State* L, ClassInfo* info) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->metatable_ref);
  if (info->has_properties) {
    PushFactory(L, "instance_index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->methods_ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->getters_ref);
    lua_call(L, 2, 1);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->methods_ref);
  }
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

// A class with properties (its own or a base's, bound at any time) looks
// instance fields up through the property-aware closure.
void MarkHasProperties(lua_State* L, ClassInfo* info) {
  if (info->has_properties) return;
  info->has_properties = true;
  SetInstanceIndex(L, info);
  for (ClassInfo* d : info->derived) MarkHasProperties(L, d);
}

// Makes the table `ref` of info fall back to the same table of each base
// (field selects which): members bound on a base at any time, before or
// after the derived class, are found through this chain.
void LinkTable(lua_State* L, const ClassInfo* info, int ClassInfo::*field) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->*field);
  lua_newtable(L);
  if (info->bases.size() == 1) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->bases.front().base->*field);
  } else {
    PushFactory(L, "chain");
    for (const auto& b : info->bases) lua_rawgeti(L, LUA_REGISTRYINDEX, b.base->*field);
    lua_call(L, static_cast<int>(info->bases.size()), 1);
  }
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

void LinkBases(lua_State* L, const ClassInfo* info) {
  LinkTable(L, info, &ClassInfo::methods_ref);
  LinkTable(L, info, &ClassInfo::getters_ref);
  LinkTable(L, info, &ClassInfo::setters_ref);
  LinkTable(L, info, &ClassInfo::static_getters_ref);
  LinkTable(L, info, &ClassInfo::static_setters_ref);
  // Class.Static and Class.Method(obj, ...) fall back to the base class tables.
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->class_ref);
  lua_getmetatable(L, -1);
  if (info->bases.size() == 1) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->bases.front().base->class_ref);
  } else {
    lua_newtable(L);
    lua_newtable(L);
    PushFactory(L, "chain");
    for (const auto& b : info->bases) lua_rawgeti(L, LUA_REGISTRYINDEX, b.base->class_ref);
    lua_call(L, static_cast<int>(info->bases.size()), 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  }
  lua_setfield(L, -2, "__base");
  lua_pop(L, 2);
}

// The records of a class: found, or made without a script name (a base
// declared before it is bound); ClassBase names it when it is bound.
ClassInfo* EnsureClass(lua_State* L, const void* key) {
  if (ClassInfo* found = FindClass(L, key)) return found;
  StateCore* core = CoreOf(L);
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* info = owned.get();
  info->key = key;
  core->classes.push_back(std::move(owned));

  lua_newtable(L);
  info->methods_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  info->getters_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  info->setters_ref = luaL_ref(L, LUA_REGISTRYINDEX);

  // The instance metatable.
  lua_newtable(L);
  lua_pushlightuserdata(L, info);
  lua_rawseti(L, -2, 1);
  PushShared(L, &kGcKey, &BoxGc);
  lua_setfield(L, -2, "__gc");
  PushShared(L, &kEqKey, &BoxEq);
  lua_setfield(L, -2, "__eq");
  PushShared(L, &kToStringKey, &BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushvalue(L, -1);
  info->metatable_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  SetInstanceIndex(L, info);

  // The class table: statics, enums, constructor; static properties through
  // its metatable.
  lua_newtable(L);
  lua_newtable(L);
  lua_newtable(L);  // static getters
  lua_pushvalue(L, -1);
  info->static_getters_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);  // static setters
  lua_pushvalue(L, -1);
  info->static_setters_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  PushFactory(L, "static_index");
  lua_pushvalue(L, -3);
  lua_pushvalue(L, -5);
  lua_call(L, 2, 1);
  lua_setfield(L, -4, "__index");
  lua_setfield(L, -3, "__setters");
  lua_setfield(L, -2, "__getters");
  PushFactory(L, "call");
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
  info->class_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return info;
}

// Gives a class its script name: the name-bearing metamethods, the lookup by
// dynamic type, and the class table under the dotted global name.
void NameClass(lua_State* L, ClassInfo* info, std::string_view name, const void* type_id) {
  info->name = std::string(name);
  info->bound = true;
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->metatable_ref);
  lua_pushlstring(L, name.data(), name.size());
  lua_setfield(L, -2, "__name");
  PushFactory(L, "instance_newindex");
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->setters_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->getters_ref);
  lua_pushlstring(L, name.data(), name.size());
  lua_call(L, 3, 1);
  lua_setfield(L, -2, "__newindex");
  if (type_id) {
    lua_pushlightuserdata(L, const_cast<void*>(type_id));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_pop(L, 1);

  lua_rawgeti(L, LUA_REGISTRYINDEX, info->class_ref);
  lua_getmetatable(L, -1);
  PushFactory(L, "static_newindex");
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->static_setters_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->static_getters_ref);
  lua_pushlstring(L, name.data(), name.size());
  lua_call(L, 3, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pop(L, 1);

  // A table already at the name (a nested name bound first, "A.B" before
  // "A") keeps its entries in the class table that takes its place.
  const std::string_view last = PushOwnerTable(L, name);
  lua_pushlstring(L, last.data(), last.size());
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, -6);
    }
  }
  lua_pop(L, 1);
  lua_pushlstring(L, last.data(), last.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

}  // namespace

StateCore::~StateCore() = default;

FunctionSet::~FunctionSet() {
  for (auto& o : overloads)
    if (o.destroy) o.destroy(o.fn);
}

void* CastTo(const ClassInfo* from, void* p, const void* key, bool* exact) {
  if (!from || !p) return nullptr;
  if (from->key == key) {
    if (exact) *exact = true;
    return p;
  }
  for (const auto& b : from->bases) {
    if (void* r = CastTo(b.base, b.up(p), key, nullptr)) {
      if (exact) *exact = false;
      return r;
    }
  }
  return nullptr;
}

namespace {
// Pushes the weak table of the boxes by identity (made on first use).
void PushBoxes(lua_State* L) {
  StateCore* core = CoreOf(L);
  if (core->boxes_ref == LUA_NOREF) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    core->boxes_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->boxes_ref);
}

// Pushes the table of the kept boxes (made on first use): strong, so that a
// borrowed engine object keeps its box while it lives.
void PushKeptBoxes(lua_State* L) {
  StateCore* core = CoreOf(L);
  if (core->kept_boxes_ref == LUA_NOREF) {
    lua_newtable(L);
    core->kept_boxes_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->kept_boxes_ref);
}

// Drops the kept boxes of objects that are gone (at the table at -1), once
// as many were kept since the last sweep as it left (and 256 at least), so
// that a sweep costs a pass over the table now and then. Clearing fields
// while walking the table is allowed and makes no room.
void SweepKeptBoxes(lua_State* L, StateCore* core) {
  if (++core->kept_made < std::max(256, core->kept_live)) return;
  int live = 0;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    const Box* b = ToBox(L, -1);
    lua_pop(L, 1);
    if (b && b->alive()) {
      ++live;
    } else {
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, -4);
    }
  }
  core->kept_made = 0;
  core->kept_live = live;
}

// Whether a box is kept while its object lives: an engine object the
// script borrows (one it owns or shares goes with its box, by collection).
bool Kept(const Box* b) { return b->life && !b->deleter && !b->owner; }

void KeepInline(void*) {}  // the storage goes with its userdata
}  // namespace

void* PushInlineObject(lua_State* L, const void* key, std::size_t size) {
  ClassInfo* info = FindClass(L, key);
  if (!info || !info->bound || size > kInlineValueMax) {
    engine::Debug::LogError("lua: a native object of a class that is not bound was passed to a script");
    lua_pushnil(L);
    return nullptr;
  }
  PushBoxes(L);
  ++detail::g_objects_made;
  auto* b = static_cast<Box*>(lua_newuserdata(L, sizeof(Box) + size));
  new (b) Box();
  void* storage = reinterpret_cast<unsigned char*>(b) + sizeof(Box);
  b->cls = info;
  b->ptr = storage;
  b->identity = storage;
  b->deleter = &KeepInline;
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->metatable_ref);
  lua_setmetatable(L, -2);
  // Registered as any owned object, so that a reference to the value that
  // comes back from native code finds this same box.
  lua_pushlightuserdata(L, storage);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
  return storage;
}

std::shared_ptr<void> ShareObject(Box* b) {
  if (!b || !b->alive()) return nullptr;
  if (!b->owner && b->deleter && b->deleter != &KeepInline) {
    b->owner = std::shared_ptr<void>(b->ptr, b->deleter);
    b->deleter = nullptr;
  }
  return b->owner;
}

bool PushHeldObject(lua_State* L, const void* key, void* p) {
  if (!p) return false;
  PushBoxes(L);
  lua_pushlightuserdata(L, p);
  lua_rawget(L, -2);
  const Box* b = ToBox(L, -1);
  if (b && b->alive() && b->ptr == p && b->cls->key == key && (b->deleter || b->owner)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 2);
  return false;
}

void NoteNativeBytes(lua_State* L, std::size_t bytes) {
  constexpr std::size_t kLeast = 64 * 1024;
  if (bytes < kLeast) return;
  // The step is given in KiB.
  const std::size_t kib = std::min<std::size_t>(bytes >> 10, static_cast<std::size_t>(INT_MAX));
  lua_gc(L, LUA_GCSTEP, static_cast<int>(kib));
}

void PushObject(lua_State* L, const void* key, const void* dyn_type, void* dyn_ptr, void* p,
                std::shared_ptr<engine::Lifetime> life, void (*deleter)(void*), std::shared_ptr<void> owner) {
  ClassInfo* info = nullptr;
  void* ptr = p;
  void* identity = dyn_ptr ? dyn_ptr : p;
  if (dyn_type) {
    // Prefer the most-derived bound class, so that a Base* of a Derived object
    // sees the Derived members.
    if (ClassInfo* dyn = FindClass(L, dyn_type); dyn && dyn->bound && CastTo(dyn, dyn_ptr, key)) {
      info = dyn;
      ptr = dyn_ptr;
    }
  }
  if (!info) info = FindClass(L, key);
  if (!info || !info->bound) {
    engine::Debug::LogError("lua: a native object of a class that is not bound was passed to a script");
    if (deleter) deleter(p);
    lua_pushnil(L);
    return;
  }
  // One object is one userdata while scripts hold it: the same box comes
  // back, so rawequal and table keys work. A box is reused only for the same
  // class and lifetime block (a new object at a freed address gets its own).
  StateCore* core = CoreOf(L);
  auto reusable = [&](const Box* old) {
    return old && old->cls == info && old->life == life && old->ptr == ptr && (!deleter || !old->deleter);
  };
  // A kept box first: it is the object's while it lives.
  if (life) {
    PushKeptBoxes(L);
    lua_pushlightuserdata(L, identity);
    lua_rawget(L, -2);
    if (Box* old = ToBox(L, -1); reusable(old)) {
      if (deleter || owner) {
        // The script takes ownership of an object it already saw, or a share
        // of it: the box now goes by collection, in the weak table alone.
        if (deleter) old->deleter = deleter;
        if (owner && !old->owner && !old->deleter) old->owner = std::move(owner);
        lua_pushlightuserdata(L, identity);
        lua_pushnil(L);
        lua_rawset(L, -4);
      }
      lua_remove(L, -2);
      return;
    }
    lua_pop(L, 2);
  }
  PushBoxes(L);
  lua_pushlightuserdata(L, identity);
  lua_rawget(L, -2);
  if (Box* old = ToBox(L, -1); reusable(old)) {
    if (deleter) old->deleter = deleter;  // the script takes ownership of an object it already saw
    if (owner && !old->owner && !old->deleter) old->owner = std::move(owner);  // or a share of it
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  ++detail::g_objects_made;
  auto* b = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
  new (b) Box();
  b->cls = info;
  b->ptr = ptr;
  b->identity = identity;
  b->life = std::move(life);
  b->deleter = deleter;
  b->owner = std::move(owner);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->metatable_ref);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, identity);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
  if (Kept(b)) {
    PushKeptBoxes(L);
    lua_pushlightuserdata(L, identity);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    SweepKeptBoxes(L, core);
    lua_pop(L, 1);
  }
}

void PushNamespace(lua_State* L, std::string_view dotted) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  std::size_t start = 0;
  while (start <= dotted.size()) {
    std::size_t dot = dotted.find('.', start);
    if (dot == std::string_view::npos) dot = dotted.size();
    const std::string_view part = dotted.substr(start, dot - start);
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    start = dot + 1;
  }
}

void AddFunction(lua_State* L, const ClassInfo* owner, std::string_view qualified, std::string_view name,
                 bool is_method, Overload o) {
  StateCore* core = CoreOf(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, -2);
  FunctionSet* existing = nullptr;
  if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
    void* up = lua_touserdata(L, -1);
    lua_pop(L, 1);
    for (const auto& f : core->functions)
      if (f.get() == up) existing = f.get();
  }
  lua_pop(L, 1);
  if (existing && existing->owner == owner) {
    // A second overload: from now on the set dispatches.
    existing->overloads.push_back(o);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, existing);
    lua_pushcclosure(L, &Dispatch, 1);
    lua_rawset(L, -3);
    return;
  }
  auto fs = std::make_unique<FunctionSet>();
  fs->name = std::string(qualified);
  fs->owner = owner;
  fs->is_method = is_method;
  fs->overloads.push_back(o);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, fs.get());
  if (o.direct) {
    // The callable beside the set, so that a call reaches it in one step.
    lua_pushlightuserdata(L, o.fn);
    lua_pushcclosure(L, o.direct, 2);
  } else {
    lua_pushcclosure(L, &Dispatch, 1);
  }
  lua_rawset(L, -3);
  core->functions.push_back(std::move(fs));
}

ClassBase::ClassBase(lua_State* L, std::string_view name, const void* key, const void* type_id) : L_(L) {
  info_ = EnsureClass(L, key);
  bound_before_ = info_->bound;
  if (!bound_before_) NameClass(L, info_, name, type_id);  // else bound before: add to it
}

void ClassBase::AddBase(const void* base_key, void* (*up)(void*)) {
  ClassInfo* base = EnsureClass(L_, base_key);
  if (base == info_) return;  // a class is not its own base
  for (const auto& b : info_->bases)
    if (b.base == base) return;  // declared before
  info_->bases.push_back({base, up});
  base->derived.push_back(info_);
  LinkBases(L_, info_);
  if (base->has_properties) MarkHasProperties(L_, info_);
}

void ClassBase::AddMethod(std::string_view name, Overload o) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->methods_ref);
  AddFunction(L_, info_, info_->name + "." + std::string(name), name, true, o);
  // Also reachable from the class table: Class.Method(obj, ...).
  lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->class_ref);
  lua_pushlstring(L_, name.data(), name.size());
  lua_pushlstring(L_, name.data(), name.size());
  lua_rawget(L_, -4);
  lua_rawset(L_, -3);
  lua_pop(L_, 2);
}

void ClassBase::AddStatic(std::string_view name, Overload o) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->class_ref);
  AddFunction(L_, info_, info_->name + "." + std::string(name), name, false, o);
  lua_pop(L_, 1);
}

void ClassBase::SetConstructor(Overload o) { AddStatic("New", o); }

void ClassBase::AddProperty(std::string_view name, const Overload* getter, const Overload* setter,
                            bool is_static) {
  const std::string qualified = info_->name + "." + std::string(name);
  if (is_static) {
    if (getter) {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->static_getters_ref);
      AddFunction(L_, info_, qualified, name, false, *getter);
      lua_pop(L_, 1);
    }
    if (setter) {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->static_setters_ref);
      AddFunction(L_, info_, qualified, name, false, *setter);
      lua_pop(L_, 1);
    }
    return;
  }
  if (getter) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->getters_ref);
    AddFunction(L_, info_, qualified, name, true, *getter);
    lua_pop(L_, 1);
    bool known = false;
    for (const std::string& f : info_->fields) known = known || f == name;
    if (!known) info_->fields.emplace_back(name);
  }
  if (setter) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, info_->setters_ref);
    AddFunction(L_, info_, qualified, name, true, *setter);
    lua_pop(L_, 1);
  }
  MarkHasProperties(L_, info_);
}

void ClassBase::AddEnum(std::string_view name, std::initializer_list<std::pair<const char*, double>> values) {
  lua::Enum(L_, info_->name + "." + std::string(name), values);
}

std::string_view PushOwnerTable(lua_State* L, std::string_view dotted) {
  const auto dot = dotted.rfind('.');
  if (dot == std::string_view::npos) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return dotted;
  }
  PushNamespace(L, dotted.substr(0, dot));
  return dotted.substr(dot + 1);
}

void Enum(lua_State* L, std::string_view dotted, std::initializer_list<std::pair<const char*, double>> values) {
  PushNamespace(L, dotted);
  for (const auto& [k, v] : values) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k);
  }
  lua_pop(L, 1);
}

void RegisterBindingGlobals(lua_State* L) {
  lua_pushcfunction(L, &IsNullFn);
  lua_setglobal(L, "IsNull");
}

}  // namespace lua
