/*
 * Declares one final PacketHandler subclass per inbound message id, all from a single macro that
 * is undefined again at the end. OnMessage gets no body here, so each new entry needs its own
 * definition to link.
 */
#pragma once
// The handlers of the inbound messages, one class per message class.
#include "net/packet_handler.h"

namespace net {

// ZQ_DECLARE_HANDLER(LoginRep, 4) yields PacketHandlerLoginRep, whose constructor passes 4 to
// PacketHandler.
#define ZQ_DECLARE_HANDLER(Name, Id)                             \
  class PacketHandler##Name final : public PacketHandler {       \
   public:                                                       \
    PacketHandler##Name() : PacketHandler(Id) {}                 \
    void OnMessage(std::span<const std::uint8_t> body) override; \
  };

// An entry alone receives nothing: MessageManager::OnStart must also construct its class.
ZQ_DECLARE_HANDLER(LoginRep, 4)
ZQ_DECLARE_HANDLER(TokenLoginRep, 6)
ZQ_DECLARE_HANDLER(LogoutNtf, 16)
ZQ_DECLARE_HANDLER(ServerTimeSync, 19)
ZQ_DECLARE_HANDLER(GameReadyNtf, 20)
ZQ_DECLARE_HANDLER(QueueInfoSync, 22)
ZQ_DECLARE_HANDLER(ListRoleRep, 8)
ZQ_DECLARE_HANDLER(CreateRoleRep, 10)
ZQ_DECLARE_HANDLER(RemoveRoleRep, 12)
ZQ_DECLARE_HANDLER(EnterRoleRep, 14)
ZQ_DECLARE_HANDLER(ScriptCallNtf, 101)
ZQ_DECLARE_HANDLER(ClientPingRep, 1)
ZQ_DECLARE_HANDLER(PlayerBaseInfoSync, 102)
ZQ_DECLARE_HANDLER(PlayerValuesSync, 103)
ZQ_DECLARE_HANDLER(PlayerVarsSync, 104)
ZQ_DECLARE_HANDLER(GuildBaseInfoSync, 105)
ZQ_DECLARE_HANDLER(GuildValuesSync, 106)
ZQ_DECLARE_HANDLER(GuildVarsSync, 107)

#undef ZQ_DECLARE_HANDLER

}  // namespace net
