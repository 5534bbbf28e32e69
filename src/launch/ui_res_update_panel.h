#pragma once
// The update screen: the view on the root of the built-in template
// "UIPrefab/UI_ResUpdate_Panel" that stands in front of the launch from the
// connection to the file server to the hand-over to the login screen. The
// resource update module opens it and starts its connection routine; the
// routines here only sequence the launch (launcher Connect, first-run
// preparation, launcher Download, the framework's entry object, the
// privacy wait, the login hand-over). Every other part of the launch only
// shows its progress through it: state, two text lines, progress bar.
//
// Headless, each change of a text line is also written to the log
// ("[ResUpdate] <line> | <second line>") so that a person watching the
// console sees the launch go by in the screen's own texts.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"
#include "launch/resource_update_module.h"

namespace engine {
class Text;
class Slider;
class Button;
class Image;
class Sprite;
}  // namespace engine

namespace launch {

class UI_ResUpdate_Panel_Update : public engine::Behaviour {
 public:
  static constexpr const char* kTemplatePath = "UIPrefab/UI_ResUpdate_Panel";
  static constexpr int kConnectingTextId = 104;
  static constexpr int kClearCacheTextId = 109;
  static constexpr int kLoadingTextId = 205;
  // Built-in resource folder of the loading pictures.
  static constexpr const char* kLoadingImgPath = "LoadingImg";
  // The tween of the connection step: to 0.9 over one second, then to 1.
  static constexpr float kConnectTweenSeconds = 1.0f;
  static constexpr float kConnectTweenTarget = 0.9f;
  static constexpr float kFinishTweenSeconds = 0.1f;

  // Template references, resolved by child name when the screen wakes.
  std::vector<engine::Ref<engine::GameObject>> m_RootObjs;
  engine::Ref<engine::GameObject> m_BlackBG;
  static inline bool UseBlackBG = false;
  engine::Ref<engine::Text> Text_LoadingDescribe;
  engine::Ref<engine::Text> Text_LoadingSpeed;
  engine::Ref<engine::Slider> Slider_ProcessBar;
  engine::Ref<engine::GameObject> m_ObjProcessBar;
  engine::Ref<engine::Text> Text_LoadingFileName;
  engine::Ref<engine::Button> Button_ResetCache;
  engine::Ref<engine::Text> Text_ResetCache;
  engine::Ref<engine::GameObject> Node_LoadingImg;
  engine::Ref<engine::Image> Image_Loading;
  engine::Ref<engine::Button> Button_LoadingImg;
  std::array<engine::Ref<engine::Button>, 2> Button_Jump;
  std::array<engine::Ref<engine::Text>, 2> Text_Jump;
  // The two links: the client configuration's defaults until the group's
  // debug file replaces them (SetLoadingImageState).
  std::array<std::string, 2> m_JumpUrls;
  std::array<int, 2> m_JumpTextIds = {209, 210};
  int m_ShowJumpButtonType = 0;
  float m_ShowNextLoadingImgTime = 2.0f;

  UI_ResUpdate_Panel_Update();
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // ---- what the launch shows ----
  void ChangeState(UIResUpdateStateEnum state);
  UIResUpdateStateEnum CurState() const { return m_CurState; }
  void SetText(const std::string& describe, const std::string& detail, const std::string& unused = std::string());
  void SetProcessBar(float value);
  float ProcessBar() const;
  void SetProcessBarShow(bool show, bool unused = false);
  void SetLoadingImageState(int showJumpButtonType, const std::string& url1, const std::string& url2,
                            int intervalSeconds);
  void StartPlayLoadingImage(bool keepInterval);
  void PausePlayLoadingImage();
  bool IsPlayingLoadingImage() const { return m_IsPlayingLoadingImg; }
  // Shows the next picture of the cycle (nothing while paused or empty).
  void ShowNextLoadingImage();
  // Shows the first picture (numbered 0 or below), when there is one.
  void ShowFirstLoadingImage();
  // The loaded pictures, their cycle (indices into them) and the first one.
  const std::vector<std::shared_ptr<engine::Sprite>>& LoadingSprites() const { return m_LoadingSprites; }
  const std::vector<int>& LoadingImgOrder() const { return m_LoadingImgOrder; }
  int FirstLoadingImgIndex() const { return m_FirstLoadingImgIndex; }
  void SetShowJumpButton(bool show);
  void RefreshJumpTexts();
  void SetRootObjsActive(bool active);

  // Starts the connection routine. A connection routine still running from
  // an earlier start is stopped first: two would race through the launch.
  void StartConnectServer();
  // Runs the download-and-start routine again on its own.
  void StartReDownload();
  // Closes the screen through the panel manager (its template stays loaded).
  void CloseUI();

  // ---- inspection ----
  bool ConnectRunning() const { return connect_.running(); }

  // Registers the component kind for templates. Idempotent.
  static void Register();

 private:
  engine::Routine ConnectServerRoutine();
  engine::Routine ConnectStepRoutine();
  engine::Routine DownloadAndStartRoutine();
  engine::Routine ShowLoginRoutine();
  engine::Routine ReDownloadRoutine();
  engine::Routine TweenBar(float to, float seconds, std::shared_ptr<bool> finished);
  void OnClickButton(engine::GameObject* clicked);
  void LoadLoadingImages();
  void LogLines();

  UIResUpdateStateEnum m_CurState = UIResUpdateStateEnum::None;
  std::vector<int> m_LoadingImgOrder;
  int m_FirstLoadingImgIndex = -1;
  std::vector<std::shared_ptr<engine::Sprite>> m_LoadingSprites;
  bool m_LoadingSpritesLoaded = false;
  int m_NextLoadingImgIndex = 0;
  bool m_IsPlayingLoadingImg = false;
  double m_LastLoadingImgTime = 0.0;
  engine::RoutineHandle connect_;
  engine::RoutineHandle barTween_;
  std::string loggedLine_;
};

}  // namespace launch
