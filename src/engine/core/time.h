#pragma once
// Frame time and screen settings. The engine's frame loop advances the
// times; realtimeSinceStartup reads the engine Clock.
#include <functional>

namespace engine {

class Time {
 public:
  // Scaled duration of the current frame (the fixed step's length inside FixedUpdate).
  static float deltaTime();
  static float unscaledDeltaTime();
  // The unscaled duration of the current frame less the time the app spent
  // in the background before it (the first frame after a resume lasts the
  // time away); the unscaled duration in every other frame.
  static float foregroundDeltaTime();
  // The scaled duration of the current frame less the part of it the app
  // spent in the background (in the same share as the unscaled one): what a
  // step scaled by the frame time takes, so that the time away moves nothing.
  static float foregroundScaledDeltaTime();
  // Unscaled time at the start of this frame less all the time the app spent
  // in the background (the sum of the frames' foreground times).
  static double foregroundTimeAsDouble();
  // Seconds of the engine clock that the app has spent in the background so
  // far, the stretch under way included (it grows while the app is away):
  // a clock reading less this stands still while the app is away.
  static double backgroundSecondsAsDouble();
  // Scaled game time at the start of this frame.
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  // The fixed-step clock: the scaled time of the latest fixed step (steps of
  // fixedDeltaTime, 0.02 s unless set, each run once the frame's scaled time
  // has reached it).
  static float fixedTime();
  static double fixedTimeAsDouble();
  static float fixedDeltaTime();
  // Positive finite values only (others are refused); a step below a tenth
  // of a millisecond runs as that step, with a warning. The clock goes on
  // from the latest step with the new length.
  static void SetFixedDeltaTime(float step);
  static double unscaledTimeAsDouble();
  // Seconds on the engine clock since the engine started (or was reset).
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  // Negative values are refused (clamped to 0).
  static void SetTimeScale(float scale);
  // Frames begun so far (the first frame is 1).
  static int frameCount();
  // The frame under way and its unscaled game time (what frameCount and
  // unscaledTime read during it), readable from any thread; the log stamps
  // its records with it. A line written on another thread while a frame starts
  // may read the frame before.
  struct FrameStamp {
    int frame = 0;
    double seconds = 0.0;
  };
  static FrameStamp CurrentFrameStamp();
  // Frames per second Engine::Run paces itself to; -1 = the default (60).
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
};

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

class Screen {
 public:
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);
  static int width();
  static int height();
  // Set from the command line ("--screen WxH") or a test.
  static void SetResolution(int width, int height);
  // The display's refresh rate in hertz (60 unless set).
  static int refreshRate();
  static void SetRefreshRate(int hz);
  static float dpi();
  static void SetDpi(float dpi);
  // Landscape (left) unless the device layer or a test turns the screen.
  static ScreenOrientation orientation();
  static void SetOrientation(ScreenOrientation orientation);

  // Called after the size or the orientation has changed (a set that
  // changes nothing calls nobody), in the order added. A listener may
  // remove itself or others while called; one added meanwhile is first
  // called at the next change.
  using ChangeListener = std::function<void()>;
  static int AddChangeListener(ChangeListener listener);
  static void RemoveChangeListener(int id);
};

}  // namespace engine
