// The client executable's --lua probe: a script run once in the game's
// state right after the scripts start, whose print() reaches standard output
// and whose error, or absence, ends the client with a non-zero status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "client/wiring.h"
#include "devtools/fileserver.h"
#include "support/ftps_server.h"
#include "support/offline_client.h"
#include "support/stalled_peer.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"
#include "util/strings.h"

namespace {

using test_support::TempDir;


using ProbeRun = test_support::OfflineRun;

ProbeRun RunProbe(const TempDir& tmp, const std::string& probe, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--lua", probe};
  args.insert(args.end(), extra.begin(), extra.end());
  return test_support::RunOffline(tmp, args);
}

std::string TempDirRead(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

long IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

TEST(ClientProbe, RunsAfterTheScriptsStartAndPrintsToStandardOutput) {
  TempDir tmp;
  // The probe sees what Game.OnInitOK set, and a routine it starts is
  // stepped by the frames that follow (--frames counts from the probe).
  tmp.Write("p.lua",
            "print('probe', 6*7)\n"
            "print('privacy', GameManager.IsPrivacyOk)\n"
            "coroutine.start(function() coroutine.step() print('a frame later') end)\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "2"});
  EXPECT_EQ(r.code, 0) << r.err;
  const long probe = IndexOf(r.out, "probe\t42");
  ASSERT_GE(probe, 0);
  EXPECT_EQ(r.out[static_cast<std::size_t>(probe)], "probe\t42");
  EXPECT_GT(probe, IndexOf(r.out, "[Game] OnInitOK"));
  EXPECT_GE(IndexOf(r.out, "privacy\ttrue"), 0);
  EXPECT_GT(IndexOf(r.out, "a frame later"), probe);
}

TEST(ClientProbe, FailuresEndTheClientWithAStatusAndTheReason) {
  TempDir tmp;
  tmp.Write("boom.lua", "local function f() error('boom') end\nf()\nprint('not reached')\n");
  tmp.Write("syntax.lua", "print('unclosed'\n");
  std::filesystem::create_directories(tmp.str("folder.lua"));
  struct Case {
    std::string probe;
    int code;
    std::vector<std::string> errTexts;
  };
  const std::vector<Case> cases = {
      {tmp.str("missing.lua"), 2, {"missing.lua", "cannot read"}},
      {tmp.str("folder.lua"), 2, {"folder.lua", "is a folder"}},
      {tmp.str("boom.lua"), 1, {"boom.lua", "boom", "stack traceback"}},
      {tmp.str("syntax.lua"), 1, {"syntax.lua", "expected"}},
  };
  for (const auto& c : cases) {
    ProbeRun r = RunProbe(tmp, c.probe, {"--frames", "2"});
    EXPECT_EQ(r.code, c.code) << c.probe;
    for (const auto& t : c.errTexts) EXPECT_NE(r.err.find(t), std::string::npos) << c.probe << ": " << t << "\n" << r.err;
    EXPECT_LT(IndexOf(r.out, "not reached"), 0);
  }
}

// A coroutine that the probe starts is the probe's own: when it raises, at
// once or frames later, or a coroutine it started in turn raises, the
// client ends with status 1 and the reason, as for an error in the chunk.
TEST(ClientProbe, ACoroutineOfTheProbeThatRaisesEndsTheClientWithStatus1) {
  TempDir tmp;
  struct Case {
    std::string name;
    std::string script;
    int code;
    std::string errText;
  };
  const std::vector<Case> cases = {
      {"at_once.lua", "coroutine.start(function() error('boom at once') end)\n", 1, "boom at once"},
      {"later.lua", "coroutine.start(function() coroutine.step(3) error('boom later') end)\n", 1, "boom later"},
      {"nested.lua",
       "coroutine.start(function()\n"
       "  coroutine.wait(0.05)\n"
       "  coroutine.start(function() coroutine.step(2) error('boom nested') end)\n"
       "end)\n",
       1, "boom nested"},
      {"fine.lua", "coroutine.start(function() coroutine.step(3) print('fine') end)\n", 0, ""},
  };
  for (const auto& c : cases) {
    tmp.Write(c.name, c.script + "coroutine.start(function() coroutine.step(20) print('not reached') end)\n");
    ProbeRun r = RunProbe(tmp, tmp.str(c.name), {"--frames", "40"});
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    if (c.code == 0) {
      EXPECT_GE(IndexOf(r.out, "not reached"), 0) << c.name;
      continue;
    }
    EXPECT_NE(r.err.find("a coroutine of the probe " + tmp.str(c.name) + " failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.errText), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_LT(IndexOf(r.out, "not reached"), 0) << c.name;
  }
}

// With --play, an error that a script raises (here in a delayed callback,
// which the game calls, not the probe) or logs fails the run even though the
// demo's end came: the status is 1 and the client's last line names the
// first error.
TEST(ClientPlay, AScriptErrorOrAnErrorLineFailsThePlayedRunAndTheLastLineNamesIt) {
  TempDir tmp;
  const std::string finish =
      "coroutine.start(function() coroutine.wait(0.3) DemoPlay.Finish('the probe is done') end)\n";
  struct Case {
    std::string name;
    std::string script;
    int code;
    std::string lastLine;
  };
  const std::vector<Case> cases = {
      {"raises.lua",
       "GameObject.New('ProbeDelay'):AddComponent('DelayTimeRemove'):SetDelayCallBack(0.05, function()\n"
       "  local t = nil\n"
       "  return t.field\n"
       "end)\n",
       1, "client: the first script error (of 1): "},
      {"logs.lua",
       "Debug.LogError('[Probe] the first error line')\n"
       "Debug.LogError('[Probe] the second error line')\n",
       1, "client: the first script error (of 2): [Probe] the first error line"},
      {"clean.lua", "Debug.LogWarning('[Probe] only a warning')\n", 0, ""},
  };
  for (const auto& c : cases) {
    tmp.Write(c.name, c.script + finish);
    ProbeRun r = RunProbe(tmp, tmp.str(c.name), {"--play", "--frames", "600"});
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    EXPECT_GE(IndexOf(r.out, "[Demo] the probe is done"), 0) << c.name;
    std::string last = r.err;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    if (c.code == 0) {
      EXPECT_EQ(r.err.find("script error"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(last.rfind(c.lastLine, 0), 0u) << c.name << ": " << last;
  }
  // The error raised names its script and what went wrong.
  ProbeRun r = RunProbe(tmp, tmp.str("raises.lua"), {"--play", "--frames", "600"});
  EXPECT_NE(r.err.find("raises.lua:3: attempt to index"), std::string::npos) << r.err;
}

// The last line a run wrote to standard error.
std::string LastLine(std::string err) {
  while (!err.empty() && err.back() == '\n') err.pop_back();
  const std::size_t nl = err.rfind('\n');
  return nl == std::string::npos ? err : err.substr(nl + 1);
}

// A probe's run fails on every error line a script causes, as a played run
// does, and its last line names the first: one the probe raises or logs,
// one a handler of the probe raises when native code calls it back, and
// the error lines the client's own code logs for the probe's call (a panel
// whose name no bundle has: the bundle read, its load and the panel).
TEST(ClientProbe, EveryErrorLineAScriptCausesFailsTheRunAndTheLastLineNamesTheFirst) {
  TempDir tmp;
  struct Case {
    std::string name;
    std::string script;
    std::vector<std::string> options;
    int code;
    std::string lastLine;  // its start; empty: no script error is named
  };
  const std::string finish =
      "coroutine.start(function() coroutine.wait(0.3) DemoPlay.Finish('the probe is done') end)\n";
  const std::vector<Case> cases = {
      {"raises.lua", "local t = nil\nprint(t.field)\n", {}, 1,
       "client: the first script error (of 1): " + tmp.str("raises.lua") + ":2: attempt to index"},
      {"logs.lua", "Debug.LogError('[Probe] logged')\n", {}, 1, "client: the first script error (of 1): [Probe] logged"},
      {"click.lua",
       "local go = GameObject.New('ProbeButton', 'RectTransform')\n"
       "local button = go:AddComponent('Button')\n"
       "go:AddComponent('LuaBehaviour'):AddClick(go, function() error('boom in the click', 0) end)\n"
       "coroutine.start(function() coroutine.step(2) button:Press() end)\n",
       {}, 1, "client: the first script error (of 1): boom in the click"},
      {"misspelled.lua",
       "ClientFramework.PanelManager.CreatePanel('UI_Demo_Pannel', function() print('opened') end, {})\n" + finish,
       {"--play"}, 1, "client: the first script error (of 3): [AssetBundleLoad]cannot read bundle file:"},
      {"clean.lua", "Debug.LogWarning('[Probe] only a warning')\n", {}, 0, ""},
  };
  for (const auto& c : cases) {
    tmp.Write(c.name, c.script);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--frames", "60"});
    ProbeRun r = RunProbe(tmp, tmp.str(c.name), options);
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    if (c.lastLine.empty()) {
      EXPECT_EQ(r.err.find("script error"), std::string::npos) << c.name << "\n" << r.err;
      continue;
    }
    EXPECT_EQ(LastLine(r.err).rfind(c.lastLine, 0), 0u) << c.name << ": " << LastLine(r.err);
  }
}

TEST(ClientProbe, AProbeThatNeverRanIsAFailure) {
  TempDir tmp;
  tmp.Write("p.lua", "print('probe ran')\n");
  // Without bundles the script layer cannot start, so the probe never runs.
  std::filesystem::create_directories(tmp.str("no_bundles"));
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--bundles", tmp.str("no_bundles"), "--frames", "2"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("did not run"), std::string::npos) << r.err;
  EXPECT_LT(IndexOf(r.out, "probe ran"), 0);
}

// The client utilities from outside: a script's own FastFilter, the text
// cache refusing a way out of its folder, an expression error.
TEST(ClientProbe, ReachesTheWordFilterTheTextCacheAndTheExpressions) {
  TempDir tmp;
  tmp.Write("p.lua",
            "local f = FastFilter.New()\n"
            "f:AddKey('abc') f:AddKey('bd') f:AddKey('国家')\n"
            "print('inside', f:HasBadWord('abd'), f:FindOne('abd'))\n"
            "print('folded', f:HasBadWord('xABCx'), f:HasBadWord('\\239\\189\\129bc'), f:HasBadWord('大國家'))\n"
            "local ok, e = pcall(function() return FileCacheManager.Instance:GetFilePath('..', 'escape') end)\n"
            "print('cache', ok, e)\n"
            "local ok2, e2 = pcall(ExpressionEvaluator.Evaluate, '2*(3+4')\n"
            "print('expr', ok2, e2, ExpressionEvaluator.Evaluate('2*(3+4)'))\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "inside\ttrue\tbd"), 0);
  EXPECT_GE(IndexOf(r.out, "folded\ttrue\ttrue\ttrue"), 0);
  EXPECT_GE(IndexOf(r.out, "cache\tfalse\tthe cache folder \"..\" would lead outside its folder"), 0);
  EXPECT_GE(IndexOf(r.out, "expr\tfalse\ta '(' without its ')'\t14"), 0);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "escape.txt"));
}

// What only probes read of the lists and scrolls is not bound for the game's
// scripts: a fixed-size list's visible lines and the view's length beyond
// them, a paged scroll's current page and the lists' records come with
// require("probe_bindings"); the list's own members are there either way.
TEST(ClientProbe, TheListsMembersForProbesComeOnlyWithTheProbeBinding) {
  TempDir tmp;
  tmp.Write("p.lua",
            "local rm = ClientFramework.LuaHelper.GetResManager()\n"
            "local go = GameObject.Instantiate(rm:LoadPrefabFromResource('UIPrefab/UI_WarpList'),\n"
            "                                  GameObject.Find('UICanvas').transform)\n"
            "local list, pager = go:GetComponent('UIWarpContent'), go:AddComponent('PageScrollTool')\n"
            "local function has(f) local ok, v = pcall(f) return ok and v ~= nil end\n"
            "local function seen()\n"
            "  return has(function() return list.viewCount end), has(function() return list.visibleCount end),\n"
            "         has(function() return list.offsetForVisible end), has(function() return pager.currentPage end),\n"
            "         has(function() return WarpItemData end), has(function() return AngleBounds end)\n"
            "end\n"
            "print('game', seen())\n"
            "require('probe_bindings')\n"
            "print('probe', seen())\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "game\ttrue\tfalse\tfalse\tfalse\tfalse\tfalse"), 0);
  EXPECT_GE(IndexOf(r.out, "probe\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue"), 0);
}

// FTPTool.UploadStr to a server with TLS leaves the file in the server's
// folder; the content reaches neither the client's output nor its log files.
TEST(ClientProbe, UploadsToAnFtpServerWithTlsAndKeepsTheContentOutOfTheLog) {
  test_support::FtpsServer server("zqftp", "probe-pass");
  ASSERT_TRUE(server.running());
  TempDir tmp;
  tmp.Write("p.lua", "FTPTool.SetUsrPwd('zqftp', 'probe-pass')\n"
                     "FTPTool.SetCaFile('" + server.certificate() + "')\n"
                     "FTPTool.UploadStr('" + server.Url("chat.txt") + "', 'a very private chat line')\n"
                     "print('upload started')\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "10"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "upload started"), 0);
  // The client waits for its uploads before it ends.
  EXPECT_EQ(TempDirRead(server.root() / "chat.txt"), "a very private chat line");
  EXPECT_LT(IndexOf(r.out, "very private"), 0);
  EXPECT_EQ(r.err.find("very private"), std::string::npos);
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path() / "p")) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(TempDirRead(e.path()).find("very private"), std::string::npos) << e.path();
  }
}

// A server that takes the connection and then neither reads nor answers,
// and one that logs the client in and names a data port that never takes
// the connection (as behind a firewall that drops it), hold the client's
// exit no longer than the shut-down's deadline (the FTP client's own
// time-out would hold it for 100 s): the upload is given up with one line
// that names it.
TEST(ClientProbe, AnUploadToAStalledServerIsGivenUpAtTheShutdownDeadline) {
  test_support::StalledPeer peer;
  ASSERT_GT(peer.port(), 0);
  TempDir certs;
  test_support::Process unanswered(
      {"/usr/bin/python3", std::string(ZQ_SOURCE_DIR) + "/tests/util/ftp/ftps_unanswered_data.py", certs.str()});
  const int unansweredPort = std::atoi(unanswered.Line().c_str());
  ASSERT_GT(unansweredPort, 0);
  struct Case {
    const char* what;
    std::string url;
    std::string caFile;
  };
  for (const Case& c : {Case{"a server that never answers",
                             "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/stalled.txt", ""},
                        Case{"a data port that never takes the connection",
                             "ftp://127.0.0.1:" + std::to_string(unansweredPort) + "/unanswered.txt",
                             certs.str("cert.pem")}}) {
    SCOPED_TRACE(c.what);
    const std::string& url = c.url;
    TempDir tmp;
    tmp.Write("p.lua", "FTPTool.SetUsrPwd('zqftp', 'probe-pass')\n" +
                           (c.caFile.empty() ? std::string() : "FTPTool.SetCaFile('" + c.caFile + "')\n") +
                           "FTPTool.UploadStr('" + url + "', 'a line')\n"
                           "print('upload started')\n");
    const auto start = std::chrono::steady_clock::now();
    ProbeRun r;
    {
      test_support::Watchdog watchdog(std::chrono::seconds(90));
      r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "10"});
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_GE(IndexOf(r.out, "upload started"), 0);
    // An outer bound well below the FTP client's own 100 s.
    EXPECT_LT(took, std::chrono::seconds(60));
    std::vector<std::string> lines = r.out;
    std::istringstream err(r.err);
    for (std::string l; std::getline(err, l);) lines.push_back(l);
    const auto naming = std::count_if(lines.begin(), lines.end(),
                                      [&](const std::string& l) { return l.find(url) != std::string::npos; });
    EXPECT_EQ(naming, 1) << r.err;
    const std::string waited = util::FloatText(static_cast<float>(client::kShutdownDeadline.count()) / 1000.0f);
    EXPECT_GE(IndexOf(lines, "[FTPTool]upload to " + url + " given up: it had not ended " + waited +
                                 " s into the client's shutdown"),
              0)
        << r.err;
  }
  EXPECT_GE(peer.accepted(), 1);
}

// The script download service as scripts reach it: the manager the helper
// hands out has the service's methods, and a text comes back to the script.
TEST(ClientProbe, TheScriptDownloadServiceFetchesATextForAScript) {
  TempDir tmp;
  tmp.Write("srv/notice.txt", "today's notice");
  devtools::FileServer server(tmp.path() / "srv");
  ASSERT_GT(server.Start(), 0);
  tmp.Write("p.lua", "local dm = ClientFramework.LuaHelper.GetDownloadManager()\n"
                     "print('id', dm:HttpDownload('" + server.BaseUrl() + "', 'notice.txt', function(text)\n"
                     "  print('text', text)\n"
                     "end, 0))\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "3000"});
  server.Stop();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "id\t1"), 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "text\ttoday's notice"), 0) << r.err;
}

// A layout's scroll field takes the list's own scroll view from a script.
TEST(ClientProbe, AScrollViewLayoutTakesTheListsScrollView) {
  TempDir tmp;
  tmp.Write("p.lua",
            "local rm = ClientFramework.LuaHelper.GetResManager()\n"
            "local w = GameObject.Instantiate(rm:LoadPrefabFromResource('UIPrefab/UI_WarpList'),\n"
            "                                 GameObject.Find('UICanvas').transform)\n"
            "local sr = w:GetComponent('ReScrollRect')\n"
            "local l = w:AddComponent('ScrollViewLayout')\n"
            "print('before', l.scroll == nil)\n"
            "l.scroll = sr\n"
            "print('after', l.scroll == sr, l.scroll.enabled)\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "before\ttrue"), 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "after\ttrue\ttrue"), 0) << r.err;
}

// A list's fill callback may change the list it fills: add items, start it
// again, add to a ring while it binds. The binding held a record of the old
// storage and wrote through it (the client died with a segmentation fault).
TEST(ClientProbe, ListFillCallbacksThatChangeTheirListLeaveItWhole) {
  TempDir tmp;
  tmp.Write("p.lua", R"(
local rm = ClientFramework.LuaHelper.GetResManager()
local canvas = GameObject.Find("UICanvas")
local function warp(change)
  local list = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), canvas.transform)
    :GetComponent("UIWarpContent")
  local n = 0
  list.onInitializeItemLua = function(obj, index)
    n = n + 1
    if n < 50 then change(list, n) end
  end
  list:Init(3)
  return list
end
local added = warp(function(list) for i = 1, 100 do list:AddItem(0) end end)
local again = warp(function(list, n) list:Init(10000 + n) end)
print("warp lists filled")
local ring = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_RingList"), canvas.transform)
  :GetComponent("UIRingWrapContent")
local armed = false
ring.onInitializeItemLua = function(self, obj, index)
  if armed then
    armed = false
    for i = 1, 64 do ring:AddItem() end
  end
end
ring:InitItem(10)
armed = true
ring:DelItem(0)
print("ring filled")
coroutine.start(function() coroutine.step(3) print("frames went on") end)
)");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "10"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "warp lists filled"), 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "ring filled"), 0) << r.err;
  EXPECT_GE(IndexOf(r.out, "frames went on"), 0) << r.err;
}

}  // namespace
