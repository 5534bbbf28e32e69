// The shared file test: what counts as a file, as a table of real paths,
// and the atomic write made piece by piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace {

TEST(Files, IsFileTable) {
  test_support::TempDir dir;
  dir.Write("a.txt", "a");
  dir.Write("empty", "");
  dir.Write("sub/b.txt", "b");
  std::filesystem::create_symlink(dir.path() / "a.txt", dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  struct Case {
    std::string path;
    bool file;
  } cases[] = {
      {"a.txt", true},         {"empty", true},     {"sub/b.txt", true},    {"link", true},
      {"sub", false},          {"missing", false},  {"dangling", false},    {"a.txt/inside", false},
      {"missing/b.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(util::IsFile(dir.path() / c.path), c.file);
  }
  EXPECT_FALSE(util::IsFile(""));
}

// Inside a folder once links are followed: a link in the folder to another
// place leads out, one to a place in the folder does not.
TEST(Files, IsInsideFollowsLinksTable) {
  test_support::TempDir dir;
  dir.Write("root/a.txt", "a");
  dir.Write("root/sub/b.txt", "b");
  dir.Write("other/c.txt", "c");
  std::filesystem::create_symlink(dir.path() / "other", dir.path() / "root/out");
  std::filesystem::create_symlink(dir.path() / "root/sub", dir.path() / "root/in");
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {"root/a.txt", true},          {"root/sub/b.txt", true},     {"root/new/deeper.txt", true},
      {"root/in/b.txt", true},       {"root/sub/../a.txt", true},  {"root", false},
      {"root/", false},              {"root/..", false},           {"root/../other/c.txt", false},
      {"root/out", false},           {"root/out/c.txt", false},    {"root/out/new/made.txt", false},
      {"other/c.txt", false},        {"rootx/a.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(util::IsInside(dir.path() / c.path, dir.path() / "root"), c.inside);
  }
  EXPECT_FALSE(util::IsInside("", dir.path() / "root"));
  EXPECT_FALSE(util::IsInside(dir.path() / "root/a.txt", ""));
}

// Pieces written atomically: the file under its name holds them all once
// committed, and nothing stands under any name before. A writer dropped
// without its commit, or whose write failed (a disk that fills: the
// process's files limited), leaves the earlier file as it was and no
// temporary file; the failure says which file.
TEST(Files, AnAtomicFileAppearsWholeOrNotAtAll) {
  test_support::TempDir dir;
  const std::filesystem::path file = dir.path() / "out" / "shot.png";
  auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) out.push_back(e.path().filename());
    return out;
  };
  std::string why;
  {
    util::AtomicFile f(file);
    EXPECT_TRUE(f.Write("first ", 6));
    EXPECT_TRUE(f.Write("second", 6));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(f.Commit(why), 0) << why;
  }
  EXPECT_EQ(read(), "first second");
  {
    util::AtomicFile f(file);
    f.Write("never committed", 15);
  }
  EXPECT_EQ(read(), "first second");
  EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
  {
    const std::string big(4096, 'x');
    const test_support::FileSizeLimit disk(1000);
    util::AtomicFile f(file);
    EXPECT_FALSE(f.Write(big.data(), big.size()));
    EXPECT_FALSE(f.Write("more", 4));
    EXPECT_NE(f.Commit(why), 0);
  }
  EXPECT_NE(why.find(file.string()), std::string::npos) << why;
  EXPECT_EQ(read(), "first second");
  EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
  // Told not to make folders, a missing folder is the failure.
  util::AtomicFile lost(dir.path() / "missing" / "shot.png", util::FileAccess::Default, /*makeFolders=*/false);
  EXPECT_FALSE(lost.Write("x", 1));
  EXPECT_NE(lost.Commit(why), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
