#pragma once
// A game server for tests and the demo: a real TCP server on 127.0.0.1 that
// speaks the client's frames, cipher, packet head and messages (built on the
// same codec classes). It answers login, token login, queue, role list,
// create, remove, enter, ping, script calls and logout with plausible
// replies, sends the time sync and game-ready notices, and can be scripted
// by a test in-process. Every scripting call is safe from any thread.
#include <google/protobuf/message.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/net_config.h"

namespace devtools {

struct GameServerOptions {
  int port = 0;  // 0: the OS chooses
  net::NetConfig::SessionKey sessionKey = net::NetConfig::DefaultSessionKey();
  bool zipEnabled = true;
  // Logs every packet it gets by message id (never the key).
  bool logPackets = true;
  // The record of received packets (and of handled ids) keeps the newest
  // ones only, at most this many and this many bytes of bodies, so that a
  // long run does not grow without bound. Counts cover every packet.
  std::size_t recordLimit = 4096;
  std::size_t recordBytes = std::size_t{8} << 20;
};

class GameServer {
 public:
  // One packet that a client sent, as the server read it.
  struct Received {
    int connection = 0;       // 1 for the first accepted connection, ...
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    std::uint16_t ack = 0;
    std::vector<std::uint8_t> body;
    std::uint32_t frameWord = 0;   // deciphered frame word as it travelled
    bool dropped = false;          // the connection was dropped on it
  };

  enum class Malformed {
    BadZlibBody,        // flagged compressed, body not a zlib stream
    OversizedInflate,   // flagged compressed, inflates past the client's bound
    GarbageProtobuf,    // a LOGIN_REP packet whose body does not decode
    ShortPacket,        // a frame of 3 bytes (no whole packet head)
    TruncatedFrame,     // a frame word promising more body than is sent, then close
  };

  explicit GameServer(GameServerOptions options = {});
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds 127.0.0.1 and starts serving on a thread of its own.
  bool Start(std::string* error = nullptr);
  void Stop();
  int port() const;

  // --- scripting --------------------------------------------------------
  // The connection is dropped when the n-th packet from now arrives; that
  // packet is discarded unanswered, as if lost on the way. 0 turns it off.
  void DropAfterPackets(int n);
  // Records every packet but answers none.
  void SetSilent(bool silent);
  // Keeps every outgoing frame back until ReleaseHeld (a delayed reply).
  void HoldReplies(bool hold);
  void ReleaseHeld();
  // Writes each outgoing frame in pieces of 1, 2 and 3 bytes.
  void SetWriteInPieces(bool on);
  // Queue places a token login waits through before the game-ready notice.
  void SetQueueLength(int places);
  // The next packet sent carries this acknowledgement instead of the real one.
  void SetNextAck(std::uint16_t ack);
  // The login server's answer code for the next logins (0: success).
  void SetLoginErrorCode(int code);

  // Sends to the newest open connection; false when there is none.
  bool Push(std::uint16_t id, const google::protobuf::Message& message);
  bool PushPacket(std::vector<std::uint8_t> packet);  // head + body, framed normally
  bool PushFrame(std::uint32_t word, std::vector<std::uint8_t> body);  // enciphered as given
  bool PushMalformed(Malformed kind);
  // Closes every open connection.
  void DropConnections();

  // --- observation ------------------------------------------------------
  // The newest received packets still on record, oldest first.
  std::vector<Received> ReceivedPackets() const;
  // Every packet received since the start, including those no longer on record.
  std::size_t ReceivedCount() const;
  // Bounded poll until at least n packets were received.
  bool WaitForReceived(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
  int AcceptedConnections() const;
  // Bounded poll until at least n connections were accepted in all.
  bool WaitForAccepted(int n, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
  int OpenConnections() const;
  bool WaitForOpenConnections(int n, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
  // The requests the server carried out (not dropped, not while silent), by
  // id: the newest recordLimit of them.
  std::vector<std::uint16_t> HandledIds() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace devtools
