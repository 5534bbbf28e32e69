/*
 * Replaces the engine's log sink with one that discards every message.
 */
#include "engine/core/debug.h"
#include "fuzz_target.h"

namespace zq_fuzz {

void QuietLog() {
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
}

}  // namespace zq_fuzz
