#pragma once
// The facts of the device the client runs on: its model, its graphics
// device's name, its memory and its Android API level. They start as this
// machine's (what the engine reads from the system; no API level, since no
// Android runtime runs here) and the client's --device option replaces any of
// them ("mem=1536,api=28,model=TEXT,gpu=TEXT"); Apply hands them to the
// engine's system information and the Android runtime's fields.
#include <optional>
#include <string>
#include <string_view>

namespace effects {

struct DeviceProfile {
  std::string model;
  std::string gpu;
  int memoryMB = 0;
  std::optional<int> apiLevel;  // none: no Android runtime

  // The facts the engine reports now: this machine's until a profile is applied.
  static DeviceProfile FromSystem();
  // Reads comma-separated key=value pairs (mem, api, model, gpu) over this
  // profile. False with a message on any fault; the profile is then left
  // as it was, every field of it.
  bool Parse(std::string_view text, std::string& error);
  // Makes these the facts the engine reports.
  void Apply() const;
};

}  // namespace effects
