#include "ui/text/count_down_timer.h"

#include <algorithm>
#include <charconv>

#include "config/language_service.h"
#include "engine/math/math.h"
#include "engine/objects/gameobject.h"
#include "script/lua_helper.h"

namespace ui {
namespace {

void AppendNumber(std::string& out, std::int64_t n, bool pad) {
  char buf[24];
  if (pad && n >= 0 && n <= 9) out += '0';
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

engine::Text* CountDownTimer::TextComponent() {
  if (!textComponent_) textComponent_ = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
  return textComponent_.get();
}

void CountDownTimer::Show(std::int32_t seconds) {
  const std::string& t = FormatTime(seconds);
  if (engine::Text* text = TextComponent()) text->AssignText(t);
}

std::string CountDownTimer::UnitWord(TimeType unit, bool last) const {
  int id = 0;
  switch (unit) {
    case TimeType::Second: id = 16; break;
    case TimeType::Minute: id = 17; break;
    case TimeType::Hour: id = 18; break;
    case TimeType::Day:
    case TimeType::DayChinese: id = 19; break;
    default: return {};
  }
  if (isChinese || unit == TimeType::DayChinese)
    return config::LanguageService::Instance().GetFromFile(config::TextType::INTERFACE, id).value_or(std::string());
  return last ? std::string() : std::string(":");
}

std::string CountDownTimer::FormatTime(std::int32_t t) {
  std::string& b = timeBuilder_;
  b.clear();
  // Whole-second integer arithmetic throughout (divisions truncate toward
  // zero): the hours of a time just below a whole hour are never rounded up.
  const std::int64_t s = t;
  auto num = [&](std::int64_t n, bool pad) { AppendNumber(b, n, pad); };
  auto word = [&](TimeType u, bool last) { b += UnitWord(u, last); };
  switch (timeFormat) {
    case TimerFormat::Second: num(s, false), word(TimeType::Second, true); break;
    case TimerFormat::SecondMinute:
      num(s / 60, false), word(TimeType::Minute, false), num(s % 60, true), word(TimeType::Second, true);
      break;
    case TimerFormat::SecondHour:
      num(s / 3600, false), word(TimeType::Hour, false), num(s % 3600 / 60, true), word(TimeType::Minute, false);
      num(s % 60, true), word(TimeType::Second, true);
      break;
    case TimerFormat::SecondDay:
    case TimerFormat::SecondDayChinese:
      num(s / 86400, false), word(timeFormat == TimerFormat::SecondDay ? TimeType::Day : TimeType::DayChinese, false);
      num(s % 86400 / 3600, true), word(TimeType::Hour, false), num(s % 3600 / 60, true);
      word(TimeType::Minute, false), num(s % 60, true), word(TimeType::Second, true);
      break;
    case TimerFormat::Minute: num(s / 60, false), word(TimeType::Minute, true); break;
    case TimerFormat::MinuteHour:
      num(s / 3600, false), word(TimeType::Hour, false), num(s % 3600 / 60, true), word(TimeType::Minute, true);
      break;
    case TimerFormat::MinuteDay:
      num(s / 86400, false), word(TimeType::Day, false), num(s % 86400 / 3600, true), word(TimeType::Hour, false);
      num(s % 3600 / 60, true), word(TimeType::Minute, true);
      break;
    case TimerFormat::Hour: num(s / 3600, false), word(TimeType::Hour, true); break;
    case TimerFormat::HourDay:
      num(s / 86400, false), word(TimeType::Day, false), num(s % 86400 / 3600, true), word(TimeType::Hour, true);
      break;
    case TimerFormat::Day: num(s / 86400, false), word(TimeType::Day, true); break;
    case TimerFormat::SecondDayShort:
      if (s >= 86400) {
        num(s / 86400, false), word(TimeType::DayChinese, false), num(s % 86400 / 3600, true);
        word(TimeType::Hour, true);
      } else if (s >= 3600) {
        num(s / 3600, false), word(TimeType::Hour, false), num(s % 3600 / 60, true), word(TimeType::Minute, true);
      } else {
        num(s / 60, false), word(TimeType::Minute, false), num(s % 60, true), word(TimeType::Second, true);
      }
      break;
    default: break;
  }
  return b;
}

void CountDownTimer::StartTimer(std::int32_t seconds, std::int32_t finishArg) {
  remainingSeconds_ = seconds;
  finishArg_ = finishArg;
  totalSeconds_ = seconds;
  Show(seconds);
  shownSecond_ = script::LuaHelper::GetCurTime();
  lastProgressTick_ = script::LuaHelper::GetTickCount();
  endTime_ = shownSecond_ + static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds));
  running_ = true;
  ++starts_;
}

void CountDownTimer::SetTime(std::int32_t seconds) {
  remainingSeconds_ = seconds;
  Show(seconds);
  running_ = false;
}

void CountDownTimer::ReportProgress(float value) {
  if (!OnTimerProgressUpdated) return;
  if (selfTable_) (void)OnTimerProgressUpdated.Call(selfTable_, static_cast<double>(value));
  else (void)OnTimerProgressUpdated.Call(static_cast<double>(value));
}

void CountDownTimer::Update() {
  if (!running_) return;
  const std::uint64_t nowSecond = script::LuaHelper::GetCurTime();
  // The seconds left, held to the 32-bit range rather than wrapped into it:
  // a server clock that a time sync moved decades past the end (or before
  // the start) gives a count that has ended (or a long one), never some
  // seconds again.
  const auto left = static_cast<std::int64_t>(endTime_ - nowSecond);
  remainingSeconds_ = engine::SaturatedInt(left);
  const std::uint64_t nowMs = script::LuaHelper::GetTickCount();
  if (static_cast<float>(static_cast<double>(nowMs - lastProgressTick_) / 1000.0) > 0.1f) {
    lastProgressTick_ = nowMs;
    remainingMs_ = static_cast<std::int64_t>(endTime_ * 1000 - nowMs);
    // A count of no seconds is complete, not a division by zero. The
    // fraction is held to the count: a time sync that moves the server clock
    // back before the start (the end is fixed, so more than the count is
    // left) reports none done, never less; one that moves it past the end
    // reports the count done, never more.
    progress_ = totalSeconds_ > 0
                    ? std::clamp(1.0f - static_cast<float>(static_cast<double>(remainingMs_) / 1000.0) /
                                            static_cast<float>(totalSeconds_),
                                 0.0f, 1.0f)
                    : 1.0f;
    ReportProgress(progress_);
    // The report's script stopped the count (PauseTimer, SetTime): it is
    // stopped without an end, as from anywhere else.
    if (!running_) return;
  }
  if (nowSecond != shownSecond_) {
    shownSecond_ = nowSecond;
    Show(remainingSeconds_ > 0 ? remainingSeconds_ : 0);
  }
  if (remainingSeconds_ > 0) return;
  remainingSeconds_ = 0;
  Show(0);
  running_ = false;
  const std::uint64_t start = starts_;
  if (OnTimerFinished) {
    if (selfTable_) (void)OnTimerFinished.Call(selfTable_, finishArg_);
    else (void)OnTimerFinished.Call(finishArg_);
  }
  // The end callback started a new count: the progress is that count's now.
  if (starts_ != start) return;
  progress_ = 1.0f;
  ReportProgress(1.0f);
}

}  // namespace ui
