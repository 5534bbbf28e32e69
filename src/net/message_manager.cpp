/*
 * Constructs the message handlers at start-up; from then on Net::HandlePacket reaches them by
 * packet id through PacketHandlerFactory::Dispatch, without passing through this module.
 */
#include "net/message_manager.h"

#include "net/handlers/packet_handlers.h"

namespace net {

MessageManager& MessageManager::Instance() {
  // Built on the first call; the language makes that initialisation happen once even with
  // concurrent callers.
  static MessageManager instance;
  return instance;
}

// An id whose handler is not made here goes unserved, and Net::Update drops its packets.
void MessageManager::OnStart() {
  // Each constructor registers its handler with PacketHandlerFactory, which
  // owns it from then on.
  new PacketHandlerLoginRep();
  new PacketHandlerTokenLoginRep();
  new PacketHandlerLogoutNtf();
  new PacketHandlerServerTimeSync();
  new PacketHandlerGameReadyNtf();
  new PacketHandlerQueueInfoSync();
  new PacketHandlerListRoleRep();
  new PacketHandlerCreateRoleRep();
  new PacketHandlerRemoveRoleRep();
  new PacketHandlerEnterRoleRep();
  new PacketHandlerScriptCallNtf();
  new PacketHandlerClientPingRep();
  new PacketHandlerPlayerBaseInfoSync();
  new PacketHandlerPlayerValuesSync();
  new PacketHandlerPlayerVarsSync();
  new PacketHandlerGuildBaseInfoSync();
  new PacketHandlerGuildValuesSync();
  new PacketHandlerGuildVarsSync();
}

}  // namespace net
