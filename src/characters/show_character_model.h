#pragma once
// The player's model inside a UI screen: one doll of type UIShow under the
// screen's element, half a turn about its vertical axis, 2.6 times its size,
// with the element's anchors, pivot and size and 230 units down and 200
// towards the viewer from its anchor reference. One model at a time per
// instance: asking for the model shown does nothing, asking for another
// hides the one shown first. A doll destroyed by someone else (with its UI
// element) counts as nothing shown, so the same model can be shown again.
#include <string>

#include "engine/objects/object.h"

namespace engine {
class Transform;
}

namespace characters {

class DollControl;

class ShowCharacterModel {
 public:
  static ShowCharacterModel* GetInst();

  // Nothing without a model name's parent element.
  void ShowPlayerModel(const std::string& modelName, int modelScale, const std::string& dollName,
                       engine::Transform* uiParent);
  void HidePlayerModel();

  DollControl* PlayerDoll() const { return m_PlayerDoll.get(); }
  // Empty when nothing is shown.
  const std::string& PlayerModelName() const { return m_PlayerModelName; }
  bool HasModelName() const { return m_HasName; }

 private:
  engine::Ref<DollControl> m_PlayerDoll;
  std::string m_PlayerModelName;
  bool m_HasName = false;
};

}  // namespace characters
