#pragma once
// The lists' words for a number they refuse: their layout settings held by
// engine::HeldSetting, and the item sizes of the variable-size list.
#include <string>

#include "engine/core/held_setting.h"

namespace ui {

// A number as the lists' error lines show it: "%g", and "nan" for no number
// whatever its sign bit (0/0 sets it on most machines).
std::string ListNumberText(float v);

// The setting as the list lays out with it: `asked` within -most..most, else
// `fallback`, with the error line "[OWNER] NAME: its WHAT of ASKED, out of
// -MOST to MOST, is taken as FALLBACK" once for each number refused.
float HeldListSetting(engine::HeldSetting& held, float asked, float most, float fallback, const char* owner,
                      const std::string& name, const char* what);

}  // namespace ui
