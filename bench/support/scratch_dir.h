#pragma once
// A scratch folder for one benchmark program: made on first use under the
// system's temporary folder and removed with everything in it when the
// program ends, so repeated runs do not fill the disk.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace bench_support {

inline const std::filesystem::path& ScratchDir(const std::string& prefix) {
  struct Owned {
    std::filesystem::path path;
    ~Owned() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Owned dir{[&prefix] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(d);
    return d;
  }()};
  return dir.path;
}

}  // namespace bench_support
