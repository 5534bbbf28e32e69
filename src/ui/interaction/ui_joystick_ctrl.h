#pragma once
// The on-screen joystick: a background, a knob and a direction pointer
// stretched from the background's centre to the knob. A pan of the gesture
// kit (anywhere on the screen, not over other UI) moves the knob; the
// joystick reports a unit direction on the horizontal plane (x, 0, z) and a
// power of 0 to 100 on every pan frame, and writes Direction × Power / 100
// into JoystickAxes ("Horizontal" = x, "Vertical" = z), which the player's
// movement and the scripts read. The mode decides whether the background
// stays, jumps under the finger when a drag starts, or also trails a finger
// beyond the radius. When the drag ends, or the gesture kit abandons it,
// the knob goes back, the direction and the axes go to zero (the power
// keeps its last value) and the images fade out. A drag keeps to the finger
// it began with (the first the pan took): a second finger down elsewhere
// (the other thumb on a button) joins the pan but does not move the knob
// or the background, and when the drag's own finger lifts first the drag
// ends there; the finger left down steers nothing until its pan is over. A
// screen that changes its size under a held drag starts it again where the
// finger is (a base that follows the finger goes under it). Disabled during a drag,
// it keeps the drag's state and zeroes only the axes; the drag ends when
// its fingers lift after the joystick is enabled again, or, lifted while it
// was disabled, with the end of the next drag. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace engine {
class BoxCollider;
class Camera;
class Image;
}  // namespace engine

namespace gestures {
class GkPanRecognizer;
class GkTouch;
}

namespace ui {

class UI_Joystick_Ctrl : public engine::Behaviour {
 public:
  enum class JoystickModeEnum { JME_Fix = 0, JME_Free = 1, JME_Follow = 2 };

  // Called with (Direction, Power) on every report.
  std::function<void(const engine::Vector3&, float)> OnJoystickMoveFunc;
  JoystickModeEnum m_eMode = JoystickModeEnum::JME_Follow;
  float m_HideTime = 0.5f;  // seconds of every fade
  engine::UiRef<engine::Image> Image_Bg;
  engine::UiRef<engine::Image> Image_Fg;
  engine::UiRef<engine::Image> Image_Point;
  float m_Radium = 80.0f;  // the knob's farthest distance, in the background's units

  const engine::Vector3& Direction() const { return m_Direction; }
  float Power() const { return m_Power; }
  // m_Radium as the knob keeps to it: a script's radius below 0, or of no
  // number, is none.
  float Radius() const { return m_Radium > 0.0f ? m_Radium : 0.0f; }
  bool isTouching() const { return m_IsTouching; }
  // Sets the three images and reads their transforms again.
  void SetImage(engine::Image* bg, engine::Image* fg, engine::Image* point);
  // The recognizer while the joystick is enabled (tests drive it).
  gestures::GkPanRecognizer* panRecognizer() const { return m_PanRecognizer.get(); }

  // Moves the knob to a screen position as a pan frame does and reports.
  void UpdateKnob(const engine::Vector2& screen);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static constexpr float kMinPanCm = 0.1f;

 private:
  void InitParts();
  void CreatePanRecognizer();
  void RemovePanRecognizer();
  void OnPanRecognized(gestures::GkPanRecognizer& r);
  void OnPanComplete(gestures::GkPanRecognizer& r);
  // The end of a drag: knob home, direction and axes zero, images out.
  void EndDrag();
  void ReportMove(const engine::Vector2& v, float r);
  // The background-local point under a screen point.
  bool BgLocal(const engine::Vector2& screen, engine::Vector2& local) const;
  void MoveBg(const engine::Vector2& by);
  // Moves the background so that its centre lies under a screen point.
  void PlaceBgUnder(const engine::Vector2& screen);
  static void FadeImage(engine::Image* image, float from, float to, float duration);
  // Whether the drag began over UI that is not the joystick's own.
  bool BeganOverOtherUI(const gestures::GkPanRecognizer& r) const;
  // The touch of the drag's finger among the pan's (the first it tracks
  // when the pan has none yet); null when that finger has lifted.
  const gestures::GkTouch* DragFinger(const gestures::GkPanRecognizer& r);
  // The next pan's drag takes its own finger again.
  void ForgetDragFinger();
  // The fingers down now, one bit per finger id below 32.
  static std::uint32_t HeldFingers();

  engine::Ref<engine::Camera> m_UICamera;
  engine::Ref<engine::Transform> m_BgTrans;
  engine::Ref<engine::Transform> m_FgTrans;
  engine::Ref<engine::RectTransform> m_PointRect;
  engine::Ref<engine::BoxCollider> m_BoxCollider;
  bool m_IsTouching = false;
  bool ignoring_ = false;  // the present drag began over other UI
  int dragFinger_ = -1;    // the finger of the present pan's drag (-1: none yet)
  bool fingerLost_ = false;  // that finger lifted while the pan goes on
  // The screen's size at the drag's last pan frame.
  int dragScreenWidth_ = 0;
  int dragScreenHeight_ = 0;
  engine::Vector3 m_Direction{0.0f};
  float m_Power = 0.0f;
  std::shared_ptr<gestures::GkPanRecognizer> m_PanRecognizer;
  // The recognizer whose pan moved the knob last.
  std::weak_ptr<gestures::GkPanRecognizer> dragRecognizer_;
  // The fingers of a drag that a disable cut off, while they stay down.
  std::uint32_t cutFingers_ = 0;
};

}  // namespace ui
