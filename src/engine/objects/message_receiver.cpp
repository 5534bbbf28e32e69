#include "engine/objects/message_receiver.h"

#include <vector>

#include "engine/objects/gameobject.h"

namespace engine {

int SendMessage(GameObject& target, std::string_view name, Object* argument) {
  Ref<GameObject> alive(&target);
  int taken = 0;
  // A copy: a handler may add or destroy components.
  std::vector<Ref<Component>> components;
  for (Component* c : target.GetComponents<Component>()) components.emplace_back(c);
  for (const Ref<Component>& c : components) {
    if (!alive) break;
    if (auto* r = dynamic_cast<MessageReceiver*>(c.get()); r && r->ReceiveMessage(name, argument)) ++taken;
  }
  return taken;
}

}  // namespace engine
