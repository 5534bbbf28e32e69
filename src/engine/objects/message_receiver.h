#pragma once
// Messages sent to an object by name: every component of the object that
// receives messages is offered the message with one argument, and takes
// it when it has a handler of that name. Nobody taking it is no error.
#include <string_view>

namespace engine {

class GameObject;
class Object;

class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // True when this component has a handler of that name (and ran it).
  virtual bool ReceiveMessage(std::string_view name, Object* argument) = 0;
};

// Offers the message to the object's components in their order; returns
// how many took it.
int SendMessage(GameObject& target, std::string_view name, Object* argument);

}  // namespace engine
