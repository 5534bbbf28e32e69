#pragma once
// A countdown on the server clock, written into the text on its object in
// one of twelve formats: numbers separated by ":" or each followed by its
// localised unit word (interface texts 16 to 19: second, minute, hour, day).
// The remaining time is computed from a fixed end time every frame, so the
// count keeps in step however frames come; the text changes once a server
// second, the progress goes to a script function at most every 100 ms, and
// the end calls a script function once.
#include <cstdint>
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"
#include "lua/ref.h"

namespace ui {

class CountDownTimer : public engine::Behaviour {
 public:
  enum class TimerFormat {
    Second, SecondMinute, SecondHour, SecondDay, Minute, MinuteHour, MinuteDay, Hour, HourDay, Day,
    SecondDayChinese, SecondDayShort
  };
  enum class TimeType { Second, Minute, Hour, Day, DayChinese };

  bool isChinese = false;
  lua::LuaFunction OnTimerFinished;
  lua::LuaFunction OnTimerProgressUpdated;
  TimerFormat timeFormat = TimerFormat::SecondHour;

  void StartTimer(std::int32_t seconds, std::int32_t finishArg);
  // Shows the time and stops the count (no callback).
  void SetTime(std::int32_t seconds);
  void PauseTimer() { running_ = false; }
  std::int32_t GetSavedTime() const { return remainingSeconds_; }
  void SetSelf(lua::LuaTable self) { selfTable_ = std::move(self); }

  // The text of t seconds in the current format and word style.
  std::string FormatTime(std::int32_t t);
  bool running() const { return running_; }
  float progress() const { return progress_; }
  // The unit word: with isChinese the localised word, else ":" between
  // numbers and nothing after the last (DayChinese is always the word).
  std::string UnitWord(TimeType unit, bool last) const;

  void Update() override;

 private:
  engine::Text* TextComponent();
  void Show(std::int32_t seconds);
  void ReportProgress(float value);

  std::int32_t finishArg_ = 0;
  std::int32_t totalSeconds_ = 3600;
  std::uint64_t endTime_ = 0;
  std::int32_t remainingSeconds_ = 0;
  std::int64_t remainingMs_ = 0;
  bool running_ = false;
  std::uint64_t starts_ = 0;  // counts StartTimer calls (an end callback may start a new count)
  engine::Ref<engine::Text> textComponent_;
  lua::LuaTable selfTable_;
  float progress_ = 0.0f;
  std::uint64_t shownSecond_ = 0;
  std::uint64_t lastProgressTick_ = 0;
  std::string timeBuilder_;
};

}  // namespace ui
