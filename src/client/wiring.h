#pragma once
// The client's boot: where every layer is plugged into the core.
//
// WireLayers installs the managers that the start-up command creates by
// name, registers each upper layer's interface with core::GetLayers(), and
// connects the layers' own hooks (script bindings, sound ids, word filter, bundle
// folders, gesture system). StartGame registers the launcher and login
// scenes, boots the core and, once the start-up command has run, moves from
// the boot scene on to the launcher. Both are safe to call again (tests).
#include <string>
#include <vector>

namespace client {

struct BootSettings {
  std::string dataDir;        // the shipped data folder (must exist)
  std::string persistentDir;  // created when missing
  std::string bundleDir;      // holds "<platform>/" bundles; empty: dataDir
  int screenWidth = 1920;
  int screenHeight = 1080;
  std::vector<std::string> gameArgs;  // the game's own command line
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
void StartGame();

// After the frame loop: closes the script state and the session, writes the
// preferences and closes the log files.
void Shutdown();

// Undoes WireLayers and StartGame for the next test.
void ResetForTests();

}  // namespace client
