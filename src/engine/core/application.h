#pragma once
// Application-wide settings that the engine reads from the device. Here they
// are settings with defaults, set from the command line or a test.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class RuntimePlatform {
  Android,
  IPhonePlayer,
  WindowsPlayer,
  WindowsEditor,
  LinuxPlayer,
  OSXEditor,
  OSXPlayer,
  WebGLPlayer
};
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
 public:
  // The read-only data folder shipped with the client (bundles packaged with it).
  static const std::string& dataPath();
  // The writable folder that survives updates (downloads, caches, logs).
  static const std::string& persistentDataPath();
  // The packaged files folder (first-run copy source).
  static const std::string& streamingAssetsPath();
  static const std::string& temporaryCachePath();
  static RuntimePlatform platform();
  static bool isEditor();
  static bool isMobilePlatform();
  // The device language as the engine names it ("English", "ChineseSimplified", ...).
  static const std::string& systemLanguage();
  static NetworkReachability internetReachability();
  // The application version text ("1.0.0") and the build's version code.
  static const std::string& version();
  static int versionCode();
  static const std::string& identifier();
  static const std::string& productName();
  static bool isPlaying();
  static bool runInBackground();

  static void SetDataPath(std::string path);
  static void SetPersistentDataPath(std::string path);
  static void SetStreamingAssetsPath(std::string path);
  static void SetTemporaryCachePath(std::string path);
  static void SetPlatform(RuntimePlatform p);
  static void SetSystemLanguage(std::string lang);
  static void SetInternetReachability(NetworkReachability r);
  static void SetVersion(std::string v);
  static void SetVersionCode(int code);
  static void SetIdentifier(std::string id);
  static void SetProductName(std::string name);
  static void SetRunInBackground(bool on);

  // Asks the platform to open the address in its browser or store. Here the
  // address is logged, kept (lastOpenedURL) and handed to the handler, if any.
  static void OpenURL(const std::string& url);
  // The same, logging `logged` in place of the address (one that carries a
  // secret, such as a token).
  static void OpenURL(const std::string& url, std::string_view logged);
  static const std::string& lastOpenedURL();
  static void SetOpenURLHandler(std::function<void(const std::string&)> handler);

  // Asks the engine to stop after the current frame.
  static void Quit(int exit_code = 0);
  static bool quitRequested();
  static int exitCode();
  // Called once, at the first Quit, with the exit code; the engine's run
  // loop installs it to stop after the current frame.
  static void SetQuitHandler(std::function<void(int)> handler);
  // Restores every setting to its default (tests).
  static void ResetForTests();
};

}  // namespace engine
