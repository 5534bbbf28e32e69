#include "devtools/cli.h"

#include <pthread.h>

#include <charconv>
#include <filesystem>
#include <system_error>

namespace devtools {

bool ParseSeconds(std::string_view text, double hi, double& seconds) {
  if (text.empty()) return false;
  int dots = 0;
  for (char c : text) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;  // no sign, no exponent, no spaces
  }
  if (dots > 1 || text == ".") return false;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v > hi) return false;
  seconds = v;
  return true;
}

bool ParseCount(std::string_view text, int lo, int hi, int& value) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;  // no sign, no spaces, no hex
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool ParsePort(std::string_view text, int& port) { return ParseCount(text, 0, 65535, port); }

std::optional<std::string> FindShippedFile(std::string_view relative) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    const fs::path candidate = dir / relative;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    if (dir == dir.parent_path()) break;
  }
#ifdef ZQ_CONFIGURED_SOURCE_DIR
  if (const fs::path source = fs::path(ZQ_CONFIGURED_SOURCE_DIR) / relative; fs::is_regular_file(source, ec))
    return source.string();
#endif
  return std::nullopt;
}

StopSignals::StopSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

void StopSignals::Wait() const {
  int sig = 0;
  sigwait(&set_, &sig);
}

}  // namespace devtools
