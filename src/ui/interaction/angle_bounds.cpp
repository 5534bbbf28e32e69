/*
 * Formats a range as text, taking the centre from min plus half-width: bounds 10 and 30 give
 * center[20],extents[10],min[10],max[30].
 */
#include "ui/interaction/angle_bounds.h"

#include <cctype>
#include <cstdio>

namespace ui {

namespace {
std::string General(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  return buf;
}
}  // namespace

std::string AngleBounds::ToString() const {
  return "AngleBounds: center[" + General(center()) + "],extents[" + General(m_extents) + "],min[" + General(m_min) +
         "],max[" + General(m_max) + "]";
}

}  // namespace ui
