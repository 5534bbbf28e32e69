#pragma once
// What the scene suites share: engine frames of a chosen length (a number
// of them, or until a condition holds), and a script state started through
// the script state manager with every binder the layers installed, code run
// in it and its globals read back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "support/script_files.h"

namespace test_support {

inline void StepFrames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
}

// Frames until the predicate holds (at most `max`); whether it did.
template <class P>
bool StepFramesUntil(P pred, int max, float dt) {
  for (int i = 0; i < max; ++i) {
    if (pred()) return true;
    engine::Engine::Get().Step(dt);
  }
  return pred();
}

class ScriptSuite {
 protected:
  lua::State& Scripts() {
    lua::State* state = StartScripts(files_);
    EXPECT_NE(state, nullptr);
    return *state;
  }
  bool Run(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  lua::Value Global(const std::string& name) { return script::LuaManager::Find()->state()->GetGlobal(name); }

  std::map<std::string, std::string> files_;
};

}  // namespace test_support
