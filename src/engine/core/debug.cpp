/*
 * Sends each log line through one path, WriteFrom, which shows errors to the watcher and then
 * hands the line to the installed sink or the console under a single lock. The layer is worked out
 * from the caller's file path and reaches a sink through a thread-local, as the sink's signature
 * has no place for it. LogCapture is a sink that stores lines, and its reads share that lock.
 */
#include "engine/core/debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

Debug::Sink& CurrentSink() {
  static Debug::Sink sink;
  return sink;
}

// The layer of the line being handed to the sink on this thread.
thread_local std::string_view g_writingLayer;

// Atomic because WriteFrom reads it before taking the sink's lock.
std::atomic<Debug::ErrorWatcher> g_errorWatcher{nullptr};

}  // namespace

void Debug::WriteConsole(LogType type, std::string_view msg, std::string_view layer) {
  FILE* out = type == LogType::Log ? stdout : stderr;
  const char* level = type == LogType::Log ? "[Info] " : (type == LogType::Warning ? "[Warning] " : "[Error] ");
  if (layer.empty())
    std::fprintf(out, "%s%.*s\n", level, static_cast<int>(msg.size()), msg.data());
  else
    std::fprintf(out, "%s[%.*s] %.*s\n", level, static_cast<int>(layer.size()), layer.data(),
                 static_cast<int>(msg.size()), msg.data());
  std::fflush(out);
}

// The watcher runs outside the lock, the sink inside it. The mutex is not recursive, so a sink
// must not log or call SetSink.
void Debug::WriteFrom(LogType type, std::string_view msg, std::string_view layer) {
  if (type == LogType::Error)
    if (ErrorWatcher watch = g_errorWatcher.load(std::memory_order_acquire)) watch(msg);
  // Log lines may come from worker threads (downloads, the receive thread).
  std::lock_guard<std::mutex> lock(SinkMutex());
  auto& sink = CurrentSink();
  if (sink) {
    g_writingLayer = layer;
    sink(type, msg);
    g_writingLayer = {};
  } else {
    WriteConsole(type, msg, layer);
  }
}

void Debug::Write(LogType type, std::string_view msg, const char* source) { WriteFrom(type, msg, LayerOf(source)); }
void Debug::Log(std::string_view msg, const char* source) { WriteFrom(LogType::Log, msg, LayerOf(source)); }
void Debug::LogWarning(std::string_view msg, const char* source) {
  WriteFrom(LogType::Warning, msg, LayerOf(source));
}
void Debug::LogError(std::string_view msg, const char* source) { WriteFrom(LogType::Error, msg, LayerOf(source)); }

std::string_view Debug::WritingLayer() { return g_writingLayer; }

// "/w/src/app/src/login/a.cpp" gives "login", as the search runs from the right; a file directly
// in src/ gives an empty layer. The result may point into `file`, so it lives no longer than that
// text.
std::string_view Debug::LayerOf(std::string_view file) {
  // The last "src/" that starts the path or follows a '/': the folder below it.
  for (std::size_t at = file.rfind("src/"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : file.rfind("src/", at - 1)) {
    // Skips a folder whose name merely ends in "src", such as "mysrc/".
    if (at != 0 && file[at - 1] != '/') continue;
    const std::string_view rest = file.substr(at + 4);
    const std::size_t slash = rest.find('/');
    return slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
  }
  for (std::string_view top : {"tests/", "tools/", "bench/"}) {
    const std::size_t at = file.rfind(top);
    if (at != std::string_view::npos && (at == 0 || file[at - 1] == '/')) return top.substr(0, top.size() - 1);
  }
  return {};
}

void Debug::SetErrorWatcher(ErrorWatcher watcher) { g_errorWatcher.store(watcher, std::memory_order_release); }

// Swaps under the lock, so once this returns no thread is still inside the old sink.
Debug::Sink Debug::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

LogCapture::LogCapture() {
  // The sink runs under the log's lock (WriteFrom), which the reads take too.
  previous_ = Debug::SetSink([this](LogType t, std::string_view m) { lines_.push_back({t, std::string(m)}); });
}

// Puts the earlier sink back before lines_ is destroyed. Nested captures must end in reverse
// order, or a sink of a capture already gone would be reinstalled.
LogCapture::~LogCapture() { Debug::SetSink(std::move(previous_)); }

std::mutex& LogCapture::Lock() { return SinkMutex(); }

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(Lock());
  return lines_;
}

// An empty needle matches every line, so this then tells whether anything was captured.
bool LogCapture::Contains(std::string_view needle) const {
  return CountIf([&](const Line& l) { return l.text.find(needle) != std::string::npos; }) > 0;
}

bool LogCapture::Contains(LogType type, std::string_view needle) const {
  return CountIf([&](const Line& l) { return l.type == type && l.text.find(needle) != std::string::npos; }) > 0;
}

std::size_t LogCapture::Count(LogType type) const {
  return CountIf([&](const Line& l) { return l.type == type; });
}

std::size_t LogCapture::size() const {
  std::lock_guard<std::mutex> lock(Lock());
  return lines_.size();
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(Lock());
  lines_.clear();
}

}  // namespace engine
