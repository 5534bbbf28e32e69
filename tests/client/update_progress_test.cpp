// The update screen while a patch downloads, on the client's own boot against
// the real file server: the progress bar and the size and speed lines follow
// the bytes that have arrived. The served bundles stop half way, so what has
// arrived is known to the byte; the speed is measured on the frame clock,
// which the test steps, so the speed is known too.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_list_signature.h"
#include "assets/resource_manager.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "config/string_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "launch/resource_update_module.h"
#include "launch/ui_res_update_panel.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "util/debug_log.h"
#include "util/md5.h"
#include "support/message_box.h"
#include "update_fixture.h"

// Counted by the executable's allocation function (texture_memory_pixels_test.cpp).
extern thread_local std::size_t t_allocationsMade;

namespace {

namespace fs = std::filesystem;
using namespace client_test;

// Sizes of the "name|size|md5" lines of a list file.
std::map<std::string, std::int32_t> ReadSizes(const fs::path& path) {
  std::map<std::string, std::int32_t> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto a = line.find('|');
    auto b = line.rfind('|');
    if (a == std::string::npos || b == a) continue;
    out[line.substr(0, a)] = std::stoi(line.substr(a + 1, b - a - 1));
  }
  return out;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The patch under way with every bundle but the client version bundle
// stalled at its first half, and what the client has counted of it.
const std::string kWhole = "lua_config_client";
struct HalfWay {
  std::map<std::string, std::int32_t> sizes;
  std::int32_t total = 0;
  std::int32_t arrived = 0;  // bytes the client has of the patch's bundles
};

class UpdateProgress : public client_test::UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    engine::Clock::Set(&clock);
  }
  void TearDown() override {
    UpdateFixture::TearDown();
    engine::Clock::Set(nullptr);
  }

  void Frame() { engine::Engine::Get().Step(1.0f / 60.0f); }

  static launch::UI_ResUpdate_Panel_Update* Screen() {
    auto* m = launch::ResourceUpdateModule::GetInst();
    return m ? m->UpdatePanel() : nullptr;
  }
  static std::string Describe() { return Screen()->Text_LoadingDescribe->text(); }
  static std::string Speed() { return Screen()->Text_LoadingSpeed->text(); }
  static float Bar() { return Screen()->Slider_ProcessBar->value(); }

  // Packs and serves the patch with every bundle but the client version
  // bundle stalled half way (`chunked`: served in chunks, with no declared
  // length), boots (keeping a copy of what goes to the system log file in
  // `sysLog`), and runs until the halves have arrived.
  void StartHalfWay(HalfWay& w, bool chunked = false) {
    Prepare();
    if (HasFatalFailure()) return;
    w.sizes = ReadSizes(tmp.path() / "demo" / "server" / kAssets / "files.txt");
    std::map<std::string, std::int32_t> half;
    for (const std::string& b : kChanged) {
      ASSERT_TRUE(w.sizes.count(b)) << b;
      half[b] = w.sizes.at(b) / 2;
    }
    // The client version bundle is fetched whole first, as the version file,
    // and is the patch's copy of it; the other bundles stop half way.
    for (const std::string& b : kChanged)
      if (b != kWhole) {
        server->StallAfter(kAssets + b, static_cast<std::size_t>(half[b]));
        if (chunked) server->Chunked(kAssets + b);
      }
    Boot();
    assets::BundleLoadManager::SetSysLog([this](const std::string& line, const char* source) {
      sysLog.push_back(line);
      util::DebugLog::FileLog(util::FLTEnum::SysLog, line, source);
    });

    // Every other bundle of the patch is under way and has got its first half.
    auto progressOf = [](const std::string& b) {
      auto* abm = assets::AssetBundleModule::GetInst();
      return abm ? abm->GetDownLoadFileInfo(b) : 0.0f;
    };
    auto expected = [&](const std::string& b) {
      if (b == kWhole) return 1.0f;
      return static_cast<float>(static_cast<double>(half[b]) / static_cast<double>(w.sizes.at(b)));
    };
    auto halvesArrived = [&] {
      for (const std::string& b : kChanged)
        if (b != kWhole && progressOf(b) != expected(b)) return false;
      return log.Contains(kWhole + " downloaded");
    };
    // Once the download has begun, frames spend next to no frame time while
    // the halves arrive, so that however slowly the machine brings them, no
    // second of frames passes before the first sample.
    ASSERT_TRUE(FramesUntil([&] {
      auto* loads = assets::BundleLoadManager::GetInst();
      return halvesArrived() || (loads && loads->lastSampleTime() > 0);
    }));
    for (int i = 0; i < 200000 && !halvesArrived(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      engine::Engine::Get().Step(1e-6f);
    }
    ASSERT_TRUE(halvesArrived());
    EXPECT_EQ(server->RequestCount(kAssets + kWhole), 1u);
    for (const std::string& b : kChanged) {
      w.total += w.sizes.at(b);
      w.arrived += static_cast<std::int32_t>(static_cast<float>(w.sizes.at(b)) * expected(b));
    }
  }

  // The system log's lines that start with `head`.
  std::vector<std::string> SysLogLines(const std::string& head) const {
    std::vector<std::string> out;
    for (const std::string& l : sysLog)
      if (l.rfind(head, 0) == 0) out.push_back(l);
    return out;
  }

  void ExpectTheLinesFollowTheBytes(const HalfWay& w);

  engine::ManualClock clock;
  std::vector<std::string> sysLog;
};

// The text a plain "{0}" gives a float: its shortest form that reads back.
std::string FloatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

TEST_F(UpdateProgress, TheBarAndTheSizeAndSpeedLinesFollowTheBytesThatArrived) {
  HalfWay w;
  StartHalfWay(w);
  if (HasFatalFailure()) return;
  ExpectTheLinesFollowTheBytes(w);
}

// A server that sends the bundles in chunks declares no length: the bar and
// the lines follow the bytes that arrived all the same, measured against the
// sizes the file list gives.
TEST_F(UpdateProgress, TheBarAndTheLinesFollowTheBytesOfBundlesServedWithoutALength) {
  HalfWay w;
  StartHalfWay(w, true);
  if (HasFatalFailure()) return;
  ExpectTheLinesFollowTheBytes(w);
}

// The bar, the size line and the speed line a second after the download
// began, and a second later with nothing more arrived.
void UpdateProgress::ExpectTheLinesFollowTheBytes(const HalfWay& w) {
  const std::int32_t total = w.total, arrived = w.arrived;
  auto* m = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(m->UIState(), launch::UIResUpdateStateEnum::ResUpdating);
  EXPECT_TRUE(Screen()->Text_LoadingSpeed->gameObject()->activeSelf());
  EXPECT_EQ(m->NeedDownLoadAllSize(), total);
  // No second of frames has passed: nothing is sampled yet, however much
  // time the wall clock says passed.
  const double began = assets::BundleLoadManager::GetInst()->lastSampleTime();
  clock.Advance(5.0);
  Frame();
  EXPECT_EQ(Bar(), 0.0f);

  // A second of frames later the frame samples: the bytes that arrived since
  // the download began, over the frames' time since then.
  while (engine::Time::unscaledTime() - began < 1.0) Frame();
  const double since = engine::Time::unscaledTime() - began;
  const std::string sizeText = Fixed(arrived / 1048576.0, 2) + "M/" + Fixed(total / 1048576.0, 2) + "M";
  const float speed = static_cast<float>(static_cast<double>(arrived) / since);
  const std::string speedText = speed > 1048576.0f ? Fixed(speed / 1048576.0, 2) + " M/s"
                                : speed > 1024.0f  ? Fixed(speed / 1024.0, 2) + " K/s"
                                                   : Fixed(speed, 0) + " B/s";
  const std::string* pattern = config::StringConst::GetText(202);
  ASSERT_NE(pattern, nullptr);
  std::string line = *pattern;
  line.replace(line.find("{0}"), 3, sizeText);
  EXPECT_EQ(Describe(), line);
  EXPECT_EQ(Speed(), speedText);
  const float fraction = static_cast<float>(arrived) / static_cast<float>(total);
  EXPECT_EQ(assets::BundleLoadManager::LoadedProcess(), fraction);
  // The bar follows the download every frame, whatever another part set.
  Screen()->SetProcessBar(0.01f);
  Frame();
  EXPECT_EQ(Bar(), fraction);

  // Nothing more arrives: the size stays, the speed of the next second is 0.
  for (int i = 0; i < 61; ++i) Frame();
  EXPECT_EQ(Describe(), line);
  EXPECT_EQ(Speed(), "0 B/s");
  EXPECT_EQ(Bar(), fraction);
  EXPECT_FALSE(core::GameManager::initialize);
}

// The patch's file list on the server with some bundles' sizes replaced, its
// digest and signature made again with the run's key; the bundles served
// stay as they are.
bool ResizeListedBundles(const fs::path& demo, const std::map<std::string, std::int32_t>& sizes) {
  const fs::path folder = demo / "server" / kAssets;
  std::ifstream in(folder / "files.txt", std::ios::binary);
  std::string line, list;
  while (std::getline(in, line)) {
    const auto bar = line.find('|');
    const std::string name = line.substr(0, bar);
    if (auto s = sizes.find(name); s != sizes.end() && bar != std::string::npos)
      line = name + "|" + std::to_string(s->second) + line.substr(line.find('|', bar + 1));
    list += line + "\n";
  }
  std::ifstream keyFile(demo / "keys" / "file_list.pem", std::ios::binary);
  const std::string key((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
  const std::optional<std::string> sig = assets::SignDetached(key, list);
  if (!sig) return false;
  for (const auto& [file, text] : {std::pair<std::string, std::string>{"files.txt", list},
                                   {"files.md5", util::Md5Hex(list) + "\n"},
                                   {std::string(assets::kFileListSignatureName), *sig}}) {
    std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return true;
}

// A patch past 2 GiB by the list's sizes (two bundles of 2,000 and 1,000 MB
// by their lines, their bodies served a few KB or MB), every bundle but the
// client version bundle stopping three quarters of the way: more than 2 GiB
// of it has arrived, and the bar and the size line tell that part of the
// whole patch, as they do for a smaller one: three quarters, not a full bar
// over "2048.00M/2048.00M", the most 32 bits count.
TEST_F(UpdateProgress, APatchPastTwoGigabytesShowsThePartThatArrivedOfItsWholeSize) {
  Prepare();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ResizeListedBundles(tmp.path() / "demo", {{"lua_base", 2000000000}, {"lua_config_normal", 1000000000}}));
  const fs::path served = tmp.path() / "demo" / "server" / kAssets;
  const std::map<std::string, std::int32_t> sizes = ReadSizes(served / "files.txt");
  std::map<std::string, float> fraction;
  for (const std::string& b : kChanged) {
    ASSERT_TRUE(sizes.count(b)) << b;
    if (b == kWhole) continue;
    const auto body = static_cast<std::size_t>(fs::file_size(served / b));
    const std::size_t stop = body / 4 * 3;
    server->StallAfter(kAssets + b, stop);
    fraction[b] = static_cast<float>(static_cast<double>(stop) / static_cast<double>(body));
  }
  acceptPatch = true;
  Boot();
  if (HasFatalFailure()) return;
  auto progressOf = [](const std::string& b) {
    auto* abm = assets::AssetBundleModule::GetInst();
    return abm ? abm->GetDownLoadFileInfo(b) : 0.0f;
  };
  auto arrivedAll = [&] {
    for (const auto& [b, f] : fraction)
      if (progressOf(b) != f) return false;
    return log.Contains(kWhole + " downloaded");
  };
  ASSERT_TRUE(FramesUntil([&] {
    auto* loads = assets::BundleLoadManager::GetInst();
    return arrivedAll() || (loads && loads->lastSampleTime() > 0);
  }));
  for (int i = 0; i < 200000 && !arrivedAll(); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    engine::Engine::Get().Step(1e-6f);
  }
  ASSERT_TRUE(arrivedAll());
  long long total = 0, arrived = sizes.at(kWhole);
  for (const std::string& b : kChanged) total += sizes.at(b);
  for (const auto& [b, f] : fraction)
    arrived += static_cast<long long>(static_cast<float>(sizes.at(b)) * f);
  ASSERT_GT(arrived, INT32_MAX);

  const double began = assets::BundleLoadManager::GetInst()->lastSampleTime();
  while (engine::Time::unscaledTime() - began < 1.0) Frame();
  const std::string* pattern = config::StringConst::GetText(202);
  ASSERT_NE(pattern, nullptr);
  std::string line = *pattern;
  line.replace(line.find("{0}"), 3, Fixed(arrived / 1048576.0, 2) + "M/" + Fixed(total / 1048576.0, 2) + "M");
  EXPECT_EQ(Describe(), line);
  const float part = static_cast<float>(arrived) / static_cast<float>(total);
  EXPECT_LT(part, 0.8f);
  EXPECT_EQ(assets::BundleLoadManager::LoadedProcess(), part);
  Frame();
  EXPECT_EQ(Bar(), part);
  EXPECT_FALSE(core::GameManager::initialize);
}

// What a sample writes to the system log file: the speed, the bytes of the
// window's bundles seen finished and the bytes of the bundles still under way;
// the line of a finished bundle prints its numbers in their plain forms.
TEST_F(UpdateProgress, TheSystemLogReadsTheSpeedTheWindowsFinishedBytesAndTheBytesUnderWay) {
  HalfWay w;
  StartHalfWay(w);
  if (HasFatalFailure()) return;
  const double began = assets::BundleLoadManager::GetInst()->lastSampleTime();
  while (engine::Time::unscaledTime() - began < 1.0) Frame();
  const double since = engine::Time::unscaledTime() - began;
  const std::vector<std::string> samples = SysLogLines("allSpeed:");
  ASSERT_EQ(samples.size(), 1u);

  // The client version bundle finished in this window; it counts as the
  // window's when it finished before it was ever seen under way, and then its
  // own line tells so.
  const std::vector<std::string> finished = SysLogLines("downloaded_speed:");
  ASSERT_LE(finished.size(), 1u);
  const std::int32_t window = finished.empty() ? 0 : w.sizes.at(kWhole);
  const std::int32_t underway = w.arrived - w.sizes.at(kWhole);
  const float speed = static_cast<float>(static_cast<double>(w.arrived) / since);
  EXPECT_EQ(samples[0], "allSpeed:" + FloatText(speed) + ",downloaded_size:" + std::to_string(window) +
                            ",downloading_size:" + std::to_string(underway));
  if (!finished.empty()) {
    const std::regex form(
        R"(downloaded_speed:([^,]+),downloaded_size:([0-9]+\.[0-9]{2}),downloaded_time:([^:]+):([^=]+)===(.+))");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(finished[0], parts, form)) << finished[0];
    EXPECT_EQ(parts[2].str(), std::to_string(window) + ".00");
    for (int k : {1, 3, 4, 5}) {
      const std::string text = parts[k].str();
      float v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      ASSERT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
      EXPECT_EQ(text, FloatText(v)) << finished[0];
    }
  }

  // Nothing more arrives: the next second's sample has no speed, an empty
  // window and the same bytes under way.
  for (int i = 0; i < 61; ++i) Frame();
  const std::vector<std::string> later = SysLogLines("allSpeed:");
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[1], "allSpeed:0,downloaded_size:0,downloading_size:" + std::to_string(underway));
}

// The frames of a download under way, between two samples, take nothing from
// the heap: the accounting looks at each bundle under way every frame, and
// the patch may take minutes.
TEST_F(UpdateProgress, TheFramesOfADownloadUnderWayAllocateNothing) {
  HalfWay w;
  StartHalfWay(w);
  if (HasFatalFailure()) return;
  auto* loads = assets::BundleLoadManager::GetInst();
  ASSERT_FALSE(loads->DownLoadABList().empty());
  // Frames of next to no time: no second passes, so no sample is taken.
  auto frames = [] {
    for (int i = 0; i < 30; ++i) engine::Engine::Get().Step(1e-6f);
  };
  frames();
  std::size_t fewest = static_cast<std::size_t>(-1);
  for (int run = 0; run < 4; ++run) {
    const std::size_t before = t_allocationsMade;
    frames();
    fewest = std::min(fewest, t_allocationsMade - before);
  }
  EXPECT_FALSE(loads->DownLoadABList().empty());
  EXPECT_EQ(fewest, 0u) << "allocations of 30 frames with " << loads->DownLoadABList().size()
                        << " bundles under way";
}

}  // namespace

namespace {

// A bundle the file server keeps refusing: once every download has ended, the
// retry box stands until the player answers it, which may be minutes. Its
// frames take nothing from the heap, one box stands (asked for again when
// another flow closes it unanswered), and its OK, with the server answering
// again, goes on with the download.
TEST_F(UpdateProgress, TheFramesOfTheFailedDownloadsBoxAllocateNothing) {
  Prepare();
  if (HasFatalFailure()) return;
  const std::string refused = kAssets + "lua_config_ui";
  server->FailNext(refused, 500, 1000000);
  Boot();
  if (HasFatalFailure()) return;
  // The downloader's waits between its attempts pass on the test's clock.
  ASSERT_TRUE(FramesUntil([this] {
    clock.Advance(0.5);
    auto* bundles = assets::AssetBundleModule::GetInst();
    return bundles && bundles->downloadFailed() && test_support::BoxText() != "<no box>";
  }));
  const std::string box = test_support::BoxText();
  auto frames = [] {
    for (int i = 0; i < 30; ++i) engine::Engine::Get().Step(1e-6f);
  };
  frames();
  std::size_t fewest = static_cast<std::size_t>(-1);
  for (int run = 0; run < 4; ++run) {
    const std::size_t before = t_allocationsMade;
    frames();
    fewest = std::min(fewest, t_allocationsMade - before);
  }
  EXPECT_EQ(fewest, 0u) << "allocations of 30 frames while the retry box \"" << box << "\" waits";
  EXPECT_EQ(test_support::BoxText(), box);
  EXPECT_TRUE(assets::AssetBundleModule::GetInst()->downloadFailed());

  // A box closed unanswered by another flow is asked for again.
  ui::UI_MessageBox_Manager::GetInst()->CloseUI();
  ASSERT_EQ(test_support::BoxText(), "<no box>");
  Frame();
  EXPECT_EQ(test_support::BoxText(), box);

  server->ClearMisbehaviour();
  const std::size_t asked = server->RequestCount(refused);
  test_support::PressOk();
  ASSERT_TRUE(FramesUntil([&] { return server->RequestCount(refused) > asked; }));
  EXPECT_FALSE(assets::AssetBundleModule::GetInst() && assets::AssetBundleModule::GetInst()->downloadFailed());
  ASSERT_TRUE(FramesUntil([] {
    auto* bundles = assets::AssetBundleModule::GetInst();
    return bundles && bundles->downloadTasks() == 0;
  }));
  EXPECT_EQ(test_support::BoxText(), "<no box>");
}

}  // namespace
