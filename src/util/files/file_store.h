#pragma once
// The file work that the scripts' text stores share: names checked so that
// they stay inside their folder, files made on demand, read and written
// whole, folders listed and deleted. Failures throw with the platform's
// message; the scripts see them as script errors.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

class FileStore {
 public:
  // Throws std::invalid_argument unless the name is a relative path whose
  // parts are all real names: not empty, no "." or ".." part, no leading
  // "/", no NUL. `what` names the argument in the message.
  static void CheckName(std::string_view name, std::string_view what);
  // Throws std::invalid_argument unless the path lies inside one of the
  // roots (compared after resolving "." and ".." and following the symbolic
  // links of both).
  static void CheckInside(const std::filesystem::path& path, const std::vector<std::filesystem::path>& roots);
  // Makes the folder (with its parents) when missing, then an empty file
  // when nothing stands at its name; an existing file is left as it is.
  static void EnsureFile(const std::filesystem::path& folder, const std::filesystem::path& file);
  // EnsureFile for a path made from outside names: the file must lie inside
  // `root` (CheckInside, links followed) before anything is made, so that a
  // link already below the root cannot lead a folder or a file out of it,
  // and is checked again once made.
  static void EnsureFileInside(const std::filesystem::path& root, const std::filesystem::path& folder,
                               const std::filesystem::path& file);
  // The whole file, a UTF-8 byte-order mark dropped; line breaks kept. A
  // path that is no regular file (a pipe, a device) is refused unread.
  static std::string ReadAll(const std::filesystem::path& file);
  // Replaces the file's content (made when missing; its folder must exist)
  // through a temporary file renamed over it: a failed write leaves the old
  // content whole.
  static void WriteAll(const std::filesystem::path& file, std::string_view content);
  // Deletes the folder with everything in it; nothing when missing.
  static void DeleteFolder(const std::filesystem::path& folder);
  // The names of the folder's direct subfolders, in the file system's
  // order; nothing when the folder is missing.
  static std::optional<std::vector<std::string>> ChildFolders(const std::filesystem::path& folder);
};

}  // namespace util
