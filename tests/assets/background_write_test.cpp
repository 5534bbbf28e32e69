// The atomic write whose flushes run off the frame: the routine that asked
// for it goes on only once the file stands whole under its name.
#include "assets/background_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "assets/file_util.h"
#include "assets/test_util.h"
#include "engine/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Host : engine::Behaviour {};

class BackgroundWrite : public enginetest::EngineTest {
 protected:
  // Steps frames until the routine ends; the frames go on while the disk
  // works, and the count says they did.
  int StepUntilDone(const engine::RoutineHandle& h) {
    int frames = 0;
    for (int i = 0; i < 30000 && h.running(); ++i, ++frames) {
      Step(1.0f / 60);
      if (h.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }
  assets_test::TempDir tmp_;
};

bool NoTemporaryIn(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return false;
  return true;
}

TEST_F(BackgroundWrite, TheFileStandsWholeUnderItsNameWhenTheRoutineEnds) {
  const fs::path file = tmp_.path() / "g1" / "version.json";
  ASSERT_TRUE(assets::WriteFileAtomic(file, "the old content, longer than the new"));
  Host* host = engine::GameObject::Create("Host")->AddComponent<Host>();
  auto result = std::make_shared<assets::BackgroundWriteResult>();
  bool sawNewBeforeTheEnd = false;
  auto watch = [&]() -> engine::Routine {
    engine::Routine write = assets::WriteFileAtomicOffFrame(file, "{\"v\":2}", result);
    co_await write;
    // What comes after the write sees the new file, whole.
    sawNewBeforeTheEnd = assets::ReadFileBytes(file) == std::string("{\"v\":2}");
  };
  engine::RoutineHandle h = host->StartRoutine(watch());
  StepUntilDone(h);
  ASSERT_FALSE(h.running());
  EXPECT_TRUE(result->ok) << result->why;
  EXPECT_TRUE(sawNewBeforeTheEnd);
  EXPECT_TRUE(NoTemporaryIn(file.parent_path()));
}

TEST_F(BackgroundWrite, AWriteThatCannotBeDoneEndsWithItsReasonAndLeavesNothing) {
  // A plain file stands where the folder would be made.
  const fs::path blocker = tmp_.path() / "blocker";
  ASSERT_TRUE(assets::WriteFileAtomic(blocker, "x"));
  Host* host = engine::GameObject::Create("Host")->AddComponent<Host>();
  auto result = std::make_shared<assets::BackgroundWriteResult>();
  result->ok = true;
  engine::RoutineHandle h = host->StartRoutine(assets::WriteFileAtomicOffFrame(blocker / "list.txt", "x", result));
  StepUntilDone(h);
  ASSERT_FALSE(h.running());
  EXPECT_FALSE(result->ok);
  EXPECT_NE(result->why.find("list.txt"), std::string::npos) << result->why;
  EXPECT_EQ(assets::ReadFileBytes(blocker), std::string("x"));
}

// A host destroyed while its write runs waits for the write: the file is
// either the old one or the new one, never half of it, and nothing runs after.
TEST_F(BackgroundWrite, AHostDestroyedDuringTheWriteLeavesTheOldOrTheNewFileWhole) {
  const fs::path file = tmp_.path() / "files.txt";
  const std::string old(1 << 16, 'o'), fresh(1 << 20, 'n');
  ASSERT_TRUE(assets::WriteFileAtomic(file, old));
  engine::GameObject* go = engine::GameObject::Create("Host");
  Host* host = go->AddComponent<Host>();
  auto result = std::make_shared<assets::BackgroundWriteResult>();
  engine::RoutineHandle h = host->StartRoutine(assets::WriteFileAtomicOffFrame(file, fresh, result));
  engine::Object::DestroyImmediate(go);
  EXPECT_FALSE(h.running());
  const std::optional<std::string> now = assets::ReadFileBytes(file);
  ASSERT_TRUE(now);
  EXPECT_TRUE(*now == old || *now == fresh);
  EXPECT_TRUE(NoTemporaryIn(tmp_.path()));
}

}  // namespace
