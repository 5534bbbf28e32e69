// One engine frame of a busy social scene: 200 dolls held by the scene's
// doll base, their models loaded through the resource manager's pooled
// actor loaders from bundles the packer made, every doll anchor moving and
// every model following its doll; an HP bar on each doll facing the main
// camera; 100 of the models casting the projected shadow; and 50 repeating
// timers of the scene firing on the frame clock. Beside it a plain loop
// doing the same placement, maths and countdowns on arrays with the same
// empty engine frame. Each reports the mean and the 99th percentile of a
// frame in nanoseconds; no measured loop may allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "battle/install.h"
#include "characters/doll_control.h"
#include "characters/install.h"
#include "characters/shadow_projector.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "scenes/social/hp_bar_follow.h"
#include "scenes/social/scene_doll_base.h"
#include "support/alloc_counter.h"
#include "support/frame_times.h"
#include "support/social_scene.h"
#include "support/asset_layer.h"
#include "support/scratch_dir.h"
#include "support/ratio.h"

namespace {

using engine::Bounds;
using engine::GameObject;
using engine::Vector3;

constexpr int kDolls = 200;
constexpr int kCasters = 100;
constexpr int kTimers = 50;
constexpr float kFrame = 1.0f / 30.0f;
const std::array<const char*, 4> kModels{"Role_Knight", "Role_Mage", "Monster_Bear", "Npc_Trader"};

// Times the frames of the measured loop (mean, p99, allocations) and counts
// the timer callbacks fired per frame.
template <class Frame>
void Measure(benchmark::State& state, Frame& frame, const std::int64_t& fired) {
  const std::int64_t before = fired;
  bench_support::FrameTimes times;
  for (auto _ : bench::Counted(state)) times.Time(frame);
  times.Report(state);
  state.counters["fired/frame"] =
      static_cast<double>(fired - before) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

using bench_support::Spot;
float Cooldown(int i) { return 0.1f * static_cast<float>(1 + i % 10); }

// A character model as the bundles ship it: the legacy animation with its
// clips, a skinned body with its box, the head socket and the blob shadow.
nlohmann::json ModelJson(const std::string& name) {
  const std::string base = name.substr(name.find('_') + 1);
  nlohmann::json clips = nlohmann::json::array();
  for (const char* c : {"Idle_01", "Run_01", "Hurt_01", "Atk_01", "Death_01", "Show_01"})
    clips.push_back({{"name", "Ani_" + base + "_" + c}, {"length", 1.0f}});
  return {{"name", name},
          {"components", {{{"type", "Animation"}, {"playAutomatically", false}, {"clips", clips}}}},
          {"children",
           {{{"name", "Body"},
             {"components",
              {{{"type", "SkinnedMeshRenderer"},
                {"material", "Skin"},
                {"bounds", {{"center", {0, 0.85, 0}}, {"size", {0.6, 1.7, 0.4}}}}}}},
             {"children", {{{"name", "Socket_Head"}}}}},
            {{"name", "Shadow"}, {"active", false}}}}};
}

// The models packed into one bundle each (named after the model in lower
// case) by the bundle packer, as the client ships them.
bool PackModels(const std::filesystem::path& dir) {
  for (const char* name : kModels) {
    std::string bundle = name;
    for (char& c : bundle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto file = dir / "res" / bundle / (std::string(name) + ".prefab.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << ModelJson(name).dump();
  }
  // The shared material of the dolls' render-texture images, as shipped.
  std::filesystem::create_directories(dir / "data/Resources/Material");
  std::ofstream(dir / "data/Resources/Material/UI_NoAlpha.mat.json")
      << R"({"shader": "UI/Default", "floats": {"_EnableMask": 0}})";
  assets::PackOptions o;
  o.outDir = (dir / "data").string();
  o.bundleRoots = {(dir / "res").string()};
  const assets::PackResult r = assets::PackBundles(o);
  if (!r.ok) std::fprintf(stderr, "packing failed: %s\n", r.errors.empty() ? "" : r.errors[0].c_str());
  return r.ok;
}

template <class F>
bool FramesUntil(F done, int maxFrames = 60) {
  for (int i = 0; i < maxFrames && !done(); ++i) engine::Engine::Get().Step(kFrame);
  return done();
}

// The client's resource and model layers over freshly packed bundles, the
// pools of the models made ahead as the scenes preload them.
bool BootModelLayers() {
  const std::filesystem::path& dir = bench_support::ScratchDir("zq_bench_social_frame_");
  static const bool packed = PackModels(dir);
  if (!packed) return false;
  engine::ResetWorld();
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetDataPath((dir / "data").string());
  engine::Application::SetPersistentDataPath((dir / "persist").string());
  assets::AssetBundleModule::SetReleaseMode(assets::AssetBundleReleaseMode::IMMEDIATELY);
  test_support::ResetAssetLayer();
  assets::InstallCoreServices();
  assets::AssetBundleModule::Initialize();
  GameObject::Create("GameManager");
  core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  characters::InstallCharacters();
  battle::InstallBattle();
  engine::Engine::Get().Step(kFrame);
  int made = 0;
  for (const char* name : kModels)
    assets::ResourceManager::LoadPrefabAsyncAndCreatePool(name, [&](core::GameObjectPool* p) { made += p != nullptr; });
  return FramesUntil([&] { return made == static_cast<int>(kModels.size()); });
}

// A scene controller that opens its doll base's doll creation.
struct SceneCtrl : scenes::SceneDollBase {
  using SceneDollBase::GetOrCreateDoll;
};

void BM_SocialFrame200Dolls(benchmark::State& state) {
  if (!BootModelLayers()) {
    state.SkipWithError("the model layers did not boot");
    return;
  }
  characters::ShadowProjector* projector = bench_support::MakeCameraLightAndShadow();

  auto* ctrl = GameObject::Create("SceneCtrl")->AddComponent<SceneCtrl>();
  GameObject* root = GameObject::Create("CharRoot");
  int loaded = 0;
  std::vector<characters::DollControl*> dolls;
  for (int i = 0; i < kDolls; ++i) {
    characters::DollControl* doll = ctrl->GetOrCreateDoll(
        kModels[static_cast<std::size_t>(i) % kModels.size()], 100, "Char" + std::to_string(i), root->transform(),
        Spot(i, 0.0f), characters::DollTypeEnum::OtherPlayer, false, false, false,
        [&](characters::DollControl*) { ++loaded; });
    GameObject* bar = GameObject::Create("HpBar");
    bar->transform()->SetParent(doll->transform());
    bar->AddComponent<scenes::HpBarFollow3DGameObject>()->SetTransformOffset({0, 2, 0});
    dolls.push_back(doll);
  }
  if (!FramesUntil([&] { return loaded == kDolls; })) {
    state.SkipWithError("the dolls' models did not arrive");
    return;
  }
  for (int i = 0; i < kCasters; ++i)
    characters::ShadowProjector::AddShadowCasterList(dolls[static_cast<std::size_t>(i)]->ModelObj(), true, i == 0);
  std::int64_t fired = 0;
  for (int i = 0; i < kTimers; ++i) ctrl->SetCDTimeCallback(Cooldown(i), [&fired] { ++fired; });

  float t = 0.0f;
  auto frame = [&] {
    t += kFrame;
    for (int i = 0; i < kDolls; ++i) dolls[static_cast<std::size_t>(i)]->transform()->SetPosition(Spot(i, t));
    engine::Engine::Get().Step(kFrame);
  };
  for (int i = 0; i < 30; ++i) frame();  // the shadow texture, the log's entries, every timer once
  Measure(state, frame, fired);
  // The models followed their dolls to the last frame's spots.
  for (characters::DollControl* doll : dolls)
    if (glm::distance(doll->ModelObj()->transform()->position(), doll->transform()->position()) > 1e-4f)
      state.SkipWithError("a model did not follow its doll");
  benchmark::DoNotOptimize(projector->shadowCamera()->orthographicSize);
  engine::ResetWorld();
}
BENCHMARK(BM_SocialFrame200Dolls);

// The same work on plain arrays: anchors moved and models copied onto them,
// bars placed, faced and sized, the casters' boxes joined and the light
// camera fitted to the box's corners, 50 repeating countdowns; the same
// empty engine frame.
void BM_PlainLoopSocialFrame(benchmark::State& state) {
  engine::Engine::Reset();
  const engine::Quaternion camRot = engine::Euler(bench_support::kMainCameraEuler);
  struct Doll {
    Vector3 anchor{0.0f}, model{0.0f}, modelScale{1.0f};
    engine::Quaternion modelRot{1, 0, 0, 0};
    Vector3 bar{0.0f};
    engine::Quaternion barRot{1, 0, 0, 0};
    float barScale = 1.0f;
  };
  struct Countdown {
    float cooldown = 0.0f, elapsed = 0.0f;
  };
  std::vector<Doll> dolls(kDolls);
  std::vector<Countdown> timers(kTimers);
  for (int i = 0; i < kTimers; ++i) timers[static_cast<std::size_t>(i)] = {Cooldown(i), Cooldown(i)};
  const Bounds& local = bench_support::kCasterBox;
  float t = 0.0f;
  float fitted = 0.0f;
  std::int64_t fired = 0;
  auto frame = [&] {
    t += kFrame;
    for (int i = 0; i < kDolls; ++i) dolls[static_cast<std::size_t>(i)].anchor = Spot(i, t);
    for (Doll& d : dolls) {
      d.model = d.anchor;
      d.modelRot = engine::Quaternion(1, 0, 0, 0);
      d.modelScale = Vector3(1.0f);
      d.barRot = camRot;
      d.bar = d.anchor + Vector3(0, 2, 0);
      d.barScale = bench_support::PlainBarScale(d.bar);
    }
    Bounds box{local.center + dolls[0].model, local.extents};
    for (int i = 1; i < kCasters; ++i)
      box.Encapsulate(Bounds{local.center + dolls[static_cast<std::size_t>(i)].model, local.extents});
    fitted = bench_support::PlainShadowFit(box);
    for (Countdown& c : timers) {
      while (c.elapsed + 0.0001f >= c.cooldown) {
        c.elapsed -= c.cooldown;
        ++fired;
      }
      c.elapsed += kFrame;
    }
    benchmark::DoNotOptimize(dolls.data());
    benchmark::DoNotOptimize(fitted);
    benchmark::DoNotOptimize(fired);
    engine::Engine::Get().Step(kFrame);
  };
  frame();
  Measure(state, frame, fired);
  engine::Engine::Reset();
}
BENCHMARK(BM_PlainLoopSocialFrame);

}  // namespace

ZQ_BENCH_RATIO(BM_SocialFrame200Dolls, BM_PlainLoopSocialFrame);
ZQ_BENCH_MAIN();
