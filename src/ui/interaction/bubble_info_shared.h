#pragma once
// What the files of BubbleInfo share (bubble_info*.cpp): the table of the
// bubble kinds, the class-wide state (the shared canvas, the template table,
// the bubbles holding a UI object, the hooks) and small helpers on a UI
// object's elements. Private to those files.
#include <map>
#include <utility>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "ui/interaction/bubble_info.h"

namespace ui::bubble_detail {

using Kind = BubbleInfo::BubbbleTypeEnum;
using engine::GameObject;

// Where a kind's elements lie below its UI object ("" for none).
struct KindInfo {
  const char* templateName;
  const char* suffix;
  const char* title;
  const char* titleGray;
  const char* message;
  const char* messageGray;
  const char* imageBG;
  const char* imageBGGray;
  bool titleEffects;
  bool autoSize;
  bool overlay;
  bool rotateSameCamera;
};

// The kind's row (null for Num and beyond).
const KindInfo* Info(Kind k);

struct Shared {
  engine::Ref<GameObject> canvasObj;
  engine::Ref<engine::Canvas> canvas;
  bool canvasShow = true;
  bool preLoaded = false;
  std::map<Kind, BubbleInfo::BubbleTemplateInfo> templates;
  // Bubbles holding a UI object, by instance id (a bubble leaves before it goes).
  std::map<int, std::pair<engine::Ref<BubbleInfo>, engine::Ref<GameObject>>> uiObjects;
  BubbleInfo::Hooks hooks;
};

// The class-wide state.
Shared& S();

// The element T at the path below a UI object (null for "" or none).
template <class T>
T* At(GameObject* root, const char* path) {
  if (!path || !*path) return nullptr;
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

inline void SetActive(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

inline void SetParentActive(engine::Component* c, bool on) {
  if (!c) return;
  if (engine::Transform* p = c->transform()->parent()) p->gameObject()->SetActive(on);
}

// Starts (or, after a failure, restarts) the load of a kind's template.
void StartLoad(Kind kind);

}  // namespace ui::bubble_detail
