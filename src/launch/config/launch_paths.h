#pragma once
// Checks for names and addresses that the launch tables take from the file
// server: a name may only lead into the game data folder, never out of it,
// and only web and store addresses are handed to the platform to open.
#include <string_view>

namespace launch {

// True for a non-empty relative path of plain parts ("cn", "cn/test"): no
// root, no drive, no backslash, no "." or ".." part, no empty part, no
// control character.
bool IsSafeRelativePath(std::string_view path);

// True for an address the platform may open for the player: a web page
// ("http://", "https://") or an application store ("market://",
// "itms-apps://"); nothing that runs or reads something on the device.
bool IsOpenableUrl(std::string_view url);

}  // namespace launch
