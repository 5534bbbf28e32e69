/*
 * Keeps one slot's children in a fixed order and finds them again by position or by name. Start
 * renames the background and the mark and moves them under the slot; setContent places a fresh
 * copy between them, where changeContent looks for it by index, while deleteContent and SetMark
 * search by name. The sibling order and the names therefore have to change together.
 */
#include "ui/scroll/ui_item_container.h"

#include "engine/objects/transform.h"

namespace ui {

void UI_Item_Container::Start() {
  if (engine::Transform* bottom = BottomImage.get(this)) {
    bottom->gameObject()->SetName(BottomImageName);
    bottom->SetParent(transform(), true);
    bottom->SetAsFirstSibling();
    bottom->SetLocalScale(engine::vec::one);
  }
  if (engine::Transform* mark = TopMarkImage.get(this)) {
    mark->gameObject()->SetName(TopMarkName);
    mark->gameObject()->SetActive(false);
    mark->SetParent(transform(), true);
    mark->SetAsLastSibling();
    mark->SetLocalScale(engine::vec::one);
  }
}

engine::GameObject* UI_Item_Container::ContentChild() const {
  for (int i = 0; i < transform()->childCount(); ++i) {
    engine::GameObject* child = transform()->GetChild(i)->gameObject();
    if (child->name() == contentName) return child;
  }
  return nullptr;
}

void UI_Item_Container::setContent(engine::GameObject* prefab) {
  if (!prefab) return;
  contentObject = engine::Ref<engine::GameObject>(prefab);
  // The slot shows one content: an earlier copy goes at once.
  deleteContent();
  engine::GameObject* copy = engine::Object::Instantiate(prefab);
  if (!copy) return;
  copy->SetName(contentName);
  copy->transform()->SetParent(transform(), true);
  // With the background at index 0, this puts the copy just after it and pushes the mark from 1 to
  // 2.
  copy->transform()->SetSiblingIndex(1);
  copy->transform()->SetLocalScale(engine::vec::one);
}

void UI_Item_Container::changeContent(engine::GameObject* source) {
  if (!source || transform()->childCount() < 2) return;
  const engine::Image* from = source->GetComponent<engine::Image>();
  if (!from) return;
  engine::Image* to = transform()->GetChild(1)->gameObject()->GetComponent<engine::Image>();
  if (!to) return;
  to->set_sprite(from->sprite());
}

// Destruction must be immediate: a child still in the list would be found again and the loop would
// not end.
void UI_Item_Container::deleteContent() {
  while (engine::GameObject* old = ContentChild()) engine::Object::DestroyImmediate(old);
}

void UI_Item_Container::SetMark(bool shown) {
  for (int i = 0; i < transform()->childCount(); ++i) {
    engine::GameObject* child = transform()->GetChild(i)->gameObject();
    if (child->name() == TopMarkName) {
      child->SetActive(shown);
      return;
    }
  }
}

}  // namespace ui
