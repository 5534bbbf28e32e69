#pragma once
// Messages sent to an object by name, the one way a name reaches a method:
// every component of the object that receives messages is offered the
// message with its argument, and takes it when it has a handler of that
// name. The argument is an object (a tween names itself), a text (a native
// SDK's JSON result, queued by engine::NativeMessages) or nothing. Nobody
// taking it is no error. Main thread.
#include <string_view>
#include <variant>

namespace engine {

class GameObject;
class Object;

using MessageArgument = std::variant<std::monostate, Object*, std::string_view>;

class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // True when this component has a handler of that name (and ran it).
  virtual bool ReceiveMessage(std::string_view name, const MessageArgument& argument) = 0;
};

// Offers the message to the object's components in their order; returns
// how many took it.
int SendMessage(GameObject& target, std::string_view name, const MessageArgument& argument = {});

// The text a message carries; none when it carries something else.
inline const std::string_view* MessageText(const MessageArgument& argument) {
  return std::get_if<std::string_view>(&argument);
}

}  // namespace engine
