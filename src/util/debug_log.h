#pragma once
// The debug logging library's switches. DebugLog keeps whether logging is on
// and whether console lines carry colour markup; FileLogDebug decides where
// the per-type log files go and, once switched on, copies every line of the
// engine's log into the file of its type as a record "[Level:ms]text" (the
// milliseconds since the run started; each file's first record gives the
// wall clock of that start). Every run starts its files afresh; in the build
// state the previous run's stay beside them as "<name>_previous.log".
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/debug.h"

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

  // Composite formats: "{0}", "{1}" ... take the texts of the arguments,
  // "{{" and "}}" stand for single braces. An item that names no argument or
  // is malformed is kept as written, so a text that is already formatted
  // comes out unchanged.
  static std::string Format(std::string_view format, std::initializer_list<std::string_view> args = {});
  // The formatted text as an information, warning or error line of the
  // engine's log, while logging is on.
  static void LogFormat(std::string_view format, std::initializer_list<std::string_view> args = {});
  static void LogWarningFormat(std::string_view format, std::initializer_list<std::string_view> args = {});
  static void LogErrorFormat(std::string_view format, std::initializer_list<std::string_view> args = {});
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
