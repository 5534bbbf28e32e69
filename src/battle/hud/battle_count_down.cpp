#include "battle/hud/battle_count_down.h"

#include <charconv>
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
  // saw, so the start itself marks the one to take off.
  if ((m_currentTime < c || starting_) && m_countNumber > std::numeric_limits<int>::min()) --m_countNumber;
  starting_ = false;
  m_currentTime = c;
  if (m_countNumber < 0) return;
  engine::Text* text = GetComponent<engine::Text>();
  if (!text) return;
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, m_countNumber);
  text->AssignText(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace battle
