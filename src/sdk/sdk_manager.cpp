#include "sdk/sdk_manager.h"

#include <memory>
#include <mutex>

#include "engine/gameobject.h"
#include "engine/object.h"
#include "engine/resets.h"

namespace sdk {

namespace {
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<SDKManager>& Slot() {
  static std::unique_ptr<SDKManager> s;
  return s;
}
// The hidden object that receives the SDK's events.
class SDKReceiver : public engine::Behaviour {};
}  // namespace

SDKManager& SDKManager::Instance() {
  std::lock_guard<std::mutex> l(Lock());
  if (!Slot()) {
    Slot() = std::make_unique<SDKManager>();
    engine::GameObject* go = engine::GameObject::Find("SDKManager");
    if (!go) {
      go = engine::GameObject::Create("SDKManager");
      engine::Object::DontDestroyOnLoad(go);
    }
    if (!go->GetComponent<SDKReceiver>()) go->AddComponent<SDKReceiver>();
  }
  return *Slot();
}

void SDKManager::Initialize() {
  loginRequested_ = false;
  loginCallbackData_.clear();
  isLogoutSucc = false;
  isSwitchAcc = false;
  reloginRequested_ = false;
  reloginReceived_ = false;
  logoutNoReply_ = false;
  initialized_ = true;
}

void SDKManager::ResetForTests() {
  std::lock_guard<std::mutex> l(Lock());
  Slot().reset();
  isLogoutSucc = false;
  isSwitchAcc = false;
}

namespace {
// The SDK session.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "sdk::SDKManager", engine::reset_rank::kWorld, [] { SDKManager::ResetForTests(); }};
}  // namespace

}  // namespace sdk
