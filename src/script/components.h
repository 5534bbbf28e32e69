#pragma once
// Registers the script bridge's components by name (LuaBehaviour,
// LongPressEventTrigger, AutoAdjustAllScreen, DelayTimeRemove) with their
// properties, so that object templates can carry them and Instantiate copies
// them. Idempotent; the start-up calls it, and so do the panel manager and
// the script state manager before they need it.
namespace script {
void RegisterComponents();
}
