#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zq_prefs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.json";
  }
  void TearDown() override {
    engine::ResetWorld();
    fs::remove_all(dir_);
  }
  // Writes, then forgets everything in memory and loads the file again.
  void Reopen() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file_));
  }
  fs::path dir_;
  fs::path file_;
};

TEST_F(PrefsTest, ValuesSurviveReopenWithTheirTypes) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));  // missing file: empty, not an error
  EXPECT_FALSE(PlayerPrefs::HasKey("LastServer"));
  PlayerPrefs::SetInt("LastServer", 7);
  PlayerPrefs::SetFloat("Volume", 0.1f);
  PlayerPrefs::SetString("LoginRecord", "名字\n\"quoted\"");
  PlayerPrefs::SetInt("Gone", 1);
  PlayerPrefs::DeleteKey("Gone");
  PlayerPrefs::SetString("Raw", std::string("\xff\x00\xfe bytes", 9));  // not UTF-8
  PlayerPrefs::SetInt("Big", 2147483647);
  PlayerPrefs::SetInt("Neg", -5);
  EXPECT_TRUE(PlayerPrefs::IsDirty());
  PlayerPrefs::Save();
  EXPECT_FALSE(PlayerPrefs::IsDirty());
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("LastServer"), 7);
  EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.1f);  // bit-exact round trip
  EXPECT_EQ(PlayerPrefs::GetString("LoginRecord"), "名字\n\"quoted\"");
  EXPECT_EQ(PlayerPrefs::GetString("Raw"), std::string("\xff\x00\xfe bytes", 9));
  EXPECT_EQ(PlayerPrefs::GetInt("Big"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetInt("Neg"), -5);
  EXPECT_FALSE(PlayerPrefs::HasKey("Gone"));
}

TEST_F(PrefsTest, UnsavedChangesAreNotWrittenAndSettingTheSameValueIsNotAChange) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::Save();
  PlayerPrefs::SetInt("a", 1);
  EXPECT_FALSE(PlayerPrefs::IsDirty());
  PlayerPrefs::SetInt("a", 2);
  Reopen();  // "crash" before the end-of-frame save
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
}

TEST_F(PrefsTest, KeyKeepsItsLastTypeAndMismatchedReadsGiveTheDefault) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("k", 3);
  EXPECT_EQ(PlayerPrefs::GetFloat("k", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("k", "def"), "def");
  PlayerPrefs::SetString("k", "3");
  EXPECT_EQ(PlayerPrefs::GetInt("k", 9), 9);
  PlayerPrefs::SetFloat("k", 2.5f);
  PlayerPrefs::Save();
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetFloat("k"), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetInt("k", 9), 9);
  // A float that happens to be whole stays a float after the file round trip.
  PlayerPrefs::SetFloat("whole", 2.0f);
  PlayerPrefs::Save();
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetFloat("whole", -1.0f), 2.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("whole", 9), 9);
}

TEST_F(PrefsTest, AWriteCutShortBeforeItsRenameLeavesThePreviousFileLoadable) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetString("LastServer", "s1");
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  const std::string good = ReadFile(file_);
  ASSERT_FALSE(good.empty());
  const fs::path tmp = dir_ / "prefs.json.tmp";
  const struct {
    const char* name;
    std::string tmp_content;
  } cases[] = {
      {"truncated temporary file", good.substr(0, good.size() / 2)},
      {"complete temporary file of a newer save", "{\"format\":1,\"entries\":{}}"},
      {"empty temporary file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    WriteFile(tmp, c.tmp_content);
    engine::LogCapture cap;
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    EXPECT_EQ(PlayerPrefs::GetString("LastServer"), "s1");
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(ReadFile(file_), good);
    EXPECT_EQ(cap.Count(engine::LogType::Error), 0u);
  }
  // The next save replaces the file in full and leaves no temporary behind.
  PlayerPrefs::SetString("LastServer", "s2");
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_FALSE(fs::exists(tmp));
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetString("LastServer"), "s2");
}

// A save whose write fails halfway (here the process's file size limit,
// below the new content's size, stops it as a full disk would) leaves the
// earlier file byte for byte as it was: the new content only ever goes to
// the temporary file.
TEST_F(PrefsTest, AWriteThatFailsHalfwayLeavesTheEarlierFileWhole) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetString("LastServer", "s1");
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  const std::string good = ReadFile(file_);
  ASSERT_FALSE(good.empty());
  PlayerPrefs::Close();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    const rlimit limit{good.size() + 8, good.size() + 8};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    if (!PlayerPrefs::Open(file_)) ::_exit(3);
    PlayerPrefs::SetString("Notes", std::string(4096, 'x'));
    engine::LogCapture quiet;
    PlayerPrefs::Save();
    if (!engine::DurableWriter::Get().Flush()) ::_exit(5);
    ::_exit(PlayerPrefs::GetString("Notes").size() == 4096 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(file_), good);
  EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PlayerPrefs::GetString("LastServer"), "s1");
}

// A file that is no preferences file is said once, with what was found.
// A preferences file whose n entries each hold a number beyond double range.
std::string ManyBeyondRange(int n) {
  std::string text = R"({"entries":{)";
  for (int i = 0; i < n; ++i)
    text += (i ? "," : "") + std::string("\"k") + std::to_string(i) + R"(":{"type":"float","value":1e400})";
  return text + "}}";
}

TEST_F(PrefsTest, AnUnreadableFileIsOneErrorSayingWhatWasFound) {
  const struct {
    const char* name;
    std::optional<std::string> text;  // nullopt: a folder in the file's place
    const char* said;
  } cases[] = {
      {"a folder", std::nullopt, "(it is a folder, not a file)"},
      {"an empty file", std::string(), "(the file is empty)"},
      {"text that is not JSON", std::string("{\n  \"format\": 1,\n  oops\n}"), "(not valid JSON at line 3, column 3)"},
      {"JSON cut short", std::string("{\"format\":1\n"), "(not valid JSON: it ends at line 2 before its value does)"},
      {"JSON of another shape", std::string("[1,2,3]"), "(no entries object)"},
      // The place after a number beyond range is counted in the file's own
      // bytes ("oops" starts at byte 48).
      {"a number beyond range, then text that is not JSON",
       std::string(R"({"entries":{"k":{"type":"float","value":1e400}} oops})"), "(not valid JSON at line 1, column 49)"},
      {"more numbers beyond range than a file is read through", ManyBeyondRange(65),
       "(too many numbers beyond range, the last at line 1, column "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    fs::remove_all(file_);
    fs::remove_all(dir_ / "prefs.json.corrupt");
    if (c.text) WriteFile(file_, *c.text);
    else fs::create_directories(file_ / "inner");
    engine::LogCapture cap;
    EXPECT_FALSE(PlayerPrefs::Open(file_));
    EXPECT_EQ(cap.lines().size(), 1u);
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, c.said)) << (cap.lines().empty() ? "" : cap.lines()[0].text);
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.corrupt"));
    PlayerPrefs::SetInt("fresh", 1);
    PlayerPrefs::Save();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
  }
}

TEST_F(PrefsTest, CorruptFileIsKeptAsideAndPrefsStartEmpty) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"truncated JSON", "{\"format\":1,\"entries\":{\"a\":{\"type\":\"int\",\"va"},
      {"not an object", "[1,2,3]"},
      {"entry of unknown type", R"({"format":1,"entries":{"a":{"type":"blob","value":1}}})"},
      {"type and value disagree", R"({"format":1,"entries":{"a":{"type":"int","value":"x"}}})"},
      {"binary garbage", std::string("\x00\xff\x13garbage", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    fs::remove(dir_ / "prefs.json.corrupt");
    WriteFile(file_, c.text);
    engine::LogCapture cap;
    EXPECT_FALSE(PlayerPrefs::Open(file_));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "PlayerPrefs"));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), c.text);
    // Saving afterwards writes a fresh file and does not touch the kept copy.
    PlayerPrefs::SetInt("fresh", 1);
    PlayerPrefs::Save();
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), c.text);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
  }
}

TEST_F(PrefsTest, ADamagedEntryIsSkippedWithALogLineAndTheOthersLoad) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      // The file that used to throw out of the loader at every start (28 bytes).
      {"type that is not text", R"({"entries":{"k":{"type":5}}})"},
      {"type that is not text, beside a good entry",
       R"({"entries":{"k":{"type":5},"good":{"type":"int","value":3}}})"},
      {"entry that is not an object", R"({"entries":{"k":[1],"good":{"type":"int","value":3}}})"},
      {"float written as null by an earlier build",
       R"({"format":1,"entries":{"k":{"type":"float","value":null},"good":{"type":"int","value":3}}})"},
      {"int out of range", R"({"entries":{"k":{"type":"int","value":4294967296},"good":{"type":"int","value":3}}})"},
      {"float out of range", R"({"entries":{"k":{"type":"float","value":1e300},"good":{"type":"int","value":3}}})"},
      // Beyond the range of a double: the JSON library refuses the whole text
      // for it (this aborted every start).
      {"number beyond double range", R"({"entries":{"k":{"type":"float","value":1e400},"good":{"type":"int","value":3}}})"},
      {"negative number beyond double range",
       R"({"entries":{"k":{"type":"float","value":-1e400},"good":{"type":"int","value":3}}})"},
      {"int beyond double range", R"({"entries":{"good":{"type":"int","value":3},"k":{"type":"int","value":2E+400}}})"},
      {"hex that is not text", R"({"entries":{"k":{"type":"string","hex":7},"good":{"type":"int","value":3}}})"},
      {"odd hex", R"({"entries":{"k":{"type":"string","hex":"abc"},"good":{"type":"int","value":3}}})"},
      {"no value", R"({"entries":{"k":{"type":"string"},"good":{"type":"int","value":3}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    fs::remove(dir_ / "prefs.json.corrupt");
    WriteFile(file_, c.text);
    const bool has_good = c.text.find("good") != std::string::npos;
    EXPECT_EQ(PlayerPrefs::CheckText(c.text), has_good ? 1 : 0);
    engine::LogCapture cap;
    EXPECT_FALSE(PlayerPrefs::Open(file_));  // not everything was read
    EXPECT_TRUE(cap.Contains(engine::LogType::Error, "skipped entry \"k\""));
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    EXPECT_EQ(PlayerPrefs::GetInt("good"), has_good ? 3 : 0);
    // The file as it was is kept; the next save writes what was read.
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), c.text);
    PlayerPrefs::SetInt("fresh", 1);
    PlayerPrefs::Save();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("good"), has_good ? 3 : 0);
  }
}

// A file with an entry that cannot be read is kept aside once: the frame
// after the load writes the file with what was read, so the starts after
// it (each of them changing nothing, a launch without a network, say) make
// no further copy and name no skipped entry again.
TEST_F(PrefsTest, ADamagedEntryIsKeptAsideOnceAndNotAtEveryStart) {
  const std::string text = R"({"entries":{"k":{"type":"int","value":4294967296},"good":{"type":"int","value":3}}})";
  WriteFile(file_, text);
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    PlayerPrefs::Close();
    engine::LogCapture cap;
    EXPECT_EQ(PlayerPrefs::Open(file_), start > 1);
    EXPECT_EQ(cap.Contains(engine::LogType::Error, "skipped entry \"k\""), start == 1);
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 3);
    engine::Engine::Get().Step(0.016f);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  }
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), text);
  EXPECT_FALSE(fs::exists(dir_ / "prefs.json.corrupt.1"));
  std::vector<std::string> skipped;
  EXPECT_EQ(PlayerPrefs::CheckText(ReadFile(file_), &skipped), 1);
  EXPECT_TRUE(skipped.empty());
  engine::Engine::Reset();
}

TEST_F(PrefsTest, AKeptCopyIsNeverOverwrittenByALaterDamagedFile) {
  const std::string first = "{\"entries\":";
  const std::string second = "not json either";
  const std::string third = R"({"entries":{"k":{"type":5}}})";
  for (const auto& text : {first, second, third}) {
    PlayerPrefs::Close();
    WriteFile(file_, text);
    EXPECT_FALSE(PlayerPrefs::Open(file_));
  }
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt"), first);
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt.1"), second);
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt.2"), third);
}

TEST_F(PrefsTest, NonFiniteFloatsReadBackAndTheOtherEntriesSurvive) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  PlayerPrefs::SetFloat("inf", std::numeric_limits<float>::infinity());
  PlayerPrefs::SetFloat("-inf", -std::numeric_limits<float>::infinity());
  PlayerPrefs::SetFloat("max", std::numeric_limits<float>::max());
  PlayerPrefs::SetInt("LastServer", 7);
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_EQ(ReadFile(file_).find("null"), std::string::npos);
  engine::LogCapture cap;
  Reopen();
  EXPECT_EQ(cap.Count(engine::LogType::Error), 0u);
  EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
  EXPECT_EQ(PlayerPrefs::GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(PlayerPrefs::GetFloat("-inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(PlayerPrefs::GetFloat("max"), std::numeric_limits<float>::max());
  EXPECT_EQ(PlayerPrefs::GetInt("LastServer"), 7);
  // Setting NaN again is no change.
  PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(PlayerPrefs::IsDirty());
}

TEST_F(PrefsTest, DeleteAllEmptiesTheFileAndUnboundPrefsLiveInMemory) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::Save();
  PlayerPrefs::DeleteAll();
  PlayerPrefs::Save();
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));

  PlayerPrefs::Close();
  PlayerPrefs::SetInt("mem", 4);
  PlayerPrefs::Save();  // no file bound: nothing written, no error
  EXPECT_EQ(PlayerPrefs::GetInt("mem"), 4);
  EXPECT_TRUE(PlayerPrefs::File().empty());
}

TEST_F(PrefsTest, FailingSaveKeepsChangesPendingAndLogsOnce) {
  const fs::path blocked = dir_ / "blocked";
  WriteFile(blocked, "x");  // a file where the folder should be
  ASSERT_TRUE(PlayerPrefs::Open(blocked / "prefs.json"));
  PlayerPrefs::SetInt("a", 1);
  engine::LogCapture cap;
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_TRUE(PlayerPrefs::IsDirty());  // the failed write is tried again
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_EQ(cap.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(cap.Contains(engine::LogType::Error, "PlayerPrefs: saving failed, cannot create "));
  EXPECT_TRUE(PlayerPrefs::IsDirty());
}

// A disk that refuses the file (full, or its folder blocked) is tried again
// a while later, not at the end of every frame: the frames between make no
// new text of the whole file and no write. Once the disk takes it, the
// changes land, those made meanwhile too.
TEST_F(PrefsTest, AFailingDiskIsTriedAgainAWhileLaterNotEveryFrame) {
  engine::ManualClock clock(100.0);
  engine::ScopedClock scoped(clock);
  const fs::path blocked = dir_ / "blocked";
  WriteFile(blocked, "x");  // a file where the folder should be
  const fs::path file = blocked / "prefs.json";
  ASSERT_TRUE(PlayerPrefs::Open(file));
  auto frame = [] {
    engine::Engine::Get().Step(0.016f);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  };
  PlayerPrefs::SetInt("LastServer", 3);
  const auto before = engine::DurableWriter::Get().WritesMade();
  frame();
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), before + 1);  // the first save, failed
  EXPECT_TRUE(PlayerPrefs::IsDirty());
  for (int i = 0; i < 120; ++i) {
    if (i == 60) PlayerPrefs::SetInt("Volume", 7);
    frame();
    clock.Advance(0.001);
  }
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), before + 1);
  EXPECT_TRUE(PlayerPrefs::IsDirty());
  EXPECT_EQ(PlayerPrefs::GetInt("Volume"), 7);

  // The disk takes the file again: the next try, a while later, lands all.
  fs::remove(blocked);
  clock.Advance(10.0);
  frame();
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), before + 2);
  EXPECT_FALSE(PlayerPrefs::IsDirty());
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("LastServer"), std::string::npos);
  EXPECT_NE(text.find("Volume"), std::string::npos);
  // Saved: the next change goes at the end of its own frame, as ever.
  PlayerPrefs::SetInt("Volume", 8);
  frame();
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), before + 3);
  EXPECT_FALSE(PlayerPrefs::IsDirty());
  engine::Engine::Reset();
}

TEST_F(PrefsTest, ChangesReachTheFileAtTheEndOfTheFrame) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("LastServer", 3);
  EXPECT_FALSE(fs::exists(file_));
  engine::Engine::Get().Step(0.016f);
  EXPECT_FALSE(PlayerPrefs::IsDirty());
  // Handed over at the frame's end; the writer's thread writes it.
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_NE(ReadFile(file_).find("LastServer"), std::string::npos);
  const auto before = fs::last_write_time(file_);
  const auto writes = engine::DurableWriter::Get().WritesMade();
  engine::Engine::Get().Step(0.016f);  // nothing changed: nothing written
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_EQ(fs::last_write_time(file_), before);
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), writes);
  engine::Engine::Reset();
}

// The frame hands the content over and goes on: reads see each value at
// once, and the saves of one frame are one write of the newest content,
// made after the frame's end.
TEST_F(PrefsTest, SavesInAFrameAreReadAtOnceAndWrittenOnceWithTheNewest) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  const auto writes = engine::DurableWriter::Get().WritesMade();
  int seen = 0;
  {
    engine::ScopedFrameHook hook(engine::FramePhase::AfterUpdate, [&] {
      for (int i = 1; i <= 20; ++i) {
        PlayerPrefs::SetInt("LastServer", i);
        PlayerPrefs::Save();
        if (PlayerPrefs::GetInt("LastServer") == i) ++seen;
      }
      EXPECT_FALSE(fs::exists(file_));  // nothing written inside the frame
    });
    engine::Engine::Get().Step(0.016f);
  }
  EXPECT_EQ(seen, 20);
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), writes + 1);
  std::vector<std::string> skipped;
  EXPECT_EQ(PlayerPrefs::CheckText(ReadFile(file_), &skipped), 1);
  EXPECT_NE(ReadFile(file_).find("\"value\": 20"), std::string::npos) << ReadFile(file_);
  EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
  engine::Engine::Reset();
}

TEST_F(PrefsTest, QuitSavesPendingChanges) {
  engine::Application::ResetForTests();
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetString("NoticePrefsKey", "2026-01-01");
  engine::Application::Quit(3);
  EXPECT_TRUE(engine::Application::quitRequested());
  EXPECT_EQ(engine::Application::exitCode(), 3);
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetString("NoticePrefsKey"), "2026-01-01");
  engine::Application::ResetForTests();
}

}  // namespace
