#include "util/files/file_cache_manager.h"

#include <filesystem>

#include "engine/core/application.h"
#include "util/files/file_store.h"

namespace util {

namespace fs = std::filesystem;

namespace {

fs::path Root() { return fs::path(engine::Application::persistentDataPath()); }

fs::path Folder(const std::string& folder) {
  FileStore::CheckName(folder, "cache folder");
  return Root() / folder;
}

fs::path File(const std::string& folder, const std::string& fileName) {
  const fs::path dir = Folder(folder);
  FileStore::CheckName(fileName, "cache file name");
  return dir / (fileName + ".txt");
}

}  // namespace

FileCacheManager& FileCacheManager::Instance() {
  static FileCacheManager m;
  return m;
}

std::string FileCacheManager::GetFilePath(const std::string& folder, const std::string& fileName) const {
  const fs::path file = File(folder, fileName);
  // Only the folder is made: a name with an inner "/" needs its own folder.
  FileStore::EnsureFile(Folder(folder), file);
  return file.string();
}

std::string FileCacheManager::GetContent(const std::string& path) const {
  FileStore::CheckInside(path, {Root()});
  return FileStore::ReadAll(path);
}

void FileCacheManager::WriteContent(const std::string& path, const std::string& content) const {
  FileStore::CheckInside(path, {Root()});
  FileStore::WriteAll(path, content);
}

void FileCacheManager::DeleteFile(const std::string& folder, const std::string& fileName) const {
  const fs::path file = File(folder, fileName);
  if (fs::is_regular_file(file)) fs::remove(file);
}

void FileCacheManager::DeleteFolder(const std::string& folder) const { FileStore::DeleteFolder(Folder(folder)); }

std::optional<std::vector<std::string>> FileCacheManager::GetChildFolders(const std::string& folder) const {
  return FileStore::ChildFolders(Folder(folder));
}

}  // namespace util
