#pragma once
// The developer preview scenes on the booted client: a shipped preview scene
// loaded through its bundle as the client loads bundle scenes, the game
// manager's reset run to its end (the scripts stop) and its Init again (the
// scripts start again), recorders of the script modules the previews call,
// and the developer's clicks on the preview's buttons and keypad keys. PackedWith packs the shipped data once per run with some of the
// configuration tables replaced or left out, for the suites that boot on
// unreadable tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/objects/gameobject.h"
#include "engine/core/routine.h"
#include "engine/input/input.h"
#include "support/gui_taps.h"
#include "engine/objects/scene.h"
#include "support/booted_client.h"

namespace test_support {

// Records every call of the named functions of a script module as
// "Name(arg,arg,...)" (numbers as %g, vectors as "(x,y)" or "(x,y,z)", other
// values through tostring; nil shows as nil), then calls the module's own
// function where it has one. Calls() returns the records joined by spaces
// and forgets them.
inline std::string ScriptRecorder(const std::string& module, std::initializer_list<const char*> functions) {
  std::string names;
  for (const char* f : functions) names += std::string("\"") + f + "\",";
  return "PreviewCalls = {}\n"
         "local function Show(v)\n"
         "  if type(v) == 'number' then return string.format('%g', v) end\n"
         "  if type(v) == 'userdata' then\n"
         "    local ok, z = pcall(function() return v.z end)\n"
         "    local f = function(n) return string.format('%g', n) end\n"
         "    if ok and z then return '(' .. f(v.x) .. ',' .. f(v.y) .. ',' .. f(z) .. ')' end\n"
         "    return '(' .. f(v.x) .. ',' .. f(v.y) .. ')'\n"
         "  end\n"
         "  return tostring(v)\n"
         "end\n" +
         module + " = " + module + " or {}\nfor _, n in ipairs({" + names +
         "}) do\n"
         "  local own = " + module + "[n]\n"
         "  " + module + "[n] = function(...)\n"
         "    local t = {}\n"
         "    for i = 1, select('#', ...) do t[#t + 1] = Show((select(i, ...))) end\n"
         "    PreviewCalls[#PreviewCalls + 1] = n .. '(' .. table.concat(t, ',') .. ')'\n"
         "    if own then return own(...) end\n"
         "  end\n"
         "end\n"
         "function Calls() local s = table.concat(PreviewCalls, ' ') PreviewCalls = {} return s end\n";
}

// The shipped data packed with the given configuration tables ("normal/Unit")
// replaced by the given text, or left out where the text is none.
inline std::string PackedWith(TempDir& dir, const std::map<std::string, std::optional<std::string>>& tables) {
  namespace fs = std::filesystem;
  const fs::path config = dir.path() / "config";
  fs::copy(kShippedData + "/config", config, fs::copy_options::recursive);
  assets::PackOptions o;
  for (const auto& [name, text] : tables) {
    const fs::path file = config / (name + ".json");
    fs::remove(file);
    // A replaced table goes in as it is: the packer refuses a file that does
    // not read, but a bundle may still arrive damaged.
    if (text) o.generatedAssets[assets::ScriptBundleName("Config/" + name)][file.filename().string() + ".bytes"] = *text;
  }
  o.outDir = dir.str("packed");
  o.scriptRoots = {kShippedData + "/lua"};
  o.bundleRoots = {kShippedData + "/bundles"};
  o.configRoots = {{config.string(), ""}};
  const assets::PackResult r = assets::PackBundles(o);
  EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  return dir.str("packed");
}

class PreviewClient : public BootedClient {
 protected:
  // Loads the shipped scene through its bundle and makes it the active one.
  void LoadScene(const std::string& scene) {
    bool arrived = false;
    assets::AssetBundleModule::GetInst()->LoadSceneAsync(scene, [&] { arrived = true; });
    ASSERT_TRUE(Frames([&] { return arrived; })) << "the bundle of " << scene << " did not load";
    engine::SceneManager::LoadScene(scene);
    ASSERT_TRUE(Frames([&] { return engine::SceneManager::GetActiveScene().name() == scene; }, 10));
  }
  template <class T>
  static T* Find() {
    return engine::GameObject::FindObjectOfType<T>();
  }
  static core::GameManager* Game() {
    return core::AppFacade::Instance().FindManager<core::GameManager>("GameManager");
  }
  // The game manager's reset, run to its end: the script state is closed and
  // the bundles released; then the bundles preloaded again, as the resource
  // load does before the framework starts, so that the next Init can start
  // the scripts.
  void ResetGame() {
    engine::RoutineRunner runner("PreviewClient");
    const engine::RoutineHandle h = runner.Start(Game()->Reset());
    ASSERT_TRUE(Frames([&] { return !h.running(); }));
    ASSERT_FALSE(core::GameManager::initialize);
    bool preloaded = false;
    runner.Start(assets::AssetBundleModule::GetInst()->PreloadOnStart([&] { preloaded = true; }));
    ASSERT_TRUE(Frames([&] { return preloaded; }));
  }
  // Runs a chunk in the running script state and reads the global it sets.
  lua::Value Eval(const std::string& expr) {
    DoString("__v = " + expr);
    return Lua() ? Lua()->GetGlobal("__v") : lua::Value();
  }
  std::string Calls() { return Eval("Calls()").AsString(); }
  // A tap on the button with this label where the latest GUI pass drew it,
  // then the frame that takes it.
  static void Click(const std::string& label) {
    if (!TapGuiButton(label)) {
      ADD_FAILURE() << "no button \"" << label << "\" in the latest GUI pass";
      return;
    }
    engine::Engine::Get().Step(1.0f / 60);
  }
  // The keys go down together, then the frame that reads them, then they come up.
  static void PressKeys(std::initializer_list<engine::KeyCode> keys) {
    for (engine::KeyCode k : keys) engine::Input::InjectKeyDown(k);
    engine::Engine::Get().Step(1.0f / 60);
    for (engine::KeyCode k : keys) engine::Input::InjectKeyUp(k);
  }
};

}  // namespace test_support
