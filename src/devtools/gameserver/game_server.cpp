#include "devtools/gameserver/game_server.h"

#include <asio.hpp>
#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "engine/clock.h"
#include "engine/debug.h"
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

std::uint64_t AccountId(const std::string& account) {
  // FNV-1a, so that one account keeps its id across runs.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : account) h = (h ^ c) * 1099511628211ull;
  return (h & 0xFFFFFFFFFFull) + 1;
}

struct Role {
  std::uint64_t id;
  std::string nickname;
  std::int32_t role;
  std::uint64_t createTime;
};

// What the server keeps of an account across connections: the session's
// numbering, so that a re-verification continues it, and the roles.
struct Account {
  std::uint16_t lastClientSeq = 0;
  std::uint16_t sendSeq = 0;
  std::vector<Role> roles;
  int queueLeft = 0;
};

}  // namespace

class GameServer::Impl {
 public:
  struct Session : std::enable_shared_from_this<Session> {
    Session(Impl* s, tcp::socket sock, int n, const GameServerOptions& o)
        : server(s), socket(std::move(sock)), number(n), codec(o.zipEnabled) {
      codec.SetKey(o.sessionKey);
    }
    Impl* server;
    tcp::socket socket;
    int number;
    net::FrameCodec codec;
    bool open = true;
    std::uint8_t word[4] = {};
    std::uint32_t rawWord = 0;
    net::FrameCodec::Word current;
    std::vector<std::uint8_t> body;
    std::deque<std::vector<std::uint8_t>> writes;
    bool writing = false;
    std::vector<std::vector<std::uint8_t>> held;
    bool closeAfterWrites = false;
    // Numbering of a connection without an account (the login server part).
    std::uint16_t lastClientSeq = 0;
    std::uint16_t sendSeq = 0;
    std::uint64_t accid = 0;

    void Close() {
      if (!open) return;
      open = false;
      asio::error_code ec;
      socket.shutdown(tcp::socket::shutdown_both, ec);
      socket.close(ec);
      server->open_.fetch_sub(1);
    }

    void ReadWord() {
      auto self = shared_from_this();
      asio::async_read(socket, asio::buffer(word, 4), [self](const asio::error_code& ec, std::size_t) {
        if (ec) {
          self->Close();
          return;
        }
        self->current = self->codec.ReadWord(self->word);
        self->rawWord = static_cast<std::uint32_t>(self->word[0]) | (self->word[1] << 8) | (self->word[2] << 16) |
                        (static_cast<std::uint32_t>(self->word[3]) << 24);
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

    void OnFrame() {
      std::vector<std::uint8_t> packet;
      std::string error;
      if (!codec.Unpack(current, body, packet, &error)) {
        Debug::LogError("[GameServer] frame dropped: " + error);
      } else {
        server->OnPacket(*this, rawWord, std::move(packet));
      }
      if (open) ReadWord();
    }

    void Write(std::vector<std::uint8_t> frame) {
      if (!open) return;
      if (server->hold_.load()) {
        held.push_back(std::move(frame));
        return;
      }
      writes.push_back(std::move(frame));
      if (!writing) NextWrite();
    }

    void NextWrite() {
      if (writes.empty() || !open) {
        writing = false;
        if (closeAfterWrites && writes.empty()) Close();
        return;
      }
      writing = true;
      if (server->pieces_.load()) {
        // Pieces of 1, 2, 3 bytes with a pause, so that the client's reads
        // really come apart.
        auto frame = std::move(writes.front());
        writes.pop_front();
        std::size_t at = 0;
        int piece = 1;
        asio::error_code ec;
        while (at < frame.size() && !ec) {
          const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(piece), frame.size() - at);
          asio::write(socket, asio::buffer(frame.data() + at, n), ec);
          at += n;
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
      asio::async_write(socket, asio::buffer(writes.front()), [self](const asio::error_code& ec, std::size_t) {
        if (ec) {
          self->Close();
          return;
        }
        self->writes.pop_front();
        self->NextWrite();
      });
    }
  };

  explicit Impl(GameServerOptions o) : options_(o), acceptor_(io_) {}

  bool Start(std::string* error) {
    asio::error_code ec;
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(options_.port));
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      if (error) *error = ec.message();
      return false;
    }
    port_ = acceptor_.local_endpoint().port();
    Accept();
    thread_ = std::thread([this] { io_.run(); });
    return true;
  }

  void Stop() {
    if (!thread_.joinable()) return;
    asio::post(io_, [this] {
      asio::error_code ec;
      acceptor_.close(ec);
      for (auto& s : sessions_) s->Close();
      sessions_.clear();
      io_.stop();
    });
    thread_.join();
  }

  void Accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, tcp::socket sock) {
      if (ec) return;
      asio::error_code ignored;
      sock.set_option(tcp::no_delay(true), ignored);
      const int n = accepted_.fetch_add(1) + 1;
      open_.fetch_add(1);
      auto s = std::make_shared<Session>(this, std::move(sock), n, options_);
      std::erase_if(sessions_, [](const std::shared_ptr<Session>& x) { return !x->open; });
      sessions_.push_back(s);
      s->ReadWord();
      Accept();
    });
  }

  Session* Newest() {
    for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
      if ((*it)->open) return it->get();
    return nullptr;
  }

  // Runs fn on the server's thread and waits for its result.
  template <class F>
  auto OnThread(F fn) -> decltype(fn()) {
    if (!thread_.joinable()) return fn();
    std::promise<decltype(fn())> done;
    auto fut = done.get_future();
    asio::post(io_, [&] { done.set_value(fn()); });
    return fut.get();
  }

  void SendPacket(Session& s, std::uint16_t id, std::span<const std::uint8_t> body) {
    Account* acc = s.accid ? &accounts_[s.accid] : nullptr;
    std::uint16_t& sendSeq = acc ? acc->sendSeq : s.sendSeq;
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
    return net::PacketSerializer::DeserializeInto(
        std::span<const std::uint8_t>(packet).subspan(net::PacketHead::Length), m);
  }

  void OnPacket(Session& s, std::uint32_t word, std::vector<std::uint8_t> packet) {
    Received r;
    r.connection = s.number;
    r.frameWord = word;
    if (packet.size() < static_cast<std::size_t>(net::PacketHead::Length)) {
      Debug::LogError("[GameServer] packet shorter than its head dropped");
      return;
    }
    net::PacketHead head;
    head.ParseFromArray(packet);
    r.id = head._id;
    r.seq = head._seq;
    r.ack = head._ack;
    r.body.assign(packet.begin() + net::PacketHead::Length, packet.end());
    const int drop = dropAfter_.load();
    bool dropNow = false;
    if (drop > 0) {
      dropNow = drop == 1;
      dropAfter_.store(drop - 1);
    }
    r.dropped = dropNow;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++receivedTotal_;
      receivedBytes_ += r.body.size();
      received_.push_back(std::move(r));
      while (!received_.empty() &&
             (received_.size() > options_.recordLimit || receivedBytes_ > options_.recordBytes)) {
        receivedBytes_ -= received_.front().body.size();
        received_.pop_front();
      }
    }
    if (options_.logPackets)
      Debug::Log("[GameServer] recv id=" + std::to_string(head._id) + " seq=" + std::to_string(head._seq) +
                 " ack=" + std::to_string(head._ack) + " len=" + std::to_string(packet.size()));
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
    // The numbering: every packet of a verified session is the last one the
    // server holds, except the re-verification itself (sequence 1).
    bool reverify = false;
    if (head._id == Packet::TOKEN_LOGIN_REQ) {
      Packet::TokenLoginReq req;
      if (Decode(packet, req) && !req.isfirst()) reverify = true;
    }
    if (!reverify) {
      if (s.accid)
        accounts_[s.accid].lastClientSeq = head._seq;
      else
        s.lastClientSeq = head._seq;
    }
    Handled(head._id);
    const std::int64_t now = engine::Clock::Get().WallMillis();
    switch (head._id) {
      case Packet::CLIENT_PING: {
        Reply(s, Packet::CLIENT_PING, Packet::ClientPing());
        break;
      }
      case Packet::LOGIN_REQ: {
        Packet::LoginReq req;
        Packet::LoginRep rep;
        if (!Decode(packet, req)) break;
        const int code = loginError_.load();
        if (req.account().empty()) {
          rep.set_errcode(Packet::LoginRep::PARAM_ERROR);
        } else if (code != 0 && Packet::LoginRep::ErrorCode_IsValid(code)) {
          rep.set_errcode(static_cast<Packet::LoginRep::ErrorCode>(code));
        } else {
          const std::uint64_t accid = AccountId(req.account());
          auto* t = rep.mutable_token();
          t->set_signature("sig-" + std::to_string(accid));
          t->set_accid(accid);
          t->set_zone(req.zone());
          t->set_platform(req.platform());
          t->set_expirytime(static_cast<std::uint64_t>(now) + 24ull * 3600 * 1000);
          t->set_accname(req.account());
          rep.set_username(req.account());
          rep.set_usertoken("ut-" + std::to_string(accid));
          rep.set_userid(std::to_string(accid));
        }
        Reply(s, Packet::LOGIN_REP, rep);
        break;
      }
      case Packet::TOKEN_LOGIN_REQ: {
        Packet::TokenLoginReq req;
        if (!Decode(packet, req)) break;
        Packet::TokenLoginRep rep;
        if (!req.has_token() || req.token().accid() == 0) {
          rep.set_errcode(Packet::TokenLoginRep::PARAM_ERROR);
          Reply(s, Packet::TOKEN_LOGIN_REP, rep);
          break;
        }
        s.accid = req.token().accid();
        Account& acc = accounts_[s.accid];
        if (req.isfirst()) {
          acc.lastClientSeq = head._seq;
          acc.sendSeq = 0;
          acc.queueLeft = queueLength_.load();
        }
        Reply(s, Packet::TOKEN_LOGIN_REP, rep);
        Packet::ServerTimeSync sync;
        sync.set_time(now);
        sync.set_local_time(now + static_cast<std::int64_t>(engine::Clock::Get().UtcOffsetSeconds()) * 1000);
        Reply(s, Packet::SERVERTIME_SYNC, sync);
        if (req.isfirst()) QueueOrReady(s, acc);
        break;
      }
      case Packet::QUEUEINFO_REQ: {
        if (!s.accid) break;
        Account& acc = accounts_[s.accid];
        if (acc.queueLeft > 0) --acc.queueLeft;
        QueueOrReady(s, acc);
        break;
      }
      case Packet::LISTROLE_REQ: {
        if (!s.accid) break;
        Packet::ListRoleRep rep;
        for (const auto& r : accounts_[s.accid].roles) {
          auto* e = rep.add_rolelist();
          e->set_id(r.id);
          e->set_nickname(r.nickname);
          e->set_role(r.role);
        }
        Reply(s, Packet::LISTROLE_REP, rep);
        break;
      }
      case Packet::CREATEROLE_REQ: {
        Packet::CreateRoleReq req;
        if (!s.accid || !Decode(packet, req)) break;
        Packet::CreateRoleRep rep;
        if (req.nickname().empty()) {
          rep.set_errcode(Packet::CreateRoleRep::PARAM_ERROR);
        } else {
          Account& acc = accounts_[s.accid];
          Role r{s.accid * 100 + acc.roles.size() + 1, req.nickname(), req.role(), static_cast<std::uint64_t>(now)};
          acc.roles.push_back(r);
          rep.set_roleid(r.id);
          rep.set_nickname(r.nickname);
          rep.set_create_time(r.createTime);
        }
        Reply(s, Packet::CREATEROLE_REP, rep);
        break;
      }
      case Packet::REMOVEROLE_REQ: {
        Packet::RemoveRoleReq req;
        if (!s.accid || !Decode(packet, req)) break;
        Packet::RemoveRoleRep rep;
        auto& roles = accounts_[s.accid].roles;
        auto it = std::find_if(roles.begin(), roles.end(), [&](const Role& r) { return r.id == req.roleid(); });
        if (it == roles.end()) {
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
        if (!s.accid || !Decode(packet, req)) break;
        auto& roles = accounts_[s.accid].roles;
        auto it = std::find_if(roles.begin(), roles.end(), [&](const Role& r) { return r.id == req.roleid(); });
        Packet::EnterRoleRep rep;
        if (it == roles.end()) {
          rep.set_errcode(Packet::EnterRoleRep::PARAM_ERROR);
          Reply(s, Packet::ENTERROLE_REP, rep);
          break;
        }
        Reply(s, Packet::ENTERROLE_REP, rep);
        Packet::PlayerBaseInfoSync info;
        info.set_id(it->id);
        info.set_role(static_cast<std::uint32_t>(it->role));
        info.set_nickname(it->nickname);
        info.set_createtime(it->createTime);
        Reply(s, Packet::PLAYER_BASEINFO_SYNC, info);
        Packet::PlayerValuesSync values;
        auto* level = values.add_values();
        level->set_key(5);
        level->set_value(1);
        Reply(s, Packet::PLAYER_VALUES_SYNC, values);
        break;
      }
      case Packet::SCRIPTCALL_NTF: {
        Packet::ScriptCallNtf ntf;
        if (Decode(packet, ntf)) Reply(s, Packet::SCRIPTCALL_NTF, ntf);
        break;
      }
      case Packet::LOGOUT_REQ: {
        Reply(s, Packet::LOGOUT_NTF, Packet::LogoutNtf());
        s.closeAfterWrites = true;
        if (!s.writing) s.NextWrite();
        break;
      }
      default:
        if (options_.logPackets) Debug::Log("[GameServer] no answer for message id " + std::to_string(head._id));
        break;
    }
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

  GameServerOptions options_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  int port_ = 0;
  std::vector<std::shared_ptr<Session>> sessions_;
  std::map<std::uint64_t, Account> accounts_;
  std::optional<std::uint16_t> nextAck_;

  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
  std::atomic<int> dropAfter_{0};
  std::atomic<bool> silent_{false};
  std::atomic<bool> hold_{false};
  std::atomic<bool> pieces_{false};
  std::atomic<int> queueLength_{0};
  std::atomic<int> loginError_{0};

  mutable std::mutex mutex_;
  std::deque<Received> received_;
  std::size_t receivedTotal_ = 0;
  std::size_t receivedBytes_ = 0;
  std::deque<std::uint16_t> handled_;
};

GameServer::GameServer(GameServerOptions options) : impl_(std::make_unique<Impl>(options)) {}
GameServer::~GameServer() { Stop(); }

bool GameServer::Start(std::string* error) { return impl_->Start(error); }
void GameServer::Stop() { impl_->Stop(); }
int GameServer::port() const { return impl_->port_; }

void GameServer::DropAfterPackets(int n) { impl_->dropAfter_.store(n); }
void GameServer::SetSilent(bool silent) { impl_->silent_.store(silent); }
void GameServer::HoldReplies(bool hold) { impl_->hold_.store(hold); }
void GameServer::SetWriteInPieces(bool on) { impl_->pieces_.store(on); }
void GameServer::SetQueueLength(int places) { impl_->queueLength_.store(places); }
void GameServer::SetLoginErrorCode(int code) { impl_->loginError_.store(code); }

void GameServer::SetNextAck(std::uint16_t ack) {
  impl_->OnThread([&] {
    impl_->nextAck_ = ack;
    return true;
  });
}

void GameServer::ReleaseHeld() {
  impl_->hold_.store(false);
  impl_->OnThread([&] {
    for (auto& s : impl_->sessions_) {
      auto frames = std::move(s->held);
      s->held.clear();
      for (auto& f : frames) s->Write(std::move(f));
    }
    return true;
  });
}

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

bool GameServer::PushFrame(std::uint32_t word, std::vector<std::uint8_t> body) {
  return impl_->OnThread([&] {
    auto* s = impl_->Newest();
    if (!s) return false;
    std::vector<std::uint8_t> frame(4 + body.size());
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
      std::vector<std::uint8_t> junk{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
      return PushFrame(FrameCodec::PACKET_ZIP | static_cast<std::uint32_t>(junk.size()), junk);
    }
    case Malformed::OversizedInflate: {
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
        std::vector<std::uint8_t> frame{20, 0, 0, 0, 1, 2, 3};
        s->codec.EncryptRaw(frame);
        asio::error_code ec;
        asio::write(s->socket, asio::buffer(frame), ec);
        s->Close();
        return true;
      });
      return ok;
    }
  }
  return false;
}

void GameServer::DropConnections() {
  impl_->OnThread([&] {
    for (auto& s : impl_->sessions_) s->Close();
    return true;
  });
}

std::vector<GameServer::Received> GameServer::ReceivedPackets() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return {impl_->received_.begin(), impl_->received_.end()};
}

std::size_t GameServer::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return impl_->receivedTotal_;
}

bool GameServer::WaitForReceived(std::size_t n, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (ReceivedCount() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int GameServer::AcceptedConnections() const { return impl_->accepted_.load(); }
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
  while (OpenConnections() != n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::uint16_t> GameServer::HandledIds() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return {impl_->handled_.begin(), impl_->handled_.end()};
}

}  // namespace devtools
