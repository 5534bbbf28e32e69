#include "util/files/file_cache_manager.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/resets.h"
#include "util/files/file_store.h"

namespace util {

namespace fs = std::filesystem;

namespace {

fs::path Root() { return fs::path(engine::Application::persistentDataPath()); }

// The folders that GetFilePath has handed out in this run, links resolved:
// the only places whose files GetContent and WriteContent reach. Shared by
// every instance, as the cache holds nothing of its own.
std::vector<fs::path>& HandedOut() {
  static std::vector<fs::path> folders;
  return folders;
}

// A cache folder, checked to lie below the persistent folder once its links
// are followed (a link there cannot lead a folder out of it).
fs::path Folder(const std::string& folder) {
  FileStore::CheckName(folder, "cache folder");
  fs::path dir = Root() / folder;
  FileStore::CheckInside(dir, {Root()});
  return dir;
}

// A cache file, checked to lie inside its folder likewise.
fs::path File(const fs::path& dir, const std::string& fileName) {
  FileStore::CheckName(fileName, "cache file name");
  fs::path file = dir / (fileName + ".txt");
  FileStore::CheckInside(file, {dir});
  return file;
}

// At most this many folders are remembered; the oldest goes first (a path
// of it is handed out again by the next GetFilePath for it).
constexpr std::size_t kMaxHandedOut = 4096;

void Remember(const fs::path& dir) {
  std::error_code ec;
  fs::path resolved = fs::canonical(dir, ec);
  if (ec) return;
  std::vector<fs::path>& folders = HandedOut();
  if (std::find(folders.begin(), folders.end(), resolved) != folders.end()) return;
  if (folders.size() >= kMaxHandedOut) folders.erase(folders.begin());
  folders.push_back(std::move(resolved));
}

// A path to read or write: inside a folder the cache handed out, so that the
// persistent folder's other files (the preferences, the stored credentials,
// the purchase journal) are out of the scripts' reach.
void CheckHandedOut(const std::string& path) {
  if (HandedOut().empty())
    throw std::invalid_argument("the path \"" + path + "\" lies outside the folders the cache handed out");
  FileStore::CheckInside(path, HandedOut());
}

[[maybe_unused]] const engine::ResetRegistration kReset{"util::FileCacheManager", engine::reset_rank::kUtil,
                                                        [] { HandedOut().clear(); }};

}  // namespace

FileCacheManager& FileCacheManager::Instance() {
  static FileCacheManager m;
  return m;
}

std::string FileCacheManager::GetFilePath(const std::string& folder, const std::string& fileName) const {
  const fs::path dir = Folder(folder);
  const fs::path file = File(dir, fileName);
  // Only the folder is made: a name with an inner "/" needs its own folder.
  FileStore::EnsureFileInside(dir, dir, file);
  Remember(dir);
  return file.string();
}

std::string FileCacheManager::GetContent(const std::string& path) const {
  CheckHandedOut(path);
  return FileStore::ReadAll(path);
}

void FileCacheManager::WriteContent(const std::string& path, const std::string& content) const {
  CheckHandedOut(path);
  FileStore::WriteAll(path, content);
}

void FileCacheManager::DeleteFile(const std::string& folder, const std::string& fileName) const {
  const fs::path file = File(Folder(folder), fileName);
  if (fs::is_regular_file(file)) fs::remove(file);
}

void FileCacheManager::DeleteFolder(const std::string& folder) const { FileStore::DeleteFolder(Folder(folder)); }

std::optional<std::vector<std::string>> FileCacheManager::GetChildFolders(const std::string& folder) const {
  return FileStore::ChildFolders(Folder(folder));
}

}  // namespace util
