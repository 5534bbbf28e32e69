#pragma once
// One slot of an item display: a background first among its children, the
// content (a copy of a template, the newest alone) at index 1, and a
// selection mark last, shown while the slot is chosen.
#include <string>

#include "engine/objects/component.h"
#include "engine/ui/ui.h"

namespace ui {

class UI_Item_Container : public engine::Behaviour {
 public:
  engine::UiRef<engine::Transform> BottomImage;
  engine::UiRef<engine::Transform> TopMarkImage;
  engine::Ref<engine::GameObject> contentObject;  // the template last given to setContent
  std::string BottomImageName = "Panel";
  std::string TopMarkName = "mark";
  std::string contentName = "content";

  void Start() override;
  // A copy of the template becomes the slot's content; an earlier copy goes.
  void setContent(engine::GameObject* prefab);
  // The content's picture becomes the source's.
  void changeContent(engine::GameObject* source);
  // Removes the content.
  void deleteContent();
  void onChoosed() { SetMark(true); }
  void unChoosed() { SetMark(false); }

 private:
  void SetMark(bool shown);
  engine::GameObject* ContentChild() const;
};

}  // namespace ui
