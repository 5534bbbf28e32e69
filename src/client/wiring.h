#pragma once
// The client's boot: where every layer is plugged into the core.
//
// WireLayers installs the managers that the start-up command creates by
// name, registers each upper layer's interface with core::GetLayers(), and
// connects the layers' own hooks (script bindings, sound ids, word filter,
// bundle folders and the resource update's file lists and bundle check,
// gesture system). StartGame registers the scenes and boots: with the
// resource update, the boot scene hands over to the logo scene, whose update
// object runs the launch (connection and version gate, patch, then the
// framework's start-up and the login scene); without it the framework starts
// in the boot scene and moves on through the launcher scene to the login
// scene. Both are safe to call again (tests).
#include <chrono>
#include <string>
#include <vector>

namespace client {

struct BootSettings {
  std::string dataDir;        // the shipped data folder (must exist)
  std::string persistentDir;  // created when missing
  std::string bundleDir;      // holds "<platform>/" bundles; empty: dataDir
  int screenWidth = 1920;
  int screenHeight = 1080;
  // Device facts over this machine's: "mem=MB,api=N,model=TEXT,gpu=TEXT" (any of them).
  std::string device;
  std::vector<std::string> gameArgs;  // the game's own command line
  // Boot through the logo scene and the resource update (the launcher's
  // connection and version gate, the patch, then the framework). Off: the
  // framework boots at once and goes straight to the login scene.
  bool resourceUpdate = true;
  std::string fileServerUrl;  // replaces the client version file's address when set
  bool exitAtLogin = false;   // quit with status 0 once the launch stands at the login scene
  bool acceptPatch = false;   // tap the large-patch question's button once it shows
  // The demo's scripts play the player: the scripts see DEMO_PLAY = true,
  // name their stages with DemoPlay.Stage(name) and end with
  // DemoPlay.Finish(text) (logs "[Demo] " .. text, status 0) or
  // DemoPlay.Fail(text) (logs "[Demo] stopped: " .. text, status 1).
  bool play = false;
  // With play: DemoPlay.Capture(name) writes the screen there as
  // <name>.png at the end of the frame (client/screen_capture.h); empty: nowhere.
  std::string capturesDir;
  // Frames step in real time (no fixed step): sound goes to the output device when there is one.
  bool realTime = false;
  // Where the mixed sound is written as a WAV file (the loopback device's mix); empty: nowhere.
  std::string audioWav;
  // The publisher's API base address and the certificate its requests trust
  // (replacing the shipped Resources/PublisherConfig.json's).
  std::string publisherUrl;
  std::string publisherCertificate;
  // A file of native SDK callbacks to play through the message queue; empty: none.
  std::string sdkScenario;
  // The default font's file; empty: the font setting's default. The client
  // does not start without it.
  std::string fontFile;
};

// The platform default for the persistent folder:
// $XDG_DATA_HOME/zqclient, else $HOME/.local/share/zqclient, else ./persistent.
std::string DefaultPersistentDir();
// The folder with the packed bundles: dataDir when it holds "<platform>/",
// else the bundles packed by the build, when present; else dataDir.
std::string FindBundleDir(const std::string& dataDir);

// Applies the settings to the engine (paths, screen, preferences file) and
// the configuration (command line). False with a message when the data
// folder is missing or the persistent folder cannot be made.
bool ApplySettings(const BootSettings& settings, std::string& error);

void WireLayers();
// The process's devices, made before the first frame: the drawing context
// (or its failure, said once) and the audio output, so that no frame opens
// one (the first capture's, the first sound's).
void StartDevices();
void StartGame();

// How long the shut-down waits on what a server still holds (an upload
// under way): past it the client ends, whatever a server does.
inline constexpr std::chrono::milliseconds kShutdownDeadline{3000};

// After the frame loop: tells the behaviours the application quits when no
// quit ended the run, closes the script state and the session, writes the
// preferences, gives the background writer, the file writes off the frame
// and the uploads under way until kShutdownDeadline and closes the log files.
void Shutdown();

// Undoes WireLayers and StartGame for the next test.
void ResetForTests();

// With play: whether the demo's scripts ended the run (finished or failed),
// and the stage they named last.
bool DemoEnded();
const std::string& DemoStage();

}  // namespace client
