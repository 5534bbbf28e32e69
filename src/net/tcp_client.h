#pragma once
// The client's one TCP connection to a game server. Outgoing packets are
// framed, compressed and enciphered on the caller's thread and written in
// order by one write queue; the process's one I/O thread, shared by every
// connection, reads, deciphers and inflates whole frames into the inbound
// queue, which the session front drains once per frame under the queue's
// lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/buffer_queue.h"
#include "net/frame_codec.h"

namespace net {

// Completion of one asynchronous connect.
class ConnectHandle {
 public:
  bool IsCompleted() const { return done_.load(); }
  bool Succeeded() const { return ok_.load(); }

 private:
  friend class TcpClient;
  std::atomic<bool> done_{false};
  std::atomic<bool> ok_{false};
};

class TcpClient {
 public:
  static constexpr int PH_LEN = FrameCodec::PH_LEN;
  static constexpr std::size_t PACKET_ZIP_MIN = FrameCodec::PACKET_ZIP_MIN;
  static constexpr std::uint32_t PACKET_ZIP = FrameCodec::PACKET_ZIP;
  static constexpr std::uint32_t PACKET_MASK = FrameCodec::PACKET_MASK;
  static constexpr std::size_t TRUNK_SIZE = FrameCodec::TRUNK_SIZE;
  // The inbound queue's bound in bytes of packets: once it holds this much
  // the connection stops reading the socket (the data waits in the kernel
  // and the server's sends block), and it reads on once the session front
  // has drained it below the bound. The queue may pass the bound by the one
  // packet that filled it.
  static constexpr std::size_t kDefaultMaxQueuedBytes = 32u << 20;
  // Its bound in packets: frames of no body (or of a few bytes) cost the
  // bytes' bound little or nothing, yet each holds a place of its own, so
  // reading also stops once the queue holds this many.
  static constexpr std::size_t kMaxQueuedPackets = 65536;
  // The bounds of the frames Send queues for a socket that takes none (a
  // server that stopped reading): past either the connection is taken for
  // lost, as a dead peer's is.
  static constexpr std::size_t kMaxQueuedWriteBytes = 16u << 20;
  static constexpr std::size_t kMaxQueuedWrites = 65536;

  TcpClient(std::string host, int port, bool zip_enabled);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  bool zipEnabled() const { return send_codec_.zipEnabled(); }

  // Keys both directions afresh. Only while no connection runs.
  void SetKey(std::span<const std::uint8_t> key);

  // Closes what is open and starts connecting: to a numeric address at once,
  // to a name once it has been resolved off the caller's thread (a name that does
  // not resolve ends the connect as failed, logged). None, logged, when no
  // socket can be made for a numeric address.
  std::shared_ptr<ConnectHandle> ConnectAsync();
  // Blocking variant: true once connected.
  bool Connect();

  // Frames and writes one packet; dropped when not connected, refused with
  // a log line when it cannot be framed. A failed write closes the socket,
  // and so does a packet past the write queue's bounds (logged; it and the
  // queued frames are dropped, and the connection reads as lost).
  // False only for a packet that cannot be framed (it never could be).
  bool Send(std::span<const std::uint8_t> packet);
  // Whether Send could frame the packet, connected or not; logged when not.
  bool Fits(std::span<const std::uint8_t> packet);
  // Frames Send queued that wait for the socket (the one on its way out
  // not counted), and their bytes.
  std::size_t QueuedWrites() const;
  std::size_t QueuedWriteBytes() const;

  // Oldest inbound packet, or none.
  std::optional<std::vector<std::uint8_t>> DequeuePacket();
  bool DequeuePacket(std::vector<std::uint8_t>& out);
  std::size_t QueuedPackets() const;
  // Bytes of the packets in the inbound queue.
  std::size_t QueuedBytes() const;
  // Bytes their buffers hold (a packet may sit in a larger kept room).
  std::size_t QueuedRoom() const;
  // True while reading is stopped because the inbound queue is full.
  bool ReadPaused() const;
  void SetMaxQueuedBytes(std::size_t bytes);
  std::size_t MaxQueuedBytes() const;
  // Frames dropped because they did not decode, since construction. Each
  // is reported with an error line, at most kDropReportsPerSecond lines a
  // second; the next line after a quiet spell tells how many went unlogged.
  static constexpr int kDropReportsPerSecond = 5;
  std::uint64_t UndecodableFrames() const { return undecodable_.load(); }
  // Frames that came in a form no frame of this client's key takes: a frame
  // word with bits set besides the length and the flag (what a peer keyed
  // otherwise writes, but for one word in 32,768), or a body that did not
  // decode. Such a word's frame is still passed on, as its length reads.
  std::uint64_t UnreadableFrames() const { return unreadable_.load(); }
  // Puts a packet into the inbound queue as if it had been read (tools).
  void InjectReceived(std::vector<std::uint8_t> packet);
  // Empties the inbound queue: what was read and not yet taken is dropped.
  // A connection still open whose reading waited for room reads on.
  void DropReceived();

  // Writes what Send queued as far as the socket takes it at once, shuts
  // the socket down, waits for the I/O thread to have done so and forgets the
  // socket. Never blocks on a pending read or a peer that does not read;
  // safe to call twice.
  void Close();
  bool Connected() const;

  struct Link;

 private:
  // Queues a packet; true when the queue is now full (the caller, the
  // connection's reader, then stops and is resumed by a dequeue).
  // The packet is moved in; it comes back empty, with a kept room when
  // there is one.
  bool EnqueueInbound(std::vector<std::uint8_t>& packet, const std::shared_ptr<Link>& reader);
  // Whether the inbound queue is below both its bounds; under queue_mutex_.
  bool HasRoomLocked() const {
    return queued_bytes_ < max_queued_bytes_ && recv_queue_.size() < kMaxQueuedPackets;
  }
  void ResumeReading(std::shared_ptr<Link> reader);
  // On the I/O thread: logs (rate-limited) and counts a frame that
  // did not decode.
  void ReportUndecodable(const std::string& error);

  std::string host_;
  int port_;
  std::mutex send_mutex_;
  FrameCodec send_codec_;  // sending keystream, deflater: caller's thread
  FrameCodec recv_codec_;  // receiving keystream, inflater: the I/O thread
  std::shared_ptr<Link> link_;
  mutable std::mutex queue_mutex_;
  BufferQueue recv_queue_;
  std::size_t queued_bytes_ = 0;
  std::size_t queued_room_ = 0;
  std::size_t max_queued_bytes_ = kDefaultMaxQueuedBytes;
  std::shared_ptr<Link> paused_reader_;  // the connection whose reading waits for room
  std::atomic<std::uint64_t> undecodable_{0};
  std::atomic<std::uint64_t> unreadable_{0};
  double drop_window_start_ = -1;  // monotonic seconds; the I/O thread's
  int drop_reports_in_window_ = 0;
  std::uint64_t drops_unreported_ = 0;
  std::vector<std::uint8_t> frame_;
};

}  // namespace net
