// A zip archive unpacked into a folder of its own (the first-run unpack).
#include <unistd.h>

#include <filesystem>

#include "assets/zip_helper.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(zip) {
  namespace fs = std::filesystem;
  static const fs::path root = fs::temp_directory_path() / ("zq_fuzz_zip_" + std::to_string(::getpid()));
  // No input of this size needs more; it keeps each run's disk use small.
  assets::ZipHelper::SetMaxUnpackedBytes(std::uint64_t{64} << 20);
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "target", ec);
  try {
    assets::ZipHelper::UnZipBytes(zq_fuzz::AsText(data, size), (root / "target").string(), true);
  } catch (const assets::ZipError&) {
    // The documented failure of a bad archive.
  }
  // Nothing may land beside the target folder.
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.path().filename() != "target") __builtin_trap();
  fs::remove_all(root, ec);
  return 0;
}
