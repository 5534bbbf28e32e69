#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/resources/durable_writer.h"

namespace {

using engine::DurableWriter;

// The writer's order: what a run of hand-overs (file and content, all in
// one frame) writes, in the order written. A content takes its
// predecessor's place only when nothing of another file came between, so a
// file never reaches the disk ahead of one handed over before it.
TEST(DurableWriter, WritesInTheOrderHandedOverAndCoalescesOnlyNeighbours) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> handed;
    std::vector<std::string> written;
  } cases[] = {
      {"one file many times", {{"a", "1"}, {"a", "2"}, {"a", "3"}}, {"a=3"}},
      {"another file between", {{"a", "1"}, {"b", "1"}, {"a", "2"}}, {"a=1", "b=1", "a=2"}},
      {"runs of each", {{"a", "1"}, {"a", "2"}, {"b", "1"}, {"b", "2"}, {"a", "3"}}, {"a=2", "b=2", "a=3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DurableWriter::Get().Flush());
    std::mutex mu;
    std::vector<std::string> written;
    auto record = [&](const std::filesystem::path& file, const std::string& bytes, std::string&) {
      std::lock_guard<std::mutex> lock(mu);
      written.push_back(file.string() + "=" + bytes);
      return true;
    };
    DurableWriter::Ticket first = 0;
    for (const auto& [file, bytes] : c.handed) {
      const auto t = DurableWriter::Get().Write(file, bytes, record);
      if (!first) first = t;
      EXPECT_EQ(DurableWriter::Get().Latest(file), std::optional<std::string>(bytes));
    }
    EXPECT_FALSE(DurableWriter::Get().IsDone(first));
    engine::Engine::Get().Step(0.016f);  // the frame's end lets them go
    DurableWriter::Get().Wait(DurableWriter::Get().LastTicket());
    EXPECT_TRUE(DurableWriter::Get().IsDone(first));
    EXPECT_FALSE(DurableWriter::Get().Latest("a").has_value());
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(written, c.written);
  }
  engine::ResetWorld();
}

// Each hand-over's outcome is told, a replaced content's with its
// replacement's.
TEST(DurableWriter, EveryHandOverHearsTheOutcomeOfTheWriteThatTookIt) {
  ASSERT_TRUE(DurableWriter::Get().Flush());
  std::mutex mu;
  std::vector<std::string> told;
  auto fail = [](const std::filesystem::path&, const std::string&, std::string& why) {
    why = "no room";
    return false;
  };
  for (const char* who : {"first", "second"}) {
    DurableWriter::Get().Write("f", who, fail, [&, who](bool ok, const std::string& why) {
      std::lock_guard<std::mutex> lock(mu);
      told.push_back(std::string(who) + (ok ? " ok" : " failed: " + why));
    });
  }
  ASSERT_TRUE(DurableWriter::Get().Flush());
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(told, (std::vector<std::string>{"first failed: no room", "second failed: no room"}));
  EXPECT_FALSE(DurableWriter::Get().Latest("f").has_value());
}

}  // namespace
