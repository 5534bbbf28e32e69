// The file logger writes each log type to its own file under the chosen folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/debug_log.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileLog : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("zq_util_log_" + std::to_string(rd()));
    fs::create_directories(dir / "data");
    engine::Application::SetPersistentDataPath((dir / "persist").string());
    engine::Application::SetDataPath((dir / "data").string());
  }
  void TearDown() override {
    engine::ResetWorld();
    fs::remove_all(dir);
  }
  fs::path dir;
};

// Records carry their level and the milliseconds since the run's start;
// every file of a run starts with the wall clock of that start.
TEST_F(FileLog, BuildLogWritesEveryTypeToItsFileUnderThePersistentFolder) {
  engine::ManualClock clock(100.0, 1767225600000LL + 3723456, 3600);  // 2026-01-01 01:02:03.456 UTC
  engine::ScopedClock scoped(clock);
  engine::LogCapture capture;  // the lines still reach the sink that was there
  util::FileLogDebug::SetIsEditorState(false, true);
  EXPECT_EQ(util::FileLogDebug::LogFolder(), dir / "persist" / "log");
  const std::string started = "[Normal:0]the run started at 2026-01-01 02:02:03.456 (local time)\n";
  clock.Advance(0.25);
  engine::Debug::Log("hello");
  clock.Advance(1.0005);
  engine::Debug::LogWarning("careful");
  engine::Debug::LogError("broken");
  EXPECT_TRUE(capture.Contains("hello"));
  EXPECT_EQ(Slurp(dir / "persist/log/Log.log"), started + "[Normal:250]hello\n");
  EXPECT_EQ(Slurp(dir / "persist/log/Warning.log"), started + "[Warning:1250.5]careful\n");
  EXPECT_EQ(Slurp(dir / "persist/log/Error.log"), started + "[Error:1250.5]broken\n");
  util::DebugLog::FileLog(util::FLTEnum::SysLog, "sys line");
  util::DebugLog::FileLog(util::FLTEnum::NetLog, "net line\n");  // its own line feed, not a second
  EXPECT_EQ(Slurp(dir / "persist/log/SysLog.log"), "[Normal:0]the run started at 2026-01-01 02:02:04.706 (local time)\nsys line\n");
  EXPECT_EQ(Slurp(dir / "persist/log/NetLog.log"), "[Normal:0]the run started at 2026-01-01 02:02:04.706 (local time)\nnet line\n");
  // Logging switched off: nothing more reaches the files.
  util::DebugLog::SetEnableState(false, false);
  engine::Debug::Log("muted");
  EXPECT_EQ(Slurp(dir / "persist/log/Log.log"), started + "[Normal:250]hello\n");
}

// Each run starts its files afresh; the previous run's stay beside them.
TEST_F(FileLog, ANewRunKeepsThePreviousRunsFilesBeside) {
  for (const char* run : {"first", "second", "third"}) {
    util::FileLogDebug::SetIsEditorState(false, true);
    engine::Debug::Log(std::string(run) + " run");
    util::DebugLog::FileLog(util::FLTEnum::SysLog, std::string(run) + " sys");
    util::FileLogDebug::Shutdown();
  }
  const fs::path log = dir / "persist/log";
  EXPECT_NE(Slurp(log / "Log.log").find("]third run\n"), std::string::npos);
  EXPECT_EQ(Slurp(log / "Log.log").find("second"), std::string::npos);
  EXPECT_NE(Slurp(log / "Log_previous.log").find("]second run\n"), std::string::npos);
  EXPECT_NE(Slurp(log / "SysLog.log").find("third sys\n"), std::string::npos);
  EXPECT_NE(Slurp(log / "SysLog_previous.log").find("second sys\n"), std::string::npos);
  int files = 0;
  for (const auto& e : fs::directory_iterator(log)) files += e.is_regular_file();
  EXPECT_EQ(files, 8);  // Log, Warning, Error and SysLog of this run and of the one before
}

TEST_F(FileLog, EditorStateKeepsThePreviousFileAndNeitherWritesNothing) {
  fs::create_directories(dir / "log");
  std::ofstream(dir / "log" / "Log.log") << "old run\n";
  util::FileLogDebug::SetIsEditorState(true, false);
  bool kept = false;
  for (const auto& e : fs::directory_iterator(dir / "log")) {
    const std::string n = e.path().filename().string();
    // "Log_yyyyMMdd-HHmmss.log"
    if (n.rfind("Log_", 0) == 0 && n.size() == std::string("Log_20260101-000000.log").size()) {
      kept = Slurp(e.path()) == "old run\n";
    }
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(Slurp(dir / "log" / "Log.log").find("old run"), std::string::npos);
  util::FileLogDebug::SetIsEditorState(false, false);
  EXPECT_TRUE(util::FileLogDebug::LogFolder().empty());
}

TEST(DebugLogFormat, NumberedItemsTakeTheArgumentsAndOtherBracesStay) {
  struct Case {
    const char* format;
    std::initializer_list<std::string_view> args;
    const char* expected;
  };
  const Case cases[] = {
      {"plain text", {}, "plain text"},
      {"{0} and {1}", {"a", "b"}, "a and b"},
      {"{1}{0}{1}", {"x", "y"}, "yxy"},
      {"{{0}} {0}", {"v"}, "{0} v"},
      {"{2} {x} {0", {"a"}, "{2} {x} {0"},  // no such argument, malformed, unclosed
      {"ChangeImageSprite error: image is null", {}, "ChangeImageSprite error: image is null"},
  };
  for (const auto& c : cases) EXPECT_EQ(util::DebugLog::Format(c.format, c.args), c.expected) << c.format;
}

TEST(DebugLogFormat, LinesGoToTheEngineLogOnlyWhileLoggingIsOn) {
  engine::LogCapture log;
  util::DebugLog::SetEnableState(true, false);
  util::DebugLog::LogErrorFormat("bad {0}", {"thing"});
  util::DebugLog::LogFormat("note");
  util::DebugLog::LogWarningFormat("careful");
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].type, engine::LogType::Error);
  EXPECT_EQ(log.lines()[0].text, "bad thing");
  EXPECT_EQ(log.lines()[1].type, engine::LogType::Log);
  EXPECT_EQ(log.lines()[2].type, engine::LogType::Warning);
  util::DebugLog::SetEnableState(false, false);
  util::DebugLog::LogErrorFormat("muted");
  util::DebugLog::SetEnableState(true, false);
  EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
