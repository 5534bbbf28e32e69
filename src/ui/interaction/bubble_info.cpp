#include "ui/interaction/bubble_info.h"

#include <array>

#include "engine/objects/object.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"

namespace ui {

namespace {

struct Shared {
  engine::Ref<engine::GameObject> canvasObj;
  // Bubbles show unless something hid them.
  bool show = true;
  int live = 0;
};

Shared& S() {
  static Shared s;
  return s;
}

// The node a bubble that follows the head mark stands on: the first
// descendant named "HeadMark", depth first.
engine::Transform* FindHeadMark(engine::Transform* t) {
  for (int i = 0; i < t->childCount(); ++i) {
    engine::Transform* c = t->GetChild(i);
    if (c->gameObject()->name() == "HeadMark") return c;
    if (engine::Transform* deeper = FindHeadMark(c)) return deeper;
  }
  return nullptr;
}

engine::GameObject* MakeLabel(const char* name, engine::GameObject* parent) {
  engine::GameObject* go = engine::GameObject::Create(name, true);
  go->transform()->SetParent(parent->transform(), false);
  go->AddComponent<engine::Text>();
  return go;
}

void ShowLabel(engine::GameObject* label, const std::string& text) {
  if (!label) return;
  if (auto* t = label->GetComponent<engine::Text>()) t->set_text(text);
  label->SetActive(!text.empty());
}

}  // namespace

std::string BubbleInfo::UIName(BubbbleTypeEnum type) {
  static const std::array<const char*, 6> kNames{"Bubble_Info",        "Bubble_PlayerName", "Bubble_Word",
                                                 "Bubble_OrbeltTitle", "Bubble_Custom",     "Bubble_DrawCard"};
  const auto i = static_cast<std::size_t>(type);
  return i < kNames.size() ? kNames[i] : "Bubble";
}

int BubbleInfo::LiveCount() { return S().live; }

void BubbleInfo::Start() { BuildUI(); }

void BubbleInfo::BuildUI() {
  if (builtType_ != BubbbleTypeEnum::Num) return;  // built once, for the kind held at start
  builtType_ = EBubbleType;
  engine::GameObject* go = engine::GameObject::Create(UIName(EBubbleType), true);
  if (engine::GameObject* canvas = S().canvasObj.get()) go->transform()->SetParent(canvas->transform(), false);
  ui_ = go;
  titleObj_ = MakeLabel("Title", go);
  messageObj_ = MakeLabel("Message", go);
  if (!listed_) {
    listed_ = true;
    ++S().live;
  }
  go->SetActive(show_);
  ShowTexts();
  Place();
}

void BubbleInfo::ShowTexts() {
  ShowLabel(titleObj_.get(), title_);
  ShowLabel(messageObj_.get(), message_);
}

void BubbleInfo::SetText(const std::string& title, const std::string& message) {
  title_ = title;
  message_ = message;
  if (ui_) ShowTexts();
}

void BubbleInfo::SetTransToHeadMarkPos(bool on) {
  headMark_ = on;
  follow_.reset();
  if (on) follow_ = FindHeadMark(transform());
}

void BubbleInfo::Set3DUIShowState(bool show) {
  show_ = show;
  if (engine::GameObject* go = ui_.get()) go->SetActive(show);
}

void BubbleInfo::Place() {
  engine::GameObject* go = ui_.get();
  if (!go) return;
  // The head mark may arrive with the model after the bubble was told to follow it.
  if (headMark_ && !follow_) follow_ = FindHeadMark(transform());
  const engine::Transform* at = follow_ ? follow_.get() : transform();
  go->transform()->SetPosition(at->position() + UIOffset);
  if (!RotateSameCamera) go->transform()->SetRotation(transform()->rotation());
}

void BubbleInfo::LateUpdate() { Place(); }

void BubbleInfo::Release3DUI(bool delayed) {
  if (engine::GameObject* go = ui_.get()) engine::Object::Destroy(go, delayed ? 1.0f : 0.0f);
  ui_.reset();
  titleObj_.reset();
  messageObj_.reset();
  if (listed_) {
    listed_ = false;
    --S().live;
  }
}

void BubbleInfo::OnDestroy() {
  // The UI belongs to the bubble: it goes with it (at the end of the frame).
  Release3DUI(false);
}

void BubbleInfo::SetUICanvas3DObjShow(bool show) {
  S().show = show;
  if (engine::GameObject* go = S().canvasObj.get()) go->SetActive(show);
}

bool BubbleInfo::UICanvas3DObjShow() { return S().show; }

void BubbleInfo::SetUICanvas3DObj(engine::GameObject* canvasObj) {
  S().canvasObj = engine::Ref<engine::GameObject>(canvasObj);
  if (canvasObj) canvasObj->SetActive(S().show);
}

engine::GameObject* BubbleInfo::UICanvas3DObj() { return S().canvasObj.get(); }

void BubbleInfo::ResetForTests() { S() = Shared{}; }

namespace {
// The shared bubble.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "ui::BubbleInfo", engine::reset_rank::kUi, [] { BubbleInfo::ResetForTests(); }};
}  // namespace

}  // namespace ui
