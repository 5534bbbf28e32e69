#pragma once
// The session front: the one door through which the client talks to the
// login server and the game server. It numbers every outgoing packet, keeps
// reliable packets until the server acknowledges them (and writes them again
// on request after a reconnection), drains and dispatches every received
// packet once per frame, and reports a lost connection to its subscribers.
//
// Wiring: the frame loop calls Net::Instance().Update() once per frame (the
// heartbeat is a routine of the session front, resumed by the engine's frame
// after the updates); the client's start-up hands the deployment's session
// settings over with SetDeploymentConfig before the first connect; the login flow drives
// Open/Connect and the sequence switches (see the routines below).
#include <google/protobuf/message.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "net/net_config.h"
#include "engine/core/routine.h"
#include "net/packet.h"
#include "net/tcp_client.h"
#include "net/tcp_client_heartbeat.h"

namespace net {

class Net {
 public:
  // The one instance for the whole run, created on first use.
  static Net& Instance();
  // Ends the instance as the destruction of its object would (runs Close).
  static void DestroyInstance();
  // The deployment's settings (read at start-up from the data's network
  // settings): the instance takes them now and whenever it is made again.
  static void SetDeploymentConfig(const NetConfig& config);

  // The bounds of what is kept for the resend: the resend after a loss
  // writes all of it at once, so it stays well within the connection's
  // write queue (three quarters of its frames, half its bytes, room left
  // for the frames' words and for what else is written), and short of the
  // 65,536 sequence numbers, so that no two kept packets share one and the
  // server's acknowledgement names what it has. A reliable request past
  // either is refused (Send gives false, logged once for as long as the
  // queue stays full); the server's acknowledgements make room.
  static constexpr std::size_t kMaxKeptPackets = 49152;
  static constexpr std::size_t kMaxKeptBytes = std::size_t{8} << 20;

  explicit Net(NetConfig config = {});
  ~Net();
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  void SetConfig(const NetConfig& config) { config_ = config; }
  const NetConfig& config() const { return config_; }

  // Serialises, numbers and writes one message; keeps the packet for
  // resending when reliable. A message that does not encode is not sent,
  // queued, nor given a sequence number (false); nor is one whose frame the
  // client refuses as too large (false), nor a reliable one past the bounds
  // of what is kept for the resend (false). A reliable message sent
  // while the numbering waits to be restored (ResetSeqAndWaitRestore) is
  // only kept: the resend after the re-verification writes it (one too
  // large for a frame is refused at once). So is one sent once the
  // numbering is restored while packets from before the loss still wait
  // for that resend: it goes behind them, numbered after them.
  bool Send(std::uint16_t id, const google::protobuf::Message& message, bool reliable);
  // Writes every queued packet again with fresh numbers, oldest first.
  // False, with nothing written and the numbers unchanged, when there is no
  // connected client to write on. After a re-verification that found
  // nothing kept from before the loss it writes nothing: what is queued was
  // written on this connection since, and would reach the server twice.
  bool RetransCmd();
  // Ends the session and forgets it (no disconnect report).
  void Close();
  // Drops the connection and keeps the session; reported next frame.
  void Disconnect();
  // Drops the packets received and not yet dispatched, those behind the one
  // being handled included: the server has ended the session, and what it
  // sent after that belongs to no session.
  void DropReceived();
  void StartHeartBeat();
  void CloseHeartBeat();
  void SetUseReverifyingSeq(bool on) { useReverifyingSeq_ = on; }
  void ResetSeqAndWaitRestore() { waitRestoreSeq_ = true; }
  bool Connected() const { return connected_; }

  // OnDisconnectHandler: subscribers are called in the order they came, once
  // for each loss detected. Add returns the token for Remove.
  int AddDisconnectHandler(std::function<void()> handler);
  void RemoveDisconnectHandler(int token);
  std::size_t DisconnectHandlerCount() const { return disconnectHandlers_.size(); }

  // Connection routines (the caller starts or awaits them); creating one
  // does no work, starting it does.
  // Tries the entries ("host:port", split at the last colon) in a shuffled
  // order; the list is reordered in place and must outlive the routine.
  engine::Routine Open(std::vector<std::string>& addresses);
  // Closes any session, makes a new client for host:port and connects it;
  // the new session keeps nothing of what was sent while none was open.
  engine::Routine Open(std::string host, int port);
  // Connects the current client again, keeping the session.
  engine::Routine Connect();

  // Once per frame: dispatches every packet received by the time it begins
  // (later ones wait for the next frame) and checks for a lost connection,
  // which is told once no packet received before it is left. A packet too
  // short for a head is dropped (one counted line per frame); a handler that
  // fails ends the frame's drain. Of the packets whose id no handler
  // serves, the frame's first is logged as the registry does and the
  // others are counted into one line.
  void Update();

  // Inspection (diagnostics and tests).
  std::uint16_t sendSeq() const { return sendSeq_; }
  std::uint16_t recvSeq() const { return recvSeq_; }
  // Packets dispatched since the instance was made (a step tells from it
  // whether the server ever answered).
  std::uint64_t packetsReceived() const { return packetsReceived_; }
  bool waitRestoreSeq() const { return waitRestoreSeq_; }
  bool useReverifyingSeq() const { return useReverifyingSeq_; }
  std::vector<std::uint16_t> UnackedSeqs() const;
  std::size_t UnackedCount() const { return unackedPackets_.size(); }
  // Bytes of the kept packets (heads and bodies).
  std::size_t UnackedBytes() const { return keptBytes_; }
  TcpClient* tcpClient() const { return tcpClient_.get(); }
  TcpClientHeartBeat* heartBeat() const { return heartBeat_.get(); }
  void SetShuffleSeed(std::uint32_t seed) { rng_.seed(seed); }

 private:
  // False when the client refused the bytes as too large for a frame.
  bool SendBytes(std::span<const std::uint8_t> bytes);
  // current: the packet came on the connection made last (see staleInbound_).
  // False when no handler serves the packet's id (nothing logged).
  bool HandlePacket(const PacketHead& head, std::span<const std::uint8_t> body, bool current);
  void CheckDisconnect();

  NetConfig config_;
  std::shared_ptr<TcpClient> tcpClient_;
  std::shared_ptr<TcpClientHeartBeat> heartBeat_;
  bool waitRestoreSeq_ = false;
  bool useReverifyingSeq_ = false;
  std::uint16_t sendSeq_ = 0;
  std::uint16_t recvSeq_ = 0;
  std::uint64_t packetsReceived_ = 0;
  std::deque<std::shared_ptr<PacketData>> unackedPackets_;
  std::size_t keptBytes_ = 0;  // of unackedPackets_
  // Reliable requests refused since the kept packets reached their bounds.
  std::uint64_t refusedKept_ = 0;
  void ForgetKept();
  bool connected_ = false;
  // Moved on by every Close, Disconnect and Connect: a connect under way
  // whose count has moved on is no longer wanted (lastConnect_ is the
  // newest connect's).
  std::uint64_t connectEpoch_ = 0;
  std::uint64_t lastConnect_ = 0;
  // Packets at the head of the client's inbound queue that came on a
  // connection closed by a connect over it: they are handled as any, but
  // their acknowledgements are older than what the server holds, so none of
  // them restores the send counter.
  std::size_t staleInbound_ = 0;
  // The numbering was restored with packets kept from before the loss:
  // they (and any reliable request made since) wait for RetransCmd.
  bool resendDue_ = false;
  // The send counter as the last restore found it: the newest number the
  // kept packets were given, while they wait for that resend.
  std::uint16_t restoredFrom_ = 0;
  // The numbering was restored with nothing kept from before the loss: the
  // resend that follows has nothing the server lacks to write. What is kept
  // by then was written on this connection after the restore, numbered from
  // the server's count, and waits only for its acknowledgement.
  bool resendNone_ = false;

  struct Subscriber {
    int token;
    std::function<void()> fn;
  };
  std::vector<Subscriber> disconnectHandlers_;
  int nextToken_ = 1;

  std::vector<std::uint8_t> inbound_;
  std::vector<std::uint8_t> body_;
  std::vector<std::uint8_t> outbound_;
  std::mt19937 rng_{std::random_device{}()};
  // The heartbeat's routine; it stops when the session front goes (declared
  // last, so it goes first).
  engine::RoutineRunner routines_{"Net"};
};

}  // namespace net
