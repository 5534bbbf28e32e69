/*
 * Checks a list's layout number through its HeldSetting and words the error line for a refused
 * one.
 */
#include "ui/lists/list_settings.h"

#include <cmath>
#include <cstdio>

namespace ui {

std::string ListNumberText(float v) {
  if (std::isnan(v)) return "nan";
  char out[32];
  // %g keeps six significant digits, so even -1.17549e-38 takes 12 characters and fits the buffer.
  std::snprintf(out, sizeof out, "%g", static_cast<double>(v));
  return out;
}

float HeldListSetting(engine::HeldSetting& held, float asked, float most, float fallback, const char* owner,
                      const std::string& name, const char* what) {
  return held.Usable(asked, most, fallback, [&] {
    return std::string("[") + owner + "] " + name + ": its " + what + " of " + ListNumberText(asked) + ", out of " +
           ListNumberText(-most) + " to " + ListNumberText(most) + ", is taken as " + ListNumberText(fallback);
  });
}

}  // namespace ui
