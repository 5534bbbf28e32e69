#pragma once
// The scripts' text-file cache: small UTF-8 files of their own under
// "<persistent>/<folder>/<name>.txt", read and replaced whole.
#include <optional>
#include <string>
#include <vector>

namespace util {

// A path is asked for by folder and name (the folder and an empty file are
// made on the way), then read and replaced whole; files and folders are
// deleted, subfolders listed. Every call goes to the file system. Names
// that would lead outside the persistent folder are refused, and a path is
// read or written only inside a folder that GetFilePath handed out in this
// run; symbolic links are followed before either check.
class FileCacheManager {
 public:
  static FileCacheManager& Instance();

  // "<persistent>/<folder>/<fileName>.txt", made (empty) when missing.
  std::string GetFilePath(const std::string& folder, const std::string& fileName) const;
  // The file's text, line breaks kept. Throws std::invalid_argument for a
  // path outside the folders handed out.
  std::string GetContent(const std::string& path) const;
  // Replaces the file's content (a failed write keeps the old one); the
  // same paths as GetContent.
  void WriteContent(const std::string& path, const std::string& content) const;
  void DeleteFile(const std::string& folder, const std::string& fileName) const;
  void DeleteFolder(const std::string& folder) const;
  // The names of the folder's subfolders; nothing when it does not exist.
  std::optional<std::vector<std::string>> GetChildFolders(const std::string& folder) const;
};

}  // namespace util
