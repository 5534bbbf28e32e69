// Interaction and rich-text widgets against the raw work:
// - 200 speech bubbles placed in one frame (anchor, view test, camera-facing
//   turn and depth scale) against the same screen points and scales computed
//   by hand with glm from the camera's matrices; the steady state allocates
//   nothing (allocs/iter reads 0);
// - an emoji text of 500 characters rebuilt (links, emoji quads, link
//   boxes) against the plain text layout of the same text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/install.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/inline_pic_text.h"
#include "ui/richtext/install.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Sets the number of heroes and the size of the arrays in RawPoints, so both loops cover the same
// count.
constexpr int kBubbles = 200;

// Entry i of bubbles and of anchors belongs to the same hero. The pointers are borrowed: nothing
// here deletes them, and they are not used once the benchmark has reset the world.
struct BubbleWorld {
  engine::Camera* cam = nullptr;
  std::vector<ui::BubbleInfo*> bubbles;
  std::vector<engine::Transform*> anchors;
};

// Both bubble benchmarks call this, so they measure the same scene. The hooks are in place before
// the first bubble gets its text.
BubbleWorld BuildBubbles() {
  engine::ResetWorld();
  ui::RegisterInteractionComponents();
  std::ifstream f(std::string(ZQ_SOURCE_DIR) + "/data/bundles/ui_bubbleword_item/UI_BubbleWord_Item.prefab.json");
  const std::string text((std::istreambuf_iterator<char>(f)), {});
  auto tpl = engine::Template::Parse(text, "UI_BubbleWord_Item");
  // When parsing yields no template the asset is null, and the hook below hands that null on.
  std::shared_ptr<engine::Asset> asset =
      tpl ? std::make_shared<engine::TemplateAsset>("UI_BubbleWord_Item", std::move(*tpl)) : nullptr;
  // The lambda holds its own shared_ptr, so the template outlives this function. It ignores the
  // requested name and calls done before it returns, so no load is left pending.
  ui::BubbleInfo::hooks().loadTemplate = [asset](const std::string&, auto done) {
    done(asset);
    return 1;
  };
  BubbleWorld w;
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  w.cam = camObj->AddComponent<engine::Camera>();
  w.cam->set_aspect(16.0f / 9.0f);
  camObj->transform()->SetPosition(Vector3(0, 5, -10));
  // Captures the camera pointer by value, because a reference to the local w would dangle after
  // the return.
  ui::BubbleInfo::hooks().currentCamera = [cam = w.cam] { return cam; };
  for (int i = 0; i < kBubbles; ++i) {
    GameObject* hero = GameObject::Create("Hero");
    // Rows of 20 heroes, one unit apart in x and two in z: hero 47 is in column 7 of row 2 and
    // stands at (-3, 0, 4).
    hero->transform()->SetPosition(Vector3(static_cast<float>(i % 20) - 10.0f, 0, static_cast<float>(i / 20) * 2.0f));
    auto* b = hero->AddComponent<ui::BubbleInfo>();
    b->EBubbleType = ui::BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD;
    // This offset and the view length below are repeated as literals in ComputeByHand; change them
    // together or the two loops stop doing the same work.
    b->UIOffset = Vector3(0, 2, 0);
    b->CheckCameraCanViewLength = 40.0f;
    b->RotateSameCamera = true;
    b->SetText("hi", "");
    w.bubbles.push_back(b);
    w.anchors.push_back(hero->transform());
  }
  // These frames run before any timing, so what the engine does in them stays out of the measured
  // loop.
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  return w;
}

void BM_Bubbles_Place200(benchmark::State& state) {
  BubbleWorld w = BuildBubbles();
  for (auto _ : bench::Counted(state)) {
    // Calls the placement directly instead of stepping the engine, so the rest of a frame is not
    // timed.
    for (ui::BubbleInfo* b : w.bubbles) b->Place3DUI();
    benchmark::ClobberMemory();
  }
  engine::ResetWorld();
}
BENCHMARK(BM_Bubbles_Place200);

// The same per-bubble work by hand: the point above the anchor, the two
// probe points projected through the camera's view-projection, the
// in-front and distance tests, and the depth scale.
struct RawPoints {
  // Both arrays get their full size here, so ComputeByHand only writes by index and never grows
  // them.
  std::vector<Vector3> out = std::vector<Vector3>(kBubbles);
  std::vector<float> scales = std::vector<float>(kBubbles);
};

void ComputeByHand(const BubbleWorld& w, RawPoints& r) {
  const engine::Transform* ct = w.cam->transform();
  // Computed once per pass and shared by all the bubbles, as are the camera's position and axes.
  const glm::mat4 vp = w.cam->projectionMatrix() * w.cam->worldToCameraMatrix();
  const Vector3 camPos = ct->position();
  const Vector3 fwd = glm::normalize(ct->forward());
  const Vector3 right = ct->right();
  for (int i = 0; i < kBubbles; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const Vector3 p = w.anchors[at]->position() + Vector3(0, 2, 0);
    const glm::vec4 l = vp * glm::vec4(p - right * 0.1f, 1.0f);
    const glm::vec4 rr = vp * glm::vec4(p + right * 0.1f, 1.0f);
    // Divides by w and maps -1..1 to 0..1 across the screen: x 3 with w 6 gives 0.5, then 0.75.
    const float lx = l.x / l.w * 0.5f + 0.5f;
    const float rx = rr.x / rr.w * 0.5f + 0.5f;
    const Vector3 to = p - camPos;
    const float len = glm::length(to);
    // One probe inside is enough, so a bubble across the screen's edge (-0.01 and 0.02) still
    // counts. Only the horizontal position is tested.
    const bool inView = (lx >= 0 && lx <= 1) || (rx >= 0 && rx <= 1);
    // The dot product is needed besides inView: behind the camera w is negative, and the divide
    // can still land between 0 and 1.
    const bool seen = glm::dot(fwd, to / len) > 0.0f && inView && len <= 40.0f;
    r.out[at] = seen ? p : Vector3(0);
    // Uses depth along the view direction, not the distance: a point 10 units ahead gets 0.5
    // however far it is to the side.
    r.scales[at] = std::fabs(glm::dot(fwd, to)) * 0.05f;
  }
}

void BM_Raw_ScreenPoints200(benchmark::State& state) {
  BubbleWorld w = BuildBubbles();
  RawPoints r;
  for (auto _ : bench::Counted(state)) {
    ComputeByHand(w, r);
    benchmark::DoNotOptimize(r.out.data());
    benchmark::DoNotOptimize(r.scales.data());
  }
  engine::ResetWorld();
}
BENCHMARK(BM_Raw_ScreenPoints200);
ZQ_BENCH_RATIO(BM_Bubbles_Place200, BM_Raw_ScreenPoints200);

// 500 characters: words, a link now and then and known emoji names.
std::string EmojiSource() {
  std::string s;
  const char* parts[] = {"hello ", "[smile]", "world ", "<a href=https://example.org>news</a> ", "[k]", "ab cd "};
  // Whole parts are added until 500 is reached, then the surplus is cut. One round is 65
  // characters, so seven rounds make 455 and the eighth is cut inside its link tag.
  for (int i = 0; s.size() < 500; ++i) s += parts[i % 6];
  return s.substr(0, 500);
}

struct EmojiWorld {
  ui::EmojiText* text = nullptr;
};

EmojiWorld BuildEmoji() {
  engine::ResetWorld();
  ui::RegisterRichTextComponents();
  ui::EmojiConfigUtils::Index index;
  std::string error;
  // The keys must match the names EmojiSource writes, brackets included.
  ui::EmojiConfigUtils::Parse(R"([{"Key":"[smile]","X":0,"Y":0.75,"Size":0.25},{"Key":"[k]","X":0.25,"Y":0.75,"Size":0.25}])",
                              index, error);
  ui::EmojiConfigUtils::SetIndex(std::move(index));
  GameObject* canvas = GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  GameObject* go = GameObject::Create("Text", true);
  go->transform()->SetParent(canvas->transform(), false);
  go->rectTransform()->SetSizeDelta(engine::Vector2(800, 600));
  EmojiWorld w;
  w.text = go->AddComponent<ui::EmojiText>();
  w.text->fontSize = 20;
  w.text->IsHandleHref = true;
  w.text->set_text(EmojiSource());
  // Asks for the mesh once here, so the first build falls outside the timed loops.
  w.text->mesh();
  return w;
}

void BM_EmojiText_Rebuild500(benchmark::State& state) {
  EmojiWorld w = BuildEmoji();
  for (auto _ : bench::Counted(state)) {
    // Marks the vertices stale on every pass, so that the mesh call below has a rebuild to do.
    w.text->SetVerticesDirty();
    benchmark::DoNotOptimize(w.text->mesh().vertices().data());
  }
  engine::ResetWorld();
}
BENCHMARK(BM_EmojiText_Rebuild500);

void BM_Raw_PlainLayout500(benchmark::State& state) {
  // The emoji text is built here too, since the plain layout takes its settings and its string
  // from it.
  EmojiWorld w = BuildEmoji();
  const engine::TextGeneration g = w.text->generationSettings();
  // The text as it is laid out: the link markup gone, names as written.
  const std::string shown = w.text->displayText();
  // Declared outside the loop so that one vector serves every pass.
  std::vector<Vector3> quads;
  for (auto _ : bench::Counted(state)) {
    engine::TextLayout::Generate(shown, g, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  engine::ResetWorld();
}
BENCHMARK(BM_Raw_PlainLayout500);
ZQ_BENCH_RATIO(BM_EmojiText_Rebuild500, BM_Raw_PlainLayout500);

}  // namespace

ZQ_BENCH_MAIN();
