#pragma once
// Command-line options of the client executable.
#include <optional>
#include <string>
#include <vector>

namespace client {

struct Options {
  std::string data_dir = "data";   // the shipped data folder
  std::string persistent_dir;      // empty: the platform default
  long frames = -1;                // stop after this many frames; -1 runs until quit
  double dt = 0.0;                 // fixed frame step in seconds; 0 steps in real time
  int screen_width = 1920;
  int screen_height = 1080;
  std::string device;              // device facts over this machine's: mem=MB,api=N,model=TEXT,gpu=TEXT
  std::string bundle_dir;          // empty: the data folder's or the build's packed bundles
  std::string file_server;         // empty: the client version file's address
  bool offline = false;            // skip the launch and resource update: boot straight to the login scene
  bool exit_at_login = false;      // quit (status 0) once the launch stands at the login scene
  bool accept_patch = false;       // answer the large-patch question yes (unattended runs)
  bool play = false;               // the demo's scripts play the player, then the client quits
  std::string lua_probe;           // a script run once in the game's state after the scripts start
  std::string captures_dir;        // where DemoPlay.Capture writes its screen captures; empty: nowhere
  std::string audio_wav;           // the mixed sound written to this WAV file
  std::string publisher_url;       // the publisher's API base address (default: the shipped settings')
  std::string publisher_ca;        // the certificate the publisher's requests trust
  std::string sdk_scenario;        // native SDK callbacks to play (a JSON file)
  std::string font_file;           // the default font's file; empty: engine::FontLibrary::kDefaultFontPath
  std::vector<std::string> passthrough;  // arguments after "--", for the command-line reader
};

struct ParseResult {
  std::optional<Options> options;  // empty on error or on --help
  std::string message;             // the error, or the usage text
  bool help = false;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace client
