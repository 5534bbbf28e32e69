#pragma once
// The resource update's share that the bundle system and the game manager
// read: where each bundle is read from (the download folder when it holds
// the file, else the packaged bundles), the address the bundle system takes
// its manifest from, and the special-review mode flag.
#include <string>

namespace launch {

class ResourceUpdateModule {
 public:
  // Special iOS review mode: the waiting overlay stays silent at script start.
  static inline bool IsIOSSPMode = false;

  // The folder that holds the packaged "<platform>/" bundles (default: the
  // engine's data path).
  static void SetPackagedFolder(std::string folder);
  static std::string PackagedFolder();
  // Folder (ending with "/") from which the named bundle is read.
  static std::string GetDataReadPath(const std::string& name);
  // The base address of bundle loads ("<packaged folder>/").
  static std::string Url();
  // Plugs the read folders into the bundle system.
  static void InstallBundleSource();
  static void ResetForTests();
};

}  // namespace launch
