#include "ui/scroll/tab_navigator.h"

#include "engine/objects/transform.h"
#include "ui/scroll/tab_item.h"

namespace ui {

void TabNavigator::SetSelect(engine::GameObject* tab) {
  TabItem* item = tab ? tab->GetComponent<TabItem>() : nullptr;
  if (!item) return;
  if (TabNavigator* strip = item->Navigator()) strip->Select(tab);
  else item->BeSelect();
}

void TabNavigator::DeSelectObject(engine::GameObject* tab) {
  if (TabItem* item = tab ? tab->GetComponent<TabItem>() : nullptr) item->DeSelect();
}

void TabNavigator::Select(engine::GameObject* tab) {
  if (!tab || tab == currentSelect_.get()) return;
  if (engine::GameObject* old = currentSelect_.get()) {
    DeSelectObject(old);
  } else if (engine::GameObject* page = currentPage_.get()) {
    // The current tab is gone (a script destroyed it) and left its page
    // shown: it goes out of view as that tab's deselection would have
    // taken it, or it would stand under every page chosen from now on.
    page->SetActive(false);
  }
  Current(tab);
  if (TabItem* item = tab->GetComponent<TabItem>()) item->BeSelect();
}

void TabNavigator::Current(engine::GameObject* tab) {
  currentSelect_ = engine::Ref<engine::GameObject>(tab);
  const TabItem* item = tab ? tab->GetComponent<TabItem>() : nullptr;
  engine::Transform* page = item ? item->TabPage.get(item) : nullptr;
  currentPage_ = engine::Ref<engine::GameObject>(page ? page->gameObject() : nullptr);
}

void TabNavigator::Awake() {
  for (std::size_t i = 0; i < _Selectable.size(); ++i) {
    engine::Selectable* s = _Selectable[i].get(this);
    TabItem* item = s ? s->gameObject()->GetComponent<TabItem>() : nullptr;
    if (!item) continue;
    item->index = static_cast<std::int32_t>(i);
    item->set_navigator(this);
  }
  engine::Transform* first = FirstSelect.get(this);
  Current(first ? first->gameObject() : nullptr);
  if (TabItem* item = first ? first->gameObject()->GetComponent<TabItem>() : nullptr) {
    item->set_navigator(this);
    item->BeSelect();
  }
}

}  // namespace ui
