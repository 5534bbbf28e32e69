#pragma once
// The scripts' store of friend-chat histories under "<persistent>/chatcache",
// with the GM configuration path, the editor test and the removal of an
// object's children.
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace util {

// One folder a chat, each with a "listcache.txt" list file and subfolders of
// history files, read and replaced whole (UTF-8, line breaks kept). Names
// that would lead outside the chat root, and paths outside the store's
// folders, are refused.
class FriendChatTools {
 public:
  // "<persistent>/chatcache/<chatFolder>/<subFolder>/<fileName>" (no
  // extension), made (empty) with its folders when missing.
  static std::string GetChatFileName(const std::string& fileName, const std::string& subFolder,
                                     const std::string& chatFolder);
  // "<persistent>/chatcache/<chatFolder>/listcache.txt", made when missing.
  static std::string GetListFileName(const std::string& chatFolder);
  // The names of the chat folders; nothing before the chat root exists.
  static std::optional<std::vector<std::string>> GetAllChatFolder();
  static std::string ReadChatHistory(const std::string& path);
  static void WriteChatHistory(const std::string& path, const std::string& content);
  // Deletes one chat folder, or the whole chat root for "all" (exactly).
  static void DeleteFolderByName(const std::string& folderName);
  // "<data>/ClientFramework/Config/client/<fileName>" in the editor,
  // "<persistent>/gm/Config/<fileName>" otherwise; made when missing.
  static std::string GetGmFilePath(const std::string& fileName);
  // True in the engine's editor on Windows or macOS.
  static bool IsEditor();
  // Destroys every direct child of the object (at the end of the frame).
  static void DeleteAllChilds(engine::GameObject* object);
};

}  // namespace util
