#pragma once
// Marker on panel elements that follow the real screen edges when a panel
// is fitted into a 2:1 area on a wider screen (set in the object templates).
#include "engine/objects/component.h"

namespace script {

enum class AllScreenAlignment { NONE = 0, LEFT = 1, RIGHT = 2, LEFT_AND_RIGHT = 3 };

class AutoAdjustAllScreen : public engine::Behaviour {
 public:
  AllScreenAlignment Align = AllScreenAlignment::NONE;
};

}  // namespace script
