#pragma once
// Message handlers and the process-wide registry from message id to handler.
// Constructing a handler registers it; the registry owns it from then on, so
// handlers are made with new:  new PacketHandlerLoginRep();
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

namespace net {

class PacketHandler {
 public:
  virtual ~PacketHandler() = default;
  PacketHandler(const PacketHandler&) = delete;
  PacketHandler& operator=(const PacketHandler&) = delete;

  std::uint16_t id() const { return _msgId; }
  // One packet's body as it arrived (deciphered, inflated), maybe empty.
  virtual void OnMessage(std::span<const std::uint8_t> body) = 0;

 protected:
  // Stores the id and hands the new handler to PacketHandlerFactory.
  explicit PacketHandler(std::uint16_t msg_id);

 private:
  std::uint16_t _msgId;
};

class PacketHandlerFactory {
 public:
  // Takes ownership; a handler registered under an id already served
  // replaces the earlier one, which is released.
  static void Register(PacketHandler* handler);
  // Calls the handler of id once with the body, or logs the id as
  // unhandled. A handler's exception passes to the caller.
  static void Process(std::uint16_t id, std::span<const std::uint8_t> body);
  // As Process, but quiet: false, with nothing logged, when no handler
  // serves the id (the caller tells of it).
  static bool Dispatch(std::uint16_t id, std::span<const std::uint8_t> body);
  // The line that tells of a packet of an id no handler serves.
  static void LogUnhandled(std::uint16_t id);
  static PacketHandler* Find(std::uint16_t id);
  static std::size_t Count();
  // Drops every handler (tests and a full client restart only).
  static void Clear();

 private:
  static std::unordered_map<std::uint16_t, std::unique_ptr<PacketHandler>>& Table();
};

}  // namespace net
