#pragma once
// The debug logging library's switches. DebugLog keeps whether logging is on
// and whether console lines carry colour markup; FileLogDebug decides where
// the per-type log files go and, once switched on, copies every line of the
// engine's log into the file of its type.
#include <filesystem>
#include <string>

#include "engine/debug.h"

namespace util {

// The channels of the channel log files.
enum class FLTEnum { NetLog = 0, SysLog = 1 };

class DebugLog {
 public:
  static void SetEnableState(bool isEnable, bool isUseColorMode);
  // Appends the line to "<log folder>/NetLog.log" or "SysLog.log" (nothing
  // while no file logging is on or logging is off).
  static void FileLog(FLTEnum channel, std::string_view line);
  static bool IsEnable();
  static bool IsUseColorMode();
};

class FileLogDebug {
 public:
  // isBuildLog: "<persistent>/log/<Type>.log"; otherwise in the editor state
  // "<data>/../log/<Type>.log", the previous file first kept as
  // "<Type>_yyyyMMdd-HHmmss.log" (its last-write time); neither: no files.
  static void SetIsEditorState(bool bIsEditor, bool isBuildLog);
  static bool IsEditor();
  static bool IsBuildLog();
  // The folder the files go to; empty when no file is written.
  static std::filesystem::path LogFolder();
  // The file of one log type ("Log.log", "Warning.log", "Error.log").
  static std::filesystem::path LogFile(engine::LogType type);
  // Appends one line to the file of its type (nothing when no file is written).
  static void Write(engine::LogType type, std::string_view line);
  // Stops copying the engine's log and closes the files (tests, shutdown).
  static void Shutdown();
};

}  // namespace util
