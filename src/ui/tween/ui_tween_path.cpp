#include "ui/tween/ui_tween_path.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/transform.h"

namespace ui {

std::vector<engine::Vector3> UiTweenPath::BuildCRSplinePath(std::vector<engine::Vector3> p) {
  if (p.size() < 2) return p;
  const engine::Vector3 first = p.front(), last = p.back();
  const engine::Vector3 d = first - last;
  if (glm::dot(d, d) < 9.99999944e-11f) {
    const engine::Vector3 beforeLast = p[p.size() - 2];
    const engine::Vector3 second = p[1];
    p.insert(p.begin(), beforeLast);
    p.push_back(second);
  } else {
    const engine::Vector3 head = first + (first - p[1]);
    const engine::Vector3 tail = last + (last - p[p.size() - 2]);
    p.insert(p.begin(), head);
    p.push_back(tail);
  }
  return p;
}

engine::Vector3 UiTweenPath::CRSpline(const std::vector<engine::Vector3>& c, float t) {
  const int n = static_cast<int>(c.size()) - 3;
  if (n < 1) return c.empty() ? engine::Vector3(0.0f) : c.front();
  // The segment is picked before the cast: t far past either end (or no
  // number) stays on an end segment instead of being cast past an int.
  const float i = std::floor(t * static_cast<float>(n));
  const int k = i >= static_cast<float>(n - 1) ? n - 1 : i > 0.0f ? static_cast<int>(i) : 0;
  const float u = t * static_cast<float>(n) - static_cast<float>(k);
  const engine::Vector3 &a = c[k], &b = c[k + 1], &cc = c[k + 2], &d = c[k + 3];
  return 0.5f * ((-a + 3.0f * b - 3.0f * cc + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * cc - d) * (u * u) +
                 (cc - a) * u + 2.0f * b);
}

void UiTweenPath::Start() {
  controls_ = BuildCRSplinePath(path);
  if (!target) target = engine::Ref<engine::Transform>(transform());
}

void UiTweenPath::set_value(float v) {
  value_ = v;
  if (!target || controls_.size() < 4) return;
  const engine::Vector3 p = GetCRSPoint(v);
  if (isWorld) target->SetPosition(p);
  else target->SetLocalPosition(p);
}

void UiTweenPath::ApplyFactor(float f, bool) {
  set_value(rangeStart + (rangeEnd - rangeStart) * std::clamp(f, 0.0f, 1.0f));
}

}  // namespace ui
