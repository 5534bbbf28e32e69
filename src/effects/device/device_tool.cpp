#include "effects/device_tool.h"

#include "engine/core/time.h"

namespace effects {

namespace {
int keptW = 0, keptH = 0;
}

void DeviceTool::SetKeptResolution(int width, int height) {
  keptW = width;
  keptH = height;
}
int DeviceTool::KeptWidth() { return keptW; }
int DeviceTool::KeptHeight() { return keptH; }

void DeviceTool::KeepResolution() {
  if (keptW < 1 || keptH < 1) return;
  if (engine::Screen::width() == keptW || engine::Screen::height() == keptH) return;
  engine::Screen::SetResolution(keptW, keptH);
}

}  // namespace effects
