#pragma once
// The game module that brings the message handlers into being: OnStart makes
// one handler of each inbound message class, and each registers itself with
// PacketHandlerFactory. Nothing else happens on its per-frame calls. The
// handlers reach the layers above the session through net/upper_layers.h;
// without them they decode, log and stop.
#include "core/game_module.h"

namespace net {

class MessageManager : public core::GameModule {
 public:
  static MessageManager& Instance();
  MessageManager() = default;

  void OnStart() override;
};

}  // namespace net
