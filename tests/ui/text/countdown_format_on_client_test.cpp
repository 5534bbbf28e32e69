// A countdown's format as its template gives it, in the client's own frame
// (tests/ui/client_frame.h): a countdown made under the running client's UI
// root from a template, its time set by the scripts. A format number that
// names none of the twelve (a typo, a damaged bundle) is refused with a
// warning naming the field and the number, and the countdown keeps the
// format it had, so the player still reads the time left.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "ui/client_frame.h"
#include "ui/text/count_down_timer.h"

namespace {

using engine::GameObject;
using Format = ui::CountDownTimer::TimerFormat;

class CountdownFormatOnClient : public ui_test::ClientFrame {};

// A countdown of that name and template format (a number as the template
// writes it), with its text, made under the UI root; none when the template
// does not read.
GameObject* Countdown(const std::string& name, const std::string& timeFormat) {
  const auto tpl = engine::Template::Parse(R"({"name": ")" + name + R"(", "rect": true, "layer": 5,
      "sizeDelta": [200, 40], "components": [{"type": "Text"}, {"type": "CountDownTimer", "timeFormat": )" +
                                               timeFormat + "}]}",
                                           "probe countdown");
  return tpl ? engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform()) : nullptr;
}

TEST_F(CountdownFormatOnClient, ACountdownTakesOnlyTheFormatsItHasAndAlwaysShowsTheTimeLeft) {
  struct Row {
    const char* value;
    Format kept;  // the format read back
    bool refused;
    const char* shown;  // 32949 seconds: 9 hours, 9 minutes and 9 seconds
  };
  for (const Row& row : {Row{"2", Format::SecondHour, false, "9:09:09"}, Row{"0", Format::Second, false, "32949"},
                         Row{"4", Format::Minute, false, "549"}, Row{"11", Format::SecondDayShort, false, "9:09"},
                         Row{"12", Format::SecondHour, true, "9:09:09"}, Row{"-1", Format::SecondHour, true, "9:09:09"},
                         Row{"99", Format::SecondHour, true, "9:09:09"}}) {
    SCOPED_TRACE(std::string("timeFormat ") + row.value);
    engine::LogCapture log;
    GameObject* go = Countdown("Probe_Countdown", row.value);
    ASSERT_NE(go, nullptr);
    auto* timer = go->GetComponent<ui::CountDownTimer>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->timeFormat, row.kept) << static_cast<int>(timer->timeFormat);
    EXPECT_EQ(log.Contains(engine::LogType::Warning,
                           std::string("\"timeFormat\" names no countdown format: ") + row.value),
              row.refused);
    Step();
    ASSERT_TRUE(Run("local go = GameObject.Find(\"" + go->name() + R"(")
      go:GetComponent("CountDownTimer"):SetTime(32949)
      shownTime = go:GetComponent("Text").text
    )"));
    EXPECT_EQ(String("shownTime"), row.shown);
    engine::Object::Destroy(go);
    Step();
  }
}

// The same from a script: a number that names none of the twelve formats
// (12, -1, a number past an int, a text) is that script's error, and the
// countdown keeps the format it had, so it still shows the time left.
TEST_F(CountdownFormatOnClient, AScriptsFormatNumberThatNamesNoneIsRefusedAndTheTimeLeftStillShows) {
  GameObject* go = Countdown("Probe_ScriptCountdown", "2");
  ASSERT_NE(go, nullptr);
  auto* timer = go->GetComponent<ui::CountDownTimer>();
  ASSERT_NE(timer, nullptr);
  Step();
  ASSERT_TRUE(Run("require('probe_bindings') probeCountdownObj = GameObject.Find(\"" + go->name() + R"(")
    probeCountdown = probeCountdownObj:GetComponent("CountDownTimer"))"));
  struct Row {
    const char* value;
    bool taken;
    Format kept;        // the format read back afterwards
    const char* shown;  // 32949 seconds: 9 hours, 9 minutes and 9 seconds
  };
  for (const Row& row : {Row{"4", true, Format::Minute, "549"}, Row{"12", false, Format::Minute, "549"},
                         Row{"0", true, Format::Second, "32949"}, Row{"-1", false, Format::Second, "32949"},
                         Row{"11", true, Format::SecondDayShort, "9:09"}, Row{"99", false, Format::SecondDayShort, "9:09"},
                         Row{"2", true, Format::SecondHour, "9:09:09"},
                         Row{"4294967298", false, Format::SecondHour, "9:09:09"},
                         Row{"'12'", false, Format::SecondHour, "9:09:09"}}) {
    SCOPED_TRACE(std::string("timeFormat ") + row.value);
    ASSERT_TRUE(Run(std::string("probeOk, probeErr = pcall(function() probeCountdown.timeFormat = ") + row.value +
                    R"( end)
      probeKept = probeCountdown.timeFormat
      probeCountdown:SetTime(32949)
      probeShown = probeCountdownObj:GetComponent("Text").text)"));
    EXPECT_EQ(Global("probeOk").AsBool(), row.taken);
    if (!row.taken) {
      EXPECT_NE(String("probeErr").find("CountDownTimer.timeFormat"), std::string::npos) << String("probeErr");
    }
    EXPECT_EQ(static_cast<int>(Number("probeKept")), static_cast<int>(row.kept));
    EXPECT_EQ(timer->timeFormat, row.kept) << static_cast<int>(timer->timeFormat);
    EXPECT_EQ(String("probeShown"), row.shown);
  }
  engine::Object::Destroy(go);
  Step();
}

}  // namespace
