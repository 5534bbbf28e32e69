#pragma once
// The client's one-button hint box: empty title, the localised HINT text as
// content, the default captions, the OK icon, unique and stacked. Pressing OK
// closes the box, then runs onOk (when set).
#include <functional>

namespace ui {

void ShowHintBox(int hintId, std::function<void()> onOk = {});

}  // namespace ui
