// The file logger writes each log type to its own file under the chosen folder.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/render/gui.h"
#include "util/debug_log.h"
#include "util/debug_log_view.h"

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
  EXPECT_EQ(Slurp(dir / "persist/log/Log.log"), started + "[Normal:250][frame 0 0.000s][tests]hello\n");
  EXPECT_EQ(Slurp(dir / "persist/log/Warning.log"), started + "[Warning:1250.5][frame 0 0.000s][tests]careful\n");
  EXPECT_EQ(Slurp(dir / "persist/log/Error.log"), started + "[Error:1250.5][frame 0 0.000s][tests]broken\n");
  util::DebugLog::FileLog(util::FLTEnum::SysLog, "sys line");
  util::DebugLog::FileLog(util::FLTEnum::NetLog, "net line\n");  // its own line feed, not a second
  // A channel's record carries the head of every other record, its layer
  // that of the file that wrote it.
  EXPECT_EQ(Slurp(dir / "persist/log/SysLog.log"), "[Normal:0]the run started at 2026-01-01 02:02:04.706 (local time)\n"
                                                   "[Normal:1250.5][frame 0 0.000s][tests]sys line\n");
  EXPECT_EQ(Slurp(dir / "persist/log/NetLog.log"), "[Normal:0]the run started at 2026-01-01 02:02:04.706 (local time)\n"
                                                   "[Normal:1250.5][frame 0 0.000s][tests]net line\n");
  // Logging switched off: nothing more reaches the files.
  util::DebugLog::SetEnableState(false, false);
  engine::Debug::Log("muted");
  EXPECT_EQ(Slurp(dir / "persist/log/Log.log"), started + "[Normal:250][frame 0 0.000s][tests]hello\n");
}

// Lines carry what servers send (a name of megabytes, logged at each
// update): a run's log file stops at its bound with one line saying so, and
// the other files go on.
TEST_F(FileLog, ALogFileStopsAtItsBoundWithALineSayingSo) {
  engine::LogCapture capture;
  util::FileLogDebug::SetIsEditorState(false, true);
  const std::string big(1 << 20, 'N');
  for (int i = 0; i < 40; ++i) engine::Debug::Log(big);
  engine::Debug::LogWarning("still written");
  const fs::path log = dir / "persist/log/Log.log";
  EXPECT_LE(fs::file_size(log), (std::uint64_t{32} << 20) + 200);
  EXPECT_GE(fs::file_size(log), std::uint64_t{31} << 20);
  const std::string text = Slurp(log);
  EXPECT_NE(text.rfind("[FileLogDebug]this log file reached its bound of 33554432 bytes"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(Slurp(dir / "persist/log/Warning.log").find("still written"), std::string::npos);
}

// The layer of a source file, as the compiler names it (absolute, or below
// the build folder's parent when ccache rewrites the paths).
TEST(LogLayer, TheLayerIsTheFolderBelowSrcOrTheTopFolderOfTestsToolsAndBenchmarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"/work/zq/src/login/login_manager.cpp", "login"},
      {"../src/sdk/publisher/qnsdk.cpp", "sdk"},
      {"src/engine/core/debug.h", "engine"},
      {"/home/me/src/zq/src/ui/root/ui_manager.cpp", "ui"},
      {"/work/zq/tests/util/debug_log_test.cpp", "tests"},
      {"tools/packbundles/main.cpp", "tools"},
      {"/work/zq/bench/bench_core.cpp", "bench"},
      {"/work/zq/mysrc/login/x.cpp", ""},
      {"main.cpp", ""},
  };
  for (const auto& [file, layer] : cases) EXPECT_EQ(engine::Debug::LayerOf(file), layer) << file;
}

// The client sets the state twice in a run (at start and in the launch):
// the second call keeps the run's files and the previous run's as they are.
TEST_F(FileLog, SettingTheStateAgainInARunKeepsItsFilesAndThePreviousRuns) {
  util::FileLogDebug::SetIsEditorState(false, true);
  engine::Debug::Log("earlier run");
  util::FileLogDebug::Shutdown();
  util::FileLogDebug::SetIsEditorState(false, true);
  engine::Debug::Log("early line");
  util::FileLogDebug::SetIsEditorState(false, true);
  engine::Debug::Log("late line");
  util::FileLogDebug::Shutdown();
  const fs::path log = dir / "persist/log";
  const std::string now = Slurp(log / "Log.log");
  EXPECT_NE(now.find("]early line\n"), std::string::npos);
  EXPECT_NE(now.find("]late line\n"), std::string::npos);
  const std::string previous = Slurp(log / "Log_previous.log");
  EXPECT_NE(previous.find("]earlier run\n"), std::string::npos);
  EXPECT_EQ(previous.find("early line"), std::string::npos);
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

namespace {

namespace fs = std::filesystem;

class DebugLogLib : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("zq_util_debuglog_" + std::to_string(rd()));
    fs::create_directories(dir);
    engine::Application::SetPersistentDataPath((dir / "persist").string());
  }
  void TearDown() override {
    engine::ResetWorld();
    fs::remove_all(dir);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  fs::path dir;
};

// The buffer holds at most its limit of entries, then starts afresh.
// A record carries the frame and its game time beside the wall clock's
// milliseconds, so that it lines up with the run's captures and sound: frames
// of a fixed step count the game time whatever the wall clock did meanwhile,
// and the layer is the folder below src/ of the code that wrote the line (a
// script's lines name the script).
TEST_F(DebugLogLib, ARecordCarriesTheFrameItsGameTimeAndTheLayerThatWroteIt) {
  engine::ManualClock clock(100.0, 1767225600000LL, 0);
  engine::ScopedClock scoped(clock);
  engine::LogCapture capture;
  util::FileLogDebug::SetIsEditorState(false, true);
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(0.02f);
  clock.Advance(2.0);  // a slow frame on the wall clock; the game time is the frames'
  engine::Debug::Log("after three frames");
  engine::Engine::Get().Step(0.5f);
  engine::Debug::WriteFrom(engine::LogType::Warning, "from a script", "script Demo/DemoTown");
  util::DebugLog::LogErrorFormat("through the library {0}", {"x"});
  EXPECT_EQ(Lines(dir / "persist/log/Log.log").back(), "[Normal:2000][frame 3 0.060s][tests]after three frames");
  EXPECT_EQ(Lines(dir / "persist/log/Warning.log").back(),
            "[Warning:2000][frame 4 0.560s][script Demo/DemoTown]from a script");
  EXPECT_EQ(Lines(dir / "persist/log/Error.log").back(), "[Error:2000][frame 4 0.560s][tests]through the library x");
  EXPECT_EQ(Lines(dir / "persist/log/SysLog.log").back(), "[Error:2000][frame 4 0.560s][tests]through the library x");
}

TEST_F(DebugLogLib, TheBufferKeepsItsSize) {
  engine::LogCapture log;
  EXPECT_EQ(util::DebugLog::MaxLineCount(), 10);
  for (int i = 1; i <= 12; ++i) util::DebugLog::LogFormat("m{0}", {std::to_string(i)});
  EXPECT_EQ(util::DebugLog::OutStr(), "<=========0=========>\nm11\n<=========1=========>\nm12\n");
  util::DebugLog::SetMaxLineCount(3);
  for (int i = 13; i <= 20; ++i) util::DebugLog::LogFormat("m{0}", {std::to_string(i)});
  // m13 fills the buffer to three; then every three start it afresh.
  EXPECT_EQ(util::DebugLog::OutStr(), "<=========0=========>\nm20\n");
  EXPECT_EQ(log.lines().size(), 20u);
}

// A coloured message leaves the level's colour as it was before; the
// colour tag reaches the console only, never the buffer or the file.
TEST_F(DebugLogLib, ColouredMessagesRestoreTheEarlierColour) {
  using util::ColorEnum;
  using LT = util::DebugLog::LogType;
  engine::LogCapture log;  // before the file logger, which passes lines on to it
  util::FileLogDebug::SetIsEditorState(false, true);
  util::DebugLog::SetEnableState(true, true);
  EXPECT_EQ(util::DebugLog::LogTypeColor(LT::Normal), ColorEnum::silver);
  util::DebugLog::SetLogTypeColor(LT::Normal, ColorEnum::blue);
  util::DebugLog::LogFormat(ColorEnum::green, "x{0}", {"1"});
  EXPECT_EQ(util::DebugLog::LogTypeColor(LT::Normal), ColorEnum::blue);
  util::DebugLog::LogFormat("y");
  util::DebugLog::LogWarningFormat("w");
  util::DebugLog::LogErrorFormat(ColorEnum::purple, "e");
  util::DebugLog::SetLogTypeColor(LT::Num, ColorEnum::red);  // not a level: ignored
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines()[0].text, "<color=green>x1</color>");
  EXPECT_EQ(log.lines()[1].text, "<color=blue>y</color>");
  EXPECT_EQ(log.lines()[2].text, "<color=yellow>w</color>");
  EXPECT_EQ(log.lines()[3].text, "<color=purple>e</color>");
  EXPECT_EQ(log.lines()[3].type, engine::LogType::Error);
  EXPECT_EQ(util::DebugLog::LogTypeColor(LT::Error), ColorEnum::red);
  EXPECT_EQ(util::DebugLog::OutStr().find("<color"), std::string::npos);
  const std::string sys = Read(dir / "persist/log/SysLog.log");
  EXPECT_EQ(sys.find("<color"), std::string::npos);
  EXPECT_NE(sys.find("]x1\n"), std::string::npos);
  EXPECT_NE(sys.find("\n[Warning:"), std::string::npos);
  EXPECT_EQ(util::AddColorRichTextClass::AddColorRichText("t", ColorEnum::lightblue), "<color=lightblue>t</color>");
  EXPECT_EQ(util::ColorName(ColorEnum::yellow), "yellow");
  EXPECT_EQ(static_cast<int>(ColorEnum::yellow), 21);
}

// Records of DebugLog reach SysLog with their level and milliseconds; a
// message while logging is off shows nowhere, and FileLog still writes.
TEST_F(DebugLogLib, SwitchesGateTheMessagesButNotTheChannelFiles) {
  engine::ManualClock clock(50.0, 1767225600000LL, 0);
  engine::ScopedClock scoped(clock);
  engine::LogCapture log;  // before the file logger, which passes lines on to it
  util::FileLogDebug::SetIsEditorState(false, true);
  clock.Advance(0.125);
  util::DebugLog::LogFormat("first {0}", {"message"});
  EXPECT_DOUBLE_EQ(util::DebugLog::GetNowTimeFromStart(), 125.0);
  util::DebugLog::SetEnableState(false, false);
  util::DebugLog::LogErrorFormat("hidden");
  util::DebugLog::FileLog(util::FLTEnum::NetLog, "net {0}", util::DebugLog::Args{"still"});
  util::DebugLog::SetEnableState(true, false);
  EXPECT_EQ(Lines(dir / "persist/log/SysLog.log"),
            (std::vector<std::string>{"[Normal:0]the run started at 2026-01-01 00:00:00.125 (local time)",
                                      "[Normal:125][frame 0 0.000s][tests]first message"}));
  EXPECT_EQ(Lines(dir / "persist/log/NetLog.log").back(), "[Normal:125][frame 0 0.000s][tests]net still");
  EXPECT_FALSE(log.Contains("hidden"));
  EXPECT_EQ(util::DebugLog::OutStr().find("hidden"), std::string::npos);
  // A level is hidden after Init only; a switch set before is turned on by it.
  util::DebugLog::SetShowType(util::DebugLog::LogType::Warning, false);
  util::DebugLog::LogWarningFormat("not shown");
  EXPECT_FALSE(log.Contains("not shown"));
  util::DebugLog::SetShowType(util::DebugLog::LogType::Warning, true);
  util::DebugLog::LogWarningFormat("shown");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "shown"));
  EXPECT_THROW(util::DebugLog::SetShowType(util::DebugLog::LogType::Num, true), std::out_of_range);
}

TEST_F(DebugLogLib, ShowSwitchesBeforeTheFirstMessageAreTurnedOnByInit) {
  engine::LogCapture log;
  util::DebugLog::SetShowType(util::DebugLog::LogType::Normal, false);
  util::DebugLog::LogFormat("shown anyway");
  EXPECT_TRUE(log.Contains("shown anyway"));
}

TEST_F(DebugLogLib, DumpsOfBytes) {
  EXPECT_EQ(util::DebugLog::Bytes2Hex({1, 171}), "==> 01 AB");
  EXPECT_EQ(util::DebugLog::Bytes2HexStr({1, 171}), " 0x01, 0xAB,");
  EXPECT_EQ(util::DebugLog::Bytes2DecStr({1, 171}), " 1, 171,");
  std::vector<std::uint8_t> sixteen(16, 0xFF);
  const std::string hex = util::DebugLog::Bytes2Hex(sixteen);
  EXPECT_EQ(hex.substr(hex.size() - 4), "\n==>");
  EXPECT_EQ(std::count(hex.begin(), hex.end(), 'F'), 32);
  std::vector<std::uint8_t> seventeen(17, 2);
  std::string dec;
  for (int i = 0; i < 16; ++i) dec += " 2,";
  EXPECT_EQ(util::DebugLog::Bytes2DecStr(seventeen), dec + "\n 2,");
  EXPECT_EQ(util::DebugLog::String2HexStr("Aé"), " 0x41, 0x3F,");
  EXPECT_EQ(util::DebugLog::Bytes2Hex({}), "==>");
  EXPECT_THROW(util::DebugLog::Assert(false), std::runtime_error);
  EXPECT_NO_THROW(util::DebugLog::Assert(true));
}

// Four threads log at once: every record of every file is whole.
TEST_F(DebugLogLib, FourThreadsAtOnceWriteWholeLines) {
  engine::LogCapture log;  // before the file logger, which passes lines on to it
  util::FileLogDebug::SetIsEditorState(false, true);
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        util::DebugLog::LogFormat("thread {0} says hello to everyone in line {1}", {std::to_string(t), id});
        util::DebugLog::FileLog(util::FLTEnum::NetLog, "net " + id);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(log.lines().size(), static_cast<std::size_t>(kThreads * kLines));
  const std::regex record(
      R"(\[Normal:[0-9.e+-]+\]\[frame 0 0\.000s\]\[tests\]thread ([0-3]) says hello to everyone in line \1-[0-9]+)");
  for (const char* file : {"Log.log", "SysLog.log"}) {
    const auto lines = Lines(dir / "persist/log" / file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines + 1)) << file;
    std::set<std::string> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      ASSERT_TRUE(std::regex_match(lines[i], record)) << file << ": " << lines[i];
      seen.insert(lines[i].substr(lines[i].rfind(' ') + 1));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines)) << file;
  }
  const auto net = Lines(dir / "persist/log/NetLog.log");
  ASSERT_EQ(net.size(), static_cast<std::size_t>(kThreads * kLines + 1));
  const std::regex netRecord(R"(\[Normal:[0-9.e+-]+\]\[frame 0 0\.000s\]\[tests\]net [0-3]-[0-9]+)");
  for (std::size_t i = 1; i < net.size(); ++i) ASSERT_TRUE(std::regex_match(net[i], netRecord)) << net[i];
  const std::string buffer = util::DebugLog::OutStr();
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\n'), 2 * ((kThreads * kLines - 1) % 10 + 1));
}

// Coloured messages from several threads at once: each message carries its
// own colour, a plain one the level's, and the level's colour is afterwards
// what it was before.
TEST_F(DebugLogLib, ColouredMessagesFromSeveralThreadsKeepTheirColours) {
  using util::ColorEnum;
  using LT = util::DebugLog::LogType;
  engine::LogCapture log;
  util::DebugLog::SetEnableState(true, true);
  util::DebugLog::SetLogTypeColor(LT::Normal, ColorEnum::blue);
  constexpr int kLines = 2000;
  const std::array<std::optional<ColorEnum>, 3> colours = {ColorEnum::green, ColorEnum::purple, std::nullopt};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < colours.size(); ++t)
    threads.emplace_back([t, colour = colours[t]] {
      for (int i = 0; i < kLines; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        if (colour) util::DebugLog::LogFormat(*colour, "line {0}", {id});
        else util::DebugLog::LogFormat("line {0}", {id});
      }
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(log.lines().size(), colours.size() * kLines);
  std::array<int, 3> wrong{};
  for (const auto& l : log.lines()) {
    const std::size_t t = static_cast<std::size_t>(l.text[l.text.find("line ") + 5] - '0');
    ASSERT_LT(t, colours.size()) << l.text;
    const std::string_view name = util::ColorName(colours[t].value_or(ColorEnum::blue));
    if (l.text.rfind("<color=" + std::string(name) + ">", 0) != 0) ++wrong[t];
  }
  EXPECT_EQ(wrong, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(util::DebugLog::LogTypeColor(LT::Normal), ColorEnum::blue);
}

// A file that cannot be written any more (here: past the process's file
// size limit, as on a full disk) is reported once and skipped; the
// messages still reach the console.
TEST_F(DebugLogLib, AFullDiskIsReportedOnceAndLoggingGoesOn) {
  engine::LogCapture log;  // before the file logger, which passes lines on to it
  util::FileLogDebug::SetIsEditorState(false, true);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string line(100, 'x');
  for (int i = 0; i < 200; ++i) util::DebugLog::LogFormat(line);
  for (int i = 0; i < 100; ++i) util::DebugLog::FileLog(util::FLTEnum::NetLog, line);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, previous);
  std::size_t messages = 0;
  for (const auto& l : log.lines()) messages += l.text == line;
  EXPECT_EQ(messages, 200u);
  for (const char* file : {"Log.log", "SysLog.log", "NetLog.log"}) {
    std::size_t reports = 0;
    for (const auto& l : log.lines())
      reports += l.type == engine::LogType::Warning && l.text.find("cannot write the log file") != std::string::npos &&
                 l.text.find(std::string("/") + file) != std::string::npos;
    EXPECT_EQ(reports, 1u) << file;
    EXPECT_LE(fs::file_size(dir / "persist/log" / file), 4096u) << file;
  }
  // The report also reached the warning file, which still had room.
  EXPECT_NE(Read(dir / "persist/log/Warning.log").find("cannot write the log file"), std::string::npos);
}

}  // namespace

namespace {

// The overlay a scene carries: in each GUI pass, while logging and its own
// switch are on, the buffer as a green label in (0, 30, 400, 700).
TEST_F(DebugLogLib, TheOverlayDrawsTheBufferInGreenWhileLoggingAndItsSwitchAreOn) {
  util::DebugLogView::Install();
  auto tpl = engine::Template::Parse(R"({"name": "Log", "components": [{"type": "DebugLog", "isShowMessageOnScreen": true}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* go = engine::Object::Instantiate(*tpl);
  auto* view = go->GetComponent<util::DebugLogView>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isShowMessageOnScreen);
  util::DebugLog::SetEnableState(true, false);
  util::DebugLog::Log("first line");
  auto step = [] { engine::Engine::Get().Step(0.1f); };
  step();
  ASSERT_EQ(engine::GUI::labels().size(), 1u);
  const engine::GUILabel& l = engine::GUI::labels()[0];
  EXPECT_EQ(l.text, util::DebugLog::OutStr());
  EXPECT_NE(l.text.find("first line"), std::string::npos);
  EXPECT_EQ(l.position, (engine::Rect{0, 30, 400, 700}));
  EXPECT_EQ(l.textColor, engine::Color(0, 1, 0, 1));
  view->SetShowMsgOnScreen(false);
  step();
  EXPECT_TRUE(engine::GUI::labels().empty());
  view->SetShowMsgOnScreen(true);
  util::DebugLog::SetEnableState(false, false);
  step();
  EXPECT_TRUE(engine::GUI::labels().empty());
}

}  // namespace
