#pragma once
// The tutorial's highlight overlay: on a UI rectangle holding a tutorial
// layout (a proxy and a block rectangle, a darkening mask with a hole, a
// click forwarder and an arrow carrier, all direct children), it darkens
// the screen around a target, keeps the proxy (and, for a target in its own
// hierarchy, the block) over it while it moves, puts the arrow beside one of
// its sides or corners, forwards taps on the forwarder to the target, looks
// for an object by name or path with a delay and a time limit, copies
// objects under a parent and runs delayed script calls. The scripts hear of
// it through FindAction (a search ended: the object, or nothing when the
// time ran out), EventAction (a forwarded tap was handled) and
// AnyClickAction (a press and release anywhere).
//
// A search's time limit counts the game time that passed while it looked
// (time spent while a scene switch loads and the delay before the report
// are not counted); a limit of 0 or less ends it at its first failed look.
// A found object that is destroyed before it is reported is looked for
// again. A new search replaces the one running. Searches and delayed calls
// end when the overlay's object is deactivated; the one-second refresh of
// the highlight goes on until the overlay is destroyed or the next SetTarget
// restarts it. Whether the target shares the overlay's hierarchy (which
// chooses how it is placed) is read at every placement, so a target moved
// into or out of it while shown is placed where it stands; a target of the
// scene behind its camera is left where it was last placed until it is in
// front again. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"
#include "engine/ui/canvas.h"
#include "lua/ref.h"

namespace ui {
class EventForward;
class HollowOutMask;
}  // namespace ui

namespace story {

enum class ElementSide : std::int32_t {
  Top = 0, RightTop = 1, Right = 2, RightBottom = 3, Bottom = 4, LeftBottom = 5, Left = 6, LeftTop = 7
};

class TutorialHelper final : public engine::Behaviour {
 public:
  static constexpr float kPollSeconds = 0.025f;
  static constexpr float kRefreshSeconds = 1.0f;

  lua::LuaFunction FindAction;
  lua::LuaFunction AnyClickAction;
  lua::LuaFunction EventAction;

  // The layout's parts (paths below the overlay in its template).
  engine::UiRef<engine::RectTransform> m_transProxy;
  engine::UiRef<engine::RectTransform> m_transBlock;
  engine::UiRef<ui::HollowOutMask> m_hollowMask;
  engine::UiRef<ui::EventForward> m_forward;
  engine::UiRef<engine::Transform> m_arrowParent;
  engine::Vector2 m_arrowOffset{35.0f, 25.0f};

  // Highlights the target (nothing at all for a missing one); passThrough
  // lets a touch inside the hole reach what lies beneath the mask.
  void SetTarget(engine::RectTransform* target, bool passThrough);
  // Shows the arrow on that side of the proxy and keeps it there every frame.
  void ArrowFollow(ElementSide side);
  // Takes the arrow back to the centre and forgets the target.
  void ReleaseFollow();
  // Starts a search for the active object at the name or path; a search
  // still running stops without reporting.
  void FindGameObject(std::string_view path, float delay, float timeout, bool skipActive);
  // Taps on the forwarder go to the object; the first one it handles reports.
  // Without a (live) object to forward to, the forwarder's surface takes no
  // taps: through the hole of a pass-through highlight they reach the
  // control beneath.
  void ForwardEvent(engine::GameObject* object);
  // Calls the function once after that many seconds of game time.
  void Wait(float seconds, lua::LuaFunction function);
  // Copies each active object named (skipping names that match nothing) under the parent.
  void CoypBatch(const std::vector<std::string>* names, engine::Transform* parent);
  static void CopyObject(const engine::GameObject* source, engine::Transform* parent);

  // Where the arrow stands for a side: beside the proxy, in the overlay's space.
  engine::Vector3 GetArrowPosition(ElementSide side) const;
  // The arrow's offset from the centre of a box of that half size.
  static engine::Vector2 GetSideOffset(ElementSide side, const engine::Vector2& halfSize, const engine::Vector2& gap);

  engine::RectTransform* HighlightTarget() const { return m_highlightTarget.get(); }
  bool SameRoot() const { return m_sameRoot; }
  bool Following() const { return m_following; }
  bool PointerDown() const { return m_pointerDown; }
  ElementSide ArrowSide() const { return m_arrowSide; }
  const std::string& FindPath() const { return m_findPath; }

  void OnEnable() override;
  void Update() override;
  ~TutorialHelper() override;

 private:
  // The forwarder's success action: the helper alone, so that it lives in
  // std::function's own room (setting and copying it take no memory). The
  // helper takes it back from the forwarder when it goes (see the
  // destructor), so the pointer never outlives the helper's memory.
  struct ForwardSuccess {
    TutorialHelper* helper;
    void operator()() const {
      if (helper->IsAlive()) helper->OnForwardSuccess();
    }
  };

  void RefreshHighlight();
  void PlaceHighlight(bool positionOnly);
  void PlaceInSameRoot(engine::RectTransform& target, bool positionOnly);
  void PlaceThroughScreen(engine::RectTransform* target, bool positionOnly);
  void OnForwardSuccess();
  // The forwarder's surface takes taps only while it has a target to hand
  // them to; otherwise a tap that the mask lets through the hole goes on to
  // what lies beneath.
  void SyncForwardSurface();
  engine::Routine RefreshRoutine();
  // Looks for m_findPath (a new search stops this one before it changes it).
  engine::Routine FindRoutine(float delay, float timeout, bool skipActive);
  engine::Routine WaitRoutine(float seconds, lua::LuaFunction function);
  // Takes the game time since `mark` off the remaining time; true (after
  // calling FindAction with nothing) when none is left.
  bool ConsumeFindTime(double& remaining, double& mark);

  const engine::WaitForSeconds m_pollWait{kPollSeconds};
  std::string m_findPath;
  // The forwarder that ForwardEvent gave the success action to.
  engine::Ref<ui::EventForward> m_forwardedTo;
  bool m_sameRoot = false;
  ElementSide m_arrowSide = ElementSide::Top;
  engine::Ref<engine::RectTransform> m_highlightTarget;
  bool m_following = false;
  bool m_pointerDown = false;
  // The one-second refresh of the highlight's size and hole; it runs while the
  // overlay is hidden too, until the helper goes or the next SetTarget.
  engine::RoutineRunner m_refreshRunner{"TutorialHelper"};
  engine::RoutineHandle m_refresh;
  engine::RoutineHandle m_find;
};

}  // namespace story
