// The client executable against the development publisher server when the
// server answers one of its requests with a body that never ends: the demo's
// publisher stage (tools/probes/publisher_stage.lua) refuses the reply with
// one error each time, its memory stays bounded, and a purchase whose report
// met such a reply is kept and lands after a restart, credited once. A
// purchase the client left while the store was buying it is settled at the
// next start, once.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devtools/publisher/publisher_server.h"
#include "devtools/publisher/request_signature.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using test_support::Process;
using test_support::TempDir;

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kStage = std::string(ZQ_SOURCE_DIR) + "/tools/probes/publisher_stage.lua";
const std::string kKept = std::string(ZQ_SOURCE_DIR) + "/tools/probes/publisher_kept.lua";
constexpr const char* kRefused = "the reply is larger than 1048576 bytes, the limit of its kind";
// A pay method's icon has the smaller limit of a small picture.
constexpr const char* kIconRefused = "the reply is larger than 262144 bytes, the limit of its kind";
// What an endless reply may add to the resident set of the same stage run
// against a server that answers everything (the drawing driver's code alone
// keeps some 50 MB of its library resident, so a fixed ceiling would measure
// the driver): a body kept past its limit would pass this within a second.
constexpr long kGrowthLimitKiB = 24 * 1024;

std::string Read(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A server with the demo's application id and signing key, as the data holds them.
devtools::PublisherOptions DemoOptions() {
  const nlohmann::json cfg = nlohmann::json::parse(Read(kData + "/Resources/PublisherConfig.json"));
  devtools::PublisherOptions o;
  o.appId = cfg.at("AppId").get<std::string>();
  o.appKey = cfg.at("AppKey").get<std::string>();
  return o;
}

struct ClientRun {
  int code = -1;
  long maxResidentKiB = 0;
  std::vector<std::string> out;
  std::string err;
  // The lines of standard output and standard error holding the text.
  std::size_t Count(const std::string& text) const {
    std::size_t n = static_cast<std::size_t>(std::count_if(
        out.begin(), out.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + text.size())) ++n;
    return n;
  }
};

// The status of a run that SIGTERM ended through the client's quit path.
constexpr int kStopped = 128 + SIGTERM;

// A run of the probe, ended (through the client's quit path) once the probe
// has said how it went. The stage's waits on the server count real time and
// the frames that spend them run flat out (an unchanged UI frame costs tens
// of microseconds), so the frame budget is far beyond what the stage's
// minute of waiting takes at any speed.
ClientRun Client(const devtools::PublisherServer& server, const std::string& persistent,
                 const std::string& probe = kStage) {
  Process p({kClient, "--offline", "--data", kData, "--persistent", persistent, "--dt", "0.016666668", "--frames",
             "1000000000", "--publisher", server.BaseUrl(), "--publisher-ca", server.CertificateFile(), "--lua", probe});
  ClientRun r;
  r.out = p.LinesUntil("[probe] ", 240);
  r.code = p.Stop(SIGTERM);
  r.maxResidentKiB = p.maxResidentKiB();
  r.err = p.Errors();
  return r;
}

// The paths of the client's requests in the server's record ("GET /a/b?q"
// -> "/a/b"), leaving out the development pages that only the demo's
// scripts read (its mailbox).
std::vector<std::string> Paths(const std::vector<std::string>& lines) {
  std::vector<std::string> paths;
  for (const std::string& l : lines) {
    const std::size_t at = l.find(' ') + 1;
    std::string path = l.substr(at, l.find('?', at) - at);
    if (path.rfind("/dev/", 0) == 0) continue;
    // A path that ends in an id (the goods' pay methods) is the endpoint above it.
    const std::size_t last = path.rfind('/');
    if (path.size() - last == 33 && path.find_first_not_of("0123456789abcdef", last + 1) == std::string::npos)
      path.resize(last);
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

std::size_t Endless(const devtools::PublisherServer& server) {
  const auto log = server.Log();
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const std::string& l) {
    return l.find("(endless on request)") != std::string::npos;
  }));
}

TEST(PublisherReplies, AnEndlessReplyToAnyRequestIsRefusedOnceAndTheClientStaysSmall) {
  // The stage as it runs against a server that answers everything: the
  // requests it makes.
  std::vector<std::string> paths;
  long baselineKiB = 0;
  {
    TempDir tmp;
    devtools::PublisherServer server(DemoOptions());
    ASSERT_TRUE(server.Start());
    const ClientRun r = Client(server, tmp.str("p"));
    ASSERT_EQ(r.code, kStopped) << r.err;
    ASSERT_EQ(r.Count("[probe] the publisher stage ended: true, kept purchases: 0"), 1u);
    EXPECT_EQ(server.Reports().size(), 1u);
    paths = Paths(server.RequestLines());
    baselineKiB = r.maxResidentKiB;
  }
  for (const char* expected : {"/init", "/user/getNewAccount", "/store/page", "/store/notify"})
    ASSERT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;

  // Each path's run is a server and a client of its own, and most of a run
  // is waiting on the server in real time.
  const auto check = [&](const std::string& path) {
    SCOPED_TRACE(path);
    TempDir tmp;
    devtools::PublisherServer server(DemoOptions());
    ASSERT_TRUE(server.Start());
    server.SetRule(path, devtools::Misbehaviour::Endless);
    const ClientRun r = Client(server, tmp.str("p"));
    EXPECT_EQ(r.code, kStopped) << r.err;
    EXPECT_LT(r.maxResidentKiB, baselineKiB + kGrowthLimitKiB);
    // Each endless reply is refused, and said so once.
    const std::size_t endless = Endless(server);
    EXPECT_GE(endless, 1u);
    EXPECT_EQ(r.Count(path.rfind("/icons/", 0) == 0 ? kIconRefused : kRefused), endless);
    // The stage goes on where it can do without the reply (the pay methods'
    // lookup), and a purchase that went through is credited once.
    const bool bought = r.Count("[probe] the publisher stage ended: true, kept purchases: 0") == 1;
    EXPECT_TRUE(bought || r.Count("[probe] the publisher stage ended: false") == 1);
    EXPECT_EQ(server.Reports().size(), bought ? 1u : 0u);
    // A stage that gave up logs why at error level (the demo's script does),
    // which the probe's run names in its last line (its status is the
    // stop's, which a failure does not replace).
    if (bought) {
      EXPECT_EQ(r.err.find("script error"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find("client: the first script error (of 1): [DemoPublisher] "), std::string::npos) << r.err;
    }
    if (path != "/store/notify") return;
    // The purchase was paid and fulfilled, only its report met the endless
    // reply: it is kept, and lands after a restart, credited once.
    EXPECT_EQ(r.Count("kept purchases: 1"), 1u);
    const std::string journal = Read(tmp.path() / "p" / "store_orders.json");
    ASSERT_EQ(server.Orders().size(), 1u);
    EXPECT_NE(journal.find(server.Orders()[0].key), std::string::npos) << journal;
    server.ClearRules();
    const ClientRun again = Client(server, tmp.str("p"), kKept);
    EXPECT_EQ(again.code, kStopped) << again.err;
    EXPECT_EQ(again.Count("[probe] kept purchases left: 0"), 1u);
    ASSERT_EQ(server.Reports().size(), 1u);
    EXPECT_EQ(server.Reports()[0].orderKey, server.Orders()[0].key);
    EXPECT_EQ(server.Orders()[0].state, "credited");
  };
  // Seven runs at a time, the longest first: the report's path waits out the
  // stage's full minute for a purchase that never lands, while the others
  // take their turns beside it.
  std::stable_partition(paths.begin(), paths.end(), [](const std::string& p) { return p == "/store/notify"; });
  constexpr std::size_t kAtOnce = 7;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < std::min(paths.size(), kAtOnce); ++i)
    runs.emplace_back([&] {
      for (std::size_t at; (at = next.fetch_add(1)) < paths.size();) check(paths[at]);
    });
  for (std::thread& t : runs) t.join();
}

// A client stopped while the store was buying an item leaves the order in
// its journal as "purchasing" (the stand-in store answers at once, so no
// stop of a run lands there: the record is planted as the client writes
// it, for an order the server opened). The next start asks the store of
// it, the store had sold it, its report lands and the order is credited
// once, the player told once; the start after that has nothing to settle.
TEST(PublisherReplies, APurchaseLeftWhileTheStoreWasBuyingItIsSettledOnceAtTheNextStart) {
  TempDir tmp;
  devtools::PublisherServer server(DemoOptions());
  ASSERT_TRUE(server.Start());
  const auto opened = server.OpenStoreOrder("gem_60", 2);
  const nlohmann::json kept = {
      {"format", 1},
      {"orders",
       {{{"orderKey", opened.order.key},
         {"goodsKey", "gem_60"},
         {"storeProductId", "store.gem60"},
         {"count", 2},
         {"amount", opened.order.amount},
         {"currencyCode", opened.order.currency},
         {"description", opened.order.description},
         {"notifyUrl", opened.notifyUrl},
         {"returnUrl", opened.returnUrl},
         {"keyDigest", devtools::Md5HexLower(opened.secretKey)},
         {"trackingId", ""},
         {"state", "purchasing"}}}}};
  std::filesystem::create_directories(tmp.path() / "p");
  std::ofstream(tmp.path() / "p" / "store_orders.json") << kept.dump();

  const ClientRun r = Client(server, tmp.str("p"), kKept);
  ASSERT_EQ(r.code, kStopped) << r.err;
  EXPECT_EQ(r.Count("[probe] kept purchases left: 0"), 1u);
  EXPECT_EQ(r.Count("the order " + opened.order.key + " was being bought when the client stopped"), 1u);
  EXPECT_EQ(r.Count("the order " + opened.order.key + " was bought"), 1u);
  EXPECT_EQ(r.Count("PurchaseConsumable"), 0u);  // nothing is bought again
  ASSERT_EQ(server.Reports().size(), 1u);
  EXPECT_EQ(server.Reports()[0].orderKey, opened.order.key);
  EXPECT_EQ(server.Reports()[0].count, 2);
  EXPECT_EQ(server.Orders()[0].state, "credited");
  EXPECT_EQ(Read(tmp.path() / "p" / "store_orders.json").find(opened.order.key), std::string::npos);

  const ClientRun again = Client(server, tmp.str("p"), kKept);
  ASSERT_EQ(again.code, kStopped) << again.err;
  EXPECT_EQ(again.Count("[probe] kept purchases left: 0"), 1u);
  EXPECT_EQ(again.Count("was being bought when the client stopped"), 0u);
  EXPECT_EQ(again.Count("was bought"), 0u);
  EXPECT_EQ(server.Reports().size(), 1u);
}

// A store order journal that a damaged disk or another program made huge
// (here a sparse file of a gigabyte planted in the persistent folder) is read
// no further than the most a journal holds: the start says why it is not
// read, keeps it aside whole for whoever can still read the orders out of it,
// and goes on with no kept purchases, the client never holding the gigabyte.
TEST(PublisherReplies, AHugeOrderJournalIsKeptAsideUnreadAndTheStartGoesOn) {
  TempDir tmp;
  devtools::PublisherServer server(DemoOptions());
  ASSERT_TRUE(server.Start());
  const std::filesystem::path journal = tmp.path() / "p" / "store_orders.json";
  constexpr std::uintmax_t kHuge = std::uintmax_t{1} << 30;
  std::filesystem::create_directories(journal.parent_path());
  std::ofstream(journal) << "{\"format\":1,\"orders\":[";
  std::filesystem::resize_file(journal, kHuge);

  const ClientRun r = Client(server, tmp.str("p"), kKept);
  ASSERT_EQ(r.code, kStopped) << r.err;
  EXPECT_EQ(r.Count("[probe] kept purchases left: 0"), 1u);
  EXPECT_EQ(r.Count("store_orders.json holds more than 16777216 bytes"), 1u) << r.err;
  EXPECT_EQ(r.Count("they are kept aside as store_orders.json.damaged"), 1u) << r.err;
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(tmp.path() / "p" / "store_orders.json.damaged", ec), kHuge);
  EXPECT_LT(r.maxResidentKiB, 512L * 1024) << "the journal was read whole";
}

// A client ended while its requests to the publisher are under way ends
// through its quit path, wherever their threads stand in their TLS
// exchanges: the TLS library is not taken down under them as the process
// ends. The probe keeps sixteen of the scripts' page requests under way, each
// a connection and a handshake of its own; each run is stopped a little
// after its first sixteen replies.
TEST(PublisherReplies, AClientEndedWhileItsRequestsAreUnderWayEndsThroughItsQuitPath) {
  TempDir tmp;
  tmp.Write("busy.lua", R"(
local underWay, replies = 0, 0
coroutine.start(function()
  while QNSDK._Instance == nil do coroutine.step() end
  local url = SdkApiUrlTable.ApiBaseUrl .. "/dev/mailbox?email=nobody%40mail.test"
  while true do
    while underWay < 16 do
      underWay = underWay + 1
      QNSDK._Instance:GetPage(url, function()
        underWay = underWay - 1
        replies = replies + 1
        if replies == 16 then print("[probe] requests under way") io.stdout:flush() end
      end)
    end
    coroutine.step()
  end
end)
)");
  const auto run = [&](int at) {
    devtools::PublisherServer server(DemoOptions());
    if (!server.Start()) return std::string("the server did not start");
    Process p({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p" + std::to_string(at)), "--dt",
               "0.016666668", "--frames", "1000000000", "--publisher", server.BaseUrl(), "--publisher-ca",
               server.CertificateFile(), "--lua", tmp.str("busy.lua")});
    const auto lines = p.LinesUntil("[probe] requests under way", 60);
    if (lines.empty() || lines.back().find("[probe]") == std::string::npos) {
      p.Stop(SIGTERM);
      return "the requests did not get under way\n" + p.Errors();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (at % 10)));
    const int code = p.Stop(SIGTERM);
    return code == kStopped ? std::string() : "status " + std::to_string(code) + "\n" + p.Errors();
  };
  constexpr int kRuns = 16;
  std::vector<std::string> failures(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) runs.emplace_back([&, i] { failures[static_cast<std::size_t>(i)] = run(i); });
  for (std::thread& t : runs) t.join();
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(failures[static_cast<std::size_t>(i)], "") << "run " << i;
}

}  // namespace
