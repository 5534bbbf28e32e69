/*
 * Gathers the facts that describe a device, from the running system or from a text of key=value
 * items, and writes them back into the engine's system information. Parse changes just the facts
 * its text names, so it can be laid over a profile from FromSystem; nothing reaches the engine
 * until Apply.
 */
#include "effects/device/device_profile.h"

#include <charconv>

#include "engine/core/android_runtime.h"
#include "engine/core/system_info.h"

namespace effects {

namespace {
constexpr std::string_view kVersionClass = "android/os/Build$VERSION";
constexpr std::string_view kSdkField = "SDK_INT";

// The whole text must be one number: "512MB", an empty text or a value past an int fails, and out
// is then left as it was.
bool ReadInt(std::string_view text, int& out) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = v;
  return true;
}
}  // namespace

DeviceProfile DeviceProfile::FromSystem() {
  DeviceProfile p;
  p.model = engine::SystemInfo::deviceModel();
  p.gpu = engine::SystemInfo::graphicsDeviceName();
  p.memoryMB = engine::SystemInfo::systemMemorySize();
  return p;
}

bool DeviceProfile::Parse(std::string_view text, std::string& error) {
  // Items are gathered in a copy, so an error in a later item leaves this profile wholly
  // unchanged.
  DeviceProfile next = *this;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // A trailing comma leaves an empty rest and ends the loop, but an empty item before another
    // one fails for want of '='.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // The first '=' splits the item, so a model or gpu value may contain '=' but not a comma. A
    // repeated key takes its last value.
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      error = "'" + std::string(item) + "' is not key=value";
      return false;
    }
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "mem") {
      int mb = 0;
      if (!ReadInt(value, mb) || mb <= 0) {
        error = "mem needs megabytes above 0, not '" + std::string(value) + "'";
        return false;
      }
      next.memoryMB = mb;
    } else if (key == "api") {
      int level = 0;
      if (!ReadInt(value, level) || level <= 0) {
        error = "api needs an API level above 0, not '" + std::string(value) + "'";
        return false;
      }
      next.apiLevel = level;
    } else if (key == "model") {
      next.model = std::string(value);
    } else if (key == "gpu") {
      next.gpu = std::string(value);
    } else {
      error = "unknown device fact '" + std::string(key) + "' (mem, api, model, gpu)";
      return false;
    }
  }
  *this = std::move(next);
  return true;
}

void DeviceProfile::Apply() const {
  engine::SystemInfo::SetDeviceModel(model);
  engine::SystemInfo::SetGraphicsDeviceName(gpu);
  engine::SystemInfo::SetSystemMemorySize(memoryMB);
  // Without an API level the field is cleared, so that one set by an earlier Apply does not
  // linger.
  if (apiLevel) engine::AndroidJNI::SetStaticIntField(kVersionClass, kSdkField, *apiLevel);
  else engine::AndroidJNI::ClearStaticIntField(kVersionClass, kSdkField);
}

}  // namespace effects
