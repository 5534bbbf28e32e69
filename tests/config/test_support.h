/*
 * Gives a test its own files, preferences and configuration readers, and takes them away when the
 * objects go out of scope. The readers are global to ConfigSources and the destructor clears them
 * instead of restoring earlier ones, so two ScopedSources must not overlap.
 */
#pragma once
// A temporary folder per test and helpers that install configuration
// sources from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/sources.h"
#include "engine/resources/prefs.h"

namespace config::testing {

class TempFolder {
 public:
  TempFolder() {
    // Null when no test is running, so a TempFolder must be created within a test or its fixture.
    // The object's address in the name keeps two folders of one test apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (std::string("zq_config_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code doesn't throw; an exception leaving a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& rel, const std::string& content) const {
    auto p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps line ends and byte order marks as given. The temporary stream closes with
    // this statement, so the file is complete on return.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::filesystem::path path_;
};

// Fresh in-memory preferences for each test.
struct ScopedPrefs {
  ScopedPrefs() { engine::PlayerPrefs::Close(); }
  ~ScopedPrefs() { engine::PlayerPrefs::Close(); }
};

// Readers that serve files of a folder: tables from <dir>/config, built-in
// resources from <dir>/Resources.
struct ScopedSources {
  explicit ScopedSources(const std::filesystem::path& dir) {
    // The path is captured by value, and the file is opened at each call, so files written after
    // the installation are found too.
    ConfigSources::SetConfigReader([dir](std::string_view name) -> std::optional<std::string> {
      std::ifstream in(dir / "config" / (std::string(name) + ".json"), std::ios::binary);
      if (!in) return std::nullopt;
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    });
    ConfigSources::SetBuiltinReader([dir](std::string_view name) -> std::optional<std::string> {
      // A .txt file hides a .json file of the same name. An empty file gives an empty text, while
      // nullopt means that neither exists.
      for (const char* ext : {".txt", ".json"}) {
        std::ifstream in(dir / "Resources" / (std::string(name) + ext), std::ios::binary);
        if (in) return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
      return std::nullopt;
    });
  }
  ~ScopedSources() {
    ConfigSources::SetConfigReader({});
    ConfigSources::SetBuiltinReader({});
  }
};

}  // namespace config::testing
