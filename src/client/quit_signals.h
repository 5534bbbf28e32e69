#pragma once
// SIGINT and SIGTERM end the client through the game's own quit path. The
// handler only records the signal in an atomic; the frame loop reads it at
// the start of the next frame and quits as a script's quit does
// (engine::Application::Quit(0)): the preferences are saved, every behaviour
// gets OnApplicationQuit, the run loop returns 0 and the start-up command's
// shut-down runs.

namespace client {

// Installs the two handlers and the frame hook that reads them (once).
void InstallQuitSignals();

// The frame hook's step: quits when a signal has come since the last call
// (and logs which one). Returns whether it did.
bool QuitOnPendingSignal();

}  // namespace client
