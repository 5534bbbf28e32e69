// Costs of the script bridge's hot paths:
//  (a) a button click through LuaBehaviour's click record into a script
//      function (unthrottled binding, so every click goes through), with the
//      script click sound and with a native sound id;
//  (b) LuaManager::CallFunction by dotted name with 0 to 5 arguments.
// allocs/iter counts C++ heap allocations per call (Lua's own allocator is
// separate and not counted).
#include <benchmark/benchmark.h>

#include "core/facade.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "script/lua_behaviour.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

struct Scene {
  Scene() {
    engine::Engine::Reset();
    core::Facade::ResetRegistryForTests();
    script::LuaLoader::SetSource([](const std::string& name) -> std::optional<std::string> {
      if (name != "Main.lua") return std::nullopt;
      return std::string(
          "Audio = { PressButtonSound = function() SOUNDS = SOUNDS + 1 end }\n"
          "SOUNDS = 0; CLICKS = 0\n"
          "function OnClickBtn(w) CLICKS = CLICKS + 1 end\n"
          "Game = {}\n"
          "function Game.F0() end\n"
          "function Game.F1(a) end\n"
          "function Game.F2(a, b) end\n"
          "function Game.F3(a, b, c) end\n"
          "function Game.F4(a, b, c, d) end\n"
          "function Game.F5(a, b, c, d, e) end\n"
          "function Main() end");
    });
    engine::GameObject::Create("GameManager");
    manager = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    manager->InitStart();
    panel = engine::GameObject::Create("BenchPanel", true);
    behaviour = panel->AddComponent<script::LuaBehaviour>();
    button = engine::GameObject::Create("Btn", true);
    button->transform()->SetParent(panel->transform(), false);
    button->AddComponent<engine::Button>();
    behaviour->AddClick(button, manager->state()->GetFunction("OnClickBtn"), false);
  }
  ~Scene() {
    manager->Close();
    script::LuaLoader::SetSource({});
    script::LuaBehaviour::SetSoundIdReader({});
    core::Facade::ResetRegistryForTests();
    engine::Engine::Reset();
  }
  script::LuaManager* manager = nullptr;
  engine::GameObject* panel = nullptr;
  engine::GameObject* button = nullptr;
  script::LuaBehaviour* behaviour = nullptr;
};

void BM_ButtonClickScriptSound(benchmark::State& state) {
  Scene s;
  auto& click = s.button->GetComponent<engine::Button>()->onClick;
  click.Invoke();  // warm up the handler's first call
  for (auto _ : bench::Counted(state)) click.Invoke();
  if (s.manager->state()->GetGlobal("CLICKS").AsNumber() < 1) state.SkipWithError("handler not reached");
}
BENCHMARK(BM_ButtonClickScriptSound);

void BM_ButtonClickNativeSound(benchmark::State& state) {
  Scene s;
  // The widget carries a sound id: the sound goes to the audio layer (none
  // registered here), and the script sound function is not called.
  script::LuaBehaviour::SetSoundIdReader([](engine::GameObject*) { return 7; });
  auto& click = s.button->GetComponent<engine::Button>()->onClick;
  click.Invoke();
  for (auto _ : bench::Counted(state)) click.Invoke();
}
BENCHMARK(BM_ButtonClickNativeSound);

void BM_CallFunction(benchmark::State& state) {
  Scene s;
  const int n = static_cast<int>(state.range(0));
  static const char* names[] = {"Game.F0", "Game.F1", "Game.F2", "Game.F3", "Game.F4", "Game.F5"};
  std::vector<lua::Value> args;
  for (int i = 0; i < n; ++i) args.emplace_back(static_cast<double>(i));
  const std::string_view name = names[n];
  s.manager->CallFunction(name, args);
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(s.manager->CallFunction(name, args));
}
BENCHMARK(BM_CallFunction)->DenseRange(0, 5);

}  // namespace

ZQ_BENCH_MAIN();
