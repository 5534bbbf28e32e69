#pragma once
// How the debug configuration reaches the layers above it when it applies
// the server group's switches: the launcher's review mode, the update
// screen's loading pictures and the login scene's objects. Each layer
// implements its interface and registers it once at start-up. A layer that
// is not registered is skipped: while no launcher is, the review mode is a
// flag kept by the debug configuration; while no update screen or login
// scene is, their settings are not applied.
#include <cstdint>
#include <string>

namespace config {

// The launcher: the store-review mode of the resource update.
class ILaunchLayer {
 public:
  virtual ~ILaunchLayer() = default;
  // Whether the client runs in the store-review mode.
  virtual bool IsIOSSPMode() = 0;
  // Switches the store-review mode on (it is never switched off again).
  virtual void SetIOSSPMode() = 0;
};

// The update screen: its loading-picture slideshow.
class IUpdateScreenLayer {
 public:
  virtual ~IUpdateScreenLayer() = default;
  // The resource-update module exists.
  virtual bool ModuleExists() = 0;
  // The module's update screen exists (without it the two calls below do
  // nothing).
  virtual bool ScreenExists() = 0;
  // The slideshow's button (its type and two addresses) and the seconds
  // each picture stays.
  virtual void SetLoadingImageState(std::int32_t button_type, const std::string& url1, const std::string& url2,
                                    std::int32_t next_image_seconds) = 0;
  // Starts the slideshow; keep_start_time keeps the time of the picture shown.
  virtual void StartPlayLoadingImage(bool keep_start_time) = 0;
};

// The login layer: the login scene's controller.
class ILoginLayer {
 public:
  virtual ~ILoginLayer() = default;
  // Shows (or hides) the login scene's object group of that number.
  virtual void SetLoginSceneObjectShowState(std::int32_t group, bool show) = 0;
};

// The registered upper layers; null where none is registered.
struct UpperLayers {
  ILaunchLayer* launch = nullptr;
  IUpdateScreenLayer* updateScreen = nullptr;
  ILoginLayer* login = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace config
