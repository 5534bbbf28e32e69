#pragma once
// One script state: a LuaJIT lua_State with the standard libraries, the
// native modules (pb, sproto.core, protobuf.c, lpeg, bit, socket.core, cjson,
// cjson.safe), the binding layer's globals (IsNull, Debug, int64 helpers) and
// the script-side routines (coroutine.start/wait/step/stop).
//
// Every script error met by the state (chunks, files, calls, references,
// bound callbacks) is caught and logged through engine::Debug::LogError with
// its message and a traceback; the state stays usable.
//
// The first slot of the main thread's stack (kHandlerSlot) holds the
// traceback handler for the state's whole life: native code that uses the
// stack sets the top back to where it found it, never below that slot.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lua/bind.h"
#include "lua/stack.h"

namespace lua {

class State {
 public:
  // Reads a script by name ("Base/Game_C", "a/b" for require "a.b"); returns
  // its text, or nullopt when it has no such script. It may throw to refuse a
  // name: the message becomes the script error.
  using FileLoader = std::function<std::optional<std::string>(const std::string& name)>;

  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Closes the state; every outstanding reference reads not alive afterwards.
  void Close();
  bool IsOpen() const { return core_ && core_->L; }
  lua_State* L() const { return core_ ? core_->L : nullptr; }

  // Runs text as a chunk; false (logged) on a syntax or run-time error.
  bool DoString(std::string_view code, std::string_view chunk_name = "chunk");
  // Runs a script by name: through the file loader when one is set, else
  // from the search paths (the name as given, then with ".lua").
  bool DoFile(const std::string& name);
  // The script's require; the module's value, or nullopt on error (logged).
  std::optional<Value> Require(const std::string& name);

  // Appends a folder to the search path of DoFile and require.
  void AddSearchPath(const std::string& dir);
  const std::vector<std::string>& search_paths() const { return search_paths_; }
  // Installed ahead of the search path in package.loaders. Once one is set,
  // DoFile and require read scripts through it alone: nothing is read from
  // the search path's folders or loaded as a native library from disk.
  void SetFileLoader(FileLoader loader) { loader_ = std::move(loader); }
  const FileLoader& file_loader() const { return loader_; }

  // The value of a dotted global name ("Game.OnInitOK"); a dead reference
  // when absent (or not a function for GetFunction).
  LuaFunction GetFunction(std::string_view dotted);
  LuaTable GetTable(std::string_view dotted);
  Value GetGlobal(std::string_view dotted);
  template <class T>
  void SetGlobal(std::string_view name, const T& value);

  // Calls the dotted global function; its results, or nullopt when the
  // function does not exist (nothing logged) or raised an error (logged).
  template <class... A>
  std::optional<Values> Call(std::string_view dotted, A&&... args) {
    LuaFunction f = GetFunction(dotted);
    if (!f) return std::nullopt;
    return f.Call(std::forward<A>(args)...);
  }
  std::optional<Values> CallWith(std::string_view dotted, const std::vector<Value>& args) {
    LuaFunction f = GetFunction(dotted);
    if (!f) return std::nullopt;
    return f.CallWith(args);
  }

  template <class T>
  Class<T> BindClass(std::string_view name) {
    return Class<T>(L(), name);
  }

  // Live registry references held by native code (LuaRef and subclasses).
  int RefCount() const { return core_ ? core_->ref_count : 0; }
  // Allocations made by Lua's own allocator so far.
  std::uint64_t LuaAllocations() const { return core_ ? core_->lua_allocs : 0; }
  // Full garbage collection.
  void Collect();

  // The State that owns L (nullptr for a foreign lua_State).
  static State* From(lua_State* L);

 private:
  void OpenModules();
  void InstallLoader();
  bool RunLoaded(int base, std::string_view what);

  std::shared_ptr<StateCore> core_;
  std::vector<std::string> search_paths_;
  FileLoader loader_;
};

template <class T>
void State::SetGlobal(std::string_view name, const T& value) {
  lua_State* L = this->L();
  if (!L) return;
  const std::string_view last = PushOwnerTable(L, name);
  lua_pushlstring(L, last.data(), last.size());
  Convert<std::decay_t<T>>::Push(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace lua
