#pragma once
// Device adaptation: the screen resolution the client keeps. KeepResolution
// sets the screen back to it when one is recorded (both sides at least 1)
// and neither side of the real resolution matches it.
namespace effects {

class DeviceTool {
 public:
  static void SetKeptResolution(int width, int height);
  static int KeptWidth();
  static int KeptHeight();
  static void KeepResolution();
};

}  // namespace effects
