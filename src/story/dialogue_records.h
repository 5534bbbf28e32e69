#pragma once
// The records of the dialogue frame: one loaded stage (its id, its flag for
// the scripts and the step entries of its table row), one step entry, and
// the enumerations that the scripts share with the client.
#include <cstdint>
#include <optional>
#include <vector>

namespace story {

// Game conditions that scripts report to the current stage; they move no stage.
enum class eConditionType : std::int32_t {
  CT_NONE = 0,
  CT_BATTLE_BEGIN = 1,
  CT_BATTLE_END = 2,
  CT_BATTLE_NUM = 3,
  CT_BATTLE_END_RETURN_TOWN = 4,
  CT_COUNT = 5,
};

// The kinds of dialogue action the scripts carry out (the client reads none).
enum class eDSActionType : std::int32_t {
  AT_NONE = 0,
  AT_ENTRANCE = 1,
  AT_DEPARTURE = 2,
  AT_DIALOGUE = 3,
  AT_ANIMATION = 4,
  AT_NUM = 5,
};

// One loaded stage row.
struct DStageInfo {
  std::int32_t StageID = 0;
  std::int32_t DoNotOperating = 0;
  // The row's "step_index" entries in table order; none without the column.
  std::optional<std::vector<std::int32_t>> DStepInfoObjList;
};

// One step entry: the entry itself (handed whole to the scripts) and the
// step it belongs to (its last two decimal digits).
struct DStepInfo {
  std::int32_t stage_id = 0;
  std::int32_t step_index = 0;
  std::int32_t step_id = 0;
};

// A button of a step, for the scripts' own data.
struct DStepBtnInfo {
  std::int32_t btn_type = 0;
  std::int32_t btn_string_id = 0;
  std::int32_t btn_to = 0;
};

}  // namespace story
