#pragma once
// A range of angles on one axis: lower bound, upper bound and half-width,
// plain 32-bit float arithmetic in whatever unit the caller uses (no wrap
// into a turn, no check that min <= max). The ring list keeps two: the arc
// it shows and the arc its content covers, sliding the second by its min.
#include <string>

namespace ui {

class AngleBounds {
 public:
  AngleBounds() = default;
  AngleBounds(float lower, float upper) { SetMinMax(lower, upper); }

  void SetMinMax(float lower, float upper) {
    m_max = upper;
    m_min = lower;
    m_extents = (upper - lower) * 0.5f;
  }
  float min() const { return m_min; }
  // Moves the range to start at v, keeping its width.
  void set_min(float v) {
    m_min = v;
    m_max = (m_extents + m_extents) + v;
  }
  void SetMin(float v) { set_min(v); }
  float max() const { return m_max; }
  // Moves the range to end at v, keeping its width.
  void set_max(float v) {
    m_max = v;
    m_min = v + m_extents * -2.0f;
  }
  void SetMax(float v) { set_max(v); }
  float extents() const { return m_extents; }
  // The half-width alone; the bounds stay where they are.
  void set_extents(float v) { m_extents = v; }
  float size() const { return m_extents + m_extents; }
  void set_size(float v) { m_extents = v * 0.5f; }
  float center() const { return m_min + m_extents; }

  // "AngleBounds: center[c],extents[e],min[a],max[b]", each number in the
  // general form of a float (up to seven significant digits).
  std::string ToString() const;

 private:
  float m_extents = 0.0f;
  float m_max = 0.0f;
  float m_min = 0.0f;
};

}  // namespace ui
