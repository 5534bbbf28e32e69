/*
 * Carries named text messages from whichever thread calls Send to scene objects, through one
 * process-wide pair of vectors. Senders append to the pending one under the lock; the hook that
 * Install adds runs Deliver before the updates, which takes the whole batch and looks up each
 * target by name.
 */
#include "engine/core/native_messages.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/message_receiver.h"

namespace engine {
namespace {

struct Message {
  std::string object;
  std::string method;
  std::string text;
};

struct Queue {
  std::mutex lock;
  std::vector<Message> pending;
  // Deliver walks this one without holding the lock, so senders must touch only pending.
  std::vector<Message> delivering;
  int hook = 0;
};

Queue& Q() {
  static Queue q;
  return q;
}

}  // namespace

void NativeMessages::Send(std::string objectName, std::string method, std::string text) {
  Queue& q = Q();
  std::lock_guard<std::mutex> l(q.lock);
  q.pending.push_back(Message{std::move(objectName), std::move(method), std::move(text)});
}

std::size_t NativeMessages::Pending() {
  Queue& q = Q();
  std::lock_guard<std::mutex> l(q.lock);
  return q.pending.size();
}

void NativeMessages::Install() {
  Queue& q = Q();
  // A nonzero hook stops a second call from registering Deliver again.
  if (q.hook) return;
  q.hook = Engine::Get().AddFrameHook(FramePhase::BeforeUpdate, [] { Deliver(); });
}

std::size_t NativeMessages::Deliver() {
  Queue& q = Q();
  {
    std::lock_guard<std::mutex> l(q.lock);
    if (q.pending.empty()) return 0;
    // The lock ends with this block, because a receiver may call Send and the mutex is not
    // recursive.
    q.delivering.swap(q.pending);
  }
  // Messages sent while these run wait for the next frame.
  std::size_t n = 0;
  for (Message& m : q.delivering) {
    // Dropped messages count too: three taken with one target missing still return 3.
    ++n;
    GameObject* go = GameObject::Find(m.object);
    if (!go) {
      Debug::LogWarning("[Native] no object '" + m.object + "' for " + m.method);
      continue;
    }
    const bool taken = SendMessage(*go, m.method, std::string_view(m.text)) > 0;
    if (!taken) Debug::LogWarning("[Native] '" + m.object + "' has no method " + m.method);
  }
  q.delivering.clear();
  return n;
}

void NativeMessages::ResetForTests() {
  Queue& q = Q();
  std::lock_guard<std::mutex> l(q.lock);
  q.pending.clear();
  q.delivering.clear();
}

namespace {
// The hook is configuration and stays; messages not yet delivered go.
[[maybe_unused]] const ResetRegistration kReset{"engine::NativeMessages", reset_rank::kEngine,
                                                [] { NativeMessages::ResetForTests(); }};
}  // namespace

}  // namespace engine
