#include "net/tcp_client.h"

#include <asio.hpp>
#include <condition_variable>
#include <thread>

#include "engine/core/block_pool.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/pool_allocator.h"

namespace net {

using asio::ip::tcp;
using engine::Debug;

namespace {

// The room of the handlers that Send posts to the I/O thread: a heartbeat
// posted from the game's thread (which is not one of asio's, so asio keeps
// no handler memory for it) takes its block from here.
struct PostBlocks : engine::BlockPoolOf<PostBlocks> {};
using PostAllocator = engine::PoolAllocator<char, PostBlocks>;

// The one thread that serves every connection of the process: its reads,
// writes, connects and name lookups. Started by the first connect and kept
// for the process's life, so a reconnect starts no thread. Each
// connection's handlers run on it one at a time, in the order they were
// posted.
class IoThread {
 public:
  static IoThread& Get() {
    static IoThread instance;
    return instance;
  }

  asio::io_context& context() { return io_; }

  void Start() {
    std::call_once(started_, [this] {
      thread_ = std::thread([this] { Run(); });
    });
  }

  bool OnThisThread() const { return std::this_thread::get_id() == id_.load(); }

  ~IoThread() {
    work_.reset();
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  IoThread() : work_(asio::make_work_guard(io_)) {}

  void Run() {
    id_.store(std::this_thread::get_id());
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        // One connection's fault must not end the others' service.
        Debug::LogError(std::string("Connection thread failed: ") + e.what());
      }
    }
  }

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::once_flag started_;
  std::thread thread_;
  std::atomic<std::thread::id> id_{};
};

}  // namespace

struct TcpClient::Link : std::enable_shared_from_this<TcpClient::Link> {
  explicit Link(TcpClient* c) : owner(c), io(IoThread::Get().context()), socket(io), resolver(io) {}
  // Posts StartWrite, its handler in the posts' pool.
  void PostStartWrite() {
    asio::post(io, asio::bind_allocator(PostAllocator{}, [self = shared_from_this()] { self->StartWrite(); }));
  }

  TcpClient* owner;  // valid until `closing` is set: every handler looks first
  asio::io_context& io;
  tcp::socket socket;
  tcp::resolver resolver;
  std::atomic<bool> connected{false};
  std::atomic<bool> closing{false};
  // Taken for lost by Send: its write queue reached its bounds.
  std::atomic<bool> lost{false};
  std::shared_ptr<ConnectHandle> handle;

  // Set once the owner's close has run on the I/O thread.
  std::mutex close_mutex;
  std::condition_variable close_done;
  bool closed = false;

  // The frames waiting for the wire, and the rooms of frames already
  // written, which Send takes back for the next frame. Under write_mutex.
  std::mutex write_mutex;
  BufferQueue writes;
  std::size_t writesBytes = 0;  // of the frames in writes
  bool writing = false;
  // The frame on its way out and its bytes already on the wire; the I/O
  // thread's.
  std::vector<std::uint8_t> inflight;
  bool sending = false;
  std::size_t front_written = 0;

  std::uint8_t word[4] = {};
  FrameCodec::Word current;
  std::vector<std::uint8_t> body;
  std::vector<std::uint8_t> packet;

  // Closes the socket; on the I/O thread. On the owner's close,
  // what Send queued first goes out as far as the socket takes it at once:
  // a request written just before the close (a logout) is not lost, and a
  // peer that stopped reading cannot hold the close up.
  void CloseSocket() {
    if (closing.load() && socket.is_open()) {
      asio::error_code ignored;
      WriteQueued(ignored);
    }
    connected.store(false);
    resolver.cancel();
    asio::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }

  void ReadWord() {
    auto self = shared_from_this();
    asio::async_read(socket, asio::buffer(word, 4), [self](const asio::error_code& ec, std::size_t) {
      // Once closed the owner may be gone: a read that completed just
      // before the close is dropped with the connection.
      if (self->closing.load()) return;
      if (ec) {
        // An end of the stream, between frames or inside a frame's word, is
        // the peer's close.
        if (ec == asio::error::eof) {
          Debug::Log("Close Socket");
        } else {
          Debug::Log("SelectError Close Socket");
          Debug::Log(ec.message());  // the platform's reason, a line of its own
        }
        self->CloseSocket();
        return;
      }
      self->current = self->owner->recv_codec_.ReadWord(self->word);
      if (!self->current.wellFormed) self->owner->unreadable_.fetch_add(1);
      self->body.resize(self->current.length);
      if (self->current.length == 0) {
        self->FinishFrame();
        return;
      }
      self->ReadBody();
    });
  }

  void ReadBody() {
    auto self = shared_from_this();
    asio::async_read(socket, asio::buffer(body), [self](const asio::error_code& ec, std::size_t) {
      if (self->closing.load()) return;
      if (ec) {
        // The peer closed inside the body: its close, as between frames.
        // Any other failure leaves the framing and the keystream out of
        // step: the connection goes too.
        if (ec == asio::error::eof)
          Debug::Log("Close Socket");
        else
          Debug::LogError("Frame body read failed, closing the connection: " + ec.message());
        self->CloseSocket();
        return;
      }
      self->FinishFrame();
    });
  }

  void FinishFrame() {
    std::string error;
    packet.clear();
    bool full = false;
    // The body keeps its room for the next frame (a plain one swaps rooms
    // with the packet); the packet's room comes back from the packets read.
    if (owner->recv_codec_.Unpack(current, body, packet, &error)) {
      full = owner->EnqueueInbound(packet, shared_from_this());
    } else {
      owner->ReportUndecodable(error);
      // An ill-formed word has counted its frame already.
      if (current.wellFormed) owner->unreadable_.fetch_add(1);
    }
    // A full queue stops reading here; a dequeue that makes room resumes it.
    if (!full) ReadWord();
  }

  enum class Written { All, WouldBlock, Failed };

  // Writes the queued frames, oldest first, as far as the socket takes them
  // without waiting (the socket is non-blocking); clears `writing` once the
  // queue is empty. The bytes of the front frame already on the wire are
  // known here at every moment, so a close can finish the queue.
  Written WriteQueued(asio::error_code& ec) {
    for (;;) {
      if (!sending) {
        std::lock_guard<std::mutex> lock(write_mutex);
        if (writes.empty()) {
          writes.Keep(std::move(inflight));
          writing = false;
          return Written::All;
        }
        // Taken out of the list, so that Send may grow the list meanwhile;
        // the last frame's room is kept for Send.
        writes.Pop(inflight);
        writesBytes -= inflight.size();
        sending = true;
        front_written = 0;
      }
      const std::size_t n = socket.write_some(asio::buffer(inflight) + front_written, ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) {
        ec.clear();
        return Written::WouldBlock;
      }
      if (ec) {
        DropWrites();
        return Written::Failed;
      }
      front_written += n;
      if (front_written == inflight.size()) sending = false;
    }
  }

  void DropWrites() {
    std::lock_guard<std::mutex> lock(write_mutex);
    writes.Clear();
    writesBytes = 0;
    inflight.clear();
    sending = false;
    front_written = 0;
    writing = false;
  }

  void WriteFailed(const asio::error_code& ec) {
    DropWrites();
    // A connection already lost has said why.
    if (closing.load() || lost.load()) return;
    Debug::LogError("Send failed, closing the connection: " + ec.message());
    CloseSocket();
  }

  void StartWrite() {
    // Runs on the I/O thread; writing is already set.
    asio::error_code ec;
    switch (WriteQueued(ec)) {
      case Written::All:
        return;
      case Written::Failed:
        WriteFailed(ec);
        return;
      case Written::WouldBlock:
        break;
    }
    // The socket's buffer is full: go on once it takes more.
    auto self = shared_from_this();
    socket.async_wait(tcp::socket::wait_write, [self](const asio::error_code& e) {
      if (e) {
        self->WriteFailed(e);
        return;
      }
      self->StartWrite();
    });
  }
};

TcpClient::TcpClient(std::string host, int port, bool zip_enabled)
    : host_(std::move(host)), port_(port), send_codec_(zip_enabled), recv_codec_(zip_enabled) {
  // Made before this client, the I/O thread outlives it, even as a static.
  IoThread::Get();
}

TcpClient::~TcpClient() { Close(); }

void TcpClient::SetKey(std::span<const std::uint8_t> key) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  send_codec_.SetKey(key);
  recv_codec_.SetKey(key);
}

std::shared_ptr<ConnectHandle> TcpClient::ConnectAsync() {
  Close();
  auto link = std::make_shared<Link>(this);
  auto handle = std::make_shared<ConnectHandle>();
  link->handle = handle;
  const std::string where = host_ + ":" + std::to_string(port_);
  // Ends the connect as failed, on the I/O thread.
  auto fail = [link, where](const std::string& why) {
    if (!link->closing.load()) Debug::Log("Connect to " + where + " failed: " + why);
    link->CloseSocket();
    link->handle->done_.store(true);
  };
  auto connected = [link](const asio::error_code& e) {
    // Closed meanwhile: the close has shut the socket, and nothing is left
    // to report.
    if (link->closing.load()) {
      link->handle->done_.store(true);
      return;
    }
    if (e) {
      if (!link->closing.load()) Debug::Log("Connect failed: " + e.message());
      link->handle->done_.store(true);
      return;
    }
    asio::error_code ignored;
    link->socket.set_option(tcp::no_delay(true), ignored);
    // Writes never wait on the I/O thread (see WriteQueued). The
    // connect opens the socket afresh, so this comes after it.
    asio::error_code nb;
    link->socket.non_blocking(true, nb);
    if (nb) {
      Debug::Log("Connect failed: " + nb.message());
      link->CloseSocket();
      link->handle->done_.store(true);
      return;
    }
    link->connected.store(true);
    link->handle->ok_.store(true);
    link->handle->done_.store(true);
    link->ReadWord();
    // Frames queued while connecting go out now.
    std::lock_guard<std::mutex> lock(link->write_mutex);
    if (!link->writes.empty() && !link->writing) {
      link->writing = true;
      link->PostStartWrite();
    }
  };
  // Connects to the endpoints in order; on the I/O thread.
  auto connectTo = [link, fail, connected](const auto& endpoints) {
    // A lookup that ended after the close (the close's cancel comes too late
    // for a lookup already under way) connects nothing: a socket opened now
    // would stay connected to the server, owned by no one.
    if (link->closing.load()) return fail(std::string());
    asio::error_code ec;
    if (endpoints.begin() == endpoints.end()) return fail(asio::error_code(asio::error::host_not_found).message());
    link->socket.open(endpoints.begin()->endpoint().protocol(), ec);
    if (!ec) link->socket.set_option(tcp::no_delay(true), ec);
    if (ec) return fail(ec.message());
    asio::async_connect(link->socket, endpoints,
                        [connected](const asio::error_code& e, const tcp::endpoint&) { connected(e); });
  };
  asio::error_code numeric;
  const asio::ip::address address = asio::ip::make_address(host_, numeric);
  if (!numeric) {
    // A numeric address needs no resolver.
    asio::error_code ec;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port_));
    link->socket.open(endpoint.protocol(), ec);
    if (!ec) link->socket.set_option(tcp::no_delay(true), ec);
    if (ec) {
      Debug::Log("Connect to " + where + " failed: " + ec.message());
      return nullptr;
    }
    link->socket.async_connect(endpoint, connected);
  } else {
    // A name is resolved off the caller's thread; the connect follows.
    link->resolver.async_resolve(host_, std::to_string(port_),
                                 [fail, connectTo](const asio::error_code& e, const tcp::resolver::results_type& r) {
                                   if (e) return fail(e.message());
                                   connectTo(r);
                                 });
  }
  link_ = link;
  IoThread::Get().Start();
  return handle;
}

bool TcpClient::Connect() {
  auto handle = ConnectAsync();
  if (!handle) return false;
  while (!handle->IsCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return handle->Succeeded() && Connected();
}

bool TcpClient::Send(std::span<const std::uint8_t> packet) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  auto link = link_;
  if (!link || !link->connected.load() || link->lost.load()) return true;  // no socket: dropped
  std::string error;
  if (!send_codec_.Pack(packet, frame_, &error)) {
    Debug::LogError("Packet not sent: " + error);
    return false;
  }
  std::lock_guard<std::mutex> wl(link->write_mutex);
  if (link->writesBytes + frame_.size() > kMaxQueuedWriteBytes || link->writes.size() >= kMaxQueuedWrites) {
    // The server takes nothing of what is sent (it stopped reading, or the
    // way to it is stuck) while the connection still stands: kept, the
    // requests would grow without end. The connection is lost, as a dead
    // peer's is; what waits goes with it, and this packet too. It is marked
    // down on the I/O thread, once the packets it read are queued.
    Debug::LogError("Send failed, closing the connection: " + std::to_string(link->writes.size()) + " frames (" +
                    std::to_string(link->writesBytes) + " bytes) wait unwritten, the server reads none of them");
    link->lost.store(true);
    link->writes.Clear();
    link->writesBytes = 0;
    asio::post(link->io, [link] {
      if (link->closing.load()) return;
      link->DropWrites();
      link->CloseSocket();
    });
    return true;
  }
  link->writesBytes += frame_.size();
  link->writes.Push(std::move(frame_));
  frame_ = link->writes.TakeRoom();
  if (!link->writing) {
    link->writing = true;
    link->PostStartWrite();
  }
  return true;
}

std::size_t TcpClient::QueuedWrites() const {
  auto link = link_;
  if (!link) return 0;
  std::lock_guard<std::mutex> lock(link->write_mutex);
  return link->writes.size();
}

std::size_t TcpClient::QueuedWriteBytes() const {
  auto link = link_;
  if (!link) return 0;
  std::lock_guard<std::mutex> lock(link->write_mutex);
  return link->writesBytes;
}

bool TcpClient::Fits(std::span<const std::uint8_t> packet) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  std::string error;
  if (send_codec_.Fits(packet, &error)) return true;
  Debug::LogError("Packet not sent: " + error);
  return false;
}

bool TcpClient::EnqueueInbound(std::vector<std::uint8_t>& packet, const std::shared_ptr<Link>& reader) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queued_bytes_ += packet.size();
  queued_room_ += packet.capacity();
  recv_queue_.Push(std::move(packet));
  packet = recv_queue_.TakeRoom();
  if (!reader || HasRoomLocked()) return false;
  paused_reader_ = reader;
  return true;
}

void TcpClient::ReportUndecodable(const std::string& error) {
  // A cipher that does not match the server's turns every frame into noise:
  // one line per frame would flood the log, none would hide the fault.
  const double now = engine::Clock::Get().Monotonic();
  if (drop_window_start_ < 0 || now - drop_window_start_ >= 1.0) {
    drop_window_start_ = now;
    drop_reports_in_window_ = 0;
  }
  if (drop_reports_in_window_ < kDropReportsPerSecond) {
    ++drop_reports_in_window_;
    std::string line = "Frame dropped: it does not decode (" + error +
                       "); the connection's cipher or compression may not match the server's";
    if (drops_unreported_ > 0) line += "; " + std::to_string(drops_unreported_) + " more dropped unlogged before it";
    drops_unreported_ = 0;
    Debug::LogError(line);
  } else {
    ++drops_unreported_;
  }
  undecodable_.fetch_add(1);
}

void TcpClient::InjectReceived(std::vector<std::uint8_t> packet) { EnqueueInbound(packet, nullptr); }

void TcpClient::DropReceived() {
  std::shared_ptr<Link> resume;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    recv_queue_.Clear();
    queued_bytes_ = 0;
    queued_room_ = 0;
    resume = std::move(paused_reader_);
  }
  // A connection still open reads on: only what was queued goes.
  ResumeReading(std::move(resume));
}

void TcpClient::ResumeReading(std::shared_ptr<Link> reader) {
  if (!reader) return;
  asio::post(reader->io, [reader] {
    if (!reader->closing.load()) reader->ReadWord();
  });
}

std::optional<std::vector<std::uint8_t>> TcpClient::DequeuePacket() {
  std::vector<std::uint8_t> out;
  if (!DequeuePacket(out)) return std::nullopt;
  return out;
}

bool TcpClient::DequeuePacket(std::vector<std::uint8_t>& out) {
  std::shared_ptr<Link> resume;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (recv_queue_.empty()) return false;
    recv_queue_.Pop(out);  // out's room goes to the reader's next packet
    queued_bytes_ -= out.size();
    queued_room_ -= out.capacity();
    if (paused_reader_ && HasRoomLocked()) resume = std::move(paused_reader_);
  }
  ResumeReading(std::move(resume));
  return true;
}

std::size_t TcpClient::QueuedPackets() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return recv_queue_.size();
}

std::size_t TcpClient::QueuedBytes() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queued_bytes_;
}

std::size_t TcpClient::QueuedRoom() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queued_room_;
}

bool TcpClient::ReadPaused() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return paused_reader_ != nullptr;
}

void TcpClient::SetMaxQueuedBytes(std::size_t bytes) {
  std::shared_ptr<Link> resume;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    max_queued_bytes_ = bytes;
    if (paused_reader_ && HasRoomLocked()) resume = std::move(paused_reader_);
  }
  ResumeReading(std::move(resume));
}

std::size_t TcpClient::MaxQueuedBytes() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return max_queued_bytes_;
}

void TcpClient::Close() {
  std::shared_ptr<Link> link;
  {
    std::lock_guard<std::mutex> lock(send_mutex_);
    link.swap(link_);
  }
  {
    // A connection waiting for room is not resumed once closed.
    std::lock_guard<std::mutex> lock(queue_mutex_);
    paused_reader_.reset();
  }
  if (!link) return;
  link->closing.store(true);
  link->connected.store(false);
  // Shut the socket down on the I/O thread and wait for it there: what Send
  // queued goes out first, and pending reads, writes and the connect end at
  // once (their handlers see `closing` and let the link go), so the wait
  // cannot hang on a peer.
  if (IoThread::Get().OnThisThread()) {
    link->CloseSocket();
    return;
  }
  asio::post(link->io, [link] {
    link->CloseSocket();
    std::lock_guard<std::mutex> lock(link->close_mutex);
    link->closed = true;
    link->close_done.notify_all();
  });
  std::unique_lock<std::mutex> lock(link->close_mutex);
  link->close_done.wait(lock, [&] { return link->closed; });
}

bool TcpClient::Connected() const {
  auto link = link_;
  return link && link->connected.load();
}

}  // namespace net
