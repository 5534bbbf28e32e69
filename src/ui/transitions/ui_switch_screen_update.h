#pragma once
// The captured-screen switch: on request it renders the listed cameras once
// into a small render texture (last listed first, so the first, the UI
// camera, lies on top), puts the picture on the cut-screen object's material
// and shows it, with the door object, through a camera of its own that draws
// after every other; after `delay` the cut-screen clip plays, and when the
// clip and `holdTime` have also passed both are hidden, the camera is
// switched off and the caller's callback runs. The view underneath is
// rebuilt meanwhile.
//
// One host object "UI_SwitchScreen_Update" under the UI camera's parent
// serves the client; the templates ("Cut_Screen", "Door_201"), their clones,
// the show camera, the capture and the timers are class-wide. Transitions
// started while one runs run beside it, each with its own completion; the
// cover stays up until the last of them ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class Animation;
class Camera;
class GameObject;
class RenderTexture;
class SkinnedMeshRenderer;
class Texture2D;
}  // namespace engine

namespace ui {

class UI_SwitchScreen_Update : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "UI_SwitchScreen_Update";
  using Callback = std::function<void()>;

  std::vector<engine::Ref<engine::Camera>> m_CamToRenderList;
  int m_FilterMode = 1;  // bilinear
  std::int32_t m_Depth = 24;
  std::int32_t m_Height = 320;

  UI_SwitchScreen_Update();

  // The singleton on its host, made on first use.
  static UI_SwitchScreen_Update* Instance();
  // The templates' names, used by the next load of a template not held.
  static void SetPrefabName(const std::string& cutScreenName, const std::string& doorName);
  static const std::string& FirstPrefabName();
  static const std::string& SecondPrefabName();
  // Releases the transition's objects, its pending steps and the capture;
  // what a transition under way showed is hidden (the door, the show camera).
  static void ReleaseUI();
  // ReleaseUI, then gives back the templates and destroys the host at once
  // (the screen is uncovered; pending completions never run).
  static void ReleaseAll();

  void SetSwitchScreenParam(std::int32_t depth, std::int32_t height);
  void ClearCamera() { m_CamToRenderList.clear(); }
  void AddCamera(engine::Camera* cam);
  void SetBlackBGShow(bool show);
  // Captures now and starts the transition (also before the host's first
  // frame, or without a cut-screen object: it still ends and calls back).
  void DoCaptureAndPlay(float delay, float holdTime, bool hideBlackBG, Callback onFinished);
  void DelayCallLuaFunction(float delay, Callback func);

  // ---- what the transition holds -------------------------------------------
  static engine::Camera* ShowCamera();
  static std::shared_ptr<engine::RenderTexture> CaptureTexture();
  // The capture's pixels as a texture (for a person to look at, or a test).
  static std::shared_ptr<engine::Texture2D> CapturePicture();
  static engine::GameObject* CutScreenObject();
  static engine::GameObject* DoorObject();
  static engine::GameObject* BlackBG();
  float cutScreenAnimLength() const { return m_CutScreenAnimLength; }
  std::vector<engine::Camera*> Cameras() const;
  std::int32_t Depth() const { return m_Depth; }
  std::int32_t Height() const { return m_Height; }
  bool BlackBGShown() const;
  // Transitions started and not yet ended.
  bool Playing() const;

  void Start() override;
  void Update() override;

 private:
  struct PlayContext;
  void InitShowCamera();
  void CreateCutScreenObj();
  static void CreateDoorObj();
  // The screen's aspect (kept when the screen reports no size).
  void MeasureScreen();
  // The cut-screen scaled to cover the UI canvas, with the size margin.
  void FitCutScreen();
  std::shared_ptr<engine::RenderTexture> CaptureToRenderTexture();
  void PlaySwitch(float delay, float holdTime, bool hideBlackBG, Callback onFinished);
  void Wait(float delay, Callback fn);

  float m_SizeMargin = 1.0f;
  engine::Ref<engine::SkinnedMeshRenderer> m_CutScreenRenderer;
  engine::Ref<engine::Animation> m_CutScreenAnim;
  float m_CutScreenAnimLength = 0.0f;
  float m_ScreenAspect = 1.0f;
};

}  // namespace ui
