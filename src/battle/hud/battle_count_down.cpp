#include "battle/hud/battle_count_down.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>

#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "engine/ui/graphics.h"

namespace battle {

void BattleCountDown::SetStartTime(int seconds) {
  // Saturated: a start at the largest count still counts down.
  m_countNumber = seconds < std::numeric_limits<int>::max() ? seconds + 1 : seconds;
  starting_ = true;
}

void BattleCountDown::Update() {
  const double fixed = engine::Time::fixedTimeAsDouble();
  const int c = fixed < std::numeric_limits<int>::max() ? static_cast<int>(std::ceil(fixed))
                                                        : std::numeric_limits<int>::max();
  // A fresh component's first frame sees a later second than 0 and takes
  // the start's one off; a restarted one may stand on the second it last
  // saw, so the start itself marks the one to take off. Past that, every
  // whole second the clock passed since the last frame takes one off: a
  // long frame (a load's hitch) passes several, and the count keeps in step
  // with the clock.
  std::int64_t off = 0;
  if (starting_ || m_currentTime == 0)
    off = (m_currentTime < c || starting_) ? 1 : 0;
  else if (m_currentTime < c)
    off = static_cast<std::int64_t>(c) - m_currentTime;
  const bool wasShown = m_countNumber >= 0;
  m_countNumber = static_cast<int>(std::max<std::int64_t>(static_cast<std::int64_t>(m_countNumber) - off,
                                                          std::numeric_limits<int>::min()));
  starting_ = false;
  m_currentTime = c;
  // A count that ran out within the frame's seconds still shows its 0.
  if (m_countNumber < 0 && !(wasShown && off > 1)) return;
  engine::Text* text = GetComponent<engine::Text>();
  if (!text) return;
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::max(m_countNumber, 0));
  text->AssignText(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace battle
