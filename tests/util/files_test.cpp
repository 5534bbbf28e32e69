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

}  // namespace
