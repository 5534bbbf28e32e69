#include "util/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "util/strings.h"

namespace util {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 22> kColorNames = {
    "aqua", "black", "blue",  "brown",  "cyan",   "darkblue", "fuchsia", "green", "grey",  "lightblue", "lime",
    "magenta", "maroon", "navy", "olive", "orange", "purple", "red", "silver", "teal", "white", "yellow"};
constexpr std::array<ColorEnum, 3> kColorOrigin = {ColorEnum::silver, ColorEnum::yellow, ColorEnum::red};

// One log file of the run: opened once, written one record a write call;
// a failed write closes it for the rest of the run (reported once).
struct OpenLog {
  int fd = -1;
  bool tried = false;
  fs::path path;
  std::uint64_t written = 0;  // bytes of this run's records in the file
};

// What one run's log file may take on the device. Lines carry what servers
// and scripts send (a name, a message), so without a bound a stream of long
// texts fills the phone's storage; past it the file keeps what it has and
// one closing line.
constexpr std::uint64_t kMaxLogFileBytes = std::uint64_t{32} << 20;

struct LogState {
  std::mutex mu;
  std::atomic<bool> enable{true};
  bool color = false;
  bool editor = false;
  bool build = false;
  bool sinkInstalled = false;
  bool filesOpened = false;  // the run's files are opened by the first SetIsEditorState
  int sinkGeneration = 0;  // a wrapper of an older generation only passes lines on
  std::array<OpenLog, 3> files;     // Log, Warning, Error
  std::array<OpenLog, 2> channels;  // NetLog, SysLog: opened at their first record
  // The monotonic clock at the run's start: records carry the milliseconds since.
  double start = -1.0;
  // DebugLog's switches, colours and on-screen buffer.
  bool initDone = false;
  std::array<bool, 3> show{};
  std::array<ColorEnum, 3> colors = kColorOrigin;
  std::string outStr;
  std::string record;  // the buffer of FileLogDebug::Write's records
  int lineCount = 0;
  int maxLineCount = 10;
  // Failures to report, taken by the caller once the lock is released.
  std::vector<std::string> reports;
};

LogState& St() {
  static LogState s;
  return s;
}

using Lock = std::lock_guard<std::mutex>;

const char* LevelName(engine::LogType t) {
  switch (t) {
    case engine::LogType::Warning: return "Warning";
    case engine::LogType::Error: return "Error";
    default: return "Normal";
  }
}

engine::LogType EngineType(DebugLog::LogType t) {
  switch (t) {
    case DebugLog::LogType::Warning: return engine::LogType::Warning;
    case DebugLog::LogType::Error: return engine::LogType::Error;
    default: return engine::LogType::Log;
  }
}

double StartLocked() {
  if (St().start < 0.0) St().start = engine::Clock::Get().Monotonic();
  return St().start;
}

// Appends "[Level:ms][frame N S.SSSs][layer]" to `out` without a buffer of
// its own: the milliseconds since the run's start on the wall clock
// (fraction kept), the frame under way and its game time (unscaled, as
// Time.unscaledTime reads it), by which a record lines up with the run's
// captures and its sound, and the layer that wrote it (left out when
// unknown).
void AppendRecordHeadLocked(engine::LogType t, std::string_view layer, std::string& out) {
  char ms[40];
  std::snprintf(ms, sizeof ms, "%.15g", (engine::Clock::Get().Monotonic() - StartLocked()) * 1000.0);
  const engine::Time::FrameStamp at = engine::Time::CurrentFrameStamp();
  char frame[64];
  std::snprintf(frame, sizeof frame, "][frame %d %.3fs]", at.frame, at.seconds);
  out += '[';
  out += LevelName(t);
  out += ':';
  out += ms;
  out += frame;
  if (!layer.empty()) {
    out += '[';
    out += layer;
    out += ']';
  }
}

std::string RecordHeadLocked(engine::LogType t, std::string_view layer) {
  std::string head;
  AppendRecordHeadLocked(t, layer, head);
  return head;
}

// The wall clock at the run's start, the first record of every file, so that
// the records' milliseconds have a date to count from.
std::string RunStartedRecord() {
  const std::int64_t wall = engine::Clock::Get().WallMillis();
  const std::time_t secs = static_cast<std::time_t>(wall / 1000) + engine::Clock::Get().UtcOffsetSeconds();
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03d", static_cast<int>(wall % 1000));
  return "[Normal:0]the run started at " + std::string(buf) + ms + " (local time)\n";
}

// A new run's file: the previous run's (in build mode) is kept beside it as
// "<name>_previous.log", replacing an older one.
void KeepPreviousLocked(const fs::path& file) {
  std::error_code ec;
  if (!St().build || !fs::exists(file, ec)) return;
  fs::path kept = file;
  kept.replace_filename(file.stem().string() + "_previous.log");
  fs::rename(file, kept, ec);
}

const char* TypeName(engine::LogType t) {
  switch (t) {
    case engine::LogType::Warning: return "Warning";
    case engine::LogType::Error: return "Error";
    default: return "Log";
  }
}

std::size_t Index(engine::LogType t) { return static_cast<std::size_t>(t) % 3; }

// "yyyyMMdd-HHmmss" of a file's last write (local time).
std::string StampOf(const fs::path& p) {
  std::error_code ec;
  auto ft = fs::last_write_time(p, ec);
  if (ec) return "00000000-000000";
  // file_clock and system_clock differ by a fixed offset: carry it over now.
  auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      ft - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  std::time_t t = std::chrono::system_clock::to_time_t(sys);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void CloseLocked(OpenLog& f) {
  if (f.fd >= 0) ::close(f.fd);
  f = OpenLog{};
}

void CloseFilesLocked() {
  for (auto& f : St().files) CloseLocked(f);
  for (auto& f : St().channels) CloseLocked(f);
}

// Writes all of `bytes`; false after a failure, which closes the file and
// queues one report.
bool WriteAllLocked(OpenLog& f, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(f.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      St().reports.push_back("[FileLogDebug]cannot write the log file " + f.path.string() + ": " +
                             std::strerror(err) + "; its records are dropped for the rest of the run");
      ::close(f.fd);
      f.fd = -1;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Appends the text (a line feed added when it has none) in one write. A
// record that would take the file past its bound is replaced by a line
// saying so, and the file takes nothing more in this run.
void AppendLocked(OpenLog& f, std::string& record) {
  if (f.fd < 0) return;
  if (record.empty() || record.back() != '\n') record += '\n';
  if (f.written + record.size() > kMaxLogFileBytes) {
    const std::string last = "[FileLogDebug]this log file reached its bound of " +
                             std::to_string(kMaxLogFileBytes) + " bytes; its later records of the run are dropped\n";
    if (WriteAllLocked(f, last.data(), last.size())) {
      ::close(f.fd);
      f.fd = -1;
    }
    return;
  }
  if (WriteAllLocked(f, record.data(), record.size())) f.written += record.size();
}

void AppendLocked(OpenLog& f, std::string&& record) { AppendLocked(f, record); }

// Opens (truncating) a file of the run and writes its first record.
void OpenLocked(OpenLog& f, const fs::path& path) {
  f.tried = true;
  f.path = path;
  f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (f.fd < 0) {
    St().reports.push_back("[FileLogDebug]cannot open the log file " + path.string() + ": " + std::strerror(errno));
    return;
  }
  AppendLocked(f, RunStartedRecord());
}

std::vector<std::string> TakeReportsLocked() { return std::exchange(St().reports, {}); }

// Reports to the engine's log; never called under either lock. A log file
// that cannot be written costs the run its records there, not its play:
// a warning, as for the other caches of a folder that cannot be written.
void Emit(std::vector<std::string> reports) {
  for (const auto& r : reports) engine::Debug::LogWarning(r);
}

void OpenFilesLocked() {
  CloseFilesLocked();
  fs::path dir = FileLogDebug::LogFolder();
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    St().reports.push_back("[FileLogDebug]can't create the log folder " + dir.string() + ": " + ec.message());
    return;
  }
  StartLocked();
  for (auto t : {engine::LogType::Log, engine::LogType::Warning, engine::LogType::Error}) {
    fs::path file = FileLogDebug::LogFile(t);
    if (!St().build && fs::exists(file, ec)) {
      // The editor keeps the previous run's file under its write time.
      fs::path kept = dir / (std::string(TypeName(t)) + "_" + StampOf(file) + ".log");
      fs::copy_file(file, kept, fs::copy_options::overwrite_existing, ec);
    }
    KeepPreviousLocked(file);
    OpenLocked(St().files[Index(t)], file);
  }
}

// A channel file's record, the file opened at its first record of the run.
void WriteChannelLocked(FLTEnum channel, std::string record) {
  const std::size_t i = channel == FLTEnum::NetLog ? 0 : 1;
  OpenLog& f = St().channels[i];
  if (!f.tried) {
    // A file that cannot be opened is not tried again in this run.
    f.tried = true;
    fs::path dir = FileLogDebug::LogFolder();
    if (dir.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (i == 0 ? "NetLog.log" : "SysLog.log");
    KeepPreviousLocked(file);
    OpenLocked(f, file);
  }
  AppendLocked(f, std::move(record));
}

void InitLocked() {
  if (St().initDone) return;
  St().initDone = true;
  St().show.fill(true);
}

// The core of every level: switches, buffer, console, then the SysLog record.
// A coloured message names its colour here: the level's colour is never
// swapped for it, which another thread's message would see (and whose
// restoring would keep).
void LogOut(DebugLog::LogType type, const std::string& text, const char* source,
            std::optional<ColorEnum> colour = std::nullopt) {
  const std::size_t level = static_cast<std::size_t>(type);
  std::string console;
  {
    Lock lock(St().mu);
    if (!St().enable) return;
    InitLocked();
    if (!St().show[level]) return;
    // The buffer never holds more entries than its limit.
    if (St().lineCount >= St().maxLineCount) {
      St().outStr.clear();
      St().lineCount = 0;
    }
    St().outStr += "<=========" + std::to_string(St().lineCount) + "=========>\n" + text + "\n";
    ++St().lineCount;
    console = St().color ? AddColorRichTextClass::AddColorRichText(text, colour.value_or(St().colors[level])) : text;
  }
  const std::string_view layer = engine::Debug::LayerOf(source);
  engine::Debug::WriteFrom(EngineType(type), console, layer);
  std::vector<std::string> reports;
  {
    Lock lock(St().mu);
    WriteChannelLocked(FLTEnum::SysLog, RecordHeadLocked(EngineType(type), layer) + text);
    reports = TakeReportsLocked();
  }
  Emit(std::move(reports));
}

void LogColored(DebugLog::LogType type, ColorEnum color, std::string_view format, DebugLog::Args args,
                const char* source) {
  if (St().enable) LogOut(type, DebugLog::Format(format, args), source, color);
}

std::string Dump(const std::vector<std::uint8_t>& bytes, const char* start, const char* item, const char* lineEnd) {
  std::string out = start;
  char buf[16];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, item, static_cast<unsigned>(bytes[i]));
    out += buf;
    if (i % 16 == 15) out += lineEnd;
  }
  return out;
}

}  // namespace

std::string_view ColorName(ColorEnum color) { return kColorNames[static_cast<std::size_t>(color)]; }

std::string AddColorRichTextClass::AddColorRichText(std::string_view text, ColorEnum color) {
  return "<color=" + std::string(ColorName(color)) + ">" + std::string(text) + "</color>";
}

void DebugLog::SetEnableState(bool isEnable, bool isUseColorMode) {
  Lock lock(St().mu);
  St().enable = isEnable;
  St().color = isUseColorMode;
}

void DebugLog::FileLog(FLTEnum channel, std::string_view line, const char* source) {
  std::vector<std::string> reports;
  {
    Lock lock(St().mu);
    std::string record = RecordHeadLocked(engine::LogType::Log, engine::Debug::LayerOf(source));
    record += line;
    WriteChannelLocked(channel, std::move(record));
    reports = TakeReportsLocked();
  }
  Emit(std::move(reports));
}

bool DebugLog::IsEnable() { return St().enable; }
bool DebugLog::IsUseColorMode() {
  Lock lock(St().mu);
  return St().color;
}

std::string DebugLog::Format(std::string_view format, Args args) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      std::size_t j = i + 1;
      std::size_t index = 0;
      while (j < format.size() && j - i <= 9 && format[j] >= '0' && format[j] <= '9')
        index = index * 10 + static_cast<std::size_t>(format[j++] - '0');
      if (j > i + 1 && j < format.size() && format[j] == '}' && index < args.size()) {
        out += *(args.begin() + index);
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void DebugLog::Log(std::string_view format, Args args, const char* source) {
  if (St().enable) LogOut(LogType::Normal, Format(format, args), source);
}
void DebugLog::LogW(std::string_view format, Args args, const char* source) {
  if (St().enable) LogOut(LogType::Warning, Format(format, args), source);
}
void DebugLog::LogE(std::string_view format, Args args, const char* source) {
  if (St().enable) LogOut(LogType::Error, Format(format, args), source);
}
void DebugLog::LogFormat(ColorEnum color, std::string_view format, Args args, const char* source) {
  LogColored(LogType::Normal, color, format, args, source);
}
void DebugLog::LogWarningFormat(ColorEnum color, std::string_view format, Args args, const char* source) {
  LogColored(LogType::Warning, color, format, args, source);
}
void DebugLog::LogErrorFormat(ColorEnum color, std::string_view format, Args args, const char* source) {
  LogColored(LogType::Error, color, format, args, source);
}

void DebugLog::SetLogTypeColor(LogType type, ColorEnum color) {
  if (static_cast<int>(type) < 0 || type > LogType::Error) return;
  Lock lock(St().mu);
  St().colors[static_cast<std::size_t>(type)] = color;
}

ColorEnum DebugLog::LogTypeColor(LogType type) {
  Lock lock(St().mu);
  return St().colors[static_cast<std::size_t>(type) % 3];
}

void DebugLog::SetShowType(LogType type, bool show) {
  if (static_cast<int>(type) < 0 || type > LogType::Error) throw std::out_of_range("SetShowType: not a level");
  Lock lock(St().mu);
  St().show[static_cast<std::size_t>(type)] = show;
}

void DebugLog::Init() {
  Lock lock(St().mu);
  InitLocked();
}

double DebugLog::GetNowTimeFromStart() {
  Lock lock(St().mu);
  return (engine::Clock::Get().Monotonic() - StartLocked()) * 1000.0;
}

std::string DebugLog::OutStr() {
  Lock lock(St().mu);
  return St().outStr;
}

void DebugLog::OutStrInto(std::string& out) {
  Lock lock(St().mu);
  out.assign(St().outStr);
}

int DebugLog::MaxLineCount() {
  Lock lock(St().mu);
  return St().maxLineCount;
}

void DebugLog::SetMaxLineCount(int count) {
  Lock lock(St().mu);
  St().maxLineCount = count < 1 ? 1 : count;
}

void DebugLog::Assert(bool condition) {
  if (!condition) throw std::runtime_error("");
}

std::string DebugLog::Bytes2Hex(const std::vector<std::uint8_t>& bytes) { return Dump(bytes, "==>", " %02X", "\n==>"); }
std::string DebugLog::Bytes2HexStr(const std::vector<std::uint8_t>& bytes) { return Dump(bytes, "", " 0x%02X,", "\n"); }
std::string DebugLog::Bytes2DecStr(const std::vector<std::uint8_t>& bytes) { return Dump(bytes, "", " %u,", "\n"); }
std::string DebugLog::String2HexStr(std::string_view text) {
  std::vector<std::uint8_t> ascii;
  for (char16_t c : ToUtf16(text)) ascii.push_back(c < 0x80 ? static_cast<std::uint8_t>(c) : 0x3F);
  return Bytes2HexStr(ascii);
}

void FileLogDebug::SetIsEditorState(bool bIsEditor, bool isBuildLog) {
  std::vector<std::string> reports;
  bool install = false;
  int gen = 0;
  {
    Lock lock(St().mu);
    St().editor = bIsEditor;
    St().build = isBuildLog;
    // A later call (the launch sets the state again) only sets the flags: to
    // open the files anew would put this run's first lines where the
    // previous run's are kept, and lose those.
    if (!St().filesOpened) {
      St().filesOpened = true;
      OpenFilesLocked();
    }
    reports = TakeReportsLocked();
    if (!St().sinkInstalled && !LogFolder().empty()) {
      St().sinkInstalled = true;
      gen = ++St().sinkGeneration;
      install = true;
    }
  }
  if (install) {
    // Each line goes on to the sink that was there before (the console when
    // none was), then to its file. The engine calls sinks under its log
    // lock, so a failure of a file is passed on to that same sink here,
    // never logged anew.
    auto previous = std::make_shared<engine::Debug::Sink>();
    *previous = engine::Debug::SetSink([previous, gen](engine::LogType t, std::string_view msg) {
      const std::string_view layer = engine::Debug::WritingLayer();
      auto pass = [&](engine::LogType type, std::string_view text) {
        if (*previous)
          (*previous)(type, text);
        else
          engine::Debug::WriteConsole(type, text, layer);
      };
      pass(t, msg);
      bool current;
      {
        Lock lock(St().mu);
        current = gen == St().sinkGeneration;
      }
      if (!current) return;
      FileLogDebug::Write(t, msg, layer);
      // Each file reports once, so this ends.
      for (std::vector<std::string> r;;) {
        {
          Lock lock(St().mu);
          r = TakeReportsLocked();
        }
        if (r.empty()) break;
        for (const auto& line : r) {
          pass(engine::LogType::Warning, line);
          FileLogDebug::Write(engine::LogType::Warning, line, "util");
        }
      }
    });
  }
  Emit(std::move(reports));
}

bool FileLogDebug::IsEditor() {
  Lock lock(St().mu);
  return St().editor;
}
bool FileLogDebug::IsBuildLog() {
  Lock lock(St().mu);
  return St().build;
}

// Reads the modes without the lock: called with it held, or where only the
// main thread changes them.
fs::path FileLogDebug::LogFolder() {
  if (St().build) return fs::path(engine::Application::persistentDataPath()) / "log";
  if (St().editor) return fs::path(engine::Application::dataPath()) / ".." / "log";
  return {};
}

fs::path FileLogDebug::LogFile(engine::LogType type) {
  fs::path dir = LogFolder();
  if (dir.empty()) return {};
  return dir / (std::string(TypeName(type)) + ".log");
}

void FileLogDebug::Write(engine::LogType type, std::string_view line, std::string_view layer) {
  if (!DebugLog::IsEnable()) return;
  Lock lock(St().mu);
  OpenLog& f = St().files[Index(type)];
  if (f.fd < 0) return;
  // Every line of the log passes here: the record is built in a kept buffer
  // so that a frame that logs allocates nothing once the buffer has grown.
  std::string& record = St().record;
  record.clear();
  AppendRecordHeadLocked(type, layer, record);
  record += line;
  AppendLocked(f, record);
}

void FileLogDebug::Shutdown() {
  Lock lock(St().mu);
  CloseFilesLocked();
  St().start = -1.0;
  St().editor = St().build = false;
  St().sinkInstalled = false;
  St().filesOpened = false;
  ++St().sinkGeneration;
  St().reports.clear();
}

namespace {
// The log files, the log switches and the on-screen buffer.
[[maybe_unused]] const engine::ResetRegistration kReset{"util::DebugLog", engine::reset_rank::kUtil, [] {
  FileLogDebug::Shutdown();
  DebugLog::SetEnableState(true, false);
  Lock lock(St().mu);
  St().initDone = false;
  St().show = {};
  St().colors = kColorOrigin;
  St().outStr.clear();
  St().lineCount = 0;
  St().maxLineCount = 10;
}};
}  // namespace

}  // namespace util
