#pragma once
// The login scene's controller: two groups of scene objects, both hidden
// when it wakes; the debug configuration's reader shows the one it selects
// (group 2 in the iOS review mode or for a login scene type other than 1).
#include <cstdint>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
}

namespace login {

class LoginSceneCtrl : public engine::Behaviour {
 public:
  // The last controller made; may be destroyed (test it before use).
  static LoginSceneCtrl* GetInst();

  void Awake() override;
  void Start() override;

  // Sets every object of group 1 (group == 1) or group 2 (any other value).
  void SetSceneObjectShowState(std::int32_t group, bool show);

  std::vector<engine::Ref<engine::GameObject>> m_ShowObject;
  std::vector<engine::Ref<engine::GameObject>> m_ShowObject2;
};

}  // namespace login
