#pragma once
#include <memory>

#include "engine/routine.h"

// A resumable routine of the network layer, written as a state machine that
// its owner steps once per frame. A routine that hands over to another steps
// that one within its own step until it ends.
namespace net {

class NetRoutine {
 public:
  virtual ~NetRoutine() = default;
  // Advances as far as it can this frame; true once the routine has ended
  // (and on every later call).
  virtual bool Step() = 0;
};

// Steps a routine to its end within one call, as long as each step makes
// progress at once; for callers outside the frame loop.
inline bool StepRoutine(NetRoutine* r) { return r == nullptr || r->Step(); }

// The same routine as an engine routine, for a login step that awaits it:
//   co_await net::AsEngineRoutine(Net::Instance().Open(host, port));
// It steps once in the frame it starts and once per frame after that.
engine::Routine AsEngineRoutine(std::unique_ptr<NetRoutine> routine);

}  // namespace net
