#pragma once
// Screen captures for a person to look at: the demo asks for one by name
// (DemoPlay.Capture), and at the end of that frame, once the render phase
// has drawn it, the screen is read back and written as <folder>/<name>.png
// (RGB, to a temporary name first, then renamed). While pictures are still
// being decoded off the frame the capture waits for the first frame that
// shows them (10 s at most, or the run's end). Without a folder (the client's --captures) a
// request writes nothing.
#include <string>

namespace client {

class ScreenCapture {
 public:
  // Where captures go ("" for nowhere); made when missing.
  static void SetFolder(std::string folder);
  static const std::string& folder();
  // Asks for a capture at the end of the frame (see above). A name that is not a plain
  // file name ("", ".", "..", one with a slash) is refused with an error line.
  static void Request(const std::string& name);
  // Writes the screen as it stands to <folder>/<name>.png; false (logged)
  // when it cannot be written.
  static bool WriteNow(const std::string& name);
  // Writes the captures still waiting for pictures when the run ends, the
  // screen as its last frame left it.
  static void WriteWaiting();
  // How many captures could not be written since the folder was set (each
  // logged as an error when it failed): a run that asked for captures and
  // lost some of them did not go well.
  static int failures();
  // No folder, no requests, no frame hook.
  static void ResetForTests();
};

}  // namespace client
