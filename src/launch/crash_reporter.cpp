/*
 * Keeps the crash-reporting settings it is given and logs each setter call as a line of text.
 * Every setter first stores its value and then appends to calls_, so the list shows the order of
 * the calls while the members hold the latest values. The shared instance is created on first use
 * and dropped by the engine's resets.
 */
#include "launch/crash_reporter.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/core/resets.h"

namespace launch {

namespace {
std::unique_ptr<CrashReporter>& Slot() {
  static std::unique_ptr<CrashReporter> s;
  return s;
}
const char* OnOff(bool on) { return on ? "on" : "off"; }
}  // namespace

CrashReporter& CrashReporter::Instance() {
  if (!Slot()) Slot() = std::make_unique<CrashReporter>();
  return *Slot();
}

void CrashReporter::SetDebugMode(bool on) {
  debugMode_ = on;
  calls_.push_back(std::string("SetDebugMode ") + OnOff(on));
}

void CrashReporter::SetDefaults(std::string channel, std::string version, std::string user, std::int64_t delay) {
  channel_ = std::move(channel);
  version_ = std::move(version);
  user_ = std::move(user);
  delay_ = delay;
  // Built from the members, because the parameters have been moved from by now.
  calls_.push_back("SetDefaults " + channel_ + " " + version_ + " " + user_ + " " + std::to_string(delay_));
}

void CrashReporter::Init(std::string appId) {
  appId_ = std::move(appId);
  initialized_ = true;
  calls_.push_back("Init " + appId_);
}

void CrashReporter::SetExceptionHandler(bool on) {
  exceptionHandler_ = on;
  calls_.push_back(std::string("SetExceptionHandler ") + OnOff(on));
}

void CrashReporter::SetChannel(std::string channel) {
  channel_ = std::move(channel);
  calls_.push_back("SetChannel " + channel_);
}

void CrashReporter::SetUserId(std::string user) {
  user_ = std::move(user);
  calls_.push_back("SetUserId " + user_);
}

bool CrashReporter::IsValidAppId(const std::string& appId) {
  // The length is tested first, so an empty text fails although all_of accepts an empty range.
  // "00ff00ff00" passes, "00ff00ff0g" does not. The unsigned char parameter keeps negative char
  // values away from isxdigit, where they would be undefined behaviour.
  return appId.size() == 10 &&
         std::all_of(appId.begin(), appId.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string CrashReporter::ChannelText(std::int32_t channelGroup) { return "chan-" + std::to_string(channelGroup); }

void CrashReporter::ResetForTests() { Slot().reset(); }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{
    "launch::CrashReporter", engine::reset_rank::kLaunch, [] { CrashReporter::ResetForTests(); }};
}  // namespace

}  // namespace launch
