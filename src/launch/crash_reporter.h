#pragma once
// The crash-reporting service's client as the resource update module wakes
// it: debug mode, the report defaults (channel text, version, user, delay),
// the application id, the exception handler, a later change of the channel
// text, and the user named once a role entered the game. It keeps what it
// was told, in order, so that the launch can be checked against it.
#include <cstdint>
#include <string>
#include <vector>

namespace launch {

class CrashReporter {
 public:
  static CrashReporter& Instance();

  void SetDebugMode(bool on);
  void SetDefaults(std::string channel, std::string version, std::string user, std::int64_t delay);
  void Init(std::string appId);
  void SetExceptionHandler(bool on);
  // Changes the channel text of later reports.
  void SetChannel(std::string channel);
  // Names the user of later reports (the player's role once it entered the game).
  void SetUserId(std::string user);

  // Whether the text is an application id: 10 hexadecimal digits.
  static bool IsValidAppId(const std::string& appId);
  // The channel text of reports for a channel group ("chan-50300").
  static std::string ChannelText(std::int32_t channelGroup);

  bool DebugMode() const { return debugMode_; }
  const std::string& Channel() const { return channel_; }
  const std::string& Version() const { return version_; }
  const std::string& User() const { return user_; }
  std::int64_t Delay() const { return delay_; }
  const std::string& AppId() const { return appId_; }
  bool Initialized() const { return initialized_; }
  bool ExceptionHandler() const { return exceptionHandler_; }
  // One line per call received, e.g. "SetChannel chan-50300".
  const std::vector<std::string>& Calls() const { return calls_; }

  static void ResetForTests();

 private:
  bool debugMode_ = false;
  std::string channel_, version_, user_, appId_;
  std::int64_t delay_ = 0;
  bool initialized_ = false;
  bool exceptionHandler_ = false;
  std::vector<std::string> calls_;
};

}  // namespace launch
