#pragma once
// The carousel's turn directions.
#include <cstdint>

namespace ui {
enum class SlideType : std::int32_t { Left = 0, Right = 1, Up = 2, Down = 3 };
}  // namespace ui
