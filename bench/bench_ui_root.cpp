// Frames of a screen that leans on the UI root's per-frame parts: texts
// anchored to moving 3D targets, the layout readout, colour tweens and toasts
// that are still playing. The steady state must allocate nothing
// (allocs/iter reads 0).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/panel_manager.h"
#include "support/alloc_counter.h"
#include "ui/root/tools/ui_message_info_update.h"
#include "ui/root/widgets/ui_test_full_panel.h"
#include "ui/root/widgets/ui_world_text_update.h"
#include "ui/tween/ui_tween_color.h"
#include "support/ratio.h"

namespace {

using engine::GameObject;

// Times engine steps over a screen whose labels follow 3D targets while the main camera slides
// sideways. BuildScreen resets the engine and the panel manager, makes both cameras, then adds the
// labels, a readout panel, running tweens and toasts. The benchmark's argument sets only the
// number of labels, so its three sizes show how the cost grows with them while the rest stays
// fixed.
engine::Camera* Cam(const char* name, const char* tag, engine::Vector3 pos, bool ortho) {
  GameObject* go = GameObject::Create(name);
  go->SetTag(tag);
  go->transform()->SetPosition(pos);
  auto* c = go->AddComponent<engine::Camera>();
  c->orthographic = ortho;
  // Half the height of an orthographic view: 7.5 units over the 750-pixel screen gives 100 pixels
  // a unit. The perspective main camera is given the value too, but does not use it for its
  // projection.
  c->orthographicSize = 3.75f;
  return c;
}

void BuildScreen(int texts) {
  engine::Engine::Reset();
  script::PanelManager::ResetForTests();
  engine::Screen::SetResolution(1334, 750);
  Cam("Main", "MainCamera", {0, 0, -10}, false);
  engine::Camera* ui = Cam("UICamera", "GuiCamera", {0, 0, -1000}, true);
  // The second callback holds a bare pointer to this screen's camera, so it must not outlive the
  // screen; BM_UiRootFrame clears both callbacks when it is done.
  script::PanelManager::SetUiRoot([] {}, [ui] { return ui; });
  for (int i = 0; i < texts; ++i) {
    GameObject* target = GameObject::Create("Actor");
    // Targets stand in rows of ten going away from the camera: number 37 is at x 7, z 3. With 1000
    // labels the last row is at z 99.
    target->transform()->SetPosition({static_cast<float>(i % 10), 0.0f, static_cast<float>(i / 10)});
    GameObject* label = GameObject::Create("Name", true);
    label->AddComponent<engine::Text>()->set_text("name");
    auto* w = label->AddComponent<ui::UI_WorldText_Update>();
    w->target.set(target->transform());
    w->offset = {0.0f, 0.3f, 0.0f};
  }
  GameObject* panel = GameObject::Create("UI_TestFull_Panel", true);
  GameObject* desc = GameObject::Create("Text_Desc", true);
  desc->transform()->SetParent(panel->transform(), false);
  auto* descText = desc->AddComponent<engine::Text>();
  GameObject* close = GameObject::Create("Button_Close", true);
  close->transform()->SetParent(panel->transform(), false);
  close->AddComponent<engine::Image>();
  auto* button = close->AddComponent<engine::Button>();
  auto* readout = panel->AddComponent<ui::UI_TestFull_Panel>();
  // The panel's references are filled in after the component is added but before the first step
  // below.
  readout->Text_Desc.set(descText);
  readout->Button_Close.set(button);
  for (int i = 0; i < 10; ++i) {
    GameObject* img = GameObject::Create("Fading", true);
    img->AddComponent<engine::Image>();
    // At 1/60 a step, a duration of 1.0e6 lasts some 60 million frames, so the tween is still
    // running throughout the counted loop. The toasts' clip is as long for the same reason.
    ui::UiTweenColor::Begin(img, {0, 0, 0, 0}, {0, 0, 0, 1}, 1.0e6f, 0.0f);
  }
  for (int i = 0; i < 5; ++i) {
    GameObject* toast = GameObject::Create("Toast", true);
    toast->AddComponent<engine::Text>();
    auto* anim = toast->AddComponent<engine::Animation>();
    auto clip = std::make_shared<engine::AnimationClip>("show", 1.0e6f);
    anim->AddClip(clip, "show");
    anim->set_clip(clip);
    auto* t = toast->AddComponent<ui::UI_MessageInfo_Update>();
    t->m_ani.set(anim);
    t->SetMessageInfoText("Saved");
  }
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
}

void BM_UiRootFrame(benchmark::State& state) {
  BuildScreen(static_cast<int>(state.range(0)));
  // Looked up once, outside the loop, so the search for the main camera is not timed.
  engine::Transform* main = engine::Camera::main()->transform();
  float x = 0.0f;
  for (auto _ : bench::Counted(state)) {
    x += 0.001f;
    main->SetPosition({x, 0.0f, -10.0f});  // every anchored text moves
    engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // An item is one label in one frame: 500 frames with 100 labels count as 50000, which makes the
  // rates of the three sizes comparable.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  script::PanelManager::SetUiRoot({}, {});
}
BENCHMARK(BM_UiRootFrame)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

ZQ_BENCH_MAIN();
