// What the platform's SDKs send the client: a scenario of native callbacks
// (the --sdk-scenario file, a JSON array) played to its receivers frame by
// frame, and the input's text itself as the text of every callback the SDK
// receiver and the push service take (sign-in, sign-out, pay result, VIP
// information, initialisation, exit, device token). A callback that does
// not decode is refused by the receiver; nothing escapes it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/message_receiver.h"
#include "fuzz_target.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/sdk_scenario.h"
#include "sdk/platform/vask_sdk_mgr.h"
#include "sdk/sdk_manager.h"
#include "sdk/services/sdk_push_service.h"

namespace {

constexpr const char* kCallbacks[] = {"NotifyInitFinish", "NotifyLogin",   "NotifyLogout",   "NotifyRelogin",
                                      "NotifyVipInfo",    "NotifyExitGame", "NotifyPayResult"};

void Frames(int n) {
  for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60);
}

}  // namespace

ZQ_FUZZ_TARGET(sdk_messages) {
  static const bool folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "zq_fuzz_sdk_messages";
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    return true;
  }();
  (void)folder;
  engine::ResetWorld();
  sdk::SDKManager::Instance();
  sdk::NativeSdkStandIn::AutoAnswer = false;
  const std::string text(zq_fuzz::AsText(data, size));

  // The scenario, its delays kept short so that every callback arrives.
  std::vector<sdk::SdkScenario::Entry> entries;
  std::string error;
  if (sdk::SdkScenario::Parse(text, entries, error)) {
    int frames = 2;
    for (auto& e : entries) {
      e.delay = std::min(e.delay, 2);
      frames += e.delay + 1;
    }
    sdk::SdkScenario::Play(std::move(entries));
    Frames(std::min(frames, 200));
  }
  // The text as every callback's.
  for (const char* method : kCallbacks) sdk::NativeSdkStandIn::Send(method, text);
  Frames(2);
  engine::GameObject* push = engine::GameObject::Create("PushMgr", true);
  push->AddComponent<sdk::SDKPushService>();
  for (const char* method : {"CallbackPush_SUC", "CallbackPush_FAIL"})
    (void)engine::SendMessage(*push, method, std::string_view(text));
  sdk::SdkScenario::ResetForTests();
  engine::ResetWorld();
  return 0;
}
