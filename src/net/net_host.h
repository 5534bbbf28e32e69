#pragma once
// The persistent scene object "Net" that carries the session front through
// the frame loop: its Update runs Net's per-frame work (dispatch, disconnect
// check, heartbeat), and its destruction closes the session.
#include "engine/objects/component.h"

namespace net {

class NetHost final : public engine::Behaviour {
 public:
  // The host on the object named "Net", creating that object (kept across
  // scene loads) when there is none.
  static NetHost* Ensure();
  // Once a host has been made, a session that starts without one (a script
  // destroyed the "Net" object) makes it again: without it no packet the
  // session receives would ever be handled. Does nothing before the first.
  static void EnsureAgain();

  void Update() override;
  void OnDestroy() override;
};

}  // namespace net
