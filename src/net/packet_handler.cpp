/*
 * Keeps the table from message id to owned handler and routes each packet body through it. A
 * handler enters the table from its base constructor; Process then looks it up through Dispatch
 * and logs the id if none is found.
 */
#include "net/packet_handler.h"

#include <string>

#include "engine/core/debug.h"

namespace net {

// The derived part isn't constructed yet here, so Register may use only the non-virtual id().
PacketHandler::PacketHandler(std::uint16_t msg_id) : _msgId(msg_id) { PacketHandlerFactory::Register(this); }

std::unordered_map<std::uint16_t, std::unique_ptr<PacketHandler>>& PacketHandlerFactory::Table() {
  // Built on first use, so handlers constructed during static initialization find it ready.
  static std::unordered_map<std::uint16_t, std::unique_ptr<PacketHandler>> table;
  return table;
}

void PacketHandlerFactory::Register(PacketHandler* handler) {
  if (!handler) return;
  auto& slot = Table()[handler->id()];
  // Resetting a unique_ptr to the pointer it already holds would delete the handler and leave the
  // slot dangling.
  if (slot.get() == handler) return;
  slot.reset(handler);
}

void PacketHandlerFactory::Process(std::uint16_t id, std::span<const std::uint8_t> body) {
  if (!Dispatch(id, body)) LogUnhandled(id);
}

bool PacketHandlerFactory::Dispatch(std::uint16_t id, std::span<const std::uint8_t> body) {
  auto& t = Table();
  auto it = t.find(id);
  if (it == t.end()) return false;
  it->second->OnMessage(body);
  return true;
}

void PacketHandlerFactory::LogUnhandled(std::uint16_t id) {
  engine::Debug::Log("[消息处理]消息未处理，消息ID = " + std::to_string(id));
}

PacketHandler* PacketHandlerFactory::Find(std::uint16_t id) {
  auto it = Table().find(id);
  return it == Table().end() ? nullptr : it->second.get();
}

std::size_t PacketHandlerFactory::Count() { return Table().size(); }

void PacketHandlerFactory::Clear() { Table().clear(); }

}  // namespace net
