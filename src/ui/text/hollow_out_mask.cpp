#include "ui/text/hollow_out_mask.h"

#include <algorithm>

#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"

namespace ui {
namespace {
bool Same(const engine::Vector2& a, const engine::Vector2& b) {
  const engine::Vector2 d = a - b;
  return d.x * d.x + d.y * d.y < 1e-10f;
}
bool IsZero(const engine::Vector2& v) { return Same(v, engine::Vector2(0.0f)); }
}  // namespace

engine::Rect HollowOutMask::Hole() const {
  return engine::Rect{m_HoleMin.x, m_HoleMin.y, m_HoleMax.x - m_HoleMin.x, m_HoleMax.y - m_HoleMin.y};
}

void HollowOutMask::SetTarget(engine::RectTransform* target) {
  m_bAutoRefresh = target != nullptr;
  m_Target = engine::Ref<engine::RectTransform>(target);
  RefreshHole(true);
}

void HollowOutMask::Update() {
  if (m_bAutoRefresh && m_Target) RefreshHole(false);
}

void HollowOutMask::SetHole(const engine::Vector2& min, const engine::Vector2& max) {
  if (Same(min, m_HoleMin) && Same(max, m_HoleMax)) return;
  m_HoleMin = min;
  m_HoleMax = max;
  SetAllDirty();
}

void HollowOutMask::RefreshHole(bool markWithoutHole) {
  engine::RectTransform* target = m_Target.get();
  const engine::Vector3 s = target ? target->localScale() : engine::Vector3(0.0f);
  if (!target || glm::dot(s, s) < 1e-10f) {
    SetHole(engine::Vector2(0.0f), engine::Vector2(0.0f));
    if (markWithoutHole) SetAllDirty();
    return;
  }
  engine::Vector3 corners[4];
  target->GetWorldCorners(corners);
  engine::Vector2 lo(transform()->InverseTransformPoint(corners[0]));
  engine::Vector2 hi = lo;
  for (const engine::Vector3& c : corners) {
    const engine::Vector2 p(transform()->InverseTransformPoint(c));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Clamped to the mask's rect: a target reaching past the mask's edge
  // opens the mask to that edge, no further.
  const engine::Rect r = GetPixelAdjustedRect();
  lo = glm::clamp(lo, r.min(), r.max());
  hi = glm::clamp(hi, r.min(), r.max());
  if (hi.x <= lo.x || hi.y <= lo.y) lo = hi = engine::Vector2(0.0f);
  SetHole(lo, hi);
}

void HollowOutMask::OnPopulateMesh(engine::VertexHelper& vh) {
  if (IsZero(m_HoleMin) && IsZero(m_HoleMax)) {
    Graphic::OnPopulateMesh(vh);
    return;
  }
  vh.Clear();
  const engine::Color32 c = engine::Color32::FromColor(color);
  const engine::Rect r = GetPixelAdjustedRect();
  const float left = r.xMin(), right = r.xMax(), bottom = r.yMin(), top = r.yMax();
  const engine::Vector2 points[8] = {{left, top},           {right, top},         {right, bottom},
                                     {left, bottom},        {m_HoleMin.x, m_HoleMax.y}, {m_HoleMax.x, m_HoleMax.y},
                                     {m_HoleMax.x, m_HoleMin.y}, {m_HoleMin.x, m_HoleMin.y}};
  for (const engine::Vector2& p : points) {
    engine::UIVertex v = engine::UIVertex::simpleVert;
    v.position = engine::Vector3(p, 0.0f);
    v.color = c;
    vh.AddVert(v);
  }
  vh.AddTriangle(4, 0, 1);
  vh.AddTriangle(4, 1, 5);
  vh.AddTriangle(5, 1, 2);
  vh.AddTriangle(5, 2, 6);
  vh.AddTriangle(6, 2, 3);
  vh.AddTriangle(6, 3, 7);
  vh.AddTriangle(7, 3, 0);
  vh.AddTriangle(7, 0, 4);
}

bool HollowOutMask::IsRaycastLocationValid(const engine::Vector2& screen, const engine::Camera* eventCamera) const {
  if (!IsHollowEvent || !m_Target) return true;
  if (IsZero(m_HoleMin) && IsZero(m_HoleMax)) return true;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screen, eventCamera, local))
    return true;
  return !Hole().Contains(local);
}

}  // namespace ui
