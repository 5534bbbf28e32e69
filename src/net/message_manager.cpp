#include "net/message_manager.h"

#include "engine/resets.h"
#include "net/handlers/packet_handlers.h"

namespace net {

namespace {
MessageHooks*& HookSlot() {
  static MessageHooks* hooks = nullptr;
  return hooks;
}
}  // namespace

MessageManager& MessageManager::Instance() {
  static MessageManager instance;
  return instance;
}

void MessageManager::SetHooks(MessageHooks* hooks) { HookSlot() = hooks; }

MessageHooks& MessageManager::Hooks() {
  static MessageHooks none;
  MessageHooks* h = HookSlot();
  return h ? *h : none;
}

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

namespace {
// The message hooks.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "net::MessageManager", engine::reset_rank::kNet, [] { MessageManager::SetHooks(nullptr); }};
}  // namespace

}  // namespace net
