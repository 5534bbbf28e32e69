#pragma once
// Messages from the platform's native side to a named scene object: a method
// name and one text, as a device's SDK reports its results. Sent from any
// thread; delivered on the main thread, in the order sent, at the start of
// the next frame (before the updates), as a message to the named object
// (engine::SendMessage, with the text as its argument): its components that
// receive messages take it. Delivery swaps two kept queues, so a frame
// allocates nothing once they have grown.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class NativeMessages {
 public:
  // Any thread.
  static void Send(std::string objectName, std::string method, std::string text);
  static std::size_t Pending();
  // Main thread: the frame hook that delivers (idempotent).
  static void Install();
  // Main thread: delivers what has been sent; the number delivered. A message
  // to a missing object or a method no receiver has is logged and dropped.
  static std::size_t Deliver();
  static void ResetForTests();
};

}  // namespace engine
