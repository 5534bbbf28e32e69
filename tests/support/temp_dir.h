/*
 * Creates a randomly named folder under the system's temporary directory, writes and reads whole
 * files below it byte for byte, and deletes the tree on destruction.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it when
// the test ends.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace test_support {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "zq_test_") {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // With an error_code a failed removal is ignored; a throw from a destructor would end the test
    // process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the original still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // An empty `rel` gives the folder without the trailing separator that joining "" would add.
  std::string str(const std::string& rel = "") const { return rel.empty() ? path_.string() : (path_ / rel).string(); }
  void Write(const std::string& rel, const std::string& content) const {
    auto p = path_ / rel;
    // ofstream creates no folders, so "a/b.txt" needs "a" made first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream f(path_ / rel, std::ios::binary);
    // A file that cannot be opened reads as "", just like an empty one.
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
