#pragma once
// Facts about the installed application from the operating system: the
// version code of the Android package (the launch configuration picks the
// package entry made for it) and the iOS build number, which Android lacks.
// Each call asks the native side again. Main thread.
#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

class NativeObject;

class AndroidNativeCode {
 public:
  // The running package's "versionCode"; std::runtime_error without a native side.
  static std::int32_t GetVersionCode();

 private:
  // The package information of the running application.
  static NativeObject& GetPackageInfo();
};

class IOSNativeCode {
 public:
  // None on Android.
  static std::optional<std::string> GetBuildNumber() { return std::nullopt; }
};

}  // namespace sdk
