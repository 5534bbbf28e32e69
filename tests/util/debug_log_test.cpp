// The file logger writes each log type to its own file under the chosen folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/application.h"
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

TEST_F(FileLog, BuildLogWritesEveryTypeToItsFileUnderThePersistentFolder) {
  engine::LogCapture capture;  // the lines still reach the sink that was there
  util::FileLogDebug::SetIsEditorState(false, true);
  EXPECT_EQ(util::FileLogDebug::LogFolder(), dir / "persist" / "log");
  engine::Debug::Log("hello");
  engine::Debug::LogWarning("careful");
  engine::Debug::LogError("broken");
  EXPECT_TRUE(capture.Contains("hello"));
  EXPECT_EQ(Slurp(dir / "persist/log/Log.log"), "hello\n");
  EXPECT_EQ(Slurp(dir / "persist/log/Warning.log"), "careful\n");
  EXPECT_EQ(Slurp(dir / "persist/log/Error.log"), "broken\n");
  util::DebugLog::FileLog(util::FLTEnum::SysLog, "sys line");
  util::DebugLog::FileLog(util::FLTEnum::NetLog, "net line");
  EXPECT_EQ(Slurp(dir / "persist/log/SysLog.log"), "sys line\n");
  EXPECT_EQ(Slurp(dir / "persist/log/NetLog.log"), "net line\n");
  // Logging switched off: nothing more reaches the files.
  util::DebugLog::SetEnableState(false, false);
  engine::Debug::Log("muted");
  EXPECT_EQ(Slurp(dir / "persist/log/Log.log"), "hello\n");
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
  EXPECT_EQ(Slurp(dir / "log" / "Log.log"), "");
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
