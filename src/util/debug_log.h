#pragma once
// The debug logging library every layer reports through: DebugLog's
// switches, colours and on-screen buffer, and FileLogDebug's log files under
// the persistent (or editor) folder. Safe from any thread.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/debug.h"

namespace util {

// The channel log files.
enum class FLTEnum { NetLog = 0, SysLog = 1, Num = 2 };

// Colour names of rich-text colour tags, alphabetical.
enum class ColorEnum {
  aqua, black, blue, brown, cyan, darkblue, fuchsia, green, grey, lightblue, lime,
  magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow
};
// The lower-case name of a colour, as a colour tag carries it.
std::string_view ColorName(ColorEnum color);

class AddColorRichTextClass {
 public:
  // "<color=NAME>text</color>".
  static std::string AddColorRichText(std::string_view text, ColorEnum color);
};

// A message passes the master switch and its level's show switch, is kept
// in the on-screen buffer, goes to the engine's console at its level (in a
// colour tag when colour mode is on) and is recorded as
// "[Level:ms][frame N S.SSSs][layer]text" in
// "SysLog.log". One lock guards the state, always taken after the engine's
// log lock; a file that cannot be written (a full disk) is reported once as
// an error and then skipped.
class DebugLog {
 public:
  enum class LogType { Normal = 0, Warning = 1, Error = 2, Num = 3 };
  using Args = std::initializer_list<std::string_view>;

  static void SetEnableState(bool isEnable, bool isUseColorMode);
  static bool IsEnable();
  static bool IsUseColorMode();
  // Appends the line to "<log folder>/NetLog.log" or "SysLog.log", whatever
  // the switches (nothing while no file logging is on), as a record like
  // the others: "[Normal:ms][frame N S.SSSs][layer]line", the layer being
  // that of `source`, the file that wrote the line.
  static void FileLog(FLTEnum channel, std::string_view line, const char* source = __builtin_FILE());
  static void FileLog(FLTEnum channel, std::string_view format, Args args, const char* source = __builtin_FILE()) {
    FileLog(channel, Format(format, args), source);
  }

  // Composite formats: "{0}", "{1}" ... take the texts of the arguments,
  // "{{" and "}}" stand for single braces. An item that names no argument or
  // is malformed is kept as written, so a text that is already formatted
  // comes out unchanged.
  static std::string Format(std::string_view format, Args args = {});
  // A message at Normal, Warning or Error level (formatted only while
  // logging is on). `source` is the caller's file, whose layer the line
  // names (engine::Debug::LayerOf).
  static void Log(std::string_view format, Args args = {}, const char* source = __builtin_FILE());
  static void LogW(std::string_view format, Args args = {}, const char* source = __builtin_FILE());
  static void LogE(std::string_view format, Args args = {}, const char* source = __builtin_FILE());
  static void LogFormat(std::string_view format, Args args = {}, const char* source = __builtin_FILE()) {
    Log(format, args, source);
  }
  static void LogWarningFormat(std::string_view format, Args args = {}, const char* source = __builtin_FILE()) {
    LogW(format, args, source);
  }
  static void LogErrorFormat(std::string_view format, Args args = {}, const char* source = __builtin_FILE()) {
    LogE(format, args, source);
  }
  // One message in the given colour; the level's colour is then what it
  // was before.
  static void LogFormat(ColorEnum color, std::string_view format, Args args = {},
                        const char* source = __builtin_FILE());
  static void LogWarningFormat(ColorEnum color, std::string_view format, Args args = {},
                               const char* source = __builtin_FILE());
  static void LogErrorFormat(ColorEnum color, std::string_view format, Args args = {},
                             const char* source = __builtin_FILE());

  // The level's colour in colour mode (levels above Error are ignored).
  static void SetLogTypeColor(LogType type, ColorEnum color);
  static ColorEnum LogTypeColor(LogType type);
  // The level's show switch (every level is switched on by Init).
  static void SetShowType(LogType type, bool show);
  // Once per process: every show switch on.
  static void Init();
  // Milliseconds since the run started (fraction kept).
  static double GetNowTimeFromStart();

  // The on-screen buffer: the latest entries, each under a marker with its
  // number; it starts afresh when it holds MaxLineCount entries.
  static std::string OutStr();
  // The same into the caller's text, whose room is reused: the overlay reads
  // the buffer in every GUI pass.
  static void OutStrInto(std::string& out);
  static int MaxLineCount();
  static void SetMaxLineCount(int count);

  // Throws std::runtime_error when false.
  static void Assert(bool condition);
  // "==> 01 AB", a line feed and "==>" after every 16th byte.
  static std::string Bytes2Hex(const std::vector<std::uint8_t>& bytes);
  // " 0x01, 0xAB,", a line feed after every 16th byte.
  static std::string Bytes2HexStr(const std::vector<std::uint8_t>& bytes);
  // " 1, 171,", a line feed after every 16th byte.
  static std::string Bytes2DecStr(const std::vector<std::uint8_t>& bytes);
  // Bytes2HexStr of the text's ASCII bytes (others as 0x3F).
  static std::string String2HexStr(std::string_view text);
};

// Where the log files go. Once switched on it copies every line of the
// engine's log into the file of its type ("Log.log", "Warning.log",
// "Error.log") as "[Level:ms][frame N S.SSSs][layer]text" (milliseconds since
// the run started on the wall clock, the frame and its game time; each
// file's first record gives the wall clock of that start). Every run starts
// its files afresh; in the build state the previous run's stay beside them
// as "<name>_previous.log".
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
  // Appends one record to the file of its type (nothing when no file is
  // written), naming the layer that wrote it when one is given.
  static void Write(engine::LogType type, std::string_view line, std::string_view layer = {});
  // Stops copying the engine's log and closes the files (tests, shutdown).
  static void Shutdown();
};

}  // namespace util
