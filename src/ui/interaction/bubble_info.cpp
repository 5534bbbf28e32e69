#include "ui/interaction/bubble_info.h"

#include "engine/object.h"
#include "engine/resets.h"

namespace ui {

namespace {

struct Shared {
  engine::Ref<engine::GameObject> canvasObj;
  // Bubbles show unless something hid them.
  bool show = true;
};

Shared& S() {
  static Shared s;
  return s;
}

}  // namespace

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
