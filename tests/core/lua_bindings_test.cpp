// The core's classes seen from a real script state.
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core_fixture.h"
#include "core/app_const.h"
#include "core/controller.h"
#include "core/pools/pool_module.h"
#include "core/lua_bindings.h"
#include "core/thread_manager.h"
#include "engine/core/application.h"
#include "lua/state.h"
#include "support/local_http_server.h"

namespace core::testing {
namespace {

// Each test gets its own fixture object and so a fresh script state: globals such as got or gm do
// not reach the next test. AppConst's statics lie outside the state, so a test that writes them
// has to put them back.
class Bindings : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    RegisterCoreBindings(state.L());
  }
  // Runs a chunk that must not raise (errors are logged by the state).
  void Run(const std::string& code) {
    // The capture is in place before the chunk runs, so an error the state logs becomes a failure
    // with its text. Any captured line fails the test, whatever its level, so a chunk given to Run
    // must log nothing.
    engine::LogCapture log;
    EXPECT_TRUE(state.DoString(code)) << code;
    for (const auto& l : log.lines()) ADD_FAILURE() << l.text;
  }
  // Outlives the test body and TearDown. Locals handed over with SetGlobal are gone before it
  // closes.
  lua::State state;
};

TEST_F(Bindings, AppConstAsTheScriptsSeeIt) {
  // Set before the chunk runs because FrameworkRoot is built from it: "/tmp/zq-bind" plus
  // "/ClientFramework".
  engine::Application::SetDataPath("/tmp/zq-bind");
  Run(R"(
    local A = ClientFramework.AppConst
    assert(A.LuaBundleMode == 0, "LuaBundleMode")
    assert(A.DebugMode == 0 and A.LuaByteMode == 1)
    assert(A.GameFrameRate == 60 and A.Online == 1 and A.Offline == 2)
    assert(A.ExtName == ".kyrel3d" and A.AppName == "ZQPrj")
    assert(A.DecryptKey == "decrypt_to_dpath_finish")
    assert(A.FrameworkRoot == "/tmp/zq-bind/ClientFramework")
    assert(A.SceneBundleMode == true)
    A.SceneBundleMode = false
    A.UserId = "u1"
    assert(tostring(A.New()) ~= nil)
  )");
  // The chunk's assignments must arrive in the C++ statics, not in a copy kept by the script
  // table.
  EXPECT_FALSE(AppConst::SceneBundleMode);
  EXPECT_EQ(AppConst::UserId, "u1");
  AppConst::SceneBundleMode = true;
  AppConst::UserId.clear();
  engine::Application::ResetForTests();
}

TEST_F(Bindings, GameManagerFunctionsAndClassWideValues) {
  GameManager* gm = MakeGameManager();
  // The two ticks add up to 0.051 s, just over one LoicFrameTime of 0.05 s, so the chunk finds
  // both frame counters at 1.
  gm->Tick(0.05f, 1.0f);
  gm->Tick(0.001f, 1.0f);
  state.SetGlobal("gm", gm);
  // The unknown module must surface as a script error carrying its name; pcall keeps it out of
  // Run's capture. The number checks need a tolerance because the values are floats: 0.05f read as
  // a double is about 7e-10 too large.
  Run(R"(
    assert(gm:GetLogicFrame() == 1 and gm:GetBattleLogicFrame() == 1)
    gm:SetTimeScale(0.5)
    assert(gm:GetTimeScale() == 0.5)
    local m = gm:GetGameModule("PoolModule")
    assert(m ~= nil)
    m:OnUpdate()
    local ok, err = pcall(function() return gm:GetGameModule("Nope") end)
    assert(not ok and tostring(err):find("Nope"), tostring(err))
    assert(math.abs(GameManager.ExecuteFrameTime - 0.016666668) < 1e-9)
    assert(math.abs(GameManager.LoicFrameTime - 0.05) < 1e-7)
    GameManager.IsPrivacyOk = true
    GameManager.ExecuteFrameTime = 0.05
    assert(gm == gm and tostring(gm) ~= nil)
  )");
  EXPECT_TRUE(GameManager::IsPrivacyOk);
  EXPECT_FLOAT_EQ(GameManager::ExecuteFrameTime, 0.05f);
  // SetTimeScale has to reach the engine's clock, not just the value that GetTimeScale hands back.
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
}

TEST_F(Bindings, RemoteChecksCallTheScriptFunction) {
  // Answers from inside the call, without awaiting anything, so the chunk can check the answer on
  // its next lines.
  struct Launcher : ILaunchLayer {
    bool IsIOSSPMode() override { return false; }
    engine::Routine CheckAppState(std::function<void()>) override { co_return; }
    engine::Routine CheckFunctionState(std::string name, std::function<void(bool)> done) override {
      // Calls done without testing it. The chunk also passes nil as its function, so what arrives
      // here must still be callable: an empty std::function would throw.
      done(name == "shop");
      co_return;
    }
  } launcher;
  GetLayers().launch = &launcher;
  GameManager* gm = MakeGameManager();
  Frames(1);
  state.SetGlobal("gm", gm);
  // The call with nil comes second: it must neither raise nor disturb the answer already stored by
  // the first.
  Run(R"(
    answer = nil
    gm:CheckFunctionState("shop", function(ok) answer = ok end)
    gm:CheckFunctionState("shop", nil)
    assert(answer == true)
  )");
}

TEST_F(Bindings, PoolCtrlReleaseFromScripts) {
  PoolModule m;
  engine::GameObject* prefab = engine::GameObject::Create("fx");
  // Made by the pool, so the object carries a PoolCtrl that is already initialized, which the
  // chunk asserts first.
  engine::GameObject* o = m.CreateObject("fx", prefab, false, engine::vec::zero, engine::Quaternion(1, 0, 0, 0));
  lua::Class<engine::GameObject>(state.L(), "GameObject");  // bound by the script bridge in the client
  state.SetGlobal("ctrl", o->GetComponent<PoolCtrl>());
  // The arguments ("x", 2) fit no form of Release, and the error must name the method. ReleaseFunc
  // pairs a function with an owner table that arrives as self, so the count lives in owner.n: 1
  // after the first release, 2 after Initialize and Release(0).
  Run(R"(
    assert(ctrl:IsInitialized())
    local ok, err = pcall(function() ctrl:Release("x", 2) end)
    assert(not ok and tostring(err):find("invalid arguments to method: GameBase.PoolCtrl.Release"), tostring(err))
    released = 0
    local owner = { n = 0 }
    ctrl:SetReleaseFunc(GameBase.PoolCtrl.ReleaseFunc(function(self, go)
      assert(go ~= nil)
      self.n = self.n + 1; released = self.n; return true
    end, owner))
    ctrl:Release()
    assert(released == 1)
    ctrl:Initialize()
    ctrl:Release(0)
    assert(released == 2)
    assert(GameBase.PoolRootType.SKILL == 1 and GameBase.PoolRootType.IntToEnum(2) == 2)
  )");
}

}  // namespace
}  // namespace core::testing

namespace core::testing {
namespace {

TEST_F(Bindings, ThreadReportsReachTheScriptOnTheMainThread) {
  engine::GameObject::Create("GameManager");
  auto* tm = AppFacade::Instance().AddManager<ThreadManager>("ThreadManager");
  Frames(1);
  // The job's name differs from the event it reports: the script is expected to receive
  // "UpdateDownload".
  ThreadEvent job{"UpdateExtract", {}};
  state.SetGlobal("tm", tm);
  state.SetGlobal("job", &job);
  const auto main = std::this_thread::get_id();
  std::thread::id seenOn;
  lua::Function(state.L(), "WhereAmI", [&] { seenOn = std::this_thread::get_id(); });
  // Not through Run: the worker logs its event's parameters from its own
  // thread, which may land while Run's capture of the chunk's errors listens.
  EXPECT_TRUE(state.DoString(R"(
    got = nil
    tm:AddEvent(job, function(d) got = d.evName; WhereAmI() end)
  )"));
  // Reports are delivered during a frame, so the loop has to run frames as well as sleep. It gives
  // the worker at least five seconds, and leaves as soon as got is set.
  for (int i = 0; i < 5000 && !state.GetGlobal("got").AsBool(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
  }
  EXPECT_EQ(state.GetGlobal("got").AsString(), "UpdateDownload");
  EXPECT_EQ(seenOn, main);
  tm->Shutdown();
}

// A script's report function that a later AddEvent replaced while a
// download's report was still under way on its thread is let go on the main
// thread, at its next frame: the script state's references are the main
// thread's, and the download's report is the last to hold the function.
TEST_F(Bindings, AReportFunctionReplacedDuringADownloadsReportIsLetGoOnTheMainThread) {
  httplib::Server server;
  server.Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1000, 'z'), "application/octet-stream");
  });
  std::thread serving;
  const int port = test_support::ServeOnAnyPort(server, serving);
  // The process id keeps test processes running side by side from writing the same file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("zq_core_report_" + std::to_string(::getpid()))).string();
  engine::GameObject::Create("GameManager");
  auto* tm = AppFacade::Instance().AddManager<ThreadManager>("ThreadManager");
  Frames(1);
  // Listens for the finished download's message and holds the download's
  // thread in it until told.
  struct Gate : IView {
    // Guards in and go, which the download's thread and the test's thread both touch.
    std::mutex mu;
    std::condition_variable cv;
    // The download's thread sets in once it has arrived; the test sets go to let it leave.
    bool in = false, go = false;
    void OnMessage(const IMessage&) override {
      std::unique_lock<std::mutex> lock(mu);
      in = true;
      cv.notify_all();
      // Waiting gives up mu, so the test can see in and later set go. The time limit keeps a
      // failed test from holding the thread for ever.
      cv.wait_for(lock, std::chrono::seconds(10), [this] { return go; });
    }
  } gate;
  // Registered before the job is added, so the finished message cannot slip past the gate.
  Controller::Instance().RegisterViewCommand(&gate, {"UpdateDownload"});
  ThreadEvent job{"UpdateDownload", {std::string("http://127.0.0.1:" + std::to_string(port) + "/file.bin"), file}};
  ThreadEvent other{"NoSuchJob", {}};
  state.SetGlobal("tm", tm);
  state.SetGlobal("job", &job);
  state.SetGlobal("other", &other);
  // The baseline for the counts below: each report function still held adds one reference.
  const int refs = state.RefCount();
  EXPECT_TRUE(state.DoString("tm:AddEvent(job, function(d) got = d.evName end)"));
  {
    // Once in is set, the download's thread is parked inside its message, with its report still
    // under way.
    std::unique_lock<std::mutex> lock(gate.mu);
    ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate.in; }));
  }
  Frames(1);  // the reports reach the script
  EXPECT_EQ(state.GetGlobal("got").AsString(), "UpdateDownload");
  EXPECT_TRUE(state.DoString("tm:AddEvent(other, function() end)"));
  EXPECT_EQ(state.RefCount(), refs + 2);  // the download's report still holds the first
  {
    // Changed under the mutex, so the wake-up cannot fall between the waiting thread's check of go
    // and its sleep.
    std::lock_guard<std::mutex> lock(gate.mu);
    gate.go = true;
  }
  gate.cv.notify_all();
  // The download's report ends meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The report has ended on its own thread, yet the count must not move until the main thread runs
  // a frame.
  EXPECT_EQ(state.RefCount(), refs + 2);
  Frames(1);
  // The first function is gone; the one remaining reference is the replacement's.
  EXPECT_EQ(state.RefCount(), refs + 1);
  // The manager stops before the gate is unregistered and the server goes down, while everything
  // its threads may use still exists.
  tm->Shutdown();
  Controller::Instance().RemoveViewCommand(&gate, {"UpdateDownload"});
  test_support::StopServing(server, serving);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace core::testing

namespace core::testing {
namespace {

// Built on CoreTest rather than Bindings because the order of registration is the subject, and
// Bindings has already registered the core. Each order gets a state of its own.
TEST_F(CoreTest, PooledObjectsAreBehavioursToScriptsWhicheverIsBoundFirst) {
  for (const bool engineFirst : {true, false}) {
    lua::State s;
    auto bindEngine = [&] {
      lua::Class<engine::Behaviour>(s.L(), "Behaviour").Property("enabled", [](const engine::Behaviour& b) {
        return b.enabled();
      });
    };
    if (engineFirst) bindEngine();
    RegisterCoreBindings(s.L());
    if (!engineFirst) bindEngine();
    auto* ctrl = engine::GameObject::Create("fx")->AddComponent<PoolCtrl>();
    s.SetGlobal("ctrl", ctrl);
    engine::LogCapture log;
    // The property enabled comes from the Behaviour binding and IsInitialized from the core's, so
    // both must be reachable through one object. It is false here because the component was added
    // directly, not through a pool.
    EXPECT_TRUE(s.DoString("assert(ctrl.enabled == true); assert(ctrl:IsInitialized() == false)")) << engineFirst;
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u) << engineFirst;
  }
}

}  // namespace
}  // namespace core::testing
