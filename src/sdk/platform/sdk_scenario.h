#pragma once
// A scenario of native callbacks, played headless as a device's SDKs would
// send them: a JSON array of {"name": method, "text": JSON text or object,
// "delay": frames after the one before, "after": a method of the activity
// the game must call first (the delay then counts from that call; each call
// is answered by one entry), "object": receiver (default "sdk_receiver")}.
// Each is sent through the engine's native message queue when its frame
// comes, so the receivers get it on the main thread at the start of the
// next frame. While a scenario plays, the stand-in native side answers
// nothing by itself: the scenario is the SDK. Main thread.
#include <cstddef>
#include <string>
#include <vector>

namespace sdk {

class SdkScenario {
 public:
  struct Entry {
    std::string object;
    std::string name;
    std::string text;
    int delay = 0;
    std::string after;  // the game's call it answers; empty: none
  };

  // Reads the file's callbacks; false with the reason in `error`.
  static bool Read(const std::string& path, std::vector<Entry>& out, std::string& error);
  static bool Parse(const std::string& json, std::vector<Entry>& out, std::string& error);
  // Plays the callbacks from the next frame on (replacing a scenario that plays).
  static void Play(std::vector<Entry> entries);
  // Sends what is due (the frame hook); the number sent.
  static std::size_t Tick();
  static std::size_t Remaining();
  static void ResetForTests();
};

}  // namespace sdk
