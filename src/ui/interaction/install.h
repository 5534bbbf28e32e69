#pragma once
// The interaction widgets' start-up: their component kinds by name (so that
// templates carry them) and their script names. Idempotent.
namespace lua {
class State;
}

namespace ui {

void RegisterInteractionComponents();
void BindInteraction(lua::State& s);
// What probes read of them (a dropdown's options), bound only when a probe asks.
void BindInteractionProbes(lua::State& s);
// Both, and the binder joins the script state's start-up.
void InstallInteraction();

}  // namespace ui
