#pragma once
// A tab of a strip: tints its image and shows or hides its page. When the
// UI event system selects the tab's object (a tap on its selectable does),
// the tab asks its strip's navigator to select it.
#include <cstdint>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"

namespace ui {

class TabNavigator;

class TabItem : public engine::Behaviour, public engine::ISelectHandler {
 public:
  engine::Color NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color SelectedColor{1.0f, 1.0f, 1.0f, 1.0f};
  std::int32_t index = 0;
  engine::UiRef<engine::Transform> TabPage;

  void BeSelect();
  void DeSelect();
  // The strip this tab belongs to (its navigator sets it; else the nearest above it).
  TabNavigator* Navigator() const;
  void set_navigator(TabNavigator* n) { navigator_ = engine::Ref<TabNavigator>(n); }

  void Awake() override;
  void OnSelect() override;

 private:
  void Tint(const engine::Color& c);
  engine::Ref<TabNavigator> navigator_;
};

}  // namespace ui
