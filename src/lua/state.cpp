/*
 * Sets up a script state, loads script text into it, looks up values by dotted name and shuts it
 * down. The constructor runs the embedded prelude first, which replaces the script-side loaders,
 * defines the 64-bit boxes and the routine scheduler, and hands functions to native code through a
 * table; the modules, the Debug table and the package searchers follow. The StateCore is the
 * allocator's user data, so a bare lua_State* leads back to its State. Calls from native code
 * share one pattern: note the top, push the traceback handler, make a protected call, put the top
 * back. Once Close has nulled the core's L, running, requiring and looking up return empty or
 * false results.
 */
#include "lua/state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/debug.h"
#include "lua/modules.h"
#include "lua/script_faults.h"

namespace lua {

namespace {

// The script heap's allocator sits in a section of its own, so that a tool
// counting heap calls (the benchmarks' counter) can tell the calls made for
// the scripts from the client's own by the caller's address.
[[gnu::section("zq_script_heap"), gnu::noinline]] void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  // This is the pointer handed to lua_newstate; State::From reads the same one back through
  // lua_getallocf.
  auto* core = static_cast<StateCore*>(ud);
  // A null ptr means a new block, so nothing was held before it, whatever osize says.
  const auto held = static_cast<std::int64_t>(ptr ? osize : 0);
  // A new size of zero is the runtime's request to free. With a null ptr both steps do nothing:
  // free accepts null and held is 0.
  if (nsize == 0) {
    std::free(ptr);
    detail::g_heap_bytes.fetch_sub(held, std::memory_order_relaxed);
    return nullptr;
  }
  // Counts new blocks and resizes, including those that fail, but not frees.
  ++core->lua_allocs;
  void* p = std::realloc(ptr, nsize);
  // A failed realloc leaves the old block alive and still counted, so the total moves only on
  // success. The difference is signed: growing from 100 to 160 bytes adds 60, shrinking back adds
  // -60. Relaxed order is enough for a plain sum that guards no other data.
  if (p) detail::g_heap_bytes.fetch_add(static_cast<std::int64_t>(nsize) - held, std::memory_order_relaxed);
  return p;
}

// The runtime calls this for an error raised with no protected call around it, and ends the
// process itself if a panic function returns; the message is therefore logged before the abort. An
// error value that is neither text nor a number has no string form and is logged as "?".
int Panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  ScriptFaults::LogError(std::string("lua: unprotected error: ") + (msg ? msg : "?"));
  std::abort();
}

// Internals of the runtime: int64 boxes and the script-side routines.
const char* kRuntimePrelude = R"(
local reg = ...
local ffi = require "ffi"
local i64t, u64t = ffi.typeof("int64_t"), ffi.typeof("uint64_t")
local istype, type, tostring, error = ffi.istype, type, tostring, error

-- Scripts are text: the runtime never checks a compiled chunk's
-- instructions, and a crafted one reads and writes memory outside the
-- state. The loaders the scripts call themselves (load, loadstring,
-- loadfile, dofile) take text only, whatever mode they are asked for, and
-- name a compiled chunk they refuse as the state's own loaders do.
do
  local load, loadfile, type, error, select, tostring = load, loadfile, type, error, select, tostring
  local wrong_mode = "attempt to load chunk with wrong mode"
  local function text_only(name, f, why)
    if f == nil and why == wrong_mode then
      local c = name:sub(1, 1)
      if c == "@" or c == "=" then name = name:sub(2) end
      why = name .. ": a compiled chunk is refused: scripts are loaded as text"
    end
    return f, why
  end
  -- A wrong argument is the caller's error, raised where it called.
  local function check(level, v, n, fname, expected, given, ok1, ok2, ok3)
    local t = type(v)
    if t == ok1 or t == ok2 or t == ok3 then return end
    error('bad argument #' .. n .. ' to \'' .. fname .. '\' (' .. expected .. ' expected, got ' ..
          (given < n and 'no value' or t) .. ')', level + 1)
  end
  local function loader(fname)
    return function(...)
      local chunk, name, _, env = ...
      local given = select("#", ...)
      check(2, chunk, 1, fname, "function", given, "string", "number", "function")
      check(2, name, 2, fname, "string", given, "string", "number", "nil")
      local label = type(name) == "string" and name or (type(chunk) == "function" and '(load)' or '(string)')
      return text_only(label, load(chunk, name, "t", env))
    end
  end
  local function file_loader(fname, level)
    return function(...)
      local file, _, env = ...
      check(level, file, 1, fname, "string", select("#", ...), "string", "number", "nil")
      return text_only(file and tostring(file) or "stdin", loadfile(file, "t", env))
    end
  end
  _G.load, _G.loadstring, _G.loadfile = loader("load"), loader("loadstring"), file_loader("loadfile", 2)
  local loadfile_text = file_loader("dofile", 3)
  _G.dofile = function(...)
    local f, why = loadfile_text(...)
    if not f then error(why, 0) end
    return f()
  end
end

reg.int64_new = function(u) if u then return u64t() end return i64t() end
reg.gettable = function(t, k) return t[k] end
reg.int64_kind = function(v)
  if istype(i64t, v) then return 1 elseif istype(u64t, v) then return 2 end
  return 0
end

-- 64-bit integers beyond 2^53 are boxed (cdata); these helpers build and print them.
-- A text past the type's range is refused, never wrapped round to another
-- number; a negative text for uint64 gives its two's complement, as int64
-- holds it.
local umax, half = u64t(0) - 1, u64t(2) ^ 63
local function parse(s, t)
  local sign, digits = s:match("^%s*([-+]?)(%d+)%s*$")
  if not digits then error("not an integer: " .. s, 3) end
  local r = u64t(0)
  for i = 1, #digits do
    local d = digits:byte(i) - 48
    if r > (umax - d) / 10 then r = nil break end
    r = r * 10 + d
  end
  local limit = sign == "-" and half or (t == u64t and umax or half - 1)
  if not r or r > limit then error("not an integer in the 64-bit range: " .. s, 3) end
  if sign == "-" then r = -r end
  return t(r)
end
-- A number is held to the same rule: one past the type's range (or no
-- number) is refused, never turned into the type's lowest value; a negative
-- one for uint64 gives its two's complement; a fraction goes toward zero,
-- as it always has.
local floor, ceil, two63 = math.floor, math.ceil, 2 ^ 63
local function from_number(v, t)
  if v ~= v then error("not an integer: " .. tostring(v), 3) end
  v = v < 0 and ceil(v) or floor(v)
  if v < -two63 or v >= (t == u64t and 2 * two63 or two63) then
    error("not an integer in the 64-bit range: " .. tostring(v), 3)
  end
  if v < 0 then return t(i64t(v)) end
  if v >= two63 then return u64t(v - two63) + half end
  return t(v)
end
local function maker(t)
  return function(v)
    if type(v) == "string" then return parse(v, t) end
    if type(v) == "number" then return from_number(v, t) end
    return t(v or 0)
  end
end
local function int_tostring(v)
  if type(v) == "cdata" then return (tostring(v):gsub("U?LL$", "")) end
  if type(v) == "number" and v == math.floor(v) and v > -2^53 and v < 2^53 then
    return string.format("%d", v)
  end
  return tostring(v)
end
local function is_int64(v) return istype(i64t, v) or istype(u64t, v) end
int64 = { new = maker(i64t), tostring = int_tostring, isint64 = is_int64 }
uint64 = { new = maker(u64t), tostring = int_tostring, isint64 = is_int64 }

-- Script-side routines, resumed by the per-frame looper:
--   coroutine.start(fn, ...)  runs fn at once up to its first wait; returns the coroutine
--   coroutine.wait(seconds)   resumes after that much scaled frame time
--   coroutine.step(n)         resumes after n frames (default 1)
--   coroutine.stop(co)        a waiting coroutine is never resumed
local create, resume, yield, running = coroutine.create, coroutine.resume, coroutine.yield, coroutine.running
local traceback, pcall, tonumber = debug.traceback, pcall, tonumber
local list, spare = {}, {}
local record_of = setmetatable({}, { __mode = "k" })

-- A host may run a chunk of its own under a fault handler (reg.co_origin):
-- the coroutines that chunk starts, and those they start in turn, report
-- their errors to that handler too.
local origin_of = setmetatable({}, { __mode = "k" })
local origin
reg.co_origin = function(handler) origin = handler end
-- The error's text. An error object that gives none (its __tostring raises,
-- or returns no text) is named by its type: the report must not fail, or
-- the routines waiting behind the failed one in this frame are dropped.
local function text_of(err)
  local ok, s = pcall(tostring, err)
  if ok and type(s) == "string" then return s end
  return '(error object is a ' .. type(err) .. ' value)'
end
-- The runtime's own error line (the native logger, set by the host): a
-- report that the scripts' logger refuses still goes out through it.
local own_log_error
reg.co_logger = function(f) own_log_error = f end
local function script_log(msg)
  if Debug and Debug.LogError then Debug.LogError(msg) else print(msg) end
end
local function report(co, err)
  local msg = traceback(co, text_of(err))
  -- A script may put a logger of its own in Debug.LogError. Should that one
  -- raise (or be no function), its error must not end this report: the
  -- update would stop part-way and its list of routines be left broken, so
  -- that no routine, waiting or started later, would be resumed again.
  local ok, why = pcall(script_log, msg)
  if not ok then
    local line = own_log_error or print
    pcall(line, msg)
    pcall(line, 'the scripts\' error logger failed on that error: ' .. text_of(why))
  end
  local handler = origin_of[co]
  if handler then handler(msg) end
end

-- Finalizers of the scripts' own values. The collector runs a finalizer
-- wherever it happens to be working: inside a compiled loop, inside a
-- native call, or while native code pushes values with no script frame
-- around it. An error the runtime passed on from there would break into
-- whatever code was running (or end the process), so a proxy's __gc and a
-- cdata's finalizer (ffi.gc, or its type's __gc) are called through a
-- guard: the error is logged as the script's, with its traceback, and the
-- collection goes on.
local xpcall, rawset, raw_getmetatable = xpcall, rawset, debug.getmetatable
local function finalizer_trace(err) return traceback(text_of(err), 2) end
local function finalize(f, o)
  local ok, msg = xpcall(function() f(o) end, finalizer_trace)
  if ok then return end
  if not pcall(script_log, msg) then pcall(own_log_error or print, msg) end
end
-- A proxy's metatable as scripts see it (getmetatable) is a view: what is
-- written to it goes into the proxy's own metatable, save __gc, which is
-- kept aside and called by the guard the own metatable holds for good.
local raw_newproxy = newproxy
newproxy = function(m)
  if m ~= true then return raw_newproxy(m) end  -- none, or the metatable of another proxy
  local p = raw_newproxy(true)
  local own = raw_getmetatable(p)
  local fields = {}
  local view = setmetatable({}, {
    __index = fields,
    __newindex = function(_, k, v)
      fields[k] = v
      if k ~= "__gc" then rawset(own, k, v) end
    end,
  })
  rawset(own, "__gc", function(o)
    local f = fields.__gc
    if f ~= nil then finalize(f, o) end
  end)
  rawset(own, "__metatable", view)
  return p
end
local raw_ffi_gc = ffi.gc
ffi.gc = function(cd, f)
  if f ~= nil and type(f) ~= "cdata" then
    local g = f
    f = function(o) finalize(g, o) end
  end
  return raw_ffi_gc(cd, f)
end
-- A cdata type's own finalizer (its metatype's __gc) is read once, when
-- the type is made: the guard takes its place there.
local raw_metatype = ffi.metatype
ffi.metatype = function(ct, mt)
  if type(mt) == "table" then
    local f = rawget(mt, "__gc")
    if f ~= nil then rawset(mt, "__gc", function(o) finalize(f, o) end) end
  end
  return raw_metatype(ct, mt)
end

local function step(co, ...)
  local ok, err = resume(co, ...)
  if not ok then report(co, err) end
end
-- Each coroutine's wait record, made with its fields at its first wait and
-- reused by every wait after: a routine that steps every frame makes no
-- table a frame. The record names its coroutine, and a weak key does not
-- let go of a coroutine its own value holds: the records are weak too, so
-- that a routine that is over (or stopped, and dropped from the list) goes
-- with its record and its stack. A waiting routine's record is held by the
-- list, and a resumed one's by the update that resumes it.
local kept = setmetatable({}, { __mode = "kv" })
-- A routine its script woke itself (coroutine.resume) has left its wait
-- before the update came to it: that record, still listed, must not resume
-- the routine again (in a later wait, or once it is over). The update lets
-- a record go from its list before it resumes the routine.
local function woken(r, ...)
  if r.listed then
    r.dead = true
    if record_of[r.co] == r then record_of[r.co] = nil end
  end
  return ...
end
local function park(n, t)
  local co = running()
  if not co then error("coroutine.wait and coroutine.step must run inside a coroutine", 3) end
  local r = kept[co]
  -- (A record still listed, stopped, is left to the update that drops it.)
  if r == nil or r.listed then
    r = { co = co, n = false, t = false, dead = false, listed = false }
    kept[co] = r
  end
  r.n, r.t, r.dead, r.listed = n, t, false, true
  record_of[co] = r
  list[#list + 1] = r
  return woken(r, yield())
end

function coroutine.start(f, ...)
  local co = create(f)
  local parent = running()
  origin_of[co] = parent and origin_of[parent] or origin
  step(co, ...)
  return co
end
-- A wait's length: none is the default, a text that reads as a number is
-- that number, and anything else is the error of the routine that asked,
-- raised where it asked. Left to the update, it would end the update part-way
-- and leave the routines waiting behind it unresumed from then on.
local function length(v, default, name)
  if not v then return default end
  local n = tonumber(v)
  if n == nil then
    error('bad argument #1 to coroutine.' .. name .. ' (number expected, got ' .. type(v) .. ')', 3)
  end
  return n
end
function coroutine.wait(t) return park(false, length(t, 0, "wait")) end
function coroutine.step(n) return park(length(n, 1, "step"), false) end
function coroutine.stop(co)
  local r = co and record_of[co]
  if r then r.dead = true; record_of[co] = nil end
end

-- A small call-count profiler for scripts: require("profiler"):start() ... :stop();
-- :report() lists the most-called functions.
package.preload["profiler"] = function()
  local M = { counts = {}, running = false }
  function M.start(self)
    self = self or M
    if self.running then return end
    self.running, self.counts = true, {}
    local counts, getinfo = self.counts, debug.getinfo
    debug.sethook(function()
      local info = getinfo(2, "S")
      if info then
        local key = info.short_src .. ":" .. tostring(info.linedefined)
        counts[key] = (counts[key] or 0) + 1
      end
    end, "c")
  end
  function M.stop(self)
    self = self or M
    if not self.running then return end
    debug.sethook()
    self.running = false
  end
  function M.report(self, n)
    self = self or M
    local list = {}
    for k, v in pairs(self.counts) do list[#list + 1] = { k, v } end
    table.sort(list, function(a, b) return a[2] > b[2] end)
    local lines = {}
    for i = 1, math.min(n or 20, #list) do lines[i] = list[i][1] .. " " .. list[i][2] end
    return table.concat(lines, "\n")
  end
  return M
end

reg.co_update = function(dt)
  if list[1] == nil then return end
  local cur = list
  list, spare = spare, cur
  for i = 1, #cur do
    local r = cur[i]
    cur[i] = nil
    r.listed = false
    if not r.dead then
      local due
      -- Only a wait still to come holds: one that is no number (0/0) is over.
      if r.n then r.n = r.n - 1; due = not (r.n > 0) else r.t = r.t - dt; due = not (r.t > 0) end
      if due then
        record_of[r.co] = nil
        step(r.co)
      else
        r.listed = true
        list[#list + 1] = r
      end
    end
  end
end
)";

// One instance exists for each log type; the Error one also serves the prelude as its fallback
// logger. The arguments are turned into text by the global tostring and joined with single spaces,
// so ("hp", 5) writes "hp 5", and a call without arguments writes an empty line.
template <engine::LogType Type>
int LogFn(lua_State* L) {
  const NativeFrame frame;  // the log's listeners are native code
  // Each value's text may come from a script (__tostring), which may log
  // again: every round holds this frame and its line's buffer.
  const ScriptCall call;
  if (call.TooDeep()) [[unlikely]] return luaL_error(L, "script callbacks nested too deep");
  // Read before the buffer is used: the buffer may keep pieces of the line on the stack, so from
  // here on the arguments are reached by their absolute indices 1 to n.
  const int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&b, ' ');
    // Looked up again for each value, so a replacement a script has put there takes effect. The
    // call is not protected: an error from a __tostring goes on to the script that logs, and no
    // line is written.
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    // Takes the one result off the top, which brings the stack back to the level the buffer
    // expects before its next piece.
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  // The line's layer is the script that wrote it: "script Demo/DemoTown".
  char layer[96] = "script";
  lua_Debug ar;
  // Level 0 is this function and level 1 is whoever called it. A script from "@Demo/DemoTown.lua"
  // gives the layer "script Demo/DemoTown"; a call made directly by a native function such as
  // pcall has the source "=[C]" and gives "script [C]".
  if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "S", &ar) && ar.source) {
    std::string_view name(ar.source);
    if (!name.empty() && (name[0] == '@' || name[0] == '=')) name.remove_prefix(1);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".lua") name.remove_suffix(4);
    // Only a source marked '@' or '=' is a name. For a chunk loaded without one the source is the
    // code itself, which has no place in a log line, so the layer stays "script". The cut at 80
    // characters keeps the whole within the buffer: 7 for "script ", 80 for the name and the final
    // zero make 88 of 96.
    if (ar.source[0] == '@' || ar.source[0] == '=')
      std::snprintf(layer, sizeof layer, "script %.*s", static_cast<int>(std::min<std::size_t>(name.size(), 80)),
                    name.data());
  }
  // An exception from the log ends here instead of travelling through the runtime's frames, and
  // the script carries on. The text in s stays valid during the write because its string is still
  // on the stack; len keeps any zero bytes inside it.
  try {
    const ScriptFaults::OnBehalf behalf;  // an error line a script writes is its own
    engine::Debug::WriteFrom(Type, std::string_view(s ? s : "", len), layer);
  } catch (const std::exception&) {
  }
  return 0;
}

// Resolves a dotted name inside a protected call (metamethods may raise).
int Resolve(lua_State* L) {
  const NativeFrame frame;
  size_t n = 0;
  const char* s = lua_tolstring(L, 1, &n);
  const std::string_view path(s ? s : "", n);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  std::size_t start = 0;
  // The comparison includes equality, so an empty path or one ending in a dot still looks up a
  // last, empty key.
  while (start <= path.size()) {
    std::size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) dot = path.size();
    const int t = lua_type(L, -1);
    // A missing or plain value in the middle of the path gives nil instead of an indexing error:
    // "a.b" is nil when a is nil or a number. Userdata is let through for the sake of its __index;
    // if it has none, the lookup raises and the protected call in GetGlobal catches it. The final
    // value is not tested, so it may have any type.
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushlstring(L, path.data() + start, dot - start);
    lua_gettable(L, -2);
    // Removes the parent from under its field, so the stack does not grow with the length of the
    // path.
    lua_remove(L, -2);
    start = dot + 1;
  }
  return 1;
}

// Scripts are text. The runtime takes a compiled chunk as well, and never
// checks its instructions: a crafted one reads and writes memory outside the
// state. Every script the state loads (a required module, a file, a text
// from native code) is therefore loaded as text only, and a compiled chunk
// is refused with an error that names it.
int LoadText(lua_State* L, const char* data, std::size_t size, const char* chunk) {
  // Compiled chunks begin with the escape byte. The "t" mode below would refuse one too, but with
  // a message that does not name the chunk. The size is tested first, so empty text never has its
  // first byte read.
  if (size > 0 && data[0] == '\x1b') {
    const char* name = chunk;
    // The marker is not part of the readable name: "@ui/menu.lua" is reported as "ui/menu.lua".
    if (name[0] == '@' || name[0] == '=') ++name;
    lua_pushfstring(L, "%s: a compiled chunk is refused: scripts are loaded as text", name);
    // The same status as a parse error, so callers need no separate case for a refused chunk.
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbufferx(L, data, size, chunk, "t");
}

// package.loaders entry that asks the state's file loader.
int LoaderBody(lua_State* L, State* s, const char* name) {
  try {
    std::string path(name);
    // A required name "player.stats" is asked for as "player/stats", without an extension, and its
    // chunk is named "@player/stats.lua".
    for (char& c : path)
      if (c == '.') c = '/';
    std::optional<std::string> text = s->file_loader()(path);
    if (!text) {
      // Text returned by a searcher is not an error: require collects it for its final "not found"
      // message and asks the next searcher. A script that exists but does not load takes the -1
      // path instead, which stops the search.
      lua_pushfstring(L, "\n\tno script '%s' from the file loader", path.c_str());
      return 1;
    }
    const std::string chunk = "@" + path + ".lua";
    if (LoadText(L, text->data(), text->size(), chunk.c_str()) != 0) return -1;
    return 1;
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  }
  return -1;
}

int Loader(lua_State* L) {
  // Raises on a wrong argument, so it comes before any C++ object that would need its destructor.
  const char* name = luaL_checkstring(L, 1);
  State* s = State::From(L);
  // No result at all tells require to go on to the next searcher. The file loader is looked for at
  // each call, so one set after construction is used without installing the searchers again.
  if (!s || !s->file_loader()) return 0;
  int r = 0;
  {
    const NativeFrame frame;  // the file loader is native code
    r = LoaderBody(L, s, name);
  }
  // Raised only after the block above has ended the native frame in the normal way.
  if (r < 0) return lua_error(L);
  return r;
}

// A searcher of the runtime that reads files from disk (the search path,
// native libraries). A state with a file loader reads every script through
// it: a file left in a folder on the search path (the writable data folder
// among them) is never run, whatever package.path or package.cpath say.
int DiskSearcher(lua_State* L) {
  const NativeFrame frame;
  State* s = State::From(L);
  if (s && s->file_loader()) return 0;
  // The wrapped searcher is the closure's first upvalue. It is moved under the arguments this call
  // received, so with one name on the stack the call passes 2 - 1 = 1 argument.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// The address is the registry key and the value is never read. A light userdata key cannot collide
// with the integer slots of luaL_ref or with the text keys used in the registry.
const char kResolveKey = 0;

// No value means that the path is not a regular file or cannot be opened. An empty file is
// different: it gives an empty text, which DoFile runs as a chunk that does nothing. The
// error_code form keeps a failed file check from throwing.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

State::State() {
  core_ = std::make_shared<StateCore>();
  core_->self = core_;
  // State::From returns this pointer, so native functions called by scripts can find their State.
  core_->owner = this;
  // The core must exist before this call, which already allocates through Alloc, and must keep its
  // address until lua_close has freed the last block.
  lua_State* L = lua_newstate(&Alloc, core_.get());
  if (!L) throw Error("lua: cannot create a script state");
  core_->L = L;
  lua_atpanic(L, &Panic);
  luaL_openlibs(L);

  PushTraceback(L);
  lua_pop(L, 1);

  // Runtime internals first: the int64 boxes are needed by every conversion.
  lua_newtable(L);
  // The prelude gets this table as its argument and fills it with the functions native code needs,
  // so they do not have to become script globals.
  const int reg = lua_gettop(L);
  // Runs after luaL_openlibs, since the prelude uses ffi, debug, coroutine and package. The '=' in
  // the chunk name makes messages show it as plain "runtime".
  if (luaL_loadbuffer(L, kRuntimePrelude, std::strlen(kRuntimePrelude), "=runtime") != 0) {
    throw Error(std::string("lua: runtime prelude: ") + lua_tostring(L, -1));
  }
  // A copy is passed because the call consumes its argument; the table itself stays at index reg
  // for the reads below.
  lua_pushvalue(L, reg);
  if (lua_pcall(L, 1, 0, 0) != 0) throw Error(std::string("lua: runtime prelude: ") + lua_tostring(L, -1));
  lua_getfield(L, reg, "int64_new");
  // luaL_ref pops the function and returns an integer slot, which spares a lookup by name at every
  // conversion.
  core_->int64_new_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // Gives 1 for a signed box, 2 for an unsigned one and 0 for anything else.
  lua_getfield(L, reg, "int64_kind");
  core_->int64_kind_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_getfield(L, reg, "gettable");
  core_->gettable_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // The per-frame update. It swaps the waiting list with a spare before resuming, so a routine
  // that waits again lands in the next update's list and cannot run twice in one. A step of 2
  // counts 1, then 0, and resumes on the second update; a wait of 0.5 with frames of 0.2 resumes
  // on the third; a wait of 0 resumes on the next.
  lua_getfield(L, reg, "co_update");
  lua_setfield(L, LUA_REGISTRYINDEX, "zq.co_update");
  // Sets the fault handler for coroutines started from now on. One started inside another takes
  // its parent's handler if the parent has one, and the current handler otherwise.
  lua_getfield(L, reg, "co_origin");
  lua_setfield(L, LUA_REGISTRYINDEX, "zq.co_origin");
  lua_getfield(L, reg, "co_logger");
  // The native function is handed over directly rather than read from the Debug table, so the
  // prelude still has a working logger after a script replaces Debug.LogError.
  lua_pushcfunction(L, &LogFn<engine::LogType::Error>);
  if (lua_pcall(L, 1, 0, 0) != 0) throw Error(std::string("lua: runtime prelude: ") + lua_tostring(L, -1));
  lua_settop(L, 0);

  OpenModules();

  RegisterBindingGlobals(L);
  // The prelude looks up the global Debug at each report, not once when it loads, so creating the
  // table this late is enough.
  lua_newtable(L);
  lua_pushcfunction(L, &LogFn<engine::LogType::Log>);
  lua_setfield(L, -2, "Log");
  lua_pushcfunction(L, &LogFn<engine::LogType::Warning>);
  lua_setfield(L, -2, "LogWarning");
  lua_pushcfunction(L, &LogFn<engine::LogType::Error>);
  lua_setfield(L, -2, "LogError");
  lua_setglobal(L, "Debug");

  lua_pushlightuserdata(L, const_cast<char*>(&kResolveKey));
  lua_pushcfunction(L, &Resolve);
  lua_rawset(L, LUA_REGISTRYINDEX);

  InstallLoader();
  // Empties the stack so that the handler pushed next sits at its very bottom.
  lua_settop(L, 0);
  // The handler's slot (kHandlerSlot): everything that calls into the state
  // from native code sets the top back to where it found it, so the slot
  // stays.
  PushTraceback(L);
}

State::~State() { Close(); }

// May be called again: the second call finds L null and returns, so an explicit Close followed by
// the destructor closes the state once.
void State::Close() {
  if (!core_ || !core_->L) return;
  lua_State* L = core_->L;
  // References read not alive from here on, also inside __gc during the close.
  core_->L = nullptr;
  // Runs the remaining finalizers and frees every block through Alloc, which still uses the core.
  // The local L is needed because the core's own is already null.
  lua_close(L);
  core_->ref_count = 0;
  // Cleared only after the close, so a finalizer that calls State::From during it still finds the
  // owner. The core object is kept, and another holder of it sees a null L.
  core_->owner = nullptr;
}

// The user data is a StateCore only if the state was created with this file's allocator, so the
// function is compared before the cast; a state made elsewhere gives null. Coroutines share their
// state's allocator, so any coroutine's L works as well. After Close the result is null too.
State* State::From(lua_State* L) {
  void* ud = nullptr;
  if (lua_getallocf(L, &ud) != &Alloc) return nullptr;
  return static_cast<StateCore*>(ud)->owner;
}

void State::OpenModules() { OpenNativeModules(L()); }

void State::InstallLoader() {
  lua_State* L = this->L();
  lua_getglobal(L, "package");
  // Scripts come from the search paths and the file loader only: no current
  // folder, no native libraries from disk.
  lua_pushstring(L, "");
  lua_setfield(L, -2, "path");
  lua_pushstring(L, "");
  lua_setfield(L, -2, "cpath");
  lua_getfield(L, -1, "loaders");
  // preload, the file loader, then the runtime's own searchers of files on
  // disk, each asked only while the state has no file loader.
  const int n = static_cast<int>(lua_objlen(L, -1));
  // Goes from the last slot down, because each searcher moves one place up and would otherwise
  // overwrite the next before it is read. With 4 searchers, slots 4, 3 and 2 move to 5, 4 and 3,
  // and slot 2 is free for the file loader. Slot 1, preload, stays first; the prelude's "profiler"
  // module is found there.
  for (int i = n; i >= 2; --i) {
    lua_rawgeti(L, -1, i);
    // The closure takes the searcher off the stack and keeps it as its upvalue.
    lua_pushcclosure(L, &DiskSearcher, 1);
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushcfunction(L, &Loader);
  lua_rawseti(L, -2, 2);
  // Drops the loaders table and the package table.
  lua_pop(L, 2);
}

void State::AddSearchPath(const std::string& dir) {
  lua_State* L = this->L();
  if (!L) return;
  // Trailing separators are cut so that "data/" and "data" count as the same folder and are listed
  // once. A lone "/" is kept.
  std::string d = dir;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  for (const auto& p : search_paths_)
    if (p == d) return;
  search_paths_.push_back(d);
  // Rebuilt from the whole list, which replaces anything a script has written to package.path.
  // "scripts" contributes "scripts/?.lua;scripts/?/init.lua;", and folders are searched in the
  // order they were added.
  std::string path;
  for (const auto& p : search_paths_) path += p + "/?.lua;" + p + "/?/init.lua;";
  lua_getglobal(L, "package");
  lua_pushlstring(L, path.data(), path.size());
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
}

// Expects the traceback handler just above base and the loaded chunk on top of it. The chunk gets
// no arguments and its results are discarded. On failure the stack is left to ProtectedCall.
bool State::RunLoaded(int base, std::string_view) {
  lua_State* L = this->L();
  if (!ProtectedCall(L, base, 0, 0)) return false;
  lua_settop(L, base);
  return true;
}

bool State::DoString(std::string_view code, std::string_view chunk_name) {
  lua_State* L = this->L();
  if (!L) return false;
  const int base = lua_gettop(L);
  PushTraceback(L);
  // A string_view need not end in a zero, and LoadText needs a name that does.
  const std::string name(chunk_name);
  if (LoadText(L, code.data(), code.size(), name.c_str()) != 0) {
    ScriptFaults::LogError(lua_tostring(L, -1) ? lua_tostring(L, -1) : "lua: cannot load chunk");
    // Drops both the message and the handler, after the message has been logged.
    lua_settop(L, base);
    return false;
  }
  return RunLoaded(base, chunk_name);
}

bool State::DoFile(const std::string& name) {
  lua_State* L = this->L();
  if (!L) return false;
  std::optional<std::string> text;
  std::string chunk = "@" + name;
  // With a file loader the disk is not consulted at all, even when the loader has no such script.
  // The name is passed exactly as given, without the dot-to-slash change that require makes.
  if (loader_) {
    try {
      text = loader_(name);
    } catch (const std::exception& e) {
      ScriptFaults::LogError(e.what());
      return false;
    }
  } else {
    for (const auto& dir : search_paths_) {
      // Each folder is tried with the exact name, then with ".lua" added, before the next one:
      // "init" with folders a and b tries a/init, a/init.lua, b/init, b/init.lua. Joining an
      // absolute name drops the folder and leaves the name itself.
      const std::filesystem::path base = std::filesystem::path(dir) / name;
      if ((text = ReadWholeFile(base))) break;
      if ((text = ReadWholeFile(base.string() + ".lua"))) break;
    }
    // Needed when no search path has been added, as the loop then never runs.
    if (!text && std::filesystem::path(name).is_absolute()) text = ReadWholeFile(name);
  }
  if (!text) {
    ScriptFaults::LogError("lua: cannot open " + name);
    return false;
  }
  const int base = lua_gettop(L);
  PushTraceback(L);
  if (LoadText(L, text->data(), text->size(), chunk.c_str()) != 0) {
    ScriptFaults::LogError(lua_tostring(L, -1) ? lua_tostring(L, -1) : "lua: cannot load file");
    lua_settop(L, base);
    return false;
  }
  return RunLoaded(base, name);
}

namespace {
// The one result on top of the stack, which then goes back to `base`, also
// when the value cannot be held (a long text in a full memory): the throw
// reaches the caller with the stack as the read found it.
Value ResultAt(lua_State* L, int base) {
  try {
    // Converted while the value is still on the stack: once the top goes back, nothing here keeps
    // it from the collector.
    Value v = Value::FromStack(L, -1);
    lua_settop(L, base);
    return v;
  } catch (...) {
    lua_settop(L, base);
    throw;
  }
}
}  // namespace

std::optional<Value> State::Require(const std::string& name) {
  lua_State* L = this->L();
  if (!L) return std::nullopt;
  const int base = lua_gettop(L);
  PushTraceback(L);
  // Goes through the script-side require, so the searchers installed above apply, and a module
  // already loaded comes from package.loaded without running again.
  lua_getglobal(L, "require");
  lua_pushlstring(L, name.data(), name.size());
  if (!ProtectedCall(L, base, 1, 1)) return std::nullopt;
  return ResultAt(L, base);
}

Value State::GetGlobal(std::string_view dotted) {
  lua_State* L = this->L();
  if (!L) return {};
  const int base = lua_gettop(L);
  PushTraceback(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kResolveKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlstring(L, dotted.data(), dotted.size());
  // A lookup that raises gives the same empty Value as a closed state; a name that merely does not
  // exist succeeds, with nil as its result.
  if (!ProtectedCall(L, base, 1, 1)) return {};
  return ResultAt(L, base);
}

// Whether the name exists or has the right type is not tested here; the conversion decides what
// such a value becomes.
LuaFunction State::GetFunction(std::string_view dotted) { return GetGlobal(dotted).AsFunction(); }
LuaTable State::GetTable(std::string_view dotted) { return GetGlobal(dotted).AsTable(); }

void State::Collect() {
  // A full collection runs the finalizers that are due, so script code may execute inside this
  // call.
  if (lua_State* L = this->L()) lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace lua
