/*
 * Formats the game time into text_ on each GUI call and draws it with the style that Awake
 * prepares.
 */
#include "demos/clock.h"

#include <cstdio>
#include <locale>

#include "engine/core/time.h"

namespace demos {

void Clock::Format(float seconds, std::string& out) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(seconds));
  // The mark comes from the global C++ locale, which can differ from the C locale that snprintf
  // follows.
  const char point = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
  for (int i = 0; i < n; ++i)
    if (buf[i] == '.') buf[i] = point;
  // A negative n means snprintf failed and gives empty text. The longest finite float takes 43
  // characters, so n stays within the buffer.
  out.assign(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

void Clock::Awake() {
  labelStyle_.fontSize = 30;
  engine::GUIStyleState normal;
  normal.textColor = engine::Color(0.0f, 1.0f, 1.0f, 1.0f);
  labelStyle_.normal = normal;
}

void Clock::OnGUI() {
  Format(engine::Time::time(), text_);
  engine::GUI::Label(labelRect_, text_, labelStyle_);
}

}  // namespace demos
