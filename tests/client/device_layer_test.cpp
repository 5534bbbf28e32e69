// The device layer on the booted client: the memory class that --device
// gives reaches the scene scheduler's collection policy and the bundle
// module's release mode; and the effects' acceptance probes (tools/probes)
// run through the client executable as a tester runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "scenes/scene_scheduler_native.h"
#include "support/process.h"
#include "support/gpu.h"

namespace {

using scenes::SceneSchedulerNative;
using Mode = SceneSchedulerNative::SceneSchedulerGCMode;

// Each test gets a fixture whose boot takes the device text as a parameter. Both policies are read
// back from static members once the client has run, so what is checked is the effect of a whole
// start.
class DeviceLayer : public client_test::BootedClient {
 protected:
  // Returns void because gtest's ASSERT macros leave the function with a bare return. The settings
  // go in before the layers are wired and the game starts; the run then steps 60 frames of 1/60 s,
  // one second of game time, and must end with code 0.
  void BootWith(const std::string& device) {
    client::BootSettings st;
    st.dataDir = std::string(ZQ_SOURCE_DIR) + "/data";
    st.persistentDir = persist.str("p");
    st.bundleDir = std::string(ZQ_BINARY_DIR) + "/data";
    st.resourceUpdate = false;
    st.device = device;
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
    client::WireLayers();
    client::StartGame();
    ASSERT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);
  }
};

TEST_F(DeviceLayer, TheMemoryClassChoosesTheScenesAndBundlesPolicies) {
  // Rows one and four have the same memory and differ only in api, so api=19 alone is enough to
  // turn TIME_INTERVAL into ALWAYS and DELAY into IMMEDIATELY. Rows two and three share a release
  // mode but not a collection mode, so neither policy can stand in for the other.
  struct Row {
    std::string device;
    Mode mode;
    assets::AssetBundleReleaseMode release;
  } rows[] = {
      {"mem=8192,api=28", Mode::TIME_INTERVAL, assets::AssetBundleReleaseMode::DELAY},
      {"mem=2048,api=28", Mode::ON_CHANGE_SCENE, assets::AssetBundleReleaseMode::IMMEDIATELY},
      {"mem=1024,api=28", Mode::ALWAYS, assets::AssetBundleReleaseMode::IMMEDIATELY},
      {"mem=8192,api=19", Mode::ALWAYS, assets::AssetBundleReleaseMode::IMMEDIATELY},
  };
  for (const Row& r : rows) {
    // All rows run inside one test, so the previous row's boot has to be cleared before the next
    // device text is applied.
    ResetProcess();
    BootWith(r.device);
    ASSERT_NE(SceneSchedulerNative::Instance(), nullptr) << r.device;
    EXPECT_EQ(SceneSchedulerNative::GCMode, r.mode) << r.device;
    EXPECT_EQ(assets::AssetBundleModule::ReleaseMode(), r.release) << r.device;
  }
}

TEST_F(DeviceLayer, AFactsTextThatDoesNotParseStopsTheStart) {
  client::BootSettings st;
  st.dataDir = std::string(ZQ_SOURCE_DIR) + "/data";
  st.persistentDir = persist.str("p");
  st.device = "mem=lots";
  std::string error;
  // The refusal comes from the settings step itself; nothing is wired or started here.
  EXPECT_FALSE(client::ApplySettings(st, error));
  EXPECT_NE(error.find("--device"), std::string::npos) << error;
}

// ---- the acceptance probes, through the executable -------------------------

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
// Ends in a slash because probe file names are appended directly.
const std::string kProbes = std::string(ZQ_SOURCE_DIR) + "/tools/probes/";

struct ProbeRun {
  // Starts at -1 so that a result never filled in cannot pass for exit code 0.
  int code = -1;
  std::vector<std::string> out;
  std::string err;
  // Matches within a single line, anywhere in it; text split over two lines is not found.
  bool Has(const std::string& text) const {
    return std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

ProbeRun Probe(const std::string& probe, std::vector<std::string> extra) {
  // Declared before the process, so it is destroyed after it and the persistent directory outlives
  // the child.
  client_test::TempDir tmp;
  std::vector<std::string> args = {kClient,       "--offline", "--data", std::string(ZQ_SOURCE_DIR) + "/data",
                                   "--persistent", tmp.str("p"), "--dt",  "0.05",
                                   "--lua",        kProbes + probe};
  args.insert(args.end(), extra.begin(), extra.end());
  test_support::Process p(args);
  ProbeRun r;
  // Output is read to its end before waiting, so a child with much to print is not left blocked on
  // a full pipe.
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  return r;
}

TEST(EffectsProbes, TheAcceptanceProbesPass) {
  struct Row {
    std::string probe;
    std::vector<std::string> args;
    // Each entry must appear exactly as spelled in some output line; order is not checked.
    std::vector<std::string> want;
  } rows[] = {
      {"graphic_level.lua",
       {"--screen", "2340x1080", "--device", "mem=1536,api=28", "--frames", "2"},
       {"[SetShaerLodLevel]100", "[probe] resolution 976 x 450", "[probe] graphic level 3: pass"}},
      {"fov_adapter.lua", {"--screen", "2048x1536", "--frames", "2"}, {"[probe] field-of-view adaptation: pass"}},
      {"blur_snapshot.lua", {"--screen", "1920x1080", "--frames", "4"}, {"[probe] blur snapshot: pass"}},
      {"login_blur.lua",
       {"--screen", "1920x1080", "--frames", "600", "--sdk-scenario", kProbes + "login_blur.json"},
       {"[probe] login blurred backdrop: pass"}},
      {"memory_class.lua", {"--device", "mem=8192", "--frames", "2"}, {"memory class High, scene collection TIME_INTERVAL"}},
      {"memory_class.lua", {"--device", "mem=1024", "--frames", "2"}, {"memory class Low, scene collection ALWAYS"}},
  };
  for (const Row& r : rows) {
    // The login's blurred backdrop is made of the screen's pixels.
    if (r.probe == "login_blur.lua" && !test_support::GpuForPixels()) continue;
    const ProbeRun run = Probe(r.probe, r.args);
    EXPECT_EQ(run.code, 0) << r.probe << ": " << run.err;
    for (const std::string& w : r.want) EXPECT_TRUE(run.Has(w)) << r.probe << " wants " << w;
    // The stills the login probe wrote for a person to look at.
    for (const std::string& l : run.out)
      if (auto at = l.find("[probe] blurred still: "); at != std::string::npos) {
        // 23 is the length of "[probe] blurred still: " and 13 that of ", unblurred: ". For
        // "[probe] blurred still: a.png, unblurred: b.png" the rest is "a.png, unblurred: b.png",
        // comma is 5, and the two paths are a.png and b.png.
        const std::string rest = l.substr(at + 23);
        const auto comma = rest.find(", unblurred: ");
        if (comma == std::string::npos) continue;
        // With an error code passed, remove reports failure there instead of throwing, so a still
        // that is already gone does not fail the test.
        std::error_code ec;
        std::filesystem::remove(rest.substr(0, comma), ec);
        std::filesystem::remove(rest.substr(comma + 13), ec);
      }
  }
}

}  // namespace
