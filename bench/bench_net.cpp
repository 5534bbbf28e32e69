// The frame codec (cipher and compression) against raw zlib and a plain
// copy, decoding of a player-values sync, one session frame draining 1,000
// queued packets, and what the caller's frame pays to start a connect
// against the bare socket calls that start one.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>

#include <cstring>
#include <random>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "net/frame_codec.h"
#include "net/net.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "net/packet_handler.h"
#include "net/packet_serializer.h"
#include "net/tcp_client.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "sync.pb.h"

namespace {

// A packet that compresses like a real one: a head, then a values sync.
std::vector<std::uint8_t> SamplePacket(std::size_t size) {
  Packet::PlayerValuesSync sync;
  std::mt19937 rng(42);
  while (sync.ByteSizeLong() + 6 < size) {
    auto* v = sync.add_values();
    v->set_key(rng() % 512);
    v->set_value(static_cast<std::int64_t>(rng() % 100000));
  }
  std::vector<std::uint8_t> p(6);
  net::PacketHead(103, 1, 0).WriteTo(p.data());
  auto body = *net::PacketSerializer::Serialize(sync);
  p.insert(p.end(), body.begin(), body.end());
  p.resize(size, 0x11);
  return p;
}

// Any key: the cipher costs the same whichever it is.
const net::NetConfig::SessionKey kKey{0x3A, 0x7F, 0x1C, 0x9E, 0x5B, 0x2D, 0x80, 0x46};

void BM_Pack(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  net::FrameCodec codec(true);
  codec.SetKey(kKey);
  std::vector<std::uint8_t> frame;
  std::string error;
  codec.Pack(packet, frame, &error);
  for (auto _ : bench::Counted(state)) {
    codec.Pack(packet, frame, &error);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Unpack(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  net::FrameCodec sender(true), receiver(true);
  std::vector<std::vector<std::uint8_t>> frames(256);
  auto refill = [&] {
    sender.SetKey(kKey);
    receiver.SetKey(kKey);
    std::string error;
    for (auto& f : frames) sender.Pack(packet, f, &error);
  };
  refill();
  std::size_t next = 0;
  std::vector<std::uint8_t> body, out;
  std::string error;
  for (auto _ : bench::Counted(state)) {
    if (next == frames.size()) {
      state.PauseTiming();
      refill();
      next = 0;
      state.ResumeTiming();
    }
    const auto& f = frames[next++];
    std::uint8_t word[4];
    std::memcpy(word, f.data(), 4);
    const auto w = receiver.ReadWord(word);
    body.assign(f.begin() + 4, f.end());
    receiver.Unpack(w, body, out, &error);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frame_bytes"] = static_cast<double>(frames[0].size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// zlib with one deflate stream reset for every body, as a sender that keeps
// its stream does: the reference for the codec's zlib path.
void BM_RawZlibCompress(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  z_stream z{};
  deflateInit(&z, 6);
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(packet.size())));
  for (auto _ : bench::Counted(state)) {
    deflateReset(&z);
    z.next_in = const_cast<Bytef*>(packet.data());
    z.avail_in = static_cast<uInt>(packet.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    benchmark::DoNotOptimize(out.data());
  }
  deflateEnd(&z);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// libdeflate's one-shot zlib compressor at the same level: the reference for
// the codec's path for larger bodies.
void BM_RawLibdeflateCompress(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c, packet.size()));
  std::size_t n = 0;
  for (auto _ : bench::Counted(state)) {
    n = libdeflate_zlib_compress(c, packet.data(), packet.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_compressor(c);
  state.counters["zipped_bytes"] = static_cast<double>(n);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_RawZlibUncompress(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> z(compressBound(static_cast<uLong>(packet.size())));
  uLongf zn = static_cast<uLongf>(z.size());
  compress2(z.data(), &zn, packet.data(), static_cast<uLong>(packet.size()), 6);
  std::vector<std::uint8_t> out(packet.size());
  for (auto _ : bench::Counted(state)) {
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, z.data(), zn);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The inflater the codec uses, on its own: what the cipher and framing cost
// on top of it is the difference to BM_Unpack.
void BM_RawLibdeflateUncompress(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> z(compressBound(static_cast<uLong>(packet.size())));
  uLongf zn = static_cast<uLongf>(z.size());
  compress2(z.data(), &zn, packet.data(), static_cast<uLong>(packet.size()), 6);
  std::vector<std::uint8_t> out(packet.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : bench::Counted(state)) {
    std::size_t n = 0;
    libdeflate_zlib_decompress(d, z.data(), zn, out.data(), out.size(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PlainCopy(benchmark::State& state) {
  const auto packet = SamplePacket(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> out(packet.size() + 4);
  for (auto _ : bench::Counted(state)) {
    std::memcpy(out.data() + 4, packet.data(), packet.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_DecodeValuesSync(benchmark::State& state) {
  Packet::PlayerValuesSync sync;
  for (int i = 0; i < state.range(0); ++i) {
    auto* v = sync.add_values();
    v->set_key(static_cast<std::uint32_t>(i));
    v->set_value(static_cast<std::int64_t>(i) * 1000 - 77);
  }
  const auto body = *net::PacketSerializer::Serialize(sync);
  for (auto _ : bench::Counted(state)) {
    auto msg = net::PacketSerializer::Deserialize<Packet::PlayerValuesSync>(body);
    benchmark::DoNotOptimize(msg.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

class Count final : public net::PacketHandler {
 public:
  explicit Count(std::uint16_t id) : PacketHandler(id) {}
  void OnMessage(std::span<const std::uint8_t> body) override { n += body.size(); }
  std::size_t n = 0;
};

void BM_NetFrameDrain1000(benchmark::State& state) {
  // A session whose client never connected (nobody listens on port 1):
  // packets are put into its inbound queue as the receive thread would.
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  auto quiet = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  net::Net session;
  engine::RoutineRunner runner("bench");
  const engine::RoutineHandle open = runner.Start(session.Open("127.0.0.1", 1));
  while (open.running()) {
    clock.Advance(0.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine::Engine::Get().Step(0.0f);
  }
  new Count(200);
  std::vector<std::uint8_t> packet(6 + 24, 0x33);
  net::PacketHead(200, 1, 0).WriteTo(packet.data());
  std::uint64_t allocs = 0;
  for (auto _ : bench::Counted(state)) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) session.tcpClient()->InjectReceived(packet);
    const std::uint64_t before = bench::AllocationCount();
    state.ResumeTiming();
    session.Update();
    state.PauseTiming();
    allocs += bench::AllocationCount() - before;
    state.ResumeTiming();
  }
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
  net::PacketHandlerFactory::Clear();
  engine::Debug::SetSink(std::move(quiet));
}

// A listener the kernel completes connections for; accepted and dropped
// between iterations so that its queue never fills.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 256);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    addr_ = a;
  }
  ~Listener() { ::close(fd_); }
  int port() const { return ntohs(addr_.sin_port); }
  const sockaddr_in& addr() const { return addr_; }
  void Drain() {
    for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) ::close(c);
  }

 private:
  int fd_ = -1;
  sockaddr_in addr_{};
};

// The caller's share of a connect to a numeric address: TcpClient::ConnectAsync
// (the socket made, the connect handed to the I/O thread). The wait for the
// connection and the close are outside the measured time.
void BM_ConnectStart(benchmark::State& state) {
  auto quiet = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  Listener listener;
  net::TcpClient client("127.0.0.1", listener.port(), true);
  client.SetKey(kKey);
  for (auto _ : bench::Counted(state)) {
    const auto t0 = std::chrono::steady_clock::now();
    auto handle = client.ConnectAsync();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    while (handle && !handle->IsCompleted()) std::this_thread::yield();
    client.Close();
    listener.Drain();
  }
  engine::Debug::SetSink(std::move(quiet));
}

// The raw form: a non-blocking socket and its connect call on the caller's
// thread, which is all a connect to a numeric address needs to start.
void BM_RawConnectStart(benchmark::State& state) {
  Listener listener;
  for (auto _ : bench::Counted(state)) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&listener.addr()), sizeof(sockaddr_in));
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    ::close(fd);
    listener.Drain();
  }
}

#define SIZES Arg(6)->Arg(128)->Arg(129)->Arg(4096)->Arg(60 * 1024)
#define ZIP_SIZES Arg(6)->Arg(128)->Arg(129)->Arg(256)->Arg(512)->Arg(768)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(60 * 1024)
BENCHMARK(BM_Pack)->ZIP_SIZES;
BENCHMARK(BM_RawZlibCompress)->ZIP_SIZES;
BENCHMARK(BM_RawLibdeflateCompress)->ZIP_SIZES;
BENCHMARK(BM_Unpack)->SIZES;
BENCHMARK(BM_RawZlibUncompress)->SIZES;
BENCHMARK(BM_RawLibdeflateUncompress)->SIZES;
BENCHMARK(BM_PlainCopy)->SIZES;
BENCHMARK(BM_DecodeValuesSync)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_NetFrameDrain1000);
// A fixed count, so that the repetitions' medians are of equal runs.
BENCHMARK(BM_ConnectStart)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawConnectStart)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
// Manually timed runs are named with their timing.
[[maybe_unused]] const bool kConnectRatio =
    bench::AddRatio("BM_ConnectStart/iterations:20000/manual_time",
                   "BM_RawConnectStart/iterations:20000/manual_time");

}  // namespace

ZQ_BENCH_RATIOS(BM_Pack, BM_RawLibdeflateCompress,
                "6", "128", "129", "256", "512", "768", "1024", "2048", "4096", "61440");
ZQ_BENCH_RATIOS(BM_Unpack, BM_RawLibdeflateUncompress, "6", "128", "129", "4096", "61440");
ZQ_BENCH_RATIO(BM_ConnectStart/iterations:20000/manual_time, BM_RawConnectStart/iterations:20000/manual_time);
ZQ_BENCH_MAIN();
