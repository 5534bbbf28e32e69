#pragma once
// The engine's console log. Every log line of the client goes through one
// sink: by default the console; tests install their own to capture lines.
// Each line carries its level and the layer that wrote it: the folder below
// src/ of the calling code's file ("login"), or "script NAME" for a line a
// script wrote; the console shows both before the text ("[Info] [login] ...").
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

class Debug {
 public:
  using Sink = std::function<void(LogType, std::string_view)>;

  // `source` is the caller's file, taken at the call.
  static void Log(std::string_view msg, const char* source = __builtin_FILE());
  static void LogWarning(std::string_view msg, const char* source = __builtin_FILE());
  static void LogError(std::string_view msg, const char* source = __builtin_FILE());
  static void Write(LogType type, std::string_view msg, const char* source = __builtin_FILE());
  // The same with the layer named: a script's lines, or a library that
  // writes for its caller.
  static void WriteFrom(LogType type, std::string_view msg, std::string_view layer);

  // The layer of the line being handed to the sink, for a sink that keeps
  // it (the log files); empty outside a sink's call.
  static std::string_view WritingLayer();
  // The layer a source file belongs to: the folder below "src/" of its path
  // ("src/login/login_manager.cpp" gives "login"), else the top folder of
  // the tests, tools and benchmarks; empty for another path.
  static std::string_view LayerOf(std::string_view sourceFile);
  // Writes the line as the console shows it: "[Info] ", "[Warning] " or
  // "[Error] ", the layer in brackets when there is one, the text; info
  // lines to standard output, the others to standard error.
  static void WriteConsole(LogType type, std::string_view msg, std::string_view layer);

  // Replaces the sink; returns the previous one. An empty sink restores the console.
  static Sink SetSink(Sink sink);

  // Sees every error line before it goes to the sink, on the thread that
  // writes it, whatever the sink (the script layer counts the lines that
  // its scripts caused). One watcher; null removes it.
  using ErrorWatcher = void (*)(std::string_view msg);
  static void SetErrorWatcher(ErrorWatcher watcher);
};

// Collects log lines while alive (and still forwards nothing to the console).
class LogCapture {
 public:
  struct Line {
    LogType type;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines come from every thread that logs (a download's, the connection's,
  // an in-process server's), so each read takes the log's lock: lines()
  // hands out a copy.
  std::vector<Line> lines() const;
  bool Contains(std::string_view needle) const;
  bool Contains(LogType type, std::string_view needle) const;
  std::size_t Count(LogType type) const;
  // The lines `pred` holds for, without a copy (`pred` must not log).
  template <class Pred>
  std::size_t CountIf(Pred pred) const {
    std::lock_guard<std::mutex> lock(Lock());
    std::size_t n = 0;
    for (const auto& l : lines_)
      if (pred(l)) ++n;
    return n;
  }
  std::size_t size() const;
  void Clear();

 private:
  static std::mutex& Lock();

  std::vector<Line> lines_;
  Debug::Sink previous_;
};

}  // namespace engine
