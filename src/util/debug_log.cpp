#include "util/debug_log.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <fstream>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/resets.h"

namespace util {

namespace fs = std::filesystem;

namespace {

struct LogState {
  bool enable = true;
  bool color = false;
  bool editor = false;
  bool build = false;
  bool sinkInstalled = false;
  int sinkGeneration = 0;  // a wrapper of an older generation only passes lines on
  std::array<std::ofstream, 3> files;
  // The channel files (NetLog, SysLog): opened at their first record of the run.
  std::array<std::ofstream, 2> channels;
  std::array<bool, 2> channelTried{};
  // The monotonic clock at the run's start: records carry the milliseconds since.
  double start = -1.0;
};

LogState& St() {
  static LogState s;
  return s;
}

// The level names of the records.
const char* LevelName(engine::LogType t) {
  switch (t) {
    case engine::LogType::Warning: return "Warning";
    case engine::LogType::Error: return "Error";
    default: return "Normal";
  }
}

double Start() {
  if (St().start < 0.0) St().start = engine::Clock::Get().Monotonic();
  return St().start;
}

// "[Level:ms]" with the milliseconds since the run's start (fraction kept).
std::string RecordHead(engine::LogType t) {
  char ms[40];
  std::snprintf(ms, sizeof ms, "%.15g", (engine::Clock::Get().Monotonic() - Start()) * 1000.0);
  return std::string("[") + LevelName(t) + ":" + ms + "]";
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
  return "[Normal:0]the run started at " + std::string(buf) + ms + " (local time)";
}

// A new run's file: the previous run's (in build mode) is kept beside it as
// "<name>_previous.log", replacing an older one.
void KeepPrevious(const fs::path& file) {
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

void CloseFiles() {
  for (auto& f : St().files)
    if (f.is_open()) f.close();
  for (auto& f : St().channels)
    if (f.is_open()) f.close();
  St().channelTried = {};
}

void OpenFiles() {
  CloseFiles();
  fs::path dir = FileLogDebug::LogFolder();
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    engine::Debug::LogWarning("[FileLogDebug]can't create the log folder " + dir.string() + ": " + ec.message());
    return;
  }
  Start();
  for (auto t : {engine::LogType::Log, engine::LogType::Warning, engine::LogType::Error}) {
    fs::path file = FileLogDebug::LogFile(t);
    if (!St().build && fs::exists(file, ec)) {
      // The editor keeps the previous run's file under its write time.
      fs::path kept = dir / (std::string(TypeName(t)) + "_" + StampOf(file) + ".log");
      fs::copy_file(file, kept, fs::copy_options::overwrite_existing, ec);
    }
    KeepPrevious(file);
    auto& f = St().files[Index(t)];
    f.open(file, std::ios::out | std::ios::trunc);
    if (f) f << RunStartedRecord() << '\n' << std::flush;
  }
}

}  // namespace

void DebugLog::SetEnableState(bool isEnable, bool isUseColorMode) {
  St().enable = isEnable;
  St().color = isUseColorMode;
}
void DebugLog::FileLog(FLTEnum channel, std::string_view line) {
  if (!St().enable) return;
  const std::size_t i = channel == FLTEnum::NetLog ? 0 : 1;
  auto& out = St().channels[i];
  if (!St().channelTried[i]) {
    // Opened once a run, at the first record: a file that cannot be opened
    // is not tried again in this run.
    St().channelTried[i] = true;
    fs::path dir = FileLogDebug::LogFolder();
    if (dir.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (i == 0 ? "NetLog.log" : "SysLog.log");
    KeepPrevious(file);
    out.open(file, std::ios::out | std::ios::trunc);
    if (out) out << RunStartedRecord() << '\n';
  }
  if (!out.is_open()) return;
  out << line;
  if (line.empty() || line.back() != '\n') out << '\n';
  out.flush();
}

bool DebugLog::IsEnable() { return St().enable; }
bool DebugLog::IsUseColorMode() { return St().color; }

std::string DebugLog::Format(std::string_view format, std::initializer_list<std::string_view> args) {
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

void DebugLog::LogFormat(std::string_view format, std::initializer_list<std::string_view> args) {
  if (St().enable) engine::Debug::Log(Format(format, args));
}
void DebugLog::LogWarningFormat(std::string_view format, std::initializer_list<std::string_view> args) {
  if (St().enable) engine::Debug::LogWarning(Format(format, args));
}
void DebugLog::LogErrorFormat(std::string_view format, std::initializer_list<std::string_view> args) {
  if (St().enable) engine::Debug::LogError(Format(format, args));
}

void FileLogDebug::SetIsEditorState(bool bIsEditor, bool isBuildLog) {
  St().editor = bIsEditor;
  St().build = isBuildLog;
  OpenFiles();
  if (!St().sinkInstalled && !LogFolder().empty()) {
    St().sinkInstalled = true;
    const int gen = ++St().sinkGeneration;
    // Each line goes on to the sink that was there before (the console when
    // none was), then to its file. The engine calls sinks under its log lock.
    auto previous = std::make_shared<engine::Debug::Sink>();
    *previous = engine::Debug::SetSink([previous, gen](engine::LogType t, std::string_view msg) {
      if (*previous) {
        (*previous)(t, msg);
      } else {
        std::FILE* out = t == engine::LogType::Log ? stdout : stderr;
        const char* prefix =
            t == engine::LogType::Log ? "" : (t == engine::LogType::Warning ? "[Warning] " : "[Error] ");
        std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(msg.size()), msg.data());
        std::fflush(out);
      }
      if (gen == St().sinkGeneration) FileLogDebug::Write(t, msg);
    });
  }
}

bool FileLogDebug::IsEditor() { return St().editor; }
bool FileLogDebug::IsBuildLog() { return St().build; }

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

void FileLogDebug::Write(engine::LogType type, std::string_view line) {
  if (!DebugLog::IsEnable()) return;
  auto& f = St().files[Index(type)];
  if (!f.is_open()) return;
  f << RecordHead(type) << line << '\n';
  f.flush();
}

void FileLogDebug::Shutdown() {
  CloseFiles();
  St().start = -1.0;
  St().editor = St().build = false;
  St().sinkInstalled = false;
  ++St().sinkGeneration;
}

namespace {
// The log files and the log switches.
[[maybe_unused]] const engine::ResetRegistration kReset{"util::DebugLog", engine::reset_rank::kUtil, [] {
  FileLogDebug::Shutdown();
  DebugLog::SetEnableState(true, false);
}};
}  // namespace

}  // namespace util
