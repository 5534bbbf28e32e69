#pragma once
// File-system tests every layer shares. A path that cannot be examined
// (missing folder, no permission) answers false rather than throwing: the
// callers treat such a path as holding nothing they can read.
#include <filesystem>

namespace util {

// True when a regular file (or a link to one) stands at the path.
bool IsFile(const std::filesystem::path& path);

}  // namespace util
