#pragma once
// The screen-switch overlay: its cached capture objects and the transition
// the scenes start through the shared instance ("UI_SwitchScreen_Update",
// found by name or made on the "UI" layer at (0, 0, 60)). A transition
// captures the listed cameras' image and plays it away over two stretches
// of real time, then calls its completion. ReleaseAll closes the overlay,
// destroys every cached capture and the instance's object.
//
// No image is drawn here: the captured cameras, the parameters, the two
// resource names and the black background's state are kept as data for the
// scenes and tests to read; the stretches run on the frame clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace ui {

class UI_SwitchScreen_Update : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "UI_SwitchScreen_Update";

  // Keeps a capture object until ReleaseAll.
  static void AddCapture(engine::GameObject* capture);
  static std::size_t CaptureCount();
  static void SetOpen(bool open);
  static bool IsOpen();
  static void ReleaseAll();

  // The shared instance (made on first use).
  static UI_SwitchScreen_Update* Instance();
  // The two resources the switch screen loads (shared by every instance).
  static void SetPrefabName(const std::string& first, const std::string& second);
  static const std::string& FirstPrefabName();
  static const std::string& SecondPrefabName();

  void SetSwitchScreenParam(std::int32_t depth, std::int32_t height);
  void SetBlackBGShow(bool show);
  void ClearCamera() { m_Cameras.clear(); }
  void AddCamera(engine::Camera* camera);
  // Starts a transition (a running one is replaced; its completion is not
  // called); `done` runs once both stretches have passed.
  void DoCaptureAndPlay(float first, float second, bool mode, std::function<void()> done);

  // ---- inspection ----------------------------------------------------------
  std::int32_t Depth() const { return m_Depth; }
  std::int32_t Height() const { return m_Height; }
  bool BlackBGShown() const { return m_BlackBGShow; }
  bool Playing() const { return m_Playing; }
  bool Mode() const { return m_Mode; }
  std::vector<engine::Camera*> Cameras() const;

  void Update() override;

 private:
  std::vector<engine::Ref<engine::Camera>> m_Cameras;
  std::int32_t m_Depth = 0;
  std::int32_t m_Height = 0;
  bool m_BlackBGShow = false;
  bool m_Playing = false;
  bool m_Mode = false;
  float m_Remaining = 0.0f;
  std::function<void()> m_Done;
};

}  // namespace ui
