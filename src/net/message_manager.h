#pragma once
// The game module that brings the message handlers into being: OnStart makes
// one handler of each inbound message class, and each registers itself with
// PacketHandlerFactory. Nothing else happens on its per-frame calls.
#include "core/game_module.h"
#include "net/message_hooks.h"

namespace net {

class MessageManager : public core::GameModule {
 public:
  static MessageManager& Instance();
  MessageManager() = default;

  void OnStart() override;

  // The layers above the session; not owned, must outlive the handlers'
  // use. Without hooks the handlers decode, log and stop.
  static void SetHooks(MessageHooks* hooks);
  static MessageHooks& Hooks();
};

}  // namespace net
