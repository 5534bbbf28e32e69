// Frames of a UI screen with pointer input and animated state holders: the
// steady state must allocate nothing (allocs/iter reads 0).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using engine::GameObject;

// Times engine steps over one scroll-view screen: left idle, dragged by a held pointer, and with
// one button pressed and released in turn. Two more benchmarks raise an event and call the same
// callbacks from a bare vector, and are paired as a ratio. The screen benchmarks share the
// process-wide engine and input, so BuildScreen resets both before it builds. Unmeasured frames
// then run before the counted loop, which keeps first-time allocations out of the figures.
GameObject* Rect(GameObject* parent, const char* name, engine::Vector2 pos, engine::Vector2 size) {
  GameObject* go = GameObject::Create(name, true);
  go->transform()->SetParent(parent->transform(), false);
  go->rectTransform()->SetAnchoredPosition(pos);
  go->rectTransform()->SetSizeDelta(size);
  return go;
}

std::shared_ptr<engine::Sprite> Sprite(const char* name) {
  auto s = std::make_shared<engine::Sprite>(name);
  s->texture = name;
  s->textureAsset = std::make_shared<engine::Texture2D>(16, 16);
  s->rect = {0.0f, 0.0f, 16.0f, 16.0f};
  return s;
}

// Filled only by BuildScreen(true) and emptied at the start of every build, so pointers into an
// earlier screen are not carried into the next. BM_ButtonPressFrame walks it to find its button.
std::vector<engine::Image*> g_swapImages;  // the sprite-swap buttons' images

// A laid-out list of 100 buttons in a scroll view, plus animated, emitting
// and playing objects; with `swap`, the buttons swap sprites by their state.
void BuildScreen(bool swap = false) {
  g_swapImages.clear();
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::Screen::SetResolution(1280, 720);
  GameObject* root = GameObject::Create("Canvas", true);
  root->AddComponent<engine::Canvas>();
  root->AddComponent<engine::GraphicRaycaster>();
  GameObject* view = Rect(root, "View", {0, 0}, {400, 600});
  view->AddComponent<engine::Image>();
  view->AddComponent<engine::RectMask2D>();
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->horizontal = false;
  // An item takes 80 units of the column, 70 of its own height and 10 of spacing, so 100 items
  // come to 8000. The view is 600 high, which leaves most of them outside the mask.
  GameObject* content = Rect(view, "Content", {0, 0}, {400, 100 * 80});
  scroll->set_content(content->rectTransform());
  auto* column = content->AddComponent<engine::VerticalLayoutGroup>();
  column->childControlHeight = column->childForceExpandHeight = false;
  column->spacing = 10;
  content->AddComponent<engine::ContentSizeFitter>()->verticalFit =
      engine::ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 100; ++i) {
    GameObject* b = Rect(content, "Item", {0, 4000.0f - 80.0f * static_cast<float>(i)}, {380, 70});
    auto* image = b->AddComponent<engine::Image>();
    auto* button = b->AddComponent<engine::Button>();
    button->onClick.AddListener([] {});
    if (swap) {
      // Made once, on the first pass with swap set, and shared by all the buttons and by later
      // builds. A state change therefore picks another existing sprite and does not create one.
      static const auto normal = Sprite("normal"), highlighted = Sprite("highlighted"), pressed = Sprite("pressed");
      image->set_sprite(normal);
      button->transition = engine::Selectable::Transition::SpriteSwap;
      button->set_targetGraphic(image);
      button->set_spriteState({highlighted, pressed, nullptr});
      g_swapImages.push_back(image);
    }
    Rect(b, "Label", {0, 0}, {300, 40})->AddComponent<engine::Text>()->set_text("item");
  }
  for (int i = 0; i < 20; ++i) {
    GameObject* actor = GameObject::Create("Actor");
    auto* anim = actor->AddComponent<engine::Animation>();
    auto clip = std::make_shared<engine::AnimationClip>("idle", 1.0f);
    clip->wrapMode = engine::WrapMode::Loop;
    // The clip loops every second, so at 60 steps a second playback crosses the event's time about
    // once in 60 frames. A long run includes that work too.
    clip->AddEvent({0.5f, "Step", "", 0, 0});
    anim->AddClip(clip, "idle");
    anim->Play("idle");
    actor->AddComponent<engine::ParticleSystem>();
    auto* audio = actor->AddComponent<engine::AudioSource>();
    audio->clip = std::make_shared<engine::AudioClip>("loop", 3.0f);
    audio->loop = true;
    audio->Play();
    actor->AddComponent<engine::Animator>()->AddState("Idle", 1.0f, true);
  }
  // Callers get a screen that has already been stepped and laid out; BM_ButtonPressFrame reads
  // button positions right after this.
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
}

// No input arrives and nothing is changed from outside between steps, so this is the cost of the
// screen's own animation, particles, audio and UI upkeep.
void BM_IdleFrame(benchmark::State& state) {
  BuildScreen();
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(1.0f / 60.0f);
}
BENCHMARK(BM_IdleFrame);

void BM_DragFrame(benchmark::State& state) {
  BuildScreen();
  // The pointer goes down once, at the centre of the 1280x720 screen, and is not released, so the
  // counted frames are all moves of a held pointer. The press gets a step of its own before the
  // first move.
  engine::Input::InjectPointerDown(0, {640, 360});
  engine::Engine::Get().Step(1.0f / 60.0f);
  float y = 360.0f;
  float dir = 1.0f;
  // Warm up: the first drag frames size the pointer's lists.
  for (int i = 0; i < 50; ++i) {
    y += dir * 3.0f;
    engine::Input::InjectPointerMove(0, {640, y});
    engine::Engine::Get().Step(1.0f / 60.0f);
  }
  for (auto _ : bench::Counted(state)) {
    y += dir * 3.0f;
    // The warm-up leaves y at 510, and from there it swings between 603 and 117. One step back
    // from either end gives 600 or 120, which the strict comparisons accept, so the direction does
    // not flip twice in a row.
    if (y > 600.0f || y < 120.0f) dir = -dir;
    engine::Input::InjectPointerMove(0, {640, y});
    engine::Engine::Get().Step(1.0f / 60.0f);
  }
}
BENCHMARK(BM_DragFrame);

// The same screen, one button pressed and released in turn: with argument
// 1 the buttons swap sprites by their state, and the pressed one's look
// changes every frame; with 0 they are plain (nothing to redraw).
void BM_ButtonPressFrame(benchmark::State& state) {
  const bool swap = state.range(0) != 0;
  // Built with sprites for both arguments, because only this build fills g_swapImages. The two
  // runs then differ only in the buttons' transition.
  BuildScreen(true);
  if (!swap)
    for (engine::Image* image : g_swapImages)
      image->GetComponent<engine::Button>()->transition = engine::Selectable::Transition::ColorTint;
  // The first button whose centre the pointer reaches (the view hides most).
  engine::Image* target = nullptr;
  engine::Vector2 at(0.0f);
  for (engine::Image* image : g_swapImages) {
    at = engine::RectTransformUtility::WorldToScreenPoint(nullptr, image->transform()->position());
    const engine::GameObject* hit = engine::Input::RaycastUI(at);
    // The ray may meet the label lying over the button instead of the button's own image, so a
    // direct child of the image's object counts as a hit too.
    if (hit && (hit == image->gameObject() || hit->transform()->parent() == image->transform())) {
      target = image;
      break;
    }
  }
  if (!target) {
    state.SkipWithError("no button lies under a pointer");
    return;
  }
  bool down = false;
  // One call is one frame with one input: a press if the button is up, a release if it is down.
  // The flag is captured by reference so the alternation carries on from the warm-up into the
  // counted loop.
  auto frame = [&down, at] {
    if (down) engine::Input::InjectPointerUp(0, at);
    else engine::Input::InjectPointerDown(0, at);
    down = !down;
    engine::Engine::Get().Step(1.0f / 60.0f);
  };
  // The count must be even: 50 calls end on a release, so the single call that follows is a press
  // and the check below sees the button held down. The counted loop then starts with a release.
  for (int i = 0; i < 50; ++i) frame();  // warm up
  frame();
  // With ColorTint the sprite must stay "normal" while pressed. Checking this before the timing
  // stops a press that missed the button from being reported as a result.
  if (target->overrideSprite()->name() != (swap ? "pressed" : "normal")) {
    state.SkipWithError("the pressed button does not show the sprite of its transition");
    return;
  }
  for (auto _ : bench::Counted(state)) frame();
}
BENCHMARK(BM_ButtonPressFrame)->Arg(0)->Arg(1);

// Raising a widget event with run-time and persistent listeners and a long text argument.
void BM_EventInvoke(benchmark::State& state) {
  engine::Event<const std::string&> ev;
  int sum = 0;
  for (int i = 0; i < 4; ++i) ev.AddListener([&sum](const std::string& s) { sum += static_cast<int>(s.size()); });
  ev.AddPersistentListener([&sum](const std::string&) { ++sum; });
  // At 57 characters the text needs heap storage, so a copy made on the way to a listener would
  // show up in allocs/iter.
  const std::string text = "a text longer than the small-string buffer of the library";
  for (auto _ : bench::Counted(state)) ev.Invoke(text);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EventInvoke);

// The same five callbacks as a bare vector of std::function.
void BM_RawFunctionCalls(benchmark::State& state) {
  std::vector<std::function<void(const std::string&)>> fns;
  int sum = 0;
  for (int i = 0; i < 4; ++i) fns.emplace_back([&sum](const std::string& s) { sum += static_cast<int>(s.size()); });
  // Same order and same work as the event's listeners: four add the text's length and the last
  // adds one, 229 a round, so the difference in time is the cost of dispatch.
  fns.emplace_back([&sum](const std::string&) { ++sum; });
  const std::string text = "a text longer than the small-string buffer of the library";
  for (auto _ : bench::Counted(state)) for (auto& f : fns) f(text);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RawFunctionCalls);

}  // namespace

ZQ_BENCH_RATIO(BM_EventInvoke, BM_RawFunctionCalls);
ZQ_BENCH_MAIN();
