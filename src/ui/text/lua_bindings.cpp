#include "ui/text/lua_bindings.h"

#include <optional>
#include <string>

#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "lua/bind.h"
#include "lua/enum_check.h"
#include "lua/state.h"
#include "ui/text/caret_pos_recorder.h"
#include "ui/text/count_down_timer.h"
#include "ui/text/hollow_out_mask.h"
#include "ui/text/re_input_field.h"
#include "ui/text/shrink_text.h"
#include "ui/text/ui_char_limit.h"
#include "ui/text/ui_image_text.h"
#include "ui/text/ui_timer.h"

namespace ui {
namespace {

using engine::Text;

// The engine's text with what scripts measure of it: the preferred sizes.
void BindText(lua::State& s) {
  s.BindClass<Text>("Text")
      .Base<engine::Behaviour>()
      .Property("text", [](Text& t) { return t.text(); }, [](Text& t, std::string v) { t.set_text(std::move(v)); })
      .Property("fontSize", [](Text& t) { return t.fontSize; }, [](Text& t, int v) { t.fontSize = v; })
      .Property("lineSpacing", [](Text& t) { return t.lineSpacing; }, [](Text& t, float v) { t.lineSpacing = v; })
      .Property("supportRichText", [](Text& t) { return t.supportRichText; },
                [](Text& t, bool v) { t.supportRichText = v; })
      .Property("alignment", [](Text& t) { return static_cast<int>(t.alignment); },
                [](Text& t, int v) { t.alignment = static_cast<engine::TextAnchor>(v); })
      .Property("horizontalOverflow", [](Text& t) { return static_cast<int>(t.horizontalOverflow); },
                [](Text& t, int v) { t.horizontalOverflow = static_cast<engine::HorizontalWrapMode>(v); })
      .Property("verticalOverflow", [](Text& t) { return static_cast<int>(t.verticalOverflow); },
                [](Text& t, int v) { t.verticalOverflow = static_cast<engine::VerticalWrapMode>(v); })
      .Property("resizeTextForBestFit", [](Text& t) { return t.resizeTextForBestFit; },
                [](Text& t, bool v) { t.resizeTextForBestFit = v; })
      .Property("resizeTextMinSize", [](Text& t) { return t.resizeTextMinSize; },
                [](Text& t, int v) { t.resizeTextMinSize = v; })
      .Property("resizeTextMaxSize", [](Text& t) { return t.resizeTextMaxSize; },
                [](Text& t, int v) { t.resizeTextMaxSize = v; })
      .Property("preferredWidth", [](Text& t) { return t.preferredWidth(); })
      .Property("preferredHeight", [](Text& t) { return t.preferredHeight(); });
  s.BindClass<ShrinkText>("ShrinkText").Base<Text>().Property("VisibleLines", [](ShrinkText& t) {
    return t.VisibleLines();
  });
  s.BindClass<engine::RectTransform>("RectTransform")
      .Base<engine::Transform>()
      .Property("sizeDelta", [](engine::RectTransform& r) { return r.sizeDelta(); },
                [](engine::RectTransform& r, const engine::Vector2& v) { r.SetSizeDelta(v); })
      .Property("anchoredPosition", [](engine::RectTransform& r) { return r.anchoredPosition(); },
                [](engine::RectTransform& r, const engine::Vector2& v) { r.SetAnchoredPosition(v); })
      .Property("width", [](engine::RectTransform& r) { return r.rect().width; })
      .Property("height", [](engine::RectTransform& r) { return r.rect().height; });
}

void BindWidgets(lua::State& s) {
  s.BindClass<ReInputField>("ReInputField").Base<engine::InputField>();
  s.BindClass<CaretPosRecorder>("CaretPosRecorder")
      .Base<engine::Behaviour>()
      .Property("caretPosition", [](CaretPosRecorder& r) { return r.caretPosition; },
                [](CaretPosRecorder& r, int v) { r.caretPosition = v; })
      .Method("GetEmojiString", &CaretPosRecorder::GetEmojiString);
  s.BindClass<CountDownTimer>("CountDownTimer")
      .Base<engine::Behaviour>()
      .Method("StartTimer", &CountDownTimer::StartTimer)
      .Method("SetTime", &CountDownTimer::SetTime)
      .Method("PauseTimer", &CountDownTimer::PauseTimer)
      .Method("GetSavedTime", &CountDownTimer::GetSavedTime)
      .Method("SetSelf", [](CountDownTimer& c, std::optional<lua::LuaTable> t) { c.SetSelf(t ? *t : lua::LuaTable()); })
      .Property("OnTimerFinished", [](CountDownTimer& c) { return c.OnTimerFinished; },
                [](CountDownTimer& c, lua::LuaFunction f) { c.OnTimerFinished = std::move(f); })
      .Property("OnTimerProgressUpdated", [](CountDownTimer& c) { return c.OnTimerProgressUpdated; },
                [](CountDownTimer& c, lua::LuaFunction f) { c.OnTimerProgressUpdated = std::move(f); });
  s.BindClass<HollowOutMask>("HollowOutMask")
      .Base<engine::Behaviour>()
      .Method("SetTarget", [](HollowOutMask& m, engine::RectTransform* t) { m.SetTarget(t); })
      .Property("IsHollowEvent", [](HollowOutMask& m) { return m.IsHollowEvent; },
                [](HollowOutMask& m, bool v) { m.IsHollowEvent = v; })
      .StaticProperty("Sqrt2", [] { return HollowOutMask::Sqrt2; });
  s.BindClass<UICharLimit>("UICharLimit")
      .Base<engine::Behaviour>()
      .Method("SetCharLimit", &UICharLimit::SetCharLimit)
      .Method("OnEnable", &UICharLimit::OnEnable)
      .Property("CharLimit", [](UICharLimit& c) { return c.CharLimit; }, [](UICharLimit& c, int v) { c.CharLimit = v; });
  s.BindClass<UIImageText>("UIImageText")
      .Base<engine::Behaviour>()
      .Method("SetValue", [](UIImageText& t, const std::string& v) { t.SetValue(std::string_view(v)); })
      .Method("SetSprite", [](UIImageText& t, int id) { t.SetSprite(id); })
      .Property("RawImg", [](UIImageText& t) { return t.RawImg.get(&t); },
                [](UIImageText& t, engine::Image* img) { t.RawImg.set(img); });
  s.BindClass<UITimer>("UITimer")
      .Base<engine::Behaviour>()
      .Property("LeftTime", [](UITimer& t) { return t.LeftTime; }, [](UITimer& t, float v) { t.LeftTime = v; })
      .Property("AutoStart", [](UITimer& t) { return t.AutoStart; }, [](UITimer& t, bool v) { t.AutoStart = v; });
}

}  // namespace

void BindTextWidgets(lua::State& s) {
  BindText(s);
  BindWidgets(s);
}

void BindTextProbes(lua::State& s) {
  // The text as laid out: its lines, best fit's size, what is shown.
  s.BindClass<Text>("Text")
      .Property("lineCount", [](Text& t) { return t.layout().lineCount(); })
      .Property("fontSizeUsedForBestFit", [](Text& t) { return t.layout().fontSize(); })
      .Property("visibleCharacterCount", [](Text& t) { return t.layout().visibleCharacterCount(); })
      // The UTF-16 index of line i's first unit (from 0), -1 past the last line.
      .Method("LineStart",
              [](Text& t, int i) {
                const engine::TextLayout& l = t.layout();
                return i >= 0 && i < l.lineCount() ? l.lines()[static_cast<std::size_t>(i)].startCharIdx : -1;
              })
      .Method("CaretX", [](Text& t, int unit) { return t.layout().CaretX(unit); });
  // What the scene gives a countdown, and what it shows.
  s.BindClass<CountDownTimer>("CountDownTimer")
      .Property("isChinese", [](CountDownTimer& c) { return c.isChinese; },
                [](CountDownTimer& c, bool v) { c.isChinese = v; })
      .Property("timeFormat", [](CountDownTimer& c) { return static_cast<int>(c.timeFormat); },
                [](CountDownTimer& c, int v) {
                  // Another number would be a countdown that shows nothing.
                  using Format = CountDownTimer::TimerFormat;
                  c.timeFormat = lua::Checked<Format>(v, static_cast<int>(Format::Second),
                                                      static_cast<int>(Format::SecondDayShort),
                                                      "CountDownTimer.timeFormat");
                })
      .Property("progress", [](CountDownTimer& c) { return c.progress(); })
      .Method("FormatTime", &CountDownTimer::FormatTime)
      .Enum("TimerFormat", {{"Second", 0},
                            {"SecondMinute", 1},
                            {"SecondHour", 2},
                            {"SecondDay", 3},
                            {"Minute", 4},
                            {"MinuteHour", 5},
                            {"MinuteDay", 6},
                            {"Hour", 7},
                            {"HourDay", 8},
                            {"Day", 9},
                            {"SecondDayChinese", 10},
                            {"SecondDayShort", 11}});
}

}  // namespace ui
