#include "util/files/friend_chat_tools.h"

#include <filesystem>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "util/files.h"
#include "util/files/file_store.h"

namespace util {

namespace fs = std::filesystem;

namespace {

fs::path Persistent() { return fs::path(engine::Application::persistentDataPath()); }
fs::path ChatRoot() { return Persistent() / "chatcache"; }

// The chat root, itself checked to lie in the persistent folder once its
// links are followed: every chat path lies below both.
fs::path CheckedChatRoot() {
  const fs::path root = ChatRoot();
  FileStore::CheckInside(root, {Persistent()});
  return root;
}

// The folder the GM folder lies in: the project's data in the editor, the
// persistent folder on a device.
fs::path GmBase() {
  if (FriendChatTools::IsEditor()) return fs::path(engine::Application::dataPath());
  return Persistent();
}

fs::path GmFolder() {
  if (FriendChatTools::IsEditor()) return GmBase() / "ClientFramework" / "Config" / "client";
  return GmBase() / "gm" / "Config";
}

// The GM folder, itself checked to lie in its base once its links are
// followed.
fs::path CheckedGmFolder() {
  const fs::path folder = GmFolder();
  FileStore::CheckInside(folder, {GmBase()});
  return folder;
}

// The folders whose files the store reads and writes: the chat root and the
// GM folder, each only while it lies in its own base once links are
// followed, so that a root replaced by a link leads no read or write out.
std::vector<fs::path> StoreRoots() {
  std::vector<fs::path> roots;
  if (IsInside(ChatRoot(), Persistent())) roots.push_back(ChatRoot());
  if (IsInside(GmFolder(), GmBase())) roots.push_back(GmFolder());
  return roots;
}

}  // namespace

std::string FriendChatTools::GetChatFileName(const std::string& fileName, const std::string& subFolder,
                                             const std::string& chatFolder) {
  FileStore::CheckName(chatFolder, "chat folder");
  FileStore::CheckName(subFolder, "chat subfolder");
  FileStore::CheckName(fileName, "chat file name");
  const fs::path root = CheckedChatRoot();
  const fs::path folder = root / chatFolder / subFolder;
  const fs::path file = folder / fileName;
  FileStore::EnsureFileInside(root, folder, file);
  return file.string();
}

std::string FriendChatTools::GetListFileName(const std::string& chatFolder) {
  FileStore::CheckName(chatFolder, "chat folder");
  const fs::path root = CheckedChatRoot();
  const fs::path folder = root / chatFolder;
  const fs::path file = folder / "listcache.txt";
  FileStore::EnsureFileInside(root, folder, file);
  return file.string();
}

std::optional<std::vector<std::string>> FriendChatTools::GetAllChatFolder() {
  return FileStore::ChildFolders(ChatRoot());
}

std::string FriendChatTools::ReadChatHistory(const std::string& path) {
  FileStore::CheckInside(path, StoreRoots());
  return FileStore::ReadAll(path);
}

void FriendChatTools::WriteChatHistory(const std::string& path, const std::string& content) {
  FileStore::CheckInside(path, StoreRoots());
  FileStore::WriteAll(path, content);
}

void FriendChatTools::DeleteFolderByName(const std::string& folderName) {
  if (folderName == "all") return FileStore::DeleteFolder(ChatRoot());
  FileStore::CheckName(folderName, "chat folder");
  // A link in the chat root is never followed to delete what lies elsewhere.
  const fs::path root = CheckedChatRoot();
  FileStore::CheckInside(root / folderName, {root});
  FileStore::DeleteFolder(root / folderName);
}

std::string FriendChatTools::GetGmFilePath(const std::string& fileName) {
  FileStore::CheckName(fileName, "GM file name");
  const fs::path folder = CheckedGmFolder();
  const fs::path file = folder / fileName;
  FileStore::EnsureFileInside(folder, folder, file);
  return file.string();
}

bool FriendChatTools::IsEditor() {
  const auto p = engine::Application::platform();
  return p == engine::RuntimePlatform::WindowsEditor || p == engine::RuntimePlatform::OSXEditor;
}

void FriendChatTools::DeleteAllChilds(engine::GameObject* object) {
  if (!object) throw std::invalid_argument("DeleteAllChilds: no object");
  engine::Transform* t = object->transform();
  for (int i = 0; i < t->childCount(); ++i) engine::Object::Destroy(t->GetChild(i)->gameObject());
}

}  // namespace util
