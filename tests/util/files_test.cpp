// The shared file test: what counts as a file, as a table of real paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
