/*
 * Pure text checks that never touch the disk or the network: the path is judged part by part, the
 * address by its scheme alone.
 */
#include "launch/config/launch_paths.h"

namespace launch {

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  // A root or a drive ("/x", "c:x") would leave the data folder whatever follows.
  if (path.front() == '/') return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // "cn/test" gives "cn", then "test"; "cn/" ends in an empty part and is refused.
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Where char is signed, UTF-8 bytes would be negative and fail the control-character test.
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F || c == '\\' || c == ':') return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool IsOpenableUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "market://", "itms-apps://"})
    if (url.substr(0, scheme.size()) == scheme) return true;
  return false;
}

}  // namespace launch
