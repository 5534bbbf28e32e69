#include "ui/scroll/tab_item.h"

#include "engine/objects/transform.h"
#include "ui/scroll/tab_navigator.h"

namespace ui {

void TabItem::Tint(const engine::Color& c) {
  if (engine::Image* image = gameObject()->GetComponent<engine::Image>()) image->color = c;
}

void TabItem::BeSelect() {
  Tint(SelectedColor);
  if (engine::Transform* page = TabPage.get(this)) page->gameObject()->SetActive(true);
}

void TabItem::DeSelect() {
  Tint(NormalColor);
  if (engine::Transform* page = TabPage.get(this)) page->gameObject()->SetActive(false);
}

TabNavigator* TabItem::Navigator() const {
  if (TabNavigator* n = navigator_.get()) return n;
  return gameObject()->GetComponentInParent<TabNavigator>();
}

// A tab that its navigator made current before this step keeps the selected
// tint: the strip's first tab shows its page under the selected colour
// whichever of the two wakes first.
void TabItem::Awake() {
  const TabNavigator* strip = navigator_.get();
  Tint(strip && strip->currentSelect() == gameObject() ? SelectedColor : NormalColor);
}

void TabItem::OnSelect() { TabNavigator::SetSelect(gameObject()); }

}  // namespace ui
