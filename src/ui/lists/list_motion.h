#pragma once
// The press, rest and snap tracking that the fixed-size and the grouped
// recycling lists share. Each frame the list's update tells it whether a
// press on the list is held (a press counts only when it lands on the
// list's own rectangle; one that begins elsewhere is ignored until it is
// lifted), and its late update asks whether the content has come to rest
// after a press and, with the snap on, moves the content one smoothing step
// so that its nearest shown child sits on the content's start position.
// Motion and start position are kept in the space of the content's parent
// (the list's view), so that only scrolling counts as motion.
#include <cstdint>

#include "engine/math/math.h"
#include "engine/ui/ui.h"

namespace ui {

class ListMotion {
 public:
  // The axes a snap moves (the lists' LerpType values).
  enum class Axes : std::int32_t { Horizontal = 0, Vertical = 1, Grid = 2 };

  // Before the first frame: the content's start position is the snap point.
  void Start(const engine::RectTransform* content);
  // The update's press tracking; true on the first frame of a press on `area`.
  bool TrackPress(const engine::RectTransform* area);
  bool isPressed() const { return isPressed_; }
  bool touchedSinceStop() const { return touchedSinceStop_; }

  struct Rest {
    bool stopped = false;  // the content came to rest after a press: report it
    std::int32_t nearest = -1;  // child index of the shown child nearest the snap point
  };
  // The late update: motion since the last frame, the nearest shown child
  // (inactive pooled objects do not count), the rest report and the snap.
  Rest LateStep(engine::RectTransform* content, engine::ScrollRect* scroll, bool canLerp, Axes axes);

 private:
  bool isPressed_ = false;
  bool notPressed_ = false;
  bool ignoredPress_ = false;
  bool touchedSinceStop_ = false;
  engine::Vector3 lastContentPos_{0.0f};   // the content's local position at the last late update
  engine::Vector3 startContentPos_{0.0f};  // the snap point, in the view's space
};

}  // namespace ui
