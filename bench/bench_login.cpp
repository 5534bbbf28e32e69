// The re-verification's resend: 10,000 packets kept for resending written
// again after a reconnection (fresh numbers, heartbeat told, each frame
// packed and written), against the same 10,000 frames written straight
// through the TCP client, over the loopback to the development game server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "devtools/gameserver/game_server.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "net/net.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "role.pb.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kPackets = 10000;

// The shipped data's connection settings: the client and the server speak
// its session key, as the booted client and ./run.sh's server do.
net::NetConfig ShippedConfig() {
  std::string error;
  const auto config = net::NetConfig::FromFile(std::string(ZQ_SOURCE_DIR) + "/data/Resources/NetConfig.json", &error);
  if (!config) {
    std::fprintf(stderr, "bench_login: %s\n", error.c_str());
    std::exit(1);
  }
  return *config;
}

struct Session {
  Session() : quiet(engine::Debug::SetSink([](engine::LogType, std::string_view) {})), net(ShippedConfig()) {
    devtools::GameServerOptions o;
    o.logPackets = false;
    o.sessionKey = net.config().sessionKey;
    o.recordLimit = 16;
    server = std::make_unique<devtools::GameServer>(o);
    server->Start();
    server->SetSilent(true);  // nothing is acknowledged: every packet stays queued
    engine::RoutineRunner runner("bench");
    const engine::RoutineHandle open = runner.Start(net.Open("127.0.0.1", server->port()));
    while (open.running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Step(0.0f);
    }
    Packet::EnterRoleReq req;
    for (int i = 0; i < kPackets; ++i) {
      req.set_roleid(static_cast<std::uint64_t>(i) + 1);
      net.Send(13, req, true);
    }
  }
  ~Session() {
    net.Close();
    server->Stop();
    engine::Debug::SetSink(std::move(quiet));
  }
  engine::Debug::Sink quiet;
  std::unique_ptr<devtools::GameServer> server;
  net::Net net;
};

// n role requests as whole packets (head and body), numbered from 0.
std::vector<std::vector<std::uint8_t>> RolePackets(int n) {
  std::vector<std::vector<std::uint8_t>> packets(static_cast<std::size_t>(n));
  Packet::EnterRoleReq req;
  for (int i = 0; i < n; ++i) {
    req.set_roleid(static_cast<std::uint64_t>(i) + 1);
    std::vector<std::uint8_t> body(req.ByteSizeLong());
    req.SerializeToArray(body.data(), static_cast<int>(body.size()));
    net::PacketData(net::PacketHead(13, static_cast<std::uint16_t>(i), 0), std::move(body))
        .WriteTo(packets[static_cast<std::size_t>(i)]);
  }
  return packets;
}

void BM_RetransCmd10000(benchmark::State& state) {
  Session s;
  std::uint64_t allocs = 0;
  for (auto _ : bench::Counted(state)) {
    const std::uint64_t before = bench::AllocationCount();
    const bool ok = s.net.RetransCmd();
    allocs += bench::AllocationCount() - before;
    benchmark::DoNotOptimize(ok);
  }
  state.counters["allocs/iter"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPackets);
}

void BM_RawFrameWrites10000(benchmark::State& state) {
  Session s;
  // The same packets as bytes, written through the client as they are.
  const std::vector<std::vector<std::uint8_t>> packets = RolePackets(kPackets);
  std::uint64_t allocs = 0;
  for (auto _ : bench::Counted(state)) {
    const std::uint64_t before = bench::AllocationCount();
    for (const auto& p : packets) s.net.tcpClient()->Send(p);
    allocs += bench::AllocationCount() - before;
  }
  state.counters["allocs/iter"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPackets);
}

// A frame's burst of packets, as a game frame sends it, with a frame's time
// between bursts for the I/O thread to write them: after the first bursts
// every frame takes its room from the frames already written.
void BM_RawFrameBurst(benchmark::State& state) {
  Session s;
  const auto n = static_cast<int>(state.range(0));
  const std::vector<std::vector<std::uint8_t>> packets = RolePackets(n);
  for (int warm = 0; warm < 4; ++warm) {
    for (const auto& p : packets) s.net.tcpClient()->Send(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::uint64_t allocs = 0;
  for (auto _ : bench::Counted(state)) {
    const std::uint64_t before = bench::AllocationCount();
    for (const auto& p : packets) s.net.tcpClient()->Send(p);
    allocs += bench::AllocationCount() - before;
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
  }
  state.counters["allocs/iter"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

}  // namespace

BENCHMARK(BM_RetransCmd10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFrameWrites10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFrameBurst)->Arg(8)->Arg(32)->Iterations(200)->Unit(benchmark::kMicrosecond);

ZQ_BENCH_MAIN();
