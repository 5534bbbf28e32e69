#pragma once
// The client's entry behaviour and its deferred-start sibling.
//
// Main: the boot scene carries one; when it starts it calls
// AppFacade::Instance().StartUp(), whose start-up command creates the
// managers. The first use of the class switches the debug logging library
// on (console without colour markup, per-type log files under the persistent
// data path).
//
// LazyMain: switches two scene objects on (skillObj first, then
// gameManager) two seconds of game time after it starts.
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"

namespace core {

class Main : public engine::Behaviour {
 public:
  Main();
  void Start() override;
  // Whether the first-use set-up has run (once per process).
  static bool LoggingConfigured();
};

class LazyMain : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> gameManager;
  engine::Ref<engine::GameObject> skillObj;

  // The component kind, with the two objects its scene names (once).
  static void Register();

  void Start() override;

 private:
  engine::Routine ActivateLater();
};

}  // namespace core
