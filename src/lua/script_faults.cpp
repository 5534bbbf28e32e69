/*
 * Keeps one mutex-guarded tally of script errors for the process. Error lines reach it through a
 * watcher installed during static initialisation, which records those logged while an OnBehalf is
 * alive on the calling thread.
 */
#include "lua/script_faults.h"

#include <mutex>

#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace lua {
namespace {

struct Faults {
  std::mutex mu;
  std::size_t count = 0;
  std::string first;
};

// Built on first use, so a static initialiser elsewhere that records an error finds it ready.
Faults& F() {
  static Faults f;
  return f;
}

}  // namespace

void ScriptFaults::Record(std::string_view text) {
  std::lock_guard<std::mutex> lock(F().mu);
  if (F().count++ == 0) {
    // A traceback follows the message on the lines below it.
    const std::string_view line = text.substr(0, text.find('\n'));
    // A text such as "\ntraceback" has an empty first line; the substitute keeps First() non-empty
    // once something was counted.
    F().first.assign(line.empty() ? std::string_view("an error without a message") : line);
  }
}

void ScriptFaults::LogError(std::string_view text) {
  // Makes the watcher count the line; calling Record here too would count it twice.
  const OnBehalf behalf;
  engine::Debug::LogError(text);
}

std::size_t ScriptFaults::Count() {
  std::lock_guard<std::mutex> lock(F().mu);
  return F().count;
}

std::string ScriptFaults::First() {
  std::lock_guard<std::mutex> lock(F().mu);
  return F().first;
}

void ScriptFaults::Reset() {
  std::lock_guard<std::mutex> lock(F().mu);
  F().count = 0;
  F().first.clear();
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"lua::ScriptFaults", engine::reset_rank::kLua,
                                                        [] { ScriptFaults::Reset(); }};

// Every error line is seen here; those written for a script count.
void WatchErrorLine(std::string_view msg) {
  if (ScriptFaults::OnBehalf::Active()) ScriptFaults::Record(msg);
}
[[maybe_unused]] const bool kWatching = [] {
  engine::Debug::SetErrorWatcher(&WatchErrorLine);
  return true;
}();
}  // namespace

}  // namespace lua
