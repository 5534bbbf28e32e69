/*
 * Drives a NetRoutine from the engine's frame loop, one Step per frame; the coroutine owns the
 * routine, and a null one ends at once.
 */
#include "net/net_routine.h"

namespace net {

engine::Routine AsEngineRoutine(std::unique_ptr<NetRoutine> routine) {
  while (routine && !routine->Step()) co_await engine::NextFrame{};
}

}  // namespace net
