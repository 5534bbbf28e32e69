// The captured-screen switch's frame cost: a frame in which a transition
// is started (the capture of a UI camera and a scene camera into a 568 x 320
// texture, the cut-screen and door shown, the timers set) and its end step
// runs, against the same frame doing that capture by hand (a render texture,
// both cameras rendered into it, released); and an idle frame of the host
// with no transition, which must allocate nothing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "ui/transitions/ui_switch_screen_update.h"
#include "ui/tween/ui_root_access.h"

namespace {

using ui::UI_SwitchScreen_Update;
constexpr float kDt = 1.0f / 60.0f;

const char* kCutScreen = R"({"name":"Cut_Screen","components":[{"type":"Animation","playAutomatically":false,
  "clip":"Cut_Screen","clips":[{"name":"Cut_Screen","length":1.2,"wrapMode":1}]}],
  "children":[{"name":"Mesh","components":[{"type":"SkinnedMeshRenderer"}]}]})";

class UiCamera : public ui::UiRootAccess {
 public:
  engine::Camera* camera = nullptr;
  float ScreenWidthScale() override { return 1.0f; }
  float ScreenHeightScale() override { return 1.0f; }
  engine::Camera* UICamera() override { return camera; }
};

// Bundles of the two templates in a temporary data folder, a UI camera and
// a scene camera, and a host whose templates have arrived.
struct World {
  std::filesystem::path dir;
  UiCamera access;
  engine::Camera* scene = nullptr;

  World() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("zq_bench_switch_" + std::to_string(rd()));
    std::filesystem::create_directories(dir / "data/Android");
    engine::ResetWorld();
    engine::Screen::SetResolution(1920, 1080);
    engine::Application::SetDataPath((dir / "data").string());
    engine::Application::SetPersistentDataPath((dir / "persist").string());
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    assets::AssetBundleManifest m;
    m.AddBundle("cut_screen", {});
    m.AddBundle("door_201", {});
    assets::BundleWriter cut("cut_screen", false);
    cut.AddAsset("Cut_Screen", "template", kCutScreen);
    cut.Write((dir / "data/Android/cut_screen").string());
    assets::BundleWriter door("door_201", false);
    door.AddAsset("Door_201", "template", R"({"name":"Door_201"})");
    door.Write((dir / "data/Android/door_201").string());
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
    mw.Write((dir / "data/Android/Android").string());
    assets::AssetBundleModule::Initialize();

    engine::GameObject* root = engine::GameObject::Create("GUIRoot", true);
    engine::GameObject* camObj = engine::GameObject::Create("UICamera", true);
    camObj->transform()->SetParent(root->transform(), false);
    access.camera = camObj->AddComponent<engine::Camera>();
    access.camera->orthographic = true;
    access.camera->clearFlags = engine::CameraClearFlags::Depth;
    ui::UiRootAccess::Set(&access);
    scene = engine::GameObject::Create("SceneCam")->AddComponent<engine::Camera>();
    scene->clearFlags = engine::CameraClearFlags::SolidColor;

    UI_SwitchScreen_Update* sw = UI_SwitchScreen_Update::Instance();
    for (int i = 0; i < 60 && !UI_SwitchScreen_Update::CutScreenObject(); ++i) Frame();
    sw->AddCamera(access.camera);
    sw->AddCamera(scene);
    for (int i = 0; i < 10; ++i) Frame();
  }
  ~World() {
    UI_SwitchScreen_Update::ReleaseAll();
    ui::UiRootAccess::Set(nullptr);
    engine::ResetWorld();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static void Frame() { engine::Engine::Get().Step(kDt); }
};

void BM_SwitchTransitionFrame(benchmark::State& state) {
  World w;
  UI_SwitchScreen_Update* sw = UI_SwitchScreen_Update::Instance();
  int done = 0;
  for (auto _ : bench::Counted(state)) {
    // Clip 1.2 s + hold -1.21 s after the 0.01 s delay: the end step and
    // the clip's start both come in the next frame.
    sw->DoCaptureAndPlay(0.0f, -1.21f, false, [&done] { ++done; });
    World::Frame();
  }
  benchmark::DoNotOptimize(done);
  if (done != static_cast<int>(state.iterations())) state.SkipWithError("a transition did not end in its frame");
}

void BM_HandCaptureFrame(benchmark::State& state) {
  World w;
  for (auto _ : bench::Counted(state)) {
    auto rt = std::make_shared<engine::RenderTexture>(568, 320, 24);
    engine::RenderTargets::SetActive(rt);
    for (engine::Camera* cam : {w.scene, w.access.camera}) {
      cam->set_targetTexture(rt);
      cam->Render();
      cam->set_targetTexture(nullptr);
    }
    engine::RenderTargets::SetActive(nullptr);
    engine::RenderTargets::Release(*rt);
    World::Frame();
  }
}

void BM_SwitchIdleFrame(benchmark::State& state) {
  World w;
  for (int i = 0; i < 10; ++i) World::Frame();
  for (auto _ : bench::Counted(state)) World::Frame();
}

}  // namespace

BENCHMARK(BM_SwitchTransitionFrame);
BENCHMARK(BM_HandCaptureFrame);
BENCHMARK(BM_SwitchIdleFrame);
ZQ_BENCH_RATIO(BM_SwitchTransitionFrame, BM_HandCaptureFrame);
ZQ_BENCH_MAIN();
