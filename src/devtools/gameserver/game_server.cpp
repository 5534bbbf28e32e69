/*
 * Runs a scriptable server on two loopback ports, one for logins and one for the game, both
 * speaking the same framed packet protocol. A single thread runs the asio loop: each accepted
 * socket becomes a Session that reads a frame word and its body, unpacks them and passes the
 * packet to OnPacket, which records it and hands it to Handle for the login or game answers.
 * Answers travel back through Reply, SendPacket and SendRawPacket into the session's write queue.
 * A login gives out a signed token, and presenting it on a game connection ties that connection to
 * its account. Accounts, sessions and roles belong to the server thread, so the public methods
 * reach them through OnThread, while plain switches are atomics and the packet record has a mutex.
 */
#include "devtools/gameserver/game_server.h"

#include <asio.hpp>
#include <atomic>
#include <deque>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "devtools/gameserver/token_signer.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "login.pb.h"
#include "net/frame_codec.h"
#include "net/packet.h"
#include "net/packet_serializer.h"
#include "packet_id.pb.h"
#include "role.pb.h"
#include "sync.pb.h"

namespace devtools {

using asio::ip::tcp;
using engine::Debug;

namespace {

// The id keys accounts_ and goes into tokens as accid. Two names can meet on one id, so whoever
// looks an account up by id must also compare the name, as FindAccount, MakeAccount and TokenFault
// do.
std::uint64_t AccountId(const std::string& account) {
  // FNV-1a, so that one account keeps its id across runs and servers.
  std::uint64_t h = 1469598103934665603ull;
  // Taking the bytes as unsigned char keeps bytes above 0x7F from being sign-extended before the
  // xor, which would give such names another id where char is signed.
  for (unsigned char c : account) h = (h ^ c) * 1099511628211ull;
  // Folds the hash to 40 bits and adds one, so an id lies between 1 and 2^40 and can't be 0, the
  // value that stands for "no account" in Session::accid and in AddAccount's result.
  return (h & 0xFFFFFFFFFFull) + 1;
}

// NewRole fills this as an aggregate with four values in this order and leaves the map to its
// default; a field put in before createTime would shift them.
struct Role {
  std::uint64_t id;
  std::string nickname;
  std::int32_t role;
  // Wall-clock milliseconds at the moment of creation.
  std::uint64_t createTime;
  // The role's values by key; a role starts at level 1 (key 5).
  std::map<std::uint32_t, std::int64_t> values{{5, 1}};
};

// What the server keeps of an account across connections: its password,
// the session's numbering, so that a re-verification continues it, and the
// roles.
struct Account {
  // Kept although the map is keyed by the id, because only the name tells two accounts with the
  // same id apart.
  std::string name;
  PasswordDigest password;
  // The last sequence number taken from the client. It is sent back as the ack of the server's
  // packets and is what a repeated packet is measured against.
  std::uint16_t lastClientSeq = 0;
  // Raised before each use, so after a first token login has set it to 0 the next packet carries
  // 1.
  std::uint16_t sendSeq = 0;
  std::vector<Role> roles;
  // Places still ahead in the queue. A first token login loads it from queueLength_, each queue
  // request takes one off unless the queue is held, and 0 lets the client in.
  int queueLeft = 0;
  std::uint64_t enteredRole = 0;  // the role in the game, 0 before an entry
};

// A script call that asks for a value change: "value <key> <delta>", both
// decimal. Anything else is not such a request.
bool ParseValueRequest(const std::string& text, std::uint32_t& key, std::int64_t& delta) {
  // For example "value 5 -3" gives key 5 and delta -3, while "value 5", "value -1 2" and "value 5
  // 3 x" are refused. On a refusal delta may already have been written, so use neither output
  // unless the result is true.
  std::istringstream in(text);
  std::string word;
  std::int64_t k = 0;
  // The key is read into a signed 64-bit number so that a negative or too large one is seen and
  // refused; read straight into 32 unsigned bits, "-1" could wrap into a valid key.
  if (!(in >> word) || word != "value" || !(in >> k >> delta) || k < 0 || k > 0xffffffffLL) return false;
  in >> std::ws;
  // Trailing blanks have been skipped by now, so only further text fails here.
  if (!in.eof()) return false;
  key = static_cast<std::uint32_t>(k);
  return true;
}

const char* ListenerName(Listener l) { return l == Listener::Login ? "login" : "game"; }

// The replies whose answer code a test can choose, in the order of the
// switches below.
constexpr std::uint16_t kSwitchedReplies[] = {Packet::LOGIN_REP,     Packet::TOKEN_LOGIN_REP,
                                              Packet::LISTROLE_REP,  Packet::CREATEROLE_REP,
                                              Packet::REMOVEROLE_REP, Packet::ENTERROLE_REP};
// Also sizes replyError_, so a reply added to the table gets its slot by itself. It needs a case
// in ValidReplyCode as well, whose default refuses every code.
constexpr std::size_t kSwitchCount = std::size(kSwitchedReplies);

// Gives -1 for a reply without a switch. SetReplyErrorCode tests for that, but SwitchedCode uses
// the result as an index at once and so may be asked only about ids in the table.
int SwitchIndex(std::uint16_t replyId) {
  for (std::size_t i = 0; i < kSwitchCount; ++i)
    if (kSwitchedReplies[i] == replyId) return static_cast<int>(i);
  return -1;
}

// Each reply has its own code enum, so a number good for one may mean nothing in another. Checking
// here, before the code is stored, lets the handlers cast it without a test of their own.
bool ValidReplyCode(std::uint16_t replyId, int code) {
  switch (replyId) {
    case Packet::LOGIN_REP: return Packet::LoginRep::ErrorCode_IsValid(code);
    case Packet::TOKEN_LOGIN_REP: return Packet::TokenLoginRep::ErrorCode_IsValid(code);
    case Packet::LISTROLE_REP: return Packet::ListRoleRep::ErrorCode_IsValid(code);
    case Packet::CREATEROLE_REP: return Packet::CreateRoleRep::ErrorCode_IsValid(code);
    case Packet::REMOVEROLE_REP: return Packet::RemoveRoleRep::ErrorCode_IsValid(code);
    case Packet::ENTERROLE_REP: return Packet::EnterRoleRep::ErrorCode_IsValid(code);
    default: return false;
  }
}

// The body as the record keeps it: the password of a login request and the
// signature of a token login blanked; a body of either that does not parse
// is not kept at all, since it may still carry them.
std::vector<std::uint8_t> RecordedBody(std::uint16_t id, std::span<const std::uint8_t> body) {
  // Parses into m, then lets clear() blank the secret and say whether there was one. The message
  // is serialized anew only in that case.
  auto blank = [&](google::protobuf::Message& m, auto clear) -> std::vector<std::uint8_t> {
    if (!m.ParseFromArray(body.data(), static_cast<int>(body.size()))) return {};
    // With nothing to blank the client's own bytes are kept, since serializing a parsed message
    // again need not give the same bytes.
    if (!clear()) return {body.begin(), body.end()};
    std::vector<std::uint8_t> out(m.ByteSizeLong());
    m.SerializeToArray(out.data(), static_cast<int>(out.size()));
    return out;
  };
  if (id == Packet::LOGIN_REQ) {
    Packet::LoginReq req;
    return blank(req, [&] {
      if (req.password().empty()) return false;
      req.set_password("");
      return true;
    });
  }
  if (id == Packet::TOKEN_LOGIN_REQ) {
    Packet::TokenLoginReq req;
    return blank(req, [&] {
      if (req.token().signature().empty()) return false;
      req.mutable_token()->set_signature("");
      return true;
    });
  }
  return {body.begin(), body.end()};
}

}  // namespace

std::string GameServerOptions::DefaultTokenSecret() { return "zq-devtools-token-secret"; }

class GameServer::Impl {
 public:
  // One connection. Its pending asio handlers hold a shared_ptr to it, so it lives until the last
  // of them has run, even when sessions_ has let it go. It must be owned by a shared_ptr before
  // ReadWord or Write is called, or shared_from_this throws.
  struct Session : std::enable_shared_from_this<Session> {
    // The answers a connection keeps while its peer does not read them.
    static constexpr std::size_t kMaxUnsentBytes = std::size_t{4} << 20;
    // A second limit, by count: many tiny frames cost far more in their vectors than the byte
    // total shows.
    static constexpr std::size_t kMaxUnsentFrames = 65536;

    // Each connection has its own codec, because the keystreams advance with the bytes of that one
    // connection.
    Session(Impl* s, tcp::socket sock, int n, Listener l, const GameServerOptions& o)
        : server(s), socket(std::move(sock)), number(n), listener(l), codec(o.zipEnabled) {
      codec.SetKey(o.sessionKey);
    }
    Impl* server;
    tcp::socket socket;
    int number;
    Listener listener;
    net::FrameCodec codec;
    bool open = true;
    // A member and not a local, since async_read fills it after ReadWord has returned; the same
    // goes for body.
    std::uint8_t word[4] = {};
    std::uint32_t rawWord = 0;
    net::FrameCodec::Word current;
    std::vector<std::uint8_t> body;
    std::deque<std::vector<std::uint8_t>> writes;
    std::size_t writesBytes = 0;  // of the frames in writes
    // True from the start of a write until the queue has run empty. It keeps Write from starting a
    // second async_write on the socket, whose bytes could mix with those of the first.
    bool writing = false;
    // Frames kept back while hold_ is set. They are already packed, so they must go out in this
    // order to match the keystream, and they count toward the unsent limits only once ReleaseHeld
    // passes them to Write.
    std::vector<std::vector<std::uint8_t>> held;
    bool closeAfterWrites = false;
    bool readOne = false;  // a packet of the protocol has come on it
    bool readStopped = false;  // reading waits for SetReading(true)
    // Numbering of a connection without an account (the login server part).
    std::uint16_t lastClientSeq = 0;
    std::uint16_t sendSeq = 0;
    std::uint64_t accid = 0;  // set by a token login that verified

    // Only the first call does anything, so open_, raised once in Accept, is lowered once however
    // many handlers report an error. Closing makes pending operations finish with an error, and
    // their handlers then call this again. The session stays in sessions_, closed, until a later
    // accept sweeps it out.
    void Close() {
      if (!open) return;
      open = false;
      asio::error_code ec;
      socket.shutdown(tcp::socket::shutdown_both, ec);
      socket.close(ec);
      server->open_.fetch_sub(1);
    }

    void ReadWord() {
      // The flag is looked at only between frames: a read already waiting still completes, so one
      // more frame may be taken in after reading was switched off. readStopped marks the sessions
      // SetReading has to start again.
      if (server->readsStopped_.load()) {
        readStopped = true;
        return;
      }
      auto self = shared_from_this();
      asio::async_read(socket, asio::buffer(word, 4), [self](const asio::error_code& ec, std::size_t) {
        if (ec) {
          self->Close();
          return;
        }
        self->current = self->codec.ReadWord(self->word);
        // This applies only until a first packet has been read. Later, or with closeUnreadable
        // off, an odd word goes on to the codec like any other.
        if (!self->current.wellFormed && !self->readOne && self->server->options_.closeUnreadable) {
          self->server->CloseUnreadable(*self, "its first frame word has bits set that no frame word has");
          return;
        }
        // Puts the bytes together little-endian, so 8, 0, 1, 0 make 0x00010008; this is what the
        // record keeps as frameWord. The top byte is widened to unsigned first, since 0x80 shifted
        // by 24 does not fit an int.
        self->rawWord = static_cast<std::uint32_t>(self->word[0]) | (self->word[1] << 8) | (self->word[2] << 16) |
                        (static_cast<std::uint32_t>(self->word[3]) << 24);
        // The vector's size decides how many bytes the next read waits for, as asio::buffer takes
        // the length from it.
        self->body.assign(self->current.length, 0);
        if (self->current.length == 0) {
          self->OnFrame();
          return;
        }
        asio::async_read(self->socket, asio::buffer(self->body), [self](const asio::error_code& e, std::size_t) {
          if (e) {
            self->Close();
            return;
          }
          self->OnFrame();
        });
      });
    }

    // A frame that does not unpack is logged and skipped, and reading goes on: its whole length
    // has been consumed, so the stream stands at the next frame word.
    void OnFrame() {
      std::vector<std::uint8_t> packet;
      std::string error;
      if (!codec.Unpack(current, body, packet, &error)) {
        Debug::LogError("[GameServer] frame dropped: " + error);
        if (!readOne && server->options_.closeUnreadable) {
          server->CloseUnreadable(*this, "its first frame does not unpack");
          return;
        }
      } else {
        server->OnPacket(*this, rawWord, std::move(packet));
      }
      // OnPacket may have closed the connection, by a planned drop, an unreadable first packet or
      // too many unsent answers. This is the one place where reading goes on after a frame, so a
      // connection has a single chain of reads.
      if (open) ReadWord();
    }

    void Write(std::vector<std::uint8_t> frame) {
      if (!open) return;
      // Held frames return before the limits below are applied and before the writer is started.
      if (server->hold_.load()) {
        held.push_back(std::move(frame));
        return;
      }
      // The new frame is counted before the limits are tested, so the 65537th waiting frame closes
      // the connection.
      writesBytes += frame.size();
      writes.push_back(std::move(frame));
      // A peer that goes on sending requests and never reads the answers
      // would have them kept here without end.
      if (writesBytes > kMaxUnsentBytes || writes.size() > kMaxUnsentFrames) {
        Debug::LogError("[GameServer] connection " + std::to_string(number) + ": " +
                        std::to_string(writes.size()) + " answers (" + std::to_string(writesBytes) +
                        " bytes) wait unread by the peer, more than a connection keeps; the connection is closed");
        Close();
        return;
      }
      if (!writing) NextWrite();
    }

    // Closes once what is queued has been written.
    void CloseAfterWrites() {
      closeAfterWrites = true;
      // With no write under way NextWrite finds the queue empty and closes at once. Otherwise the
      // running write gets to the same test after its last frame.
      if (!writing) NextWrite();
    }

    // Sends the front frame and calls itself again until the queue is empty, which keeps the
    // writes of a connection strictly one after another.
    void NextWrite() {
      if (writes.empty() || !open) {
        writing = false;
        if (closeAfterWrites && writes.empty()) Close();
        return;
      }
      writing = true;
      // This branch writes and sleeps on the server's thread, so all other connections wait until
      // the frame is out.
      if (server->pieces_.load()) {
        // Pieces of 1, 2, 3 bytes with a pause, so that the client's reads
        // really come apart.
        auto frame = std::move(writes.front());
        writes.pop_front();
        writesBytes -= frame.size();
        std::size_t at = 0;
        int piece = 1;
        asio::error_code ec;
        while (at < frame.size() && !ec) {
          const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(piece), frame.size() - at);
          asio::write(socket, asio::buffer(frame.data() + at, n), ec);
          at += n;
          // Steps 1, 2, 3 and back to 1: a frame of 10 bytes goes out as 1, 2, 3, 1, 2 and 1.
          piece = piece % 3 + 1;
          std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        if (ec) {
          Close();
          return;
        }
        NextWrite();
        return;
      }
      auto self = shared_from_this();
      // asio::buffer only points at the frame's bytes, so the frame stays at the front until the
      // handler pops it. Frames pushed meanwhile do not move it, because push_back on a deque
      // keeps references to its elements valid.
      asio::async_write(socket, asio::buffer(writes.front()), [self](const asio::error_code& ec, std::size_t) {
        if (ec) {
          self->Close();
          return;
        }
        self->writesBytes -= self->writes.front().size();
        self->writes.pop_front();
        self->NextWrite();
      });
    }
  };

  // Token lifetime and registration mode may change while the server runs, so they are copied into
  // atomics here. options_ itself is not written again, which lets several threads read it without
  // a lock.
  explicit Impl(GameServerOptions o)
      : options_(std::move(o)),
        signer_(options_.tokenSecret),
        gameAcceptor_(io_),
        loginAcceptor_(io_),
        tokenLifetimeMs_(options_.tokenLifetime.count()),
        registration_(static_cast<int>(options_.registration)) {}

  // Each step runs only if none before it failed, so the error reported is the first one. Port 0
  // lets the system choose. On failure the acceptor is closed, so it can be opened again.
  static bool Listen(tcp::acceptor& a, int port, std::string* error) {
    asio::error_code ec;
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    a.open(ep.protocol(), ec);
    // Has to come before bind. It lets a restarted server take a port whose earlier connections
    // are still in TIME_WAIT.
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      if (error) *error = ec.message();
      asio::error_code ignored;
      a.close(ignored);
      return false;
    }
    return true;
  }

  bool Start(std::string* error) {
    if (!Listen(gameAcceptor_, options_.port, error)) return false;
    // Both ports or none: when the login port can't be had, the game port is given back too.
    if (!Listen(loginAcceptor_, options_.loginPort, error)) {
      asio::error_code ignored;
      gameAcceptor_.close(ignored);
      return false;
    }
    // Asked of the socket and not taken from the options, which may have said 0.
    port_ = gameAcceptor_.local_endpoint().port();
    loginPort_ = loginAcceptor_.local_endpoint().port();
    // The accepts are queued before the thread starts; without pending work io_.run() would return
    // at once and the thread would end.
    Accept(gameAcceptor_, Listener::Game);
    Accept(loginAcceptor_, Listener::Login);
    thread_ = std::thread([this] { io_.run(); });
    return true;
  }

  // Does nothing when the thread is not running, so the destructor may follow an explicit Stop. It
  // joins the server's thread and so must not be called from it.
  void Stop() {
    if (!thread_.joinable()) return;
    // Posted, so that sockets and sessions_ are touched only by the thread that uses them.
    asio::post(io_, [this] {
      asio::error_code ec;
      gameAcceptor_.close(ec);
      loginAcceptor_.close(ec);
      for (auto& s : sessions_) s->Close();
      sessions_.clear();
      io_.stop();
    });
    thread_.join();
  }

  // Takes one connection and then queues itself for the next. An error, such as the one that
  // closing the acceptor brings, ends the chain. The acceptor is captured by reference, which
  // works because both acceptors are members of Impl.
  void Accept(tcp::acceptor& acceptor, Listener listener) {
    acceptor.async_accept([this, &acceptor, listener](const asio::error_code& ec, tcp::socket sock) {
      if (ec) return;
      asio::error_code ignored;
      // Without this Nagle's algorithm could join the small writes of the pieces mode, and hold
      // back short answers.
      sock.set_option(tcp::no_delay(true), ignored);
      // fetch_add gives the old value, so the first connection is number 1. Both ports share the
      // numbering.
      const int n = accepted_.fetch_add(1) + 1;
      open_.fetch_add(1);
      auto s = std::make_shared<Session>(this, std::move(sock), n, listener, options_);
      // Closed sessions are removed only here and in Stop, so every walk over sessions_ has to
      // allow for closed ones.
      std::erase_if(sessions_, [](const std::shared_ptr<Session>& x) { return !x->open; });
      sessions_.push_back(s);
      s->ReadWord();
      Accept(acceptor, listener);
    });
  }

  // sessions_ is in order of acceptance, so the search from the back finds the latest open
  // connection, of either port. Use the pointer only within the current task on the server's
  // thread, as a later accept may free the session.
  Session* Newest() {
    for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
      if ((*it)->open) return it->get();
    return nullptr;
  }

  // Runs fn on the server's thread and waits for its result.
  template <class F>
  auto OnThread(F fn) -> decltype(fn()) {
    // Before Start and after Stop the caller runs fn itself, as there is no server thread to share
    // the state with. Called from the server's own thread this would wait for itself forever.
    if (!thread_.joinable()) return fn();
    std::promise<decltype(fn())> done;
    auto fut = done.get_future();
    // The caller blocks until the result is there, which keeps the locals that fn captured by
    // reference alive. fn must return a value for set_value, which is why callers with nothing to
    // tell return true.
    asio::post(io_, [&] { done.set_value(fn()); });
    return fut.get();
  }

  std::int64_t Now() const { return engine::Clock::Get().WallMillis(); }

  // Null before a token login has verified, and again once RemoveAccount has erased the account
  // under a live connection. Numbering then falls back to the session's own counters.
  Account* AccountOf(const Session& s) {
    if (!s.accid) return nullptr;
    auto it = accounts_.find(s.accid);
    return it == accounts_.end() ? nullptr : &it->second;
  }

  Account* FindAccount(const std::string& name) {
    auto it = accounts_.find(AccountId(name));
    return it == accounts_.end() || it->second.name != name ? nullptr : &it->second;
  }

  // The account under the name, made when there is none (nullptr when its id
  // is another name's).
  Account* MakeAccount(const std::string& name, const std::string& password) {
    const std::uint64_t id = AccountId(name);
    auto it = accounts_.find(id);
    if (it != accounts_.end() && it->second.name != name) return nullptr;
    // An account already there under this name keeps its roles and numbering and only gets the new
    // password.
    Account& acc = accounts_[id];
    acc.name = name;
    acc.password = PasswordDigest::Of(password);
    return &acc;
  }

  Packet::Token MakeToken(const std::string& name, std::uint64_t expiry, int zone, int platform) const {
    Packet::Token t;
    t.set_accid(AccountId(name));
    t.set_zone(zone);
    t.set_platform(platform);
    // An expiry of 0 means now plus the current lifetime. A negative sum is raised to 0, since the
    // cast would turn it into a time far ahead: now 1000 with a lifetime of -5000 gives 0, which
    // TokenFault finds expired.
    t.set_expirytime(expiry ? expiry
                            : static_cast<std::uint64_t>(std::max<std::int64_t>(0, Now() + tokenLifetimeMs_.load())));
    t.set_accname(name);
    // Signed last, once every field to be covered is in place.
    t.set_signature(signer_.Sign(t));
    return t;
  }

  // Builds head and body into one packet. A connection tied to an account uses the account's
  // counters, so the numbering goes on when the client reconnects; others use the session's own.
  void SendPacket(Session& s, std::uint16_t id, std::span<const std::uint8_t> body) {
    Account* acc = AccountOf(s);
    std::uint16_t& sendSeq = acc ? acc->sendSeq : s.sendSeq;
    // Wraps from 65535 to 0.
    sendSeq = static_cast<std::uint16_t>(sendSeq + 1);
    std::uint16_t ack = acc ? acc->lastClientSeq : s.lastClientSeq;
    if (nextAck_) {
      ack = *nextAck_;
      nextAck_.reset();
    }
    net::PacketHead head(id, sendSeq, ack);
    std::vector<std::uint8_t> packet(net::PacketHead::Length + body.size());
    head.WriteTo(packet.data());
    std::copy(body.begin(), body.end(), packet.begin() + net::PacketHead::Length);
    SendRawPacket(s, packet);
  }

  // Packs and queues the bytes as a whole packet, head included, without touching the numbering;
  // PushPacket relies on that to send packets no handler would make.
  void SendRawPacket(Session& s, std::span<const std::uint8_t> packet) {
    std::vector<std::uint8_t> frame;
    std::string error;
    if (!s.codec.Pack(packet, frame, &error)) {
      Debug::LogError("[GameServer] packet not sent: " + error);
      return;
    }
    s.Write(std::move(frame));
  }

  void Reply(Session& s, std::uint16_t id, const google::protobuf::Message& m) {
    auto body = net::PacketSerializer::Serialize(m);
    if (body) SendPacket(s, id, *body);
  }

  template <class M>
  bool Decode(const std::vector<std::uint8_t>& packet, M& m) {
    // The packet must be at least as long as its head, which OnPacket has checked, since subspan
    // past the end is undefined.
    return net::PacketSerializer::DeserializeInto(
        std::span<const std::uint8_t>(packet).subspan(net::PacketHead::Length), m);
  }

  void Note(const std::string& line) {
    if (options_.logPackets) Debug::Log("[GameServer] " + line);
  }

  // The chosen answer code of a reply (0: answer normally).
  int SwitchedCode(std::uint16_t replyId) const { return replyError_[SwitchIndex(replyId)].load(); }

  // A token login's own numbering: a re-verification carries the fixed
  // sequence 1, which the server does not take as the session's last.
  static bool IsReverify(std::uint16_t id, const std::vector<std::uint8_t>& packet) {
    if (id != Packet::TOKEN_LOGIN_REQ) return false;
    Packet::TokenLoginReq req;
    const auto body = std::span<const std::uint8_t>(packet).subspan(net::PacketHead::Length);
    // A body that does not parse counts as no re-verification, so its sequence number is taken
    // like any other packet's.
    return req.ParseFromArray(body.data(), static_cast<int>(body.size())) && !req.isfirst();
  }

  // Ends a connection whose first frame cannot be read, saying the likely cause.
  void CloseUnreadable(Session& s, const char* what) {
    Debug::LogError("[GameServer] connection " + std::to_string(s.number) + ": " + what +
                    "; a client whose session key differs from this server's (--net-config, --key) writes such "
                    "frames; the connection is closed");
    s.Close();
  }

  // A packet is first recorded, then perhaps dropped or met with silence, and only then handled,
  // so a test can see packets that got no answer.
  void OnPacket(Session& s, std::uint32_t word, std::vector<std::uint8_t> packet) {
    // readOne stays false here, so the next packet is still judged as the first.
    if (packet.size() < static_cast<std::size_t>(net::PacketHead::Length)) {
      Debug::LogError("[GameServer] packet shorter than its head dropped");
      return;
    }
    net::PacketHead head;
    head.ParseFromArray(packet);
    // A first packet that names no message of the protocol is what a client
    // with another session key writes: nothing it sends can be read, so the
    // connection ends at once (the client sees it lost) with the likely cause.
    if (options_.closeUnreadable && !s.readOne && !Packet::ID_IsValid(head._id)) {
      CloseUnreadable(s, "its first packet names no message of the protocol");
      return;
    }
    s.readOne = true;
    Received r;
    r.connection = s.number;
    r.listener = s.listener;
    r.frameWord = word;
    r.id = head._id;
    r.seq = head._seq;
    r.ack = head._ack;
    r.body = RecordedBody(head._id, std::span<const std::uint8_t>(packet).subspan(net::PacketHead::Length));
    // Token logins are left out because a re-verification carries the fixed sequence 1 and would
    // look old.
    if (head._id != Packet::TOKEN_LOGIN_REQ) {
      const Account* acc = AccountOf(s);
      const std::uint16_t last = acc ? acc->lastClientSeq : s.lastClientSeq;
      // The signed 16-bit difference survives the wrap: 0 after 65535 gives 1 and is new, while 5
      // after 5 gives 0 and 4 after 5 gives -1, both repeated. This has to come before Handle,
      // which moves the last number on.
      r.repeated = static_cast<std::int16_t>(static_cast<std::uint16_t>(head._seq - last)) <= 0;
    }
    bool dropNow = false;
    {
      std::lock_guard<std::mutex> lock(dropMutex_);
      // erase tells how many entries it removed, so one call both tests the plan and uses the
      // entry up. The counter moves for every packet that gets this far, with or without a plan,
      // because DropAtPackets counts from it.
      dropNow = dropAt_.erase(++packetNumber_) > 0;
    }
    r.dropped = dropNow;
    // Built now because the record is moved away below.
    const std::string line = options_.logPackets ? LogLine(r, packet.size()) : std::string();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++receivedTotal_;
      receivedBytes_ += r.body.size();
      received_.push_back(std::move(r));
      // The oldest records go until both limits hold. A body that is larger than recordBytes by
      // itself empties the record, its own entry included, but receivedTotal_ still counts it.
      while (!received_.empty() &&
             (received_.size() > options_.recordLimit || receivedBytes_ > options_.recordBytes)) {
        receivedBytes_ -= received_.front().body.size();
        received_.pop_front();
      }
    }
    if (options_.logPackets) Debug::Log(line);
    // Handle is skipped, so the sequence number is not taken as the last one, and the same packet
    // sent again on a new connection is not marked as repeated.
    if (dropNow) {
      s.Close();
      return;
    }
    if (silent_.load()) return;
    Handle(s, head, packet);
  }

  void Handled(std::uint16_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    handled_.push_back(id);
    while (handled_.size() > options_.recordLimit) handled_.pop_front();
  }

  void Handle(Session& s, const net::PacketHead& head, const std::vector<std::uint8_t>& packet) {
    // The numbering: every packet of a session is the last one the server
    // holds, except a re-verification (sequence 1).
    if (!IsReverify(head._id, packet)) {
      if (Account* acc = AccountOf(s))
        acc->lastClientSeq = head._seq;
      else
        s.lastClientSeq = head._seq;
    }
    Handled(head._id);
    // Pings come before the split by port, so both ports answer them. With answers switched off a
    // ping still counts as handled.
    if (head._id == Packet::SERVER_PING || head._id == Packet::CLIENT_PING) {
      if (!answerPings_.load()) return;
      if (head._id == Packet::SERVER_PING)
        Reply(s, Packet::SERVER_PING, Packet::ServerPing());
      else
        Reply(s, Packet::CLIENT_PING, Packet::ClientPing());
      return;
    }
    if (head._id == Packet::LOGIN_REQ) {
      // Without strictPorts the game port takes logins too.
      if (s.listener == Listener::Game && options_.strictPorts) {
        Note("login request on the game port not answered");
        return;
      }
      HandleLogin(s, packet);
      return;
    }
    if (s.listener == Listener::Login) {
      Note("no answer on the login port for message id " + std::to_string(head._id));
      return;
    }
    HandleGame(s, head, packet);
  }

  // The name is checked first and the chosen error code second, so a chosen code shows up for
  // names without an account too and registers nothing. A non-null acc at the end is what marks
  // success.
  void HandleLogin(Session& s, const std::vector<std::uint8_t>& packet) {
    Packet::LoginReq req;
    if (!Decode(packet, req)) return;
    Packet::LoginRep rep;
    const int code = SwitchedCode(Packet::LOGIN_REP);
    Account* acc = nullptr;
    if (req.account().empty()) {
      rep.set_errcode(Packet::LoginRep::PARAM_ERROR);
    } else if (req.account().size() > kMaxAccountNameBytes) {
      // The answer carries the name twice (in the token and as the user's
      // name): past some length it no longer goes in a frame, and an account
      // made under it could never be logged in to.
      rep.set_errcode(Packet::LoginRep::PARAM_ERROR);
      Note("account name of " + std::to_string(req.account().size()) + " bytes refused (at most " +
           std::to_string(kMaxAccountNameBytes) + ")");
    } else if (code != 0) {
      rep.set_errcode(static_cast<Packet::LoginRep::ErrorCode>(code));
    } else if ((acc = FindAccount(req.account())) != nullptr) {
      if (!acc->password.Matches(req.password())) {
        rep.set_errcode(Packet::LoginRep::PASSWORD_ERROR);
        // Cleared because the block below would otherwise hand out a token for the account that
        // was found.
        acc = nullptr;
      }
    } else {
      const auto reg = static_cast<Registration>(registration_.load());
      const bool mayRegister = reg == Registration::Always ||
                               (reg == Registration::ByMode && req.mode() == Packet::LoginReq::MODE_LOGIN_REGISTER);
      if (!mayRegister) {
        rep.set_errcode(Packet::LoginRep::FIRSTCREATE_ERROR);
      } else if ((acc = MakeAccount(req.account(), req.password())) == nullptr) {
        rep.set_errcode(Packet::LoginRep::UNKNOWN_ERROR);  // its id is another name's
      } else {
        Note("account registered");
      }
    }
    if (acc) {
      const std::uint64_t accid = AccountId(acc->name);
      *rep.mutable_token() = MakeToken(acc->name, 0, req.zone(), req.platform());
      rep.set_username(acc->name);
      rep.set_usertoken("ut-" + std::to_string(accid));
      rep.set_userid(std::to_string(accid));
    } else {
      Note("login refused with code " + std::to_string(rep.errcode()));
    }
    Reply(s, Packet::LOGIN_REP, rep);
  }

  // Why a token is refused, or nullptr for a good one.
  const char* TokenFault(const Packet::Token& t) {
    // The signature comes first, since the other fields mean nothing until it holds.
    if (!signer_.Verify(t)) return "forged signature";
    // A token whose expiry equals the current time still passes.
    if (t.expirytime() < static_cast<std::uint64_t>(std::max<std::int64_t>(0, Now()))) return "expired";
    auto it = accounts_.find(t.accid());
    // Comparing the name refuses a token whose id now belongs to another name.
    if (it == accounts_.end() || it->second.name != t.accname()) return "unknown account";
    return nullptr;
  }

  // Queue and role requests get no answer until a token login has verified on this connection;
  // script calls and logouts are answered without one. A request whose body does not decode gets
  // no answer either.
  void HandleGame(Session& s, const net::PacketHead& head, const std::vector<std::uint8_t>& packet) {
    const std::int64_t now = Now();
    switch (head._id) {
      case Packet::TOKEN_LOGIN_REQ: {
        Packet::TokenLoginReq req;
        if (!Decode(packet, req)) break;
        Packet::TokenLoginRep rep;
        const int code = SwitchedCode(Packet::TOKEN_LOGIN_REP);
        if (!req.has_token() || req.token().accid() == 0) {
          rep.set_errcode(Packet::TokenLoginRep::PARAM_ERROR);
        } else if (code != 0) {
          rep.set_errcode(static_cast<Packet::TokenLoginRep::ErrorCode>(code));
        } else if (const char* fault = TokenFault(req.token())) {
          rep.set_errcode(Packet::TokenLoginRep::VERIFY_ERROR);
          Note(std::string("token refused: ") + fault);
        }
        // A reply no branch has touched carries SUCCESS by default, so this test means that
        // nothing above objected.
        if (rep.errcode() != Packet::TokenLoginRep::SUCCESS) {
          Reply(s, Packet::TOKEN_LOGIN_REP, rep);
          break;
        }
        s.accid = req.token().accid();
        // TokenFault has just found this id, so the lookup creates nothing.
        Account& acc = accounts_[s.accid];
        if (req.isfirst()) {
          // Set before the reply, so that the reply itself acknowledges this request and carries
          // sequence 1. Handle could not do it, as the connection had no account yet. A
          // re-verification skips this and keeps its numbering and place in the queue.
          acc.lastClientSeq = head._seq;
          acc.sendSeq = 0;
          acc.queueLeft = queueLength_.load();
        }
        Reply(s, Packet::TOKEN_LOGIN_REP, rep);
        Packet::ServerTimeSync sync;
        sync.set_time(now);
        // Both times are in milliseconds: an offset of 3600 seconds adds 3,600,000.
        sync.set_local_time(now + static_cast<std::int64_t>(engine::Clock::Get().UtcOffsetSeconds()) * 1000);
        Reply(s, Packet::SERVERTIME_SYNC, sync);
        if (req.isfirst()) QueueOrReady(s, acc);
        break;
      }
      case Packet::QUEUEINFO_REQ: {
        Account* acc = AccountOf(s);
        if (!acc) break;
        // With a queue of 2 the token login reports 2, the first request reports 1 and the second
        // brings the ready message. While the queue is held, each request gets the same number
        // again.
        if (acc->queueLeft > 0 && !holdQueue_.load()) --acc->queueLeft;
        QueueOrReady(s, *acc);
        break;
      }
      case Packet::LISTROLE_REQ: {
        Account* acc = AccountOf(s);
        if (!acc) break;
        Packet::ListRoleRep rep;
        if (const int code = SwitchedCode(Packet::LISTROLE_REP)) {
          rep.set_errcode(static_cast<Packet::ListRoleRep::ErrorCode>(code));
        } else {
          FillRoleList(*acc, rep);
        }
        Reply(s, Packet::LISTROLE_REP, rep);
        break;
      }
      case Packet::CREATEROLE_REQ: {
        Packet::CreateRoleReq req;
        Account* acc = AccountOf(s);
        if (!acc || !Decode(packet, req)) break;
        Packet::CreateRoleRep rep;
        if (const int code = SwitchedCode(Packet::CREATEROLE_REP)) {
          rep.set_errcode(static_cast<Packet::CreateRoleRep::ErrorCode>(code));
        } else if (req.nickname().empty() || req.nickname().size() > kMaxNicknameBytes) {
          // A request may inflate to megabytes; a name that long would be
          // kept, and no role list holding it could be sent again.
          rep.set_errcode(Packet::CreateRoleRep::PARAM_ERROR);
          if (!req.nickname().empty())
            Note("role name of " + std::to_string(req.nickname().size()) + " bytes refused (at most " +
                 std::to_string(kMaxNicknameBytes) + ")");
        } else if (!ListFitsWith(*acc, req)) {
          rep.set_errcode(Packet::CreateRoleRep::PARAM_ERROR);
          Note("role refused: the account's " + std::to_string(acc->roles.size()) +
               " roles fill the role list a frame can carry");
        } else {
          const Role& r = NewRole(*acc, req.nickname(), req.role(), static_cast<std::uint64_t>(now));
          rep.set_roleid(r.id);
          rep.set_nickname(r.nickname);
          rep.set_create_time(r.createTime);
        }
        Reply(s, Packet::CREATEROLE_REP, rep);
        break;
      }
      case Packet::REMOVEROLE_REQ: {
        Packet::RemoveRoleReq req;
        Account* acc = AccountOf(s);
        if (!acc || !Decode(packet, req)) break;
        Packet::RemoveRoleRep rep;
        auto& roles = acc->roles;
        auto it = std::find_if(roles.begin(), roles.end(), [&](const Role& r) { return r.id == req.roleid(); });
        // A chosen code wins over the search, so the role stays in the list.
        if (const int code = SwitchedCode(Packet::REMOVEROLE_REP)) {
          rep.set_errcode(static_cast<Packet::RemoveRoleRep::ErrorCode>(code));
        } else if (it == roles.end()) {
          rep.set_errcode(Packet::RemoveRoleRep::PARAM_ERROR);
        } else {
          roles.erase(it);
          rep.set_roleid(req.roleid());
        }
        Reply(s, Packet::REMOVEROLE_REP, rep);
        break;
      }
      case Packet::ENTERROLE_REQ: {
        Packet::EnterRoleReq req;
        Account* acc = AccountOf(s);
        if (!acc || !Decode(packet, req)) break;
        auto& roles = acc->roles;
        auto it = std::find_if(roles.begin(), roles.end(), [&](const Role& r) { return r.id == req.roleid(); });
        Packet::EnterRoleRep rep;
        if (const int code = SwitchedCode(Packet::ENTERROLE_REP)) {
          rep.set_errcode(static_cast<Packet::EnterRoleRep::ErrorCode>(code));
        } else if (it == roles.end()) {
          rep.set_errcode(Packet::EnterRoleRep::PARAM_ERROR);
        }
        // SUCCESS here also means that the search found a role, so the iterator can be
        // dereferenced.
        if (rep.errcode() == Packet::EnterRoleRep::SUCCESS) {
          // The role's state comes before the entry's answer, so that the
          // client's record is whole when the game starts on that answer.
          Packet::PlayerBaseInfoSync info;
          info.set_id(it->id);
          info.set_role(static_cast<std::uint32_t>(it->role));
          info.set_nickname(it->nickname);
          info.set_createtime(it->createTime);
          Reply(s, Packet::PLAYER_BASEINFO_SYNC, info);
          Packet::PlayerValuesSync values;
          for (const auto& [key, value] : it->values) {
            auto* v = values.add_values();
            v->set_key(key);
            v->set_value(value);
          }
          Reply(s, Packet::PLAYER_VALUES_SYNC, values);
          AccountOf(s)->enteredRole = it->id;
        }
        Reply(s, Packet::ENTERROLE_REP, rep);
        break;
      }
      case Packet::SCRIPTCALL_NTF: {
        Packet::ScriptCallNtf ntf;
        if (!Decode(packet, ntf)) break;
        // The demo's scripts ask the server for a value change of the role
        // in the game; it answers with the new value. Other calls echo.
        std::uint32_t key = 0;
        std::int64_t delta = 0;
        Account* acc = AccountOf(s);
        // Stays null when no role was entered or the entered one has since been removed; the call
        // is then echoed.
        Role* role = nullptr;
        if (acc)
          for (Role& r : acc->roles)
            if (r.id == acc->enteredRole) role = &r;
        if (role && ParseValueRequest(ntf.buff(), key, delta)) {
          // A key the role has not had yet starts at 0. On a new role "value 5 2" raises the
          // starting 1 to 3, and the answer carries that total, not the change.
          std::int64_t& value = role->values[key];
          // Added as unsigned numbers, which wrap on overflow; a signed overflow would be
          // undefined behaviour.
          value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + static_cast<std::uint64_t>(delta));
          Packet::PlayerValuesSync sync;
          auto* v = sync.add_values();
          v->set_key(key);
          v->set_value(value);
          Reply(s, Packet::PLAYER_VALUES_SYNC, sync);
          break;
        }
        Reply(s, Packet::SCRIPTCALL_NTF, ntf);
        break;
      }
      case Packet::LOGOUT_REQ: {
        Packet::LogoutNtf ntf;
        ntf.set_reason(static_cast<Packet::LogoutNtf::Reason>(logoutReason_.load()));
        Reply(s, Packet::LOGOUT_NTF, ntf);
        // The notice has just been queued, so the connection ends after it and not before.
        s.CloseAfterWrites();
        break;
      }
      default:
        Note("no answer for message id " + std::to_string(head._id));
        break;
    }
  }

  // The longest account name a login takes, in bytes.
  static constexpr std::size_t kMaxAccountNameBytes = 256;
  // The longest role name taken, in bytes.
  static constexpr std::size_t kMaxNicknameBytes = 128;

  // Used for the real answer and for the measurement in ListFitsWith, so that the two can't drift
  // apart.
  static void FillRoleList(const Account& acc, Packet::ListRoleRep& rep) {
    for (const auto& r : acc.roles) {
      auto* e = rep.add_rolelist();
      e->set_id(r.id);
      e->set_nickname(r.nickname);
      e->set_role(r.role);
    }
  }

  // Whether the account's role list, with the role asked for, still goes in
  // one frame uncompressed, with room for what compressing may add to a body
  // that does not compress (and so however it compresses).
  static bool ListFitsWith(const Account& acc, const Packet::CreateRoleReq& req) {
    Packet::ListRoleRep rep;
    FillRoleList(acc, rep);
    auto* e = rep.add_rolelist();
    // The largest id stands in for the one not yet given out, so the measured size is not below
    // the real one.
    e->set_id(std::numeric_limits<std::uint64_t>::max());
    e->set_nickname(req.nickname());
    e->set_role(req.role());
    constexpr std::size_t kRoom = net::FrameCodec::PACKET_MASK - 1024;
    // The packet head travels in the same frame and has to be counted with the body.
    return rep.ByteSizeLong() + net::PacketHead::Length <= kRoom;
  }

  // Role ids are unique over the server's run, so that a removed role's id
  // never comes back.
  const Role& NewRole(Account& acc, const std::string& nickname, std::int32_t kind, std::uint64_t createTime) {
    // Checks nothing itself: the limits on names and on the list belong to the client's create
    // request, and AddRole comes here directly. The reference returned holds only until the
    // account's roles change, since the vector may move them.
    acc.roles.push_back(Role{nextRoleId_++, nickname, kind, createTime});
    return acc.roles.back();
  }

  void QueueOrReady(Session& s, Account& acc) {
    if (acc.queueLeft > 0) {
      Packet::QueueInfoSync q;
      q.set_waitnum(acc.queueLeft);
      Reply(s, Packet::QUEUEINFO_SYNC, q);
    } else {
      Reply(s, Packet::GAMEREADY_NTF, Packet::GameReadyNtf());
    }
  }

  // Must stay ahead of signer_, whose constructor reads the secret from it; members are built in
  // the order they are declared.
  GameServerOptions options_;
  const TokenSigner signer_;
  // Declared ahead of the acceptors and sessions_, so that it is built before them and destroyed
  // after them.
  asio::io_context io_;
  tcp::acceptor gameAcceptor_;
  tcp::acceptor loginAcceptor_;
  std::thread thread_;
  int port_ = 0;
  int loginPort_ = 0;
  std::vector<std::shared_ptr<Session>> sessions_;
  // Server thread only (scripting calls reach them through OnThread).
  std::map<std::uint64_t, Account> accounts_;
  std::uint64_t nextRoleId_ = 100001;
  std::optional<std::uint16_t> nextAck_;

  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
  // The packets (numbered from the server's start) on which the connection
  // is dropped.
  std::mutex dropMutex_;
  // Guarded by dropMutex_, like the set below, which holds absolute packet numbers and not
  // distances.
  std::uint64_t packetNumber_ = 0;
  std::set<std::uint64_t> dropAt_;
  // The switches from here on are set from the callers' threads and read by the server's thread
  // when it next needs them. Each stands alone, so no lock ties them together.
  std::atomic<bool> silent_{false};
  std::atomic<bool> hold_{false};
  std::atomic<bool> pieces_{false};
  std::atomic<bool> readsStopped_{false};
  std::atomic<int> queueLength_{0};
  std::atomic<bool> holdQueue_{false};
  std::atomic<bool> answerPings_{true};
  std::atomic<int> logoutReason_{Packet::LogoutNtf::LOGOUT_ACTIVE};
  std::atomic<std::int64_t> tokenLifetimeMs_;
  std::atomic<int> registration_;
  // Indexed by SwitchIndex; 0 means that the reply is worked out normally.
  std::array<std::atomic<int>, kSwitchCount> replyError_{};

  // Guards the four members below, written by the server's thread and read by the waiting and
  // listing methods.
  mutable std::mutex mutex_;
  std::deque<Received> received_;
  // Trimming the record does not lower this, so waits for a packet count work past recordLimit.
  std::size_t receivedTotal_ = 0;
  std::size_t receivedBytes_ = 0;
  std::deque<std::uint16_t> handled_;
};

GameServer::GameServer(GameServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// The thread has to be joined before Impl goes, since destroying a joinable std::thread ends the
// program.
GameServer::~GameServer() { Stop(); }

bool GameServer::Start(std::string* error) { return impl_->Start(error); }
void GameServer::Stop() { impl_->Stop(); }
int GameServer::port() const { return impl_->port_; }
int GameServer::loginPort() const { return impl_->loginPort_; }

std::uint64_t GameServer::AccountIdOf(const std::string& name) { return AccountId(name); }

// Gives 0 when the id already belongs to another name. For a name that exists it works as a
// password change.
std::uint64_t GameServer::AddAccount(const std::string& name, const std::string& password) {
  return impl_->OnThread([&]() -> std::uint64_t {
    Account* acc = impl_->MakeAccount(name, password);
    return acc ? AccountId(name) : 0;
  });
}

// Connections logged in to the account stay open but lose it: their role requests go unanswered,
// and the account's tokens are refused while it is gone.
bool GameServer::RemoveAccount(const std::string& name) {
  return impl_->OnThread([&] {
    if (!impl_->FindAccount(name)) return false;
    impl_->accounts_.erase(AccountId(name));
    return true;
  });
}

bool GameServer::HasAccount(const std::string& name) const {
  return impl_->OnThread([&] { return impl_->FindAccount(name) != nullptr; });
}

void GameServer::SetRegistration(Registration r) { impl_->registration_.store(static_cast<int>(r)); }

// Needs no trip to the server's thread, as making a token reads no account. A token can therefore
// be made for a name without an account, and the game port will refuse it.
Packet::Token GameServer::IssueToken(const std::string& name, std::uint64_t expiryMillis, int zone,
                                     int platform) const {
  return impl_->MakeToken(name, expiryMillis, zone, platform);
}

// Counts for tokens made from now on, as those given out carry their own expiry. A negative
// lifetime makes tokens that are already expired.
void GameServer::SetTokenLifetime(std::chrono::milliseconds lifetime) {
  impl_->tokenLifetimeMs_.store(lifetime.count());
}

std::uint64_t GameServer::AddRole(const std::string& account, const std::string& nickname, std::int32_t kind) {
  return impl_->OnThread([&]() -> std::uint64_t {
    Account* acc = impl_->FindAccount(account);
    // A name without an account gets one with an empty password, so a test can set up roles in one
    // call.
    if (!acc) acc = impl_->MakeAccount(account, "");
    if (!acc) return 0;
    return impl_->NewRole(*acc, nickname, kind, static_cast<std::uint64_t>(impl_->Now())).id;
  });
}

// An unknown account gives an empty list, just as one without roles does.
std::vector<Packet::ListRoleRep::RoleInfo> GameServer::RolesOf(const std::string& account) const {
  return impl_->OnThread([&] {
    std::vector<Packet::ListRoleRep::RoleInfo> out;
    if (const Account* acc = impl_->FindAccount(account)) {
      for (const Role& r : acc->roles) {
        Packet::ListRoleRep::RoleInfo info;
        info.set_id(r.id);
        info.set_nickname(r.nickname);
        info.set_role(r.role);
        out.push_back(std::move(info));
      }
    }
    return out;
  });
}

// Zero or less cancels a plan made earlier.
void GameServer::DropAfterPackets(int n) { DropAtPackets(n > 0 ? std::vector<int>{n} : std::vector<int>{}); }

// Counts from the next packet, over all connections: after 10 packets, {1, 3} drops on the 11th
// and the 13th. A new call replaces the old plan, values below 1 are ignored and doubles count
// once.
void GameServer::DropAtPackets(const std::vector<int>& counts) {
  std::lock_guard<std::mutex> lock(impl_->dropMutex_);
  impl_->dropAt_.clear();
  for (int n : counts)
    if (n > 0) impl_->dropAt_.insert(impl_->packetNumber_ + static_cast<std::uint64_t>(n));
}
void GameServer::SetSilent(bool silent) { impl_->silent_.store(silent); }
// End a hold with ReleaseHeld, which also sends what was kept; clearing the flag here leaves those
// frames where they are.
void GameServer::HoldReplies(bool hold) { impl_->hold_.store(hold); }
void GameServer::SetWriteInPieces(bool on) { impl_->pieces_.store(on); }
void GameServer::SetReading(bool on) {
  impl_->readsStopped_.store(!on);
  if (!on) return;
  impl_->OnThread([&] {
    for (auto& s : impl_->sessions_) {
      // Only sessions that really paused are started again. One whose read is still waiting must
      // be left alone, since a second read would share the stream's bytes with the first.
      if (!s->open || !s->readStopped) continue;
      s->readStopped = false;
      s->ReadWord();
    }
    return true;
  });
}
// Read at the next first token login; accounts already waiting keep their places. Zero or less
// means no queue.
void GameServer::SetQueueLength(int places) { impl_->queueLength_.store(places); }
void GameServer::HoldQueue(bool hold) { impl_->holdQueue_.store(hold); }
void GameServer::SetAnswerPings(bool on) { impl_->answerPings_.store(on); }

// Changes nothing and gives false for a reply without a switch or a code its enum lacks. Code 0
// brings the normal answers back.
bool GameServer::SetReplyErrorCode(std::uint16_t replyId, int code) {
  const int i = SwitchIndex(replyId);
  if (i < 0 || !ValidReplyCode(replyId, code)) return false;
  impl_->replyError_[static_cast<std::size_t>(i)].store(code);
  return true;
}

void GameServer::SetLoginErrorCode(int code) {
  // A code outside the reply's codes answers normally, as before.
  if (!SetReplyErrorCode(Packet::LOGIN_REP, code)) SetReplyErrorCode(Packet::LOGIN_REP, 0);
}

void GameServer::SetLogoutReason(Packet::LogoutNtf::Reason reason) { impl_->logoutReason_.store(reason); }

// Picks the newest open game connection with a verified token, or else the newest open one of
// either port. It gives false only when none is open.
bool GameServer::SendLogout(Packet::LogoutNtf::Reason reason, bool close) {
  return impl_->OnThread([&] {
    Impl::Session* target = nullptr;
    for (auto it = impl_->sessions_.rbegin(); it != impl_->sessions_.rend() && !target; ++it)
      if ((*it)->open && (*it)->accid && (*it)->listener == Listener::Game) target = it->get();
    if (!target) target = impl_->Newest();
    if (!target) return false;
    Packet::LogoutNtf ntf;
    ntf.set_reason(reason);
    impl_->Reply(*target, Packet::LOGOUT_NTF, ntf);
    if (close) target->CloseAfterWrites();
    return true;
  });
}

// Good for one packet, the next that SendPacket numbers on any connection, which may be an
// automatic answer and not the one a test pushes.
void GameServer::SetNextAck(std::uint16_t ack) {
  impl_->OnThread([&] {
    impl_->nextAck_ = ack;
    return true;
  });
}

void GameServer::ReleaseHeld() {
  // Cleared first, as Write would otherwise put the frames straight back into held.
  impl_->hold_.store(false);
  impl_->OnThread([&] {
    for (auto& s : impl_->sessions_) {
      // Moved out before the loop, so that if another thread sets the hold again, Write can refill
      // held without disturbing the vector being walked.
      auto frames = std::move(s->held);
      s->held.clear();
      for (auto& f : frames) s->Write(std::move(f));
    }
    return true;
  });
}

// Serialized on the caller's thread and sent to the newest open connection with the next sequence
// number. True means a connection was there to take it, not that the peer has read it.
bool GameServer::Push(std::uint16_t id, const google::protobuf::Message& message) {
  auto body = net::PacketSerializer::Serialize(message);
  if (!body) return false;
  return impl_->OnThread([&] {
    auto* s = impl_->Newest();
    if (!s) return false;
    impl_->SendPacket(*s, id, *body);
    return true;
  });
}

bool GameServer::PushPacket(std::vector<std::uint8_t> packet) {
  return impl_->OnThread([&] {
    auto* s = impl_->Newest();
    if (!s) return false;
    impl_->SendRawPacket(*s, packet);
    return true;
  });
}

// The word is taken as given and need not describe the body, which is what makes broken frames
// possible.
bool GameServer::PushFrame(std::uint32_t word, std::vector<std::uint8_t> body) {
  return impl_->OnThread([&] {
    auto* s = impl_->Newest();
    if (!s) return false;
    std::vector<std::uint8_t> frame(4 + body.size());
    // Little-endian, the reverse of how ReadWord puts rawWord together.
    frame[0] = static_cast<std::uint8_t>(word);
    frame[1] = static_cast<std::uint8_t>(word >> 8);
    frame[2] = static_cast<std::uint8_t>(word >> 16);
    frame[3] = static_cast<std::uint8_t>(word >> 24);
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    // The server's sending keystream is the codec's enciphering one; a
    // frame packed by hand must still advance it to stay in step.
    s->codec.EncryptRaw(frame);
    s->Write(std::move(frame));
    return true;
  });
}

bool GameServer::PushMalformed(Malformed kind) {
  using net::FrameCodec;
  switch (kind) {
    case Malformed::BadZlibBody: {
      // The length in the word is right, so the client reads the whole frame and fails only when
      // inflating it.
      std::vector<std::uint8_t> junk{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
      return PushFrame(FrameCodec::PACKET_ZIP | static_cast<std::uint32_t>(junk.size()), junk);
    }
    case Malformed::OversizedInflate: {
      // Zeros pack very small, so the frame is short while its content passes the inflating limit
      // by 1024 bytes. A codec of its own does the packing and leaves the connection's codec
      // alone.
      std::vector<std::uint8_t> big(FrameCodec::kMaxInflatedSize + 1024, 0);
      FrameCodec z(true);
      std::vector<std::uint8_t> packed;
      z.Compress(big, packed, 0);
      return PushFrame(FrameCodec::PACKET_ZIP | static_cast<std::uint32_t>(packed.size()), packed);
    }
    case Malformed::GarbageProtobuf: {
      // A LOGIN_REP whose token field runs past the end of the body.
      std::vector<std::uint8_t> packet{4, 0, 1, 0, 0, 0, 0x12, 0x20, 0x0A};
      return PushPacket(std::move(packet));
    }
    case Malformed::ShortPacket:
      return PushPacket({1, 2, 3});
    case Malformed::TruncatedFrame: {
      const bool ok = impl_->OnThread([&] {
        auto* s = impl_->Newest();
        if (!s) return false;
        // The word announces 20 bytes and 3 follow, so the peer's read ends in the middle of a
        // frame.
        std::vector<std::uint8_t> frame{20, 0, 0, 0, 1, 2, 3};
        s->codec.EncryptRaw(frame);
        asio::error_code ec;
        // A blocking write straight to the socket, so that the bytes have been handed over before
        // Close.
        asio::write(s->socket, asio::buffer(frame), ec);
        s->Close();
        return true;
      });
      return ok;
    }
  }
  return false;
}

// The ports go on listening, so clients can reconnect at once.
void GameServer::DropConnections() {
  impl_->OnThread([&] {
    for (auto& s : impl_->sessions_) s->Close();
    return true;
  });
}

// A copy of what the limits have left in the record, so it may hold fewer packets than
// ReceivedCount tells.
std::vector<GameServer::Received> GameServer::ReceivedPackets() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return {impl_->received_.begin(), impl_->received_.end()};
}

std::size_t GameServer::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return impl_->receivedTotal_;
}

// n counts from the server's start and not from this call. The steady clock keeps the timeout
// right when the wall clock is changed.
bool GameServer::WaitForReceived(std::size_t n, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (ReceivedCount() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int GameServer::AcceptedConnections() const { return impl_->accepted_.load(); }
// Counts every connection ever accepted, closed ones included, so the number only grows.
bool GameServer::WaitForAccepted(int n, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (AcceptedConnections() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int GameServer::OpenConnections() const { return impl_->open_.load(); }

bool GameServer::WaitForOpenConnections(int n, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Waits for exactly n, because this count falls as well as rises.
  while (OpenConnections() != n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Leaves out packets that were dropped or met with silence, which ReceivedPackets does list.
std::vector<std::uint16_t> GameServer::HandledIds() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return {impl_->handled_.begin(), impl_->handled_.end()};
}

// The length is passed in because r.body lacks the head and may have had a secret blanked.
std::string GameServer::LogLine(const Received& r, std::size_t length) {
  std::string line = "[GameServer] recv id=" + std::to_string(r.id) + " seq=" + std::to_string(r.seq) +
                     " ack=" + std::to_string(r.ack) + " len=" + std::to_string(length) +
                     " conn=" + std::to_string(r.connection) + " port=" + ListenerName(r.listener);
  if (r.dropped) line += " dropped";
  if (r.repeated) line += " repeated";
  return line;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseAccounts(std::string_view json,
                                                                               std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::vector<std::pair<std::string, std::string>>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // With exceptions turned off, bad input gives a discarded value instead of a throw.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object()) return fail("not a JSON object of account names to passwords");
  // An empty object is no error and gives an empty list.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, password] : doc.items()) {
    if (name.empty()) return fail("an account name is empty");
    // An empty password passes. The message names the account but does not quote the value.
    if (!password.is_string()) return fail("the password of '" + name + "' is not a string");
    out.emplace_back(name, password.get<std::string>());
  }
  return out;
}

}  // namespace devtools
