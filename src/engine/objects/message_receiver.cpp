#include "engine/objects/message_receiver.h"

#include <vector>

#include "engine/objects/gameobject.h"

namespace engine {

namespace {

// The receivers' lists of the sends under way, one per depth (a handler may
// send a message itself), kept so that a send allocates nothing once warm.
struct SendList {
  std::vector<Component*> found;
  std::vector<Ref<Component>> held;
};
struct SendLists {
  std::vector<SendList> byDepth;
  std::size_t depth = 0;
};

SendLists& Lists() {
  static SendLists l;
  return l;
}

}  // namespace

int SendMessage(GameObject& target, std::string_view name, const MessageArgument& argument) {
  SendLists& lists = Lists();
  if (lists.byDepth.size() <= lists.depth) lists.byDepth.emplace_back();
  // A copy: a handler may add or destroy components.
  SendList& list = lists.byDepth[lists.depth];
  list.found.clear();
  target.GetComponents<Component>(list.found);
  for (Component* c : list.found) list.held.emplace_back(c);
  ++lists.depth;
  Ref<GameObject> alive(&target);
  int taken = 0;
  // By index: a nested send may grow byDepth and move the lists.
  for (std::size_t i = 0; i < lists.byDepth[lists.depth - 1].held.size(); ++i) {
    Component* c = lists.byDepth[lists.depth - 1].held[i].get();
    if (!alive) break;
    if (auto* r = dynamic_cast<MessageReceiver*>(c); r && r->ReceiveMessage(name, argument)) ++taken;
  }
  --lists.depth;
  lists.byDepth[lists.depth].held.clear();
  return taken;
}

}  // namespace engine
