#pragma once
// SIGINT and SIGTERM end the client through the game's own quit path. The
// handler only records the signal in an atomic; the frame loop reads it
// between frames and quits as a script's quit does
// (engine::Application::Quit(0)): the preferences are saved, every behaviour
// gets OnApplicationQuit, the run loop returns and the start-up command's
// shut-down runs. Read between frames, the quit's line is the last a frame
// logs: no frame's work (a download's progress, a scene's load) follows it.
// The process then exits with the status of an interrupted run, 128 plus
// the signal's number (130, 143), not a clean run's 0.

namespace client {

// Installs the two handlers and the frame hook that reads them (once).
void InstallQuitSignals();

// The frame hook's step: quits when a signal has come since the last call
// (and logs which one). Returns whether it did.
bool QuitOnPendingSignal();

// The signal that made the client quit (0: none did).
int QuitSignal();

// The exit status of a run that a signal ended: 128 + the signal's number.
// `code` when no signal did.
int InterruptedStatus(int code);

}  // namespace client
