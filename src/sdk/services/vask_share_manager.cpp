#include "sdk/services/vask_share_manager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "assets/file_util.h"
#include "assets/resource_manager.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/texture2d.h"
#include "engine/resources/resources.h"
#include "sdk/platform/native_bridge.h"

namespace sdk {

void ShareSdk::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<ShareSdk, engine::ConvertingFields>("ShareSdk", [](auto&, auto&) {});
  });
}

int ShareSdk::ShowShareMenu(const ShareContent& content, float x, float y) {
  Shown s;
  s.content = content;
  s.x = x;
  s.y = y;
  std::error_code ec;
  s.imageWritten = std::filesystem::exists(content.imagePath, ec);
  if (s.imageWritten) s.imageBytes = std::filesystem::file_size(content.imagePath, ec);
  // What a person (or a check from outside) reads to see the file was there
  // when the menu was asked for.
  engine::Debug::Log("[Share] the share menu is asked for with " + content.imagePath + " (" +
                     (s.imageWritten ? std::to_string(s.imageBytes) + " bytes" : std::string("missing")) + ")");
  shown.push_back(std::move(s));
  return static_cast<int>(shown.size());
}

std::string VaskShareManager::ScreenShotPath() {
  return engine::Application::persistentDataPath() + "/" + kFileName;
}

void VaskShareManager::Awake() {
  ShareSdk::Register();
  StartRoutine(LoadShareTemplate());
}

engine::Routine VaskShareManager::LoadShareTemplate() {
  // The manager is made with the client, before the resource update has
  // brought the bundles; they stand once the script layer has started.
  co_await engine::WaitUntil{[] { return core::GameManager::initialize; }};
  engine::Ref<VaskShareManager> self(this);
  templateLoadId_ = assets::ResourceManager::LoadPrefabAsync(kTemplate, [self](const assets::AssetPtr& asset) {
    if (VaskShareManager* m = self.get()) m->OnShareTemplateLoaded(asset);
  });
}

void VaskShareManager::OnDestroy() {
  if (templateLoadId_ == 0) return;
  shareComponent_ = {};
  shareObject_ = {};
  assets::ResourceManager::CloseCallBack(templateLoadId_);
  assets::ResourceManager::ReleaseResource(kTemplate);
}

void VaskShareManager::OnShareTemplateLoaded(const std::shared_ptr<engine::Asset>& asset) {
  auto tpl = std::dynamic_pointer_cast<engine::TemplateAsset>(asset);
  engine::GameObject* instance = tpl ? engine::Object::Instantiate(tpl->get()) : nullptr;
  if (!instance) {
    shareObject_ = {};
    engine::Debug::LogError("[Share] the ShareManager template did not come: sharing is unavailable");
    return;
  }
  SetUpShareObject(instance);
}

void VaskShareManager::SetUpShareObject(engine::GameObject* instance) {
  shareObject_ = engine::Ref<engine::GameObject>(instance);
  instance->SetName(shareReceiverName);
  instance->transform()->SetParent(transform(), true);
  instance->transform()->SetLocalPosition({0.0f, 0.0f, 0.0f});
  ShareSdk* sdk = instance->GetComponent<ShareSdk>();
  shareComponent_ = engine::Ref<ShareSdk>(sdk);
  if (!sdk) {
    engine::Debug::LogError("[Share] the ShareManager template has no sharing component");
    return;
  }
  engine::Ref<VaskShareManager> self(this);
  sdk->shareHandler = [self](int requestId, int state, int platform) {
    if (VaskShareManager* m = self.get()) m->OnShareResultHandler(requestId, state, platform);
  };
}

void VaskShareManager::OpenSomeChange(const std::vector<std::int32_t>* hiddenPlatforms, const std::string& text,
                                      std::function<void()> beforeCapture, std::function<void()> afterCapture) {
  if (!hiddenPlatforms) return;
  ShareContent content;
  content.text = text;
  content.imagePath = ScreenShotPath();
  content.contentType = 2;
  content.hiddenPlatforms.reserve(hiddenPlatforms->size());
  for (std::int32_t id : *hiddenPlatforms) {
    content.hiddenPlatforms.push_back(std::to_string(id));
    engine::Debug::Log("隐藏的平台id为:" + std::to_string(id));
  }
  StartRoutine(CaptureScreen(std::move(content), std::move(beforeCapture), std::move(afterCapture)));
}

namespace {

// The script's after-capture callback, run once: by the routine after its
// shot, or, when the routine is stopped before it (the manager destroyed in
// the frame of the request, its object put out of play), as the routine's
// frame goes, so that what the script hid for the shot comes back.
class AfterCaptureOnce {
 public:
  explicit AfterCaptureOnce(std::function<void()> fn) : fn_(std::move(fn)) {}
  AfterCaptureOnce(const AfterCaptureOnce&) = delete;
  AfterCaptureOnce& operator=(const AfterCaptureOnce&) = delete;
  ~AfterCaptureOnce() {
    if (!fn_) return;
    engine::Debug::Log("[Share] the share was stopped before its shot: nothing is shared");
    try {
      Run();
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[Share] the after-capture callback failed: ") + e.what());
    }
  }
  void Run() {
    std::function<void()> fn = std::move(fn_);
    fn_ = nullptr;
    if (fn) fn();
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

engine::Routine VaskShareManager::CaptureScreen(ShareContent content, std::function<void()> beforeCapture,
                                                std::function<void()> afterCaptureFn) {
  AfterCaptureOnce afterCapture(std::move(afterCaptureFn));
  if (beforeCapture) beforeCapture();
  co_await engine::EndOfFrame{};
  {
    // The screen is read a strip of rows at a time, each strip's rows
    // written to the file before the next is read, before anything else runs.
    std::string why, failure;
    const bool written = assets::TryWritePngAtomic(
        content.imagePath,
        [&](const engine::PngSink& sink) {
          const bool ok = engine::RenderTargets::WriteScreenToPNG(sink);
          if (!ok) failure = engine::RenderTargets::failure();
          return ok;
        },
        why);
    if (!written) {
      const std::string& reason = failure.empty() ? why : failure;
      engine::Debug::LogError("[Share] cannot write " + content.imagePath + (reason.empty() ? "" : " (" + reason + ")") +
                              ": nothing is shared");
      // What the script hid for the shot comes back all the same.
      afterCapture.Run();
      co_return;
    }
  }
  afterCapture.Run();
  ShareSdk* sdk = shareComponent_.get();
  if (!sdk) {
    engine::Debug::LogWarning("[Share] the share menu has not arrived yet: the share is refused");
    co_return;
  }
  sdk->ShowShareMenu(content, 100.0f, 100.0f);
}

void VaskShareManager::OnShareResultHandler(int /*requestId*/, int state, int /*platform*/) {
  switch (state) {
    case 1: engine::Debug::Log("分享成功"); break;
    case 2: engine::Debug::Log("分享失败"); break;
    case 3: engine::Debug::Log("分享操作被取消"); break;
    default: break;
  }
}

void VaskShareManager::EditorImpl(engine::GameObject* receiver) {
  try {
    if (!receiver) throw std::invalid_argument("no receiver");
    NativeBridge::GetStatic("com.zq.share.ShareUtils", "instance").Call(
        "Init", {receiver->name(), std::string("OnShareCallback")});
  } catch (const std::exception& e) {
    std::printf("%s Exception caught.\n", e.what());
  }
}

}  // namespace sdk
