#pragma once
// The engine's console log. Every log line of the client goes through one
// sink: by default the console; tests install their own to capture lines.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

class Debug {
 public:
  using Sink = std::function<void(LogType, std::string_view)>;

  static void Log(std::string_view msg);
  static void LogWarning(std::string_view msg);
  static void LogError(std::string_view msg);
  static void Write(LogType type, std::string_view msg);

  // Replaces the sink; returns the previous one. An empty sink restores the console.
  static Sink SetSink(Sink sink);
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

  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view needle) const;
  bool Contains(LogType type, std::string_view needle) const;
  std::size_t Count(LogType type) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  Debug::Sink previous_;
};

}  // namespace engine
