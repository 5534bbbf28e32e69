// The role list reply on the client's path: 10,000 replies of 100 roles each
// decoded and handled by the registered handler (the packet serializer's
// decode with its checks, the outcome line, the hand-over of the reply to the
// login layer, which keeps it as the role controller does), against
// libprotobuf's ParseFromArray of the same bodies into a new message.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "net/message_manager.h"
#include "net/packet_handler.h"
#include "net/packet_serializer.h"
#include "net/upper_layers.h"
#include "role.pb.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kReplies = 10000;
constexpr int kRoles = 100;

// The replies: 100 roles each, ids, nicknames and kinds varying per reply.
std::vector<std::vector<std::uint8_t>> Replies() {
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(kReplies);
  for (int r = 0; r < kReplies; ++r) {
    Packet::ListRoleRep rep;
    for (int i = 0; i < kRoles; ++i) {
      auto* role = rep.add_rolelist();
      role->set_id(1000000ull * static_cast<std::uint64_t>(r + 1) + static_cast<std::uint64_t>(i));
      role->set_nickname("role_" + std::to_string(r) + "_" + std::to_string(i));
      role->set_role(i % 7);
    }
    out.push_back(*net::PacketSerializer::Serialize(rep));
  }
  return out;
}

const std::vector<std::vector<std::uint8_t>>& Bodies() {
  static const auto b = Replies();
  return b;
}

// The login layer's share: keeps the last list, as the role controller does.
class KeepList final : public net::ILoginLayer {
 public:
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply) override { kept = std::move(reply); }
  void OnLoginVerifyRep(bool, std::shared_ptr<Packet::Token>) override {}
  void OnGameVerifyRep(bool) override {}
  void SetVerifyErrorCode(int) override {}
  void AddLoginRecord(int) override {}
  void OnLogout(Packet::LogoutNtf::Reason) override {}
  void QueueToEnterGame(std::int32_t) override {}
  void ReadyToEnterGame() override {}
  bool OnCreateRoleAccepted(std::uint64_t) override { return true; }
  void OnRemoveRoleResponse(std::uint64_t) override {}
  bool OnEnterRoleAccepted() override { return true; }
  bool OnEnterRoleRefused() override { return true; }
  std::shared_ptr<Packet::ListRoleRep> kept;
};

void PerMessage(benchmark::State& state) {
  state.counters["sec/msg"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kReplies,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["body_bytes"] = static_cast<double>(Bodies()[0].size());
}

void BM_ListRoleReplyHandled(benchmark::State& state) {
  const auto& bodies = Bodies();
  KeepList login;
  net::GetUpperLayers().login = &login;
  net::PacketHandlerFactory::Clear();
  net::MessageManager::Instance().OnStart();
  // The console is not what is measured: the outcome line goes to a sink that drops it.
  auto previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  for (auto _ : bench::Counted(state)) {
    for (const auto& body : bodies) net::PacketHandlerFactory::Process(8, body);
    benchmark::DoNotOptimize(login.kept.get());
  }
  engine::Debug::SetSink(std::move(previous));
  if (!login.kept || login.kept->rolelist_size() != kRoles) state.SkipWithError("the reply did not arrive whole");
  net::GetUpperLayers().login = nullptr;
  net::PacketHandlerFactory::Clear();
  PerMessage(state);
}

void BM_RawParseFromArray(benchmark::State& state) {
  const auto& bodies = Bodies();
  std::shared_ptr<Packet::ListRoleRep> kept;
  for (auto _ : bench::Counted(state)) {
    for (const auto& body : bodies) {
      auto rep = std::make_shared<Packet::ListRoleRep>();
      rep->ParseFromArray(body.data(), static_cast<int>(body.size()));
      kept = std::move(rep);
    }
    benchmark::DoNotOptimize(kept.get());
  }
  PerMessage(state);
}

BENCHMARK(BM_ListRoleReplyHandled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawParseFromArray)->Unit(benchmark::kMillisecond);

}  // namespace

ZQ_BENCH_RATIO(BM_ListRoleReplyHandled, BM_RawParseFromArray);
ZQ_BENCH_MAIN();
