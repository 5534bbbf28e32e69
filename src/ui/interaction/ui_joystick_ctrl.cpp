#include "ui/interaction/ui_joystick_ctrl.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "script/util.h"
#include "ui/interaction/joystick_axes.h"
#include "ui/tween/ui_tween_color.h"

namespace ui {

namespace {
constexpr float kFadeStartAlpha = 0.15f;
constexpr float kPi = 3.1415927f;
constexpr float kRimTolerance = 1e-4f;

void SetAxes(const engine::Vector3& direction, float power) {
  JoystickAxes::SetAxis("Horizontal", direction.x * power / 100.0f);
  JoystickAxes::SetAxis("Vertical", direction.z * power / 100.0f);
}
}  // namespace

void UI_Joystick_Ctrl::InitParts() {
  if (engine::Image* bg = Image_Bg.get(this)) {
    m_BgTrans = engine::Ref<engine::Transform>(bg->transform());
    auto* box = gameObject()->GetComponent<engine::BoxCollider>();
    if (!box) box = gameObject()->AddComponent<engine::BoxCollider>();
    m_BoxCollider = engine::Ref<engine::BoxCollider>(box);
    engine::Transform* parent = bg->transform()->parent();
    if (auto* rect = parent ? dynamic_cast<engine::RectTransform*>(parent) : nullptr) {
      const engine::Rect r = rect->rect();
      box->set_size(engine::Vector3(r.width, r.height, 0.0f));
    }
  }
  if (engine::Image* fg = Image_Fg.get(this)) m_FgTrans = engine::Ref<engine::Transform>(fg->transform());
  if (engine::Image* point = Image_Point.get(this)) m_PointRect = engine::Ref<engine::RectTransform>(point->rectTransform());
}

void UI_Joystick_Ctrl::SetImage(engine::Image* bg, engine::Image* fg, engine::Image* point) {
  Image_Bg.set(bg);
  Image_Fg.set(fg);
  Image_Point.set(point);
  InitParts();
}

void UI_Joystick_Ctrl::Awake() {
  InitParts();
  FadeImage(Image_Bg.get(this), 0.0f, 0.0f, m_HideTime);
  FadeImage(Image_Fg.get(this), 0.0f, 0.0f, m_HideTime);
  if (engine::Image* point = Image_Point.get(this)) point->gameObject()->SetActive(false);
  m_UICamera = engine::Ref<engine::Camera>(script::Util::GetUICamera());
}

void UI_Joystick_Ctrl::OnEnable() {
  CreatePanRecognizer();
  // The new recognizer's pans are new: the next drag takes its own finger.
  ForgetDragFinger();
  // A drag that a disable cut off ends when its fingers that are still down
  // lift (the new recognizer never saw them begin, so no pan ends for them);
  // with its fingers lifted while disabled it waits for the next drag's end.
  cutFingers_ &= HeldFingers();
}

void UI_Joystick_Ctrl::OnDisable() {
  const std::shared_ptr<gestures::GkPanRecognizer> carrier = dragRecognizer_.lock();
  if (m_IsTouching && carrier && carrier == m_PanRecognizer) {
    cutFingers_ = 0;
    for (const auto& t : carrier->trackedTouches)
      if (t && t->fingerId >= 0 && t->fingerId < 32) cutFingers_ |= 1u << t->fingerId;
  }
  RemovePanRecognizer();
  // The drag's state stays (knob, images, Direction, Power): only the end of
  // a later drag resets it. But a joystick that takes no touches steers
  // nothing, so the axes the movement reads go to zero.
  if (m_IsTouching) SetAxes(engine::Vector3(0.0f), 0.0f);
}

void UI_Joystick_Ctrl::CreatePanRecognizer() {
  if (m_PanRecognizer) return;
  m_PanRecognizer = std::make_shared<gestures::GkPanRecognizer>(kMinPanCm);
  m_PanRecognizer->MoveIsCheckStationary = true;
  m_PanRecognizer->gestureRecognizedEvent.Add<&UI_Joystick_Ctrl::OnPanRecognized>(this);
  m_PanRecognizer->gestureCompleteEvent.Add<&UI_Joystick_Ctrl::OnPanComplete>(this);
  gestures::GestureKit::addGestureRecognizer(m_PanRecognizer);
}

void UI_Joystick_Ctrl::RemovePanRecognizer() {
  if (!m_PanRecognizer) return;
  m_PanRecognizer->gestureRecognizedEvent.Remove<&UI_Joystick_Ctrl::OnPanRecognized>(this);
  m_PanRecognizer->gestureCompleteEvent.Remove<&UI_Joystick_Ctrl::OnPanComplete>(this);
  if (gestures::GestureKit::existing()) gestures::GestureKit::removeGestureRecognizer(m_PanRecognizer);
  m_PanRecognizer.reset();
}

bool UI_Joystick_Ctrl::BeganOverOtherUI(const gestures::GkPanRecognizer& r) const {
  if (!r.isOnUI) return false;
  // What lies under the finger where the drag began, not the pan's UI
  // object: that is the event system's selected object first, and a button
  // tapped once stays selected, wherever the next drag begins.
  const engine::GameObject* over = gestures::GkAbstractGestureRecognizer::TopUIElementAt(r.startPoint());
  return over && !over->transform()->IsChildOf(transform());
}

bool UI_Joystick_Ctrl::BgLocal(const engine::Vector2& screen, engine::Vector2& local) const {
  engine::Transform* bg = m_BgTrans.get();
  auto* rect = bg ? dynamic_cast<engine::RectTransform*>(bg) : nullptr;
  if (!rect) return false;
  engine::Vector3 world;
  if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screen, m_UICamera.get(), world))
    return false;
  local = engine::Vector2(bg->InverseTransformPoint(world));
  return true;
}

void UI_Joystick_Ctrl::MoveBg(const engine::Vector2& by) {
  engine::Transform* bg = m_BgTrans.get();
  if (!bg) return;
  bg->SetLocalPosition(bg->localPosition() + engine::Vector3(by, 0.0f));
  if (engine::BoxCollider* box = m_BoxCollider.get()) box->set_center(box->center() + engine::Vector3(by, 0.0f));
}

void UI_Joystick_Ctrl::ForgetDragFinger() {
  dragFinger_ = -1;
  fingerLost_ = false;
}

const gestures::GkTouch* UI_Joystick_Ctrl::DragFinger(const gestures::GkPanRecognizer& r) {
  if (dragFinger_ < 0)
    for (const auto& t : r.trackedTouches)
      if (t) {
        dragFinger_ = t->fingerId;
        break;
      }
  for (const auto& t : r.trackedTouches)
    if (t && t->fingerId == dragFinger_) return t.get();
  return nullptr;
}

void UI_Joystick_Ctrl::OnPanRecognized(gestures::GkPanRecognizer& r) {
  // The drag is this recognizer's now: the end of its pan ends it.
  dragRecognizer_ = m_PanRecognizer;
  cutFingers_ = 0;
  // The drag's finger lifted before the others: the rest of this pan is
  // theirs, and they steer nothing.
  if (fingerLost_) return;
  if (!m_IsTouching) ignoring_ = BeganOverOtherUI(r);
  if (ignoring_) return;
  // The drag follows its own finger, not the middle of every finger the
  // pan takes: a second finger down elsewhere moves neither knob nor base.
  const gestures::GkTouch* finger = DragFinger(r);
  if (!finger) {
    fingerLost_ = true;
    if (m_IsTouching) EndDrag();
    return;
  }
  const engine::Vector2 at = finger->position;
  // A screen that changed its size under a held drag has laid the canvas
  // out anew: the background, placed under the finger in its parent's
  // units, stands elsewhere on the screen now, and the still finger would
  // read as a push away from it. The finger where it is starts the drag
  // again (the images stay as they are).
  const bool resized = m_IsTouching && (engine::Screen::width() != dragScreenWidth_ ||
                                        engine::Screen::height() != dragScreenHeight_);
  dragScreenWidth_ = engine::Screen::width();
  dragScreenHeight_ = engine::Screen::height();
  if ((!m_IsTouching || resized) && m_eMode != JoystickModeEnum::JME_Fix) PlaceBgUnder(at);
  if (!m_IsTouching) {
    FadeImage(Image_Bg.get(this), kFadeStartAlpha, 1.0f, m_HideTime);
    FadeImage(Image_Fg.get(this), kFadeStartAlpha, 1.0f, m_HideTime);
    FadeImage(Image_Point.get(this), kFadeStartAlpha, 1.0f, m_HideTime);
    m_IsTouching = true;
  }
  // The knob follows the pan's own touch, not whatever pointer moved last.
  UpdateKnob(at);
}

void UI_Joystick_Ctrl::PlaceBgUnder(const engine::Vector2& screen) {
  engine::Vector2 d;
  if (!BgLocal(screen, d)) return;
  // The offset is in the background's own space; its parent moves it by
  // the same amount when the background is not scaled or turned.
  engine::Transform* bg = m_BgTrans.get();
  const engine::Vector3 world = bg->TransformPoint(engine::Vector3(d, 0.0f));
  const engine::Transform* parent = bg->parent();
  const engine::Vector3 inParent = parent ? parent->InverseTransformPoint(world) : world;
  MoveBg(engine::Vector2(inParent - bg->localPosition()));
}

void UI_Joystick_Ctrl::UpdateKnob(const engine::Vector2& screen) {
  engine::Vector2 v;
  if (!BgLocal(screen, v)) return;
  const float len = glm::length(v);
  const float radius = Radius();
  // A finger that a trailing background left on the rim reads as on the rim
  // in the next frames, though the screen conversions put it a hair inside.
  const bool beyond = len > 0.0f && len >= radius * (1.0f - kRimTolerance);
  if (beyond) {
    if (m_eMode == JoystickModeEnum::JME_Follow && len > radius) MoveBg(v * ((len - radius) / len));
    v *= radius / len;
  }
  if (engine::Transform* fg = m_FgTrans.get()) fg->SetLocalPosition(engine::Vector3(v, 0.0f));
  // On the rim the knob is the radius away, whatever the rounding of v.
  const float r = beyond ? radius : glm::length(v);
  if (engine::Image* point = Image_Point.get(this)) {
    if (v.x == 0.0f || v.y == 0.0f) {
      point->gameObject()->SetActive(false);
    } else if (engine::RectTransform* pr = m_PointRect.get()) {
      pr->SetSizeDelta(engine::Vector2(r, pr->sizeDelta().y));
      pr->SetLocalEulerAngles(engine::Vector3(0.0f, 0.0f, std::atan2(v.y, v.x) * 180.0f / kPi - 180.0f));
      if (!point->gameObject()->activeSelf()) point->gameObject()->SetActive(true);
    }
  }
  ReportMove(v, r);
}

void UI_Joystick_Ctrl::ReportMove(const engine::Vector2& v, float r) {
  const float len = glm::length(v);
  const engine::Vector2 n = len > 0.0f ? v / len : engine::Vector2(0.0f);
  m_Direction = engine::Vector3(n.x, m_Direction.y, n.y);
  // A stick of no radius holds its knob on the centre: a zero offset.
  const float radius = Radius();
  m_Power = radius > 0.0f ? r * 100.0f / radius : 0.0f;
  SetAxes(m_Direction, m_Power);
  if (OnJoystickMoveFunc) {
    const auto fn = OnJoystickMoveFunc;
    fn(m_Direction, m_Power);
  }
}

void UI_Joystick_Ctrl::OnPanComplete(gestures::GkPanRecognizer&) {
  if (m_IsTouching) EndDrag();
  ignoring_ = false;
  ForgetDragFinger();
}

void UI_Joystick_Ctrl::EndDrag() {
  m_IsTouching = false;
  if (engine::Transform* fg = m_FgTrans.get()) fg->SetLocalPosition(engine::Vector3(0.0f));
  m_Direction = engine::Vector3(0.0f);
  SetAxes(m_Direction, m_Power);
  FadeImage(Image_Bg.get(this), kFadeStartAlpha, 0.0f, m_HideTime);
  FadeImage(Image_Fg.get(this), kFadeStartAlpha, 0.0f, m_HideTime);
  if (engine::Image* point = Image_Point.get(this)) point->gameObject()->SetActive(false);
}

std::uint32_t UI_Joystick_Ctrl::HeldFingers() {
  std::uint32_t held = 0;
  for (const engine::Touch& t : engine::Input::touches())
    if (t.fingerId >= 0 && t.fingerId < 32 && t.phase != engine::TouchPhase::Ended &&
        t.phase != engine::TouchPhase::Canceled)
      held |= 1u << t.fingerId;
  return held;
}

void UI_Joystick_Ctrl::Update() {
  // A pan that the gesture kit dropped without its end (a third finger, a
  // cancelled touch) ends the drag here.
  if (!m_IsTouching) {
    cutFingers_ = 0;
    if ((ignoring_ || fingerLost_ || dragFinger_ >= 0) &&
        (!m_PanRecognizer || m_PanRecognizer->trackedTouches.empty())) {
      ignoring_ = false;
      ForgetDragFinger();
    }
    return;
  }
  if (cutFingers_ != 0) {
    cutFingers_ &= HeldFingers();
    if (cutFingers_ == 0) {
      EndDrag();
      return;
    }
  }
  // Only the recognizer that carried the drag can drop it: a drag that a
  // disable cut off waits for the end of the next one.
  const std::shared_ptr<gestures::GkPanRecognizer> carrier = dragRecognizer_.lock();
  if (carrier && carrier == m_PanRecognizer &&
      carrier->state() != gestures::GkGestureRecognizerState::RecognizedAndStillRecognizing) {
    EndDrag();
    ForgetDragFinger();
  }
}

void UI_Joystick_Ctrl::FadeImage(engine::Image* image, float from, float to, float duration) {
  if (!image) return;
  if (duration == 0.0f) duration = 0.001f;
  engine::Color a = image->color, b = image->color;
  a.a = from;
  b.a = to;
  UiTweenColor::Begin(image->gameObject(), a, b, duration, 0.0f);
}

}  // namespace ui
