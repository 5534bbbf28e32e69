#pragma once
// The push manager ("PushMgr"): registers the device with the push service
// from the channel table "normal/PushChannel" (the row of the application's
// package: push_app_id, push_app_key, push_channel_id, push_channel_key,
// all settings of the data tables) through the native push bridge, the
// object in the static field "instance_xg" of the bridge class; lets the
// scripts schedule and cancel local notifications and switch push settings;
// and hands the device token of CallbackPush_SUC to the scripts
// (MessagePush:RequestSubmitTokenAndPhone). The push log "push_log.txt" in
// the persistent folder records the notifications that went out to the
// bridge. The token is never logged. Main thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "engine/core/routine.h"
#include "engine/core/native_messages.h"
#include "engine/objects/message_receiver.h"
#include "sdk/platform/native_bridge.h"

namespace sdk {

class SDKPushService : public core::Manager, public engine::MessageReceiver {
 public:
  // The bridge class (empty: none, push calls reach nothing); a setting.
  static inline std::string bridgeClassName;

  struct Registration {
    std::int64_t appId = 0;
    std::string appKey;
    std::string channelId;
    std::string channelKey;
  };

  void Start() override;
  void OnDestroy() override;

  // ---- for the scripts ----
  void DisableDebug(bool off) { logDisabled_ = off; }
  void ShowNotifyDelay(std::int32_t uid, std::int64_t second, std::int32_t acceptFrom, std::int32_t acceptTo,
                       const std::string& title, const std::string& content);
  void ShowNotifyWhenRepeat(std::int32_t uid, const std::string& text, std::int64_t value1, std::int64_t value2);
  void CancelNotify(std::int32_t uid);
  void TogglePushSets(std::int32_t value, bool flag);
  void ToggleOnBootUpAuto();

  // ---- from the native side ----
  void CallbackPush_SUC(const std::string& token);
  void CallbackPush_FAIL(const std::string& /*text*/) {}
  bool ReceiveMessage(std::string_view method, const engine::MessageArgument& argument) override;

  // The registration of a package from the table's bytes; none without a row.
  static std::optional<Registration> LoadChannelConfig(const std::string& packageName);
  static std::string PushLogPath();
  // The push log stays small: each text of an entry is written up to
  // kPushLogTextMaxBytes (cut at a character's start, "..." after it), and an
  // entry that would take the file past kPushLogMaxBytes is not written (one
  // warning per run). An entry the disk cannot take whole is left out (one
  // warning per run). The notification itself keeps its whole text.
  static constexpr std::size_t kPushLogTextMaxBytes = 256;
  static constexpr std::uintmax_t kPushLogMaxBytes = 256 * 1024;
  const std::string& PackageName();
  bool pushDisabled() const { return pushDisabled_; }

  static void ResetForTests();

 private:
  engine::Routine RegisterWhenTablesStand();
  void InitPush();
  // True when the call reached the bridge.
  bool CallBridge(std::string_view method, const NativeArgs& args);
  NativeObject* GetBridge();
  void WritePushLog(const std::string& text);
  static void DeletePushLog();

  bool logDisabled_ = false;
  bool logFullWarned_ = false;
  bool logWriteWarned_ = false;  // an entry the disk could not take was said once
  bool pushDisabled_ = false;
  bool initialized_ = false;
  std::string packageName_;
  static inline NativeObject* bridgeObject_ = nullptr;
};

}  // namespace sdk
