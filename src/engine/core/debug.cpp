#include "engine/core/debug.h"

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

void ConsoleWrite(LogType type, std::string_view msg) {
  FILE* out = type == LogType::Log ? stdout : stderr;
  const char* prefix = type == LogType::Log ? "" : (type == LogType::Warning ? "[Warning] " : "[Error] ");
  std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(msg.size()), msg.data());
  std::fflush(out);
}

}  // namespace

void Debug::Write(LogType type, std::string_view msg) {
  // Log lines may come from worker threads (downloads, the receive thread).
  std::lock_guard<std::mutex> lock(SinkMutex());
  auto& sink = CurrentSink();
  if (sink) {
    sink(type, msg);
  } else {
    ConsoleWrite(type, msg);
  }
}

void Debug::Log(std::string_view msg) { Write(LogType::Log, msg); }
void Debug::LogWarning(std::string_view msg) { Write(LogType::Warning, msg); }
void Debug::LogError(std::string_view msg) { Write(LogType::Error, msg); }

Debug::Sink Debug::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

LogCapture::LogCapture() {
  previous_ = Debug::SetSink([this](LogType t, std::string_view m) { lines_.push_back({t, std::string(m)}); });
}

LogCapture::~LogCapture() { Debug::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(LogType type, std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.type == type && l.text.find(needle) != std::string::npos) return true;
  return false;
}

std::size_t LogCapture::Count(LogType type) const {
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.type == type) ++n;
  return n;
}

}  // namespace engine
