#pragma once
// File helpers shared by the bundle code: whole-file reads, atomic writes
// and the check that a name from outside stays inside a folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/texture2d.h"
#include "engine/resources/fd_io.h"
#include "util/files.h"

namespace assets {

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// util::WriteFileAtomic: false (and logged) on failure.
using util::FileAccess;
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     FileAccess access = FileAccess::Default);
// The same without a log line, for a caller that says itself what a failed
// write means: false with the reason in `why`.
bool TryWriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string& why,
                        FileAccess access = FileAccess::Default);
// A PNG written atomically as `encode` makes it (one of Texture2D's
// Write...ToPNG calls, given the sink), straight to the file without the
// whole file in memory; the missing folders are made when `makeFolders`,
// else a missing folder fails the write. False with the reason in `why`
// ("cannot create:...", "cannot write:...", or "cannot encode a picture for
// ..." when `encode` fails without a failed write); the target is then as
// it was and nothing is left beside it.
bool TryWritePngAtomic(const std::filesystem::path& path,
                       const std::function<bool(const engine::PngSink&)>& encode, std::string& why,
                       bool makeFolders = true);
// Flushes a folder's entries (a rename in it) to the disk; false on failure.
using engine::SyncFolder;
// Flushes everything written to the file system that holds `folder` (file
// data and folder entries alike): one flush for a batch of many files. False
// with the reason in `why` on failure.
bool SyncFileSystemOf(const std::filesystem::path& folder, std::string& why);

// True when `name` is a relative path that stays below its folder: not empty,
// no leading "/" or "\", no drive ("C:"), no backslash, no "." or ".."
// segment, no NUL. Names from downloaded lists and archives go through this.
bool IsSafeRelativeName(std::string_view name);

std::string ToLower(std::string_view s);
// ToLower into `out`, whose room is reused.
void ToLowerInto(std::string_view s, std::string& out);
bool EndsWith(std::string_view s, std::string_view suffix);
bool StartsWith(std::string_view s, std::string_view prefix);

}  // namespace assets
