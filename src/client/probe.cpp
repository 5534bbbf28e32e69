#include "client/probe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <filesystem>

#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "lua/script_faults.h"
#include "lua/stack.h"
#include "script/lua_manager.h"

namespace client {

namespace {

struct ProbeState {
  ProbeScript script;
  int hook = 0;
  bool ran = false;
};

ProbeState& Probe() {
  static ProbeState s;
  return s;
}

// A coroutine that the probe started (or one of those started in turn)
// raised: the probe failed as if its chunk had, whenever that happens.
int ProbeCoroutineFailed(lua_State* L) {
  const lua::NativeFrame frame;
  const char* msg = lua_tostring(L, 1);
  lua::ScriptFaults::Record(msg ? msg : "unknown script error");
  std::fflush(stdout);
  std::fprintf(stderr, "client: a coroutine of the probe %s failed:\n%s\n", Probe().script.path.c_str(),
               msg ? msg : "unknown script error");
  std::fflush(stderr);
  engine::Application::Quit(1);
  return 0;
}

// Sets (or with a null handler clears) the handler that the coroutines
// started from now on report their errors to.
void SetCoroutineOrigin(lua_State* L, lua_CFunction handler) {
  lua_getfield(L, LUA_REGISTRYINDEX, "zq.co_origin");
  if (handler)
    lua_pushcfunction(L, handler);
  else
    lua_pushnil(L);
  if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
}

// Runs the chunk with a traceback handler; the message and traceback of an
// error, or an empty string.
std::string RunChunk(lua_State* L, const ProbeScript& p) {
  const int base = lua_gettop(L);
  lua::PushTraceback(L);
  const std::string chunk = "@" + p.path;
  std::string error;
  SetCoroutineOrigin(L, &ProbeCoroutineFailed);
  if (luaL_loadbuffer(L, p.text.data(), p.text.size(), chunk.c_str()) != 0 || lua_pcall(L, 0, 0, base + 1) != 0) {
    const char* msg = lua_tostring(L, -1);
    error = msg ? msg : "unknown script error";
  }
  lua_settop(L, base);
  SetCoroutineOrigin(L, nullptr);
  return error;
}

void RunProbe() {
  ProbeState& s = Probe();
  s.ran = true;
  engine::Engine::Get().RemoveFrameHook(s.hook);
  s.hook = 0;
  script::LuaManager* m = script::LuaManager::Find();
  lua::State* state = m ? m->state() : nullptr;
  // The probe may require the members kept for probes.
  if (state) script::LuaManager::OfferProbeBindings(*state);
  std::string error = state ? RunChunk(state->L(), s.script) : "the game has no script state";
  std::fflush(stdout);
  if (error.empty()) return;
  // The probe is a script: its error is named in the run's last line too.
  lua::ScriptFaults::Record(error);
  std::fprintf(stderr, "client: the probe %s failed:\n%s\n", s.script.path.c_str(), error.c_str());
  std::fflush(stderr);
  engine::Application::Quit(1);
}

}  // namespace

bool ReadProbe(const std::string& path, ProbeScript& out, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "client: --lua: '" + path + "' is a folder, not a script file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "client: --lua: cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "client: --lua: cannot read '" + path + "'";
    return false;
  }
  out.path = path;
  out.text = text.str();
  return true;
}

void InstallProbe(ProbeScript probe) {
  ProbeState& s = Probe();
  if (s.hook) engine::Engine::Get().RemoveFrameHook(s.hook);
  s = ProbeState{};
  s.script = std::move(probe);
  s.hook = engine::Engine::Get().AddFrameHook(engine::FramePhase::EndOfFrame, [] {
    if (core::GameManager::initialize) RunProbe();
  });
}

int RunWithProbe(int frames, float dt) {
  engine::Engine& e = engine::Engine::Get();
  int code = 0;
  for (int n = 0; !Probe().ran && !e.quitRequested() && n < kProbeStartFrames; ++n) code = e.Run(1, dt);
  if (!Probe().ran) {
    std::fprintf(stderr, "client: the scripts did not start%s, so the probe %s did not run\n",
                 e.quitRequested() ? " before the client quit" : " within the frames allowed",
                 Probe().script.path.c_str());
    return code != 0 ? code : 1;
  }
  if (!e.quitRequested()) code = e.Run(frames, dt);
  return e.exitCode() != 0 ? e.exitCode() : code;
}

void ResetProbeForTests() {
  ProbeState& s = Probe();
  if (s.hook) engine::Engine::Get().RemoveFrameHook(s.hook);
  s = ProbeState{};
}

}  // namespace client
