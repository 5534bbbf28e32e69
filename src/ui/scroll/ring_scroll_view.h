#pragma once
// The ring carousel: 3D pages standing in a ring in the world, seen through
// the main camera. A horizontal swipe (the gesture kit's pan) turns the ring
// by one page: every page glides at once into its neighbour's place
// (ScrollViewItem). A tap (the gesture kit's tap, a ray from the main
// camera) on the page in front reports it. The front page is the page
// nearest the main camera. Scripts name the pages in ring order, put one in
// front, turn the ring and hear of the front page when a turn starts and
// ends (CenterFunc) and when it is tapped (ClickFunc).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/held_setting.h"
#include "engine/objects/component.h"
#include "lua/ref.h"
#include "ui/scroll/scroll_view_item.h"
#include "ui/scroll/slide_type.h"

namespace gestures {
class GkTapRecognizer;
class GkPanRecognizer;
}  // namespace gestures

namespace ui {

class RingScrollView : public engine::Behaviour {
 public:
  enum class DraggerType : std::int32_t { Horizontal = 0, Vertical = 1 };
  enum class MatPropertyType : std::int32_t { Float = 0, ColorSame = 1 };

  DraggerType dragType = DraggerType::Horizontal;
  float dragOffset = 3.0f;  // cm a touch travels before it is a pan
  float playTime = 0.3f;    // unscaled seconds after which a turn counts as ended
  // The reach of playTime as a turn is timed with it: a length of no
  // number, endless or past it is taken as 0.3 s, with one error line for
  // each number.
  static constexpr float kMostPlayTime = 1.0e6f;
  std::int32_t centerIndex = -1;
  lua::LuaFunction CenterFunc;  // (front page, finished, centerIndex)
  lua::LuaFunction ClickFunc;   // (front page)
  float tapMaxDuration = 0.5f;
  float tapMaxMoveCm = 5.0f;

  // Takes the children of these names as the pages in ring order, links
  // the ring, allows turns and turns it at once so that page frontIndex
  // stands in front. A turn under way ends first, its pages on their slots.
  void InitScroll(const std::vector<std::string>& names, std::int32_t frontIndex);
  void StartSliding(SlideType direction);
  engine::GameObject* GetCenterObj();
  void SetPageGrayState(const std::string& pageName, bool gray);
  void HideColliders() { SetCollidersEnabled(false); }
  void ShowColliders() { SetCollidersEnabled(true); }
  void set_CanSlide(bool on) { canSlide_ = on; }

  // ---- state (tests) ----
  bool isSliding() const { return isSliding_; }
  bool isPanning() const { return isPanning_; }
  const std::vector<engine::Ref<ScrollViewItem>>& pages() const { return scrollViewItems_; }
  // The gesture handlers (the recognizers call them).
  void OnTap(gestures::GkTapRecognizer& tap);
  void OnPanRecognized(gestures::GkPanRecognizer& pan);
  void OnPanComplete(gestures::GkPanRecognizer& pan);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void FindCenter();
  void ArrangeRing(std::int32_t frontIndex);
  void AddTapRecognizer();
  void AddPanRecognizer();
  void RemoveTapRecognizer();
  void RemovePanRecognizer();
  void SetCollidersEnabled(bool enabled);
  void EndTurn();
  void ReportCenter(bool finished);
  float PlayTime();

  std::vector<engine::Ref<ScrollViewItem>> scrollViewItems_;
  bool canSlide_ = false;
  bool isSliding_ = false;
  float slideElapsed_ = 0.0f;
  std::shared_ptr<gestures::GkTapRecognizer> tapRecognizer_;
  std::shared_ptr<gestures::GkPanRecognizer> panRecognizer_;
  bool isPanning_ = false;
  engine::HeldSetting playTimeHeld_;
};

}  // namespace ui
