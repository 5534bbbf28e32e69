#pragma once
// A game server for tests and the demo: a real TCP server on 127.0.0.1 that
// speaks the client's frames, cipher, packet head and messages (built on the
// same codec classes), in both roles the client's login meets. It listens on
// two ports: the login port answers the login request (accounts with
// passwords, registration, tokens signed with HMAC-SHA256 under the server's
// secret); the game port answers the token login (signature and expiry
// checked), the login queue, the role list, creation, removal and entry, ping,
// script calls and logout, sends the time sync and game-ready notices, and
// (unless strictPorts) answers the login request too, so that one address can
// serve both server lists. A test scripts it in-process: every reply code,
// drops, held replies, a held queue, silence, malformed frames. Every
// scripting call is safe from any thread.
#include <google/protobuf/message.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "login.pb.h"
#include "net/net_config.h"
#include "role.pb.h"

namespace devtools {

// Who may log in under a name the server does not know yet.
enum class Registration {
  Always,  // any new name is registered (with the password it brings), whatever the mode
  ByMode,  // only with LoginReq.mode MODE_LOGIN_REGISTER; MODE_LOGIN_ONLY gets FIRSTCREATE_ERROR
  Never,   // only accounts added beforehand; a new name gets FIRSTCREATE_ERROR
};

// The two listening ports.
enum class Listener { Login, Game };

struct GameServerOptions {
  int port = 0;       // the game port; 0: the OS chooses
  int loginPort = 0;  // the login port; 0: the OS chooses
  // The key shared with the clients (the executable reads it from the
  // clients' settings file); all zero unless given, as a client's own is
  // before its settings are read.
  net::NetConfig::SessionKey sessionKey{};
  bool zipEnabled = true;
  // Logs every packet it gets in one line (see GameServer::Received); never
  // a password, a token or the key.
  bool logPackets = true;
  // The record of received packets (and of handled ids) keeps the newest
  // ones only, at most this many and this many bytes of bodies, so that a
  // long run does not grow without bound. Counts cover every packet.
  std::size_t recordLimit = 4096;
  std::size_t recordBytes = std::size_t{8} << 20;
  // The key of the tokens' signatures. Servers with the same secret accept
  // each other's tokens (an account's id follows from its name).
  std::string tokenSecret = DefaultTokenSecret();
  std::chrono::milliseconds tokenLifetime = std::chrono::hours(24);
  // The game port leaves login requests unanswered (default: answers them).
  bool strictPorts = false;
  // The default lets every name in, as the sessions' own tests expect.
  Registration registration = Registration::Always;
  // A connection whose first packet names no message of the protocol (what a
  // client with another session key writes) is closed with a log line of
  // the likely cause. Off by default: tests use the server as a sink of
  // packets of any id.
  bool closeUnreadable = false;

  static std::string DefaultTokenSecret();
};

class GameServer {
 public:
  // One packet that a client sent, as the server read it. The record never
  // holds a secret: a login request's password and a token's signature are
  // blanked in the recorded body (the length logged is the one received).
  struct Received {
    int connection = 0;       // 1 for the first accepted connection (either port), ...
    Listener listener = Listener::Game;
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    std::uint16_t ack = 0;
    std::vector<std::uint8_t> body;
    std::uint32_t frameWord = 0;   // deciphered frame word as it travelled
    bool dropped = false;          // the connection was dropped on it
    // Its sequence number is not after the last one the server took from
    // this session (a token login's numbering excepted): a packet received
    // twice, or out of order.
    bool repeated = false;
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

  // Binds both ports on 127.0.0.1 and starts serving on a thread of its own.
  bool Start(std::string* error = nullptr);
  void Stop();
  int port() const;  // the game port
  int gamePort() const { return port(); }
  int loginPort() const;

  // --- accounts and tokens ----------------------------------------------
  // Adds an account (or sets its password); its id. Kept for the server's run.
  std::uint64_t AddAccount(const std::string& name, const std::string& password);
  bool RemoveAccount(const std::string& name);
  bool HasAccount(const std::string& name) const;
  void SetRegistration(Registration r);
  // The account id that a name gets on every server.
  static std::uint64_t AccountIdOf(const std::string& name);
  // A token for the name as the login server hands it out, signed under
  // this server's secret; expiry 0: now plus the token lifetime. The name
  // need not be an account (a token the game port does not know).
  Packet::Token IssueToken(const std::string& name, std::uint64_t expiryMillis = 0, int zone = 0,
                           int platform = 0) const;
  void SetTokenLifetime(std::chrono::milliseconds lifetime);

  // --- roles ------------------------------------------------------------
  // A role stored for the account (made with the account when it has none);
  // its new id.
  std::uint64_t AddRole(const std::string& account, const std::string& nickname, std::int32_t kind = 1);
  // The account's roles as the role list gives them.
  std::vector<Packet::ListRoleRep::RoleInfo> RolesOf(const std::string& account) const;

  // --- scripting --------------------------------------------------------
  // The connection is dropped when the n-th packet from now arrives; that
  // packet is discarded unanswered, as if lost on the way. 0 turns it off.
  void DropAfterPackets(int n);
  // The same at each of the n-th packets from now ({3, 5}: the third and the
  // fifth, whichever connections they come on); empty turns it off.
  void DropAtPackets(const std::vector<int>& counts);
  // Records every packet but answers none.
  void SetSilent(bool silent);
  // Keeps every outgoing frame back until ReleaseHeld (a delayed reply).
  void HoldReplies(bool hold);
  void ReleaseHeld();
  // Writes each outgoing frame in pieces of 1, 2 and 3 bytes.
  void SetWriteInPieces(bool on);
  // Off: no connection reads past the frame it is reading (a server that
  // stopped reading its clients); what they send waits in the kernel, and
  // their sends block once its buffers are full. The server still writes.
  // On again: every connection reads on from where it stopped.
  void SetReading(bool on);
  // Queue places a first token login waits through before the game-ready
  // notice: the login is answered with QueueInfoSync(places) and each
  // QueueInfoReq with one place less, GameReadyNtf once none is left.
  void SetQueueLength(int places);
  // While held, queue requests are answered with the same place (it never
  // reaches 0); released, the count goes on from there.
  void HoldQueue(bool hold);
  // The next packet sent carries this acknowledgement instead of the real one.
  void SetNextAck(std::uint16_t ack);
  // Answer code of every following reply of this id (LOGIN_REP,
  // TOKEN_LOGIN_REP, LISTROLE_REP, CREATEROLE_REP, REMOVEROLE_REP,
  // ENTERROLE_REP); 0 answers normally again. The refused request changes
  // nothing (no token, no role, no notice). False for another id or a code
  // outside the reply's codes.
  bool SetReplyErrorCode(std::uint16_t replyId, int code);
  // The login server's answer code for the next logins (0: success).
  void SetLoginErrorCode(int code);
  // Whether pings (ids 0 and 1) are answered (default true).
  void SetAnswerPings(bool on);
  // The reason that the answer to a logout request carries (default
  // LOGOUT_ACTIVE); the connection is closed after it.
  void SetLogoutReason(Packet::LogoutNtf::Reason reason);
  // Sends LogoutNtf with the reason to the newest verified game connection
  // (else the newest open one) and, when close is set, closes it after the
  // notice; false when there is none.
  bool SendLogout(Packet::LogoutNtf::Reason reason, bool close = true);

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

  // The packet log's line for one received packet:
  // "[GameServer] recv id=I seq=S ack=A len=L conn=C port=login|game"
  // with " dropped" and " repeated" when they hold.
  static std::string LogLine(const Received& r, std::size_t length);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Reads an account file: one JSON object of names to passwords,
// {"dev": "secret", ...}. None, with error set, for anything else.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseAccounts(std::string_view json,
                                                                               std::string* error);

}  // namespace devtools
