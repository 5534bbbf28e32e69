#pragma once
// How the bundle system reaches the layers above it (and the configuration
// beside it, through the client's wiring): the configuration's variant names,
// language and launcher texts, the update screen's loading pictures, the
// scene loading's collection and the device's memory class. Each layer
// implements its interface and registers it once at start-up. A layer that is
// not registered is skipped: the configuration then reads as the built-in
// defaults (NoConfigLayer), the loading pictures are left alone, no scene
// loading collects and the memory class is not high.
#include <string>

namespace assets {

// The configuration: the debug configuration's variant names, the player's
// language and the launcher's texts.
class IConfigLayer {
 public:
  virtual ~IConfigLayer() = default;
  // The config variant the bundles are loaded with ("" when none is set).
  virtual std::string ConfigType() = 0;
  // The default UI config variant ("" keeps "main").
  virtual std::string DefaultUIConfigType() = 0;
  // The language the player plays in, which picks the language variant.
  virtual std::string CurrentLanguage() = 0;
  // The launcher's text of that number ("" when it has none).
  virtual std::string LauncherText(int id) = 0;
};

// What the bundle system reads while no configuration is registered: no
// variant names, the system language and the launcher's built-in English
// texts. Tests derive from it to change one answer.
class NoConfigLayer : public IConfigLayer {
 public:
  std::string ConfigType() override { return {}; }
  std::string DefaultUIConfigType() override { return {}; }
  std::string CurrentLanguage() override;
  std::string LauncherText(int id) override;
};

// The update screen: its loading-picture slideshow.
class IUpdateScreenLayer {
 public:
  virtual ~IUpdateScreenLayer() = default;
  // Pauses the slideshow while a failed download waits for the player.
  virtual void PauseLoadingImage() = 0;
  // Starts it again once the player retries.
  virtual void StartLoadingImage() = 0;
};

// The scene layer: the scene loading under way.
class IScenesLayer {
 public:
  virtual ~IScenesLayer() = default;
  // Whether this scene loading collects garbage, so that a released bundle
  // goes at once instead of after the removal delay.
  virtual bool IsGCInThisLoading() = 0;
};

// The SDK layer: what it knows of the device.
class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;
  // Whether the device has much memory, so that released bundles are kept a
  // while (the delayed release mode).
  virtual bool IsMemoryLevelHigh() = 0;
};

// The registered upper layers; null where none is registered.
struct UpperLayers {
  IConfigLayer* config = nullptr;
  IUpdateScreenLayer* updateScreen = nullptr;
  IScenesLayer* scenes = nullptr;
  ISdkLayer* sdk = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

// The registered configuration, or the built-in defaults while none is.
IConfigLayer& Config();

}  // namespace assets
