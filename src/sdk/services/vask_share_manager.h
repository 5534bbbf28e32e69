#pragma once
// The share manager ("VaskShareManager"): the scripts share a picture of the
// screen with a line of text through the sharing SDK. A request captures the
// screen at the end of the frame (after every camera and the UI have drawn)
// into "ScreenShot.png" in the persistent folder, at the screen's size,
// releases the capture, runs the script's afterCapture, and only then opens
// the SDK's platform menu with that file, the text and the hidden platforms.
// The SDK's component comes with the template "ShareManager"; a request
// made before it has arrived still captures, and its share is refused with
// a log line. A request whose routine is stopped before its shot (the
// manager destroyed, its object put out of play) shares nothing and still
// runs afterCapture, once, as the routine goes. Share results are only
// logged. Main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/core/routine.h"
#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "lua/ref.h"

namespace sdk {

// The sharing SDK's content of one share.
struct ShareContent {
  std::string text;
  std::string imagePath;
  int contentType = 2;  // image
  std::vector<std::string> hiddenPlatforms;
};

// The sharing SDK's component (on the "ShareManager" template): shows its
// platform menu and reports each share's outcome to its result handler. Here
// the menu is the stand-in's: it keeps what it was asked to show, with
// whether the image file was there at that moment.
class ShareSdk : public engine::Behaviour {
 public:
  using ResultHandler = std::function<void(int requestId, int state, int platform)>;
  struct Shown {
    ShareContent content;
    float x = 0, y = 0;
    bool imageWritten = false;
    std::uintmax_t imageBytes = 0;
  };
  int ShowShareMenu(const ShareContent& content, float x, float y);
  ResultHandler shareHandler;
  std::vector<Shown> shown;
  static void Register();
};

class VaskShareManager : public core::Manager {
 public:
  static constexpr const char* kTemplate = "ShareManager";
  static constexpr const char* kFileName = "ScreenShot.png";
  static constexpr const char* shareReceiverName = "ShareSDK";

  void Awake() override;
  void OnDestroy() override;

  // The share request; a null list of hidden platforms does nothing.
  void OpenSomeChange(const std::vector<std::int32_t>* hiddenPlatforms, const std::string& text,
                      std::function<void()> beforeCapture, std::function<void()> afterCapture);
  // The share outcome: 1 "分享成功", 2 "分享失败", 3 "分享操作被取消"; others nothing.
  void OnShareResultHandler(int requestId, int state, int platform);
  // Hands the receiver's name to the SDK's native side; never throws.
  void EditorImpl(engine::GameObject* receiver);
  // The template's delivery; also the set-up from an object already made.
  void OnShareTemplateLoaded(const std::shared_ptr<engine::Asset>& asset);
  void SetUpShareObject(engine::GameObject* instance);

  static std::string ScreenShotPath();
  ShareSdk* shareComponent() const { return shareComponent_.get(); }
  int templateLoadId() const { return templateLoadId_; }

 private:
  engine::Routine LoadShareTemplate();
  engine::Routine CaptureScreen(ShareContent content, std::function<void()> beforeCapture,
                                std::function<void()> afterCapture);
  int templateLoadId_ = 0;
  engine::Ref<ShareSdk> shareComponent_;
  engine::Ref<engine::GameObject> shareObject_;
};

}  // namespace sdk
