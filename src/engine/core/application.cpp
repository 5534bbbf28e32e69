/*
 * Keeps the application's settings in one struct that is built on first use, and the getters and
 * setters work on it directly. Nothing here takes a lock, and the string getters return references
 * into the struct, so a later setter or reset changes what a held reference shows. Quit records
 * its state in the same struct, but the quit handler lives apart from it and survives a reset.
 */
#include "engine/core/application.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"

namespace engine {
namespace {

// A variable that is unset or empty falls through to the next choice. With XDG_DATA_HOME=/d the
// persistent path is "/d/zqclient"; without it, HOME=/home/u gives
// "/home/u/.local/share/zqclient"; with neither it is "/tmp/zqclient".
std::string FromEnvOrHome(const char* xdg_var, const char* home_rel, const char* leaf) {
  if (const char* x = std::getenv(xdg_var); x && *x) return std::string(x) + "/" + leaf;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/" + home_rel + "/" + leaf;
  return std::string("/tmp/") + leaf;
}

// The defaults are evaluated each time a Settings is built, so the environment is read at first
// use and again at every reset.
struct Settings {
  std::string data_path = "data";
  std::string persistent_path = FromEnvOrHome("XDG_DATA_HOME", ".local/share", "zqclient");
  std::string streaming_path = "data/StreamingAssets";
  std::string temp_cache_path = FromEnvOrHome("XDG_CACHE_HOME", ".cache", "zqclient");
  bool streaming_set = false;  // follows dataPath until set explicitly
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string language = "English";
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::string version = "1.0.0";
  int version_code = 1;
  std::string identifier = "com.zq.client";
  std::string product = "ZQPrj";
  bool run_in_background = false;
  bool quit_requested = false;
  int exit_code = 0;
  std::string last_opened_url;
  std::function<void(const std::string&)> open_url;
};

// A function-local static, so that code running during static initialisation in another file finds
// the settings already built.
Settings& S() {
  static Settings s;
  return s;
}

// Held outside Settings so that ResetForTests leaves it installed: the next Quit after a reset
// counts as the first again and calls it.
std::function<void(int)>& QuitHandler() {
  static std::function<void(int)> h;
  return h;
}

}  // namespace

const std::string& Application::dataPath() { return S().data_path; }
const std::string& Application::persistentDataPath() { return S().persistent_path; }
const std::string& Application::streamingAssetsPath() { return S().streaming_path; }
const std::string& Application::temporaryCachePath() { return S().temp_cache_path; }
RuntimePlatform Application::platform() { return S().platform; }
bool Application::isEditor() {
  return S().platform == RuntimePlatform::WindowsEditor || S().platform == RuntimePlatform::OSXEditor;
}
bool Application::isMobilePlatform() {
  return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}
const std::string& Application::systemLanguage() { return S().language; }
NetworkReachability Application::internetReachability() { return S().reachability; }
const std::string& Application::version() { return S().version; }
int Application::versionCode() { return S().version_code; }
const std::string& Application::identifier() { return S().identifier; }
const std::string& Application::productName() { return S().product; }
bool Application::isPlaying() { return true; }
bool Application::runInBackground() { return S().run_in_background; }

void Application::SetDataPath(std::string path) {
  auto& s = S();
  s.data_path = std::move(path);
  // SetDataPath("/g") also moves the streaming path to "/g/StreamingAssets", unless
  // SetStreamingAssetsPath was called before.
  if (!s.streaming_set) s.streaming_path = s.data_path + "/StreamingAssets";
}
void Application::SetPersistentDataPath(std::string path) { S().persistent_path = std::move(path); }
void Application::SetStreamingAssetsPath(std::string path) {
  S().streaming_path = std::move(path);
  // Stays set until a reset, even when the path given is empty or equal to the derived one.
  S().streaming_set = true;
}
void Application::SetTemporaryCachePath(std::string path) { S().temp_cache_path = std::move(path); }
void Application::SetPlatform(RuntimePlatform p) { S().platform = p; }
void Application::SetSystemLanguage(std::string lang) { S().language = std::move(lang); }
void Application::SetInternetReachability(NetworkReachability r) { S().reachability = r; }
void Application::SetVersion(std::string v) { S().version = std::move(v); }
void Application::SetVersionCode(int code) { S().version_code = code; }
void Application::SetIdentifier(std::string id) { S().identifier = std::move(id); }
void Application::SetProductName(std::string name) { S().product = std::move(name); }
void Application::SetRunInBackground(bool on) { S().run_in_background = on; }

void Application::OpenURL(const std::string& url) { OpenURL(url, url); }
void Application::OpenURL(const std::string& url, std::string_view logged) {
  // Keeps the full address even when `logged` differs, and stores it before the handler runs, so
  // the handler can already read it through lastOpenedURL.
  S().last_opened_url = url;
  Debug::Log("Application.OpenURL " + std::string(logged));
  if (S().open_url) S().open_url(url);
}
const std::string& Application::lastOpenedURL() { return S().last_opened_url; }
void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) {
  S().open_url = std::move(handler);
}

// Every call updates the exit code and saves the preferences, but only the first logs and calls
// the handler. Quit(0) followed by Quit(3) leaves exitCode() at 3, while the handler saw only 0.
void Application::Quit(int exit_code) {
  auto& s = S();
  const bool first = !s.quit_requested;
  // Set before the handler runs, so a handler that calls Quit itself does not start a second
  // round.
  s.quit_requested = true;
  s.exit_code = exit_code;
  if (first) {
    // Built on the stack: quitting allocates nothing.
    static constexpr std::string_view kHead = "Application.Quit ";
    // The longest 32-bit value, "-2147483648", takes 11 characters, so 16 always suffice and the
    // to_chars result needs no error check. No terminating null is written; the view's length
    // comes from `end`.
    char line[kHead.size() + 16];
    kHead.copy(line, kHead.size());
    const auto end = std::to_chars(line + kHead.size(), line + sizeof line, exit_code).ptr;
    Debug::Log(std::string_view(line, static_cast<std::size_t>(end - line)));
  }
  // Preferences changed this frame must not wait for an end of frame that may not come.
  PlayerPrefs::Save();
  // Comes after the save, so the preferences are handled before the handler acts. A handler
  // installed after the first Quit is not called for it.
  if (first && QuitHandler()) QuitHandler()(exit_code);
}
bool Application::quitRequested() { return S().quit_requested; }
int Application::exitCode() { return S().exit_code; }

void Application::SetQuitHandler(std::function<void(int)> handler) { QuitHandler() = std::move(handler); }

// Also clears the quit request and drops the open-URL handler, which are part of Settings.
void Application::ResetForTests() { S() = Settings{}; }

namespace {
// Paths and settings, last: the resets above may still read them.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::Application", engine::reset_rank::kEngine, [] { Application::ResetForTests(); }};
}  // namespace

}  // namespace engine
