#include "ui/tween/ui_tween_text.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace ui {

std::string UiTweenText::Format(double v, int digits) {
  digits = std::clamp(digits, 0, 15);
  const double scale = std::pow(10.0, digits);
  // Halves to even, as the number's rounding does.
  const double rounded = std::nearbyint(v * scale) / scale;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, rounded);
  // The default number format writes no trailing zeros.
  std::string s(buf);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

void UiTweenText::ApplyFactor(float f, bool) {
  if (!text_) text_ = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
  if (!text_) return;
  const double v = static_cast<double>(from()) * (1.0 - f) + static_cast<double>(to()) * f;
  text_->set_text(Format(v, digits));
}

}  // namespace ui
