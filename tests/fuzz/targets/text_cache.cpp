// The text cache's names as a script gives them: a folder and a file name
// (the input split at its first newline) for GetFilePath, DeleteFile,
// GetChildFolders and DeleteFolder, over a persistent folder that holds the
// client's own file and symbolic links leading out of it, back into it,
// round in a loop and nowhere. Whatever is accepted lies inside the
// persistent folder once links are followed; the file handed out reads and
// writes; nothing outside the folder, nor the client's file, changes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/core/application.h"
#include "fuzz_target.h"
#include "util/files/file_cache_manager.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Inside(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi)
    if (pi == p.end() || *pi != *ri) return false;
  return pi != p.end();
}

}  // namespace

ZQ_FUZZ_TARGET(text_cache) {
  static const fs::path root = fs::temp_directory_path() / ("zq_fuzz_text_cache_" + std::to_string(::getpid()));
  const fs::path persistent = root / "p", outside = root / "outside";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(persistent / "notes", ec);
  fs::create_directories(outside, ec);
  std::ofstream(outside / "canary.txt") << "canary";
  std::ofstream(persistent / "prefs.json") << "{\"kept\":1}";
  fs::create_symlink(outside, persistent / "out", ec);
  fs::create_symlink(persistent / "prefs.json", persistent / "notes" / "prefs.txt", ec);
  fs::create_symlink(outside / "planted.txt", persistent / "notes" / "dangling.txt", ec);
  fs::create_symlink(persistent, persistent / "self", ec);
  fs::create_symlink(persistent / "notes", persistent / "back", ec);
  engine::Application::SetPersistentDataPath(persistent.string());
  const fs::path resolved = fs::canonical(persistent, ec);

  std::string_view text = zq_fuzz::AsText(data, size);
  if (text.size() > 512) text = text.substr(0, 512);  // no name needs more
  const std::size_t cut = text.find('\n');
  const std::string folder(text.substr(0, cut));
  const std::string name(cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1));

  util::FileCacheManager& cache = util::FileCacheManager::Instance();
  try {
    const std::string path = cache.GetFilePath(folder, name);
    if (!Inside(path, resolved)) __builtin_trap();
    cache.WriteContent(path, "written");
    if (cache.GetContent(path) != "written") __builtin_trap();
  } catch (const std::exception&) {
    // Refused, or the file system's own failure (a name too long).
  }
  try {
    cache.DeleteFile(folder, name);
  } catch (const std::exception&) {
  }
  try {
    (void)cache.GetChildFolders(folder);
  } catch (const std::exception&) {
  }
  try {
    cache.DeleteFolder(folder);
  } catch (const std::exception&) {
  }
  // Nothing beyond the folder, and not the client's file, was touched.
  if (Slurp(outside / "canary.txt") != "canary" || Slurp(persistent / "prefs.json") != "{\"kept\":1}") __builtin_trap();
  for (const auto& e : fs::directory_iterator(outside, ec))
    if (e.path().filename() != "canary.txt") __builtin_trap();
  fs::remove_all(root, ec);
  return 0;
}
