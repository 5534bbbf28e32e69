#pragma once
// Checks for folder and file names that the launch tables take from the file
// server: a name may only lead into the game data folder, never out of it.
#include <string_view>

namespace launch {

// True for a non-empty relative path of plain parts ("cn", "cn/test"): no
// root, no drive, no backslash, no "." or ".." part, no empty part, no
// control character.
bool IsSafeRelativePath(std::string_view path);

}  // namespace launch
