#pragma once
// A tab strip: when it is created it selects its first tab and numbers its
// tabs; afterwards selecting a tab deselects the strip's current tab. Each
// strip keeps its own current tab, so a selection in one strip leaves the
// tab of another strip as it is.
#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/ui.h"

namespace ui {

class TabNavigator : public engine::Behaviour {
 public:
  std::vector<engine::UiRef<engine::Selectable>> _Selectable;
  engine::UiRef<engine::Transform> FirstSelect;

  // Makes the tab current in its own strip.
  static void SetSelect(engine::GameObject* tab);
  static void DeSelectObject(engine::GameObject* tab);
  // This strip's current tab.
  engine::GameObject* currentSelect() const { return currentSelect_.get(); }
  void Select(engine::GameObject* tab);

  void Awake() override;

 private:
  // Makes the tab current and keeps its page, which may outlive the tab.
  void Current(engine::GameObject* tab);
  engine::Ref<engine::GameObject> currentSelect_;
  engine::Ref<engine::GameObject> currentPage_;
};

}  // namespace ui
