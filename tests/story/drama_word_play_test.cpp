// The drama typewriter on a fixed frame clock of 1/20 s: how texts split
// into characters (whole code points, markup never shown raw), when the
// characters and the finish function come, showing all at once (more than
// once, the finish function once per drama), a new drama clearing the old
// text, speeds 0 and above the frame rate; and the scripts' path.
#include "story_fixture.h"

#include <chrono>
#include <vector>

#include "engine/objects/gameobject.h"
#include "story/drama_word_play.h"
#include "support/watchdog.h"
#include "ui/richtext/inline_pic_text.h"

namespace story_test {
namespace {

using story::DramaWordPlay;

struct Split {
  const char* name;
  const char* text;
  std::vector<std::string> shown;  // the text after each character
};

class DramaSplit : public ::testing::TestWithParam<Split> {};

TEST_P(DramaSplit, EachCharacterShowsAWholeCodePointAndNoRawMarkup) {
  const Split& c = GetParam();
  const auto cuts = DramaWordPlay::SplitWords(c.text);
  std::vector<std::string> shown;
  for (const auto& cut : cuts) shown.push_back(DramaWordPlay::Shown(c.text, cut));
  EXPECT_EQ(shown, c.shown);
}

const Split kSplits[] = {
    {"Ascii", "abc", {"a", "ab", "abc"}},
    {"Chinese", "你好", {"你", "你好"}},
    {"OutsideSixteenBits", "😀x", {"😀", "😀x"}},
    {"RichTagsComeWithTheNextCharacter", "a<color=red>b</color>c",
     {"a", "a<color=red>b", "a<color=red>b</color>c"}},
    {"ALinkStaysClosed", "x<a href=t>ab</a>y", {"x", "x<a href=t>a</a>", "x<a href=t>ab</a>", "x<a href=t>ab</a>y"}},
    {"ALinkAtTheEnd", "<a href=t>ab</a>", {"<a href=t>a</a>", "<a href=t>ab</a>"}},
    {"MarkupAlone", "<b></b>", {"<b></b>"}},
    {"AnUnclosedLinkIsPlainText", "<a href=t>", {"<", "<a", "<a ", "<a h", "<a hr", "<a hre", "<a href",
                                                 "<a href=", "<a href=t", "<a href=t>"}},
    {"ABrokenByteIsOneCharacter", "a\xff" "b", {"a", "a\xff", "a\xff" "b"}},
    {"Empty", "", {}},
};
INSTANTIATE_TEST_SUITE_P(Texts, DramaSplit, ::testing::ValuesIn(kSplits),
                         [](const auto& info) { return std::string(info.param.name); });

class Drama : public StoryFixture {
 protected:
  void SetUp() override {
    StoryFixture::SetUp();
    go_ = engine::GameObject::Create("Drama", true);
    text_ = go_->AddComponent<ui::InlinePicText>();
    drama_ = go_->AddComponent<DramaWordPlay>();
    ASSERT_TRUE(Run("finished = 0"));
  }
  // A finish function that counts its calls in `finished`.
  void SetFinish() {
    ASSERT_TRUE(Run("finished = 0 __fn = function() finished = finished + 1 end"));
    drama_->onPlayFinishedLua = Global("__fn").AsFunction();
  }
  int Finished() { return static_cast<int>(Global("finished").AsNumber()); }
  const std::string& Shown() const { return text_->text(); }

  engine::GameObject* go_ = nullptr;
  ui::InlinePicText* text_ = nullptr;
  DramaWordPlay* drama_ = nullptr;
};

TEST_F(Drama, CharactersComeAfterTheStartDelayAtTheSpeedThenTheFinish) {
  SetFinish();
  drama_->PlayDrama("abc", 10);  // a character every 0.1 s, the first after 0.1 s
  std::vector<std::string> frames;
  for (int i = 0; i < 8; ++i) {
    Step();
    frames.push_back(Shown());
  }
  // The typing timer counts the time of the passes before the one that shows.
  EXPECT_EQ(frames, (std::vector<std::string>{"", "", "a", "a", "ab", "ab", "abc", "abc"}));
  EXPECT_EQ(drama_->PendingTimers(), 0u);
  // The finish comes CallFinishedTime (0.5 s) of scaled time after the last
  // character (frame 7): on frame 17.
  Frames(8);
  EXPECT_EQ(Finished(), 0);
  Step();
  EXPECT_EQ(Finished(), 1);
  Frames(40);
  EXPECT_EQ(Finished(), 1);
  EXPECT_EQ(Shown(), "abc");
}

TEST_F(Drama, ALongFrameShowsSeveralCharactersButNothingAfterTheLast) {
  drama_->PlayDrama("abcd", 10);
  Step(0.1f);
  Step(0.1f);
  EXPECT_EQ(Shown(), "a");
  Step(0.35f);  // a long frame: its intervals fall due at the next pass
  EXPECT_EQ(Shown(), "ab");
  Step(0.01f);  // three intervals due: the last two characters, and nothing after them
  EXPECT_EQ(Shown(), "abcd");
  Step(5.0f);
  EXPECT_EQ(Shown(), "abcd");
  Step(5.0f);
  EXPECT_EQ(Shown(), "abcd");
}

TEST_F(Drama, ASpeedOfTenThousandShowsOneCharacterAFrame) {
  drama_->PlayDrama("abc", 10000);
  Frames(2);
  EXPECT_EQ(Shown(), "");
  Step();
  EXPECT_EQ(Shown(), "a");
  Step();
  EXPECT_EQ(Shown(), "ab");
}

TEST_F(Drama, SpeedZeroOrBelowShowsTheTextAtOnce) {
  for (int speed : {0, -3}) {
    SetFinish();
    drama_->PlayDrama("abc", speed);
    EXPECT_EQ(Shown(), "abc") << speed;
    EXPECT_EQ(drama_->PendingTimers(), 0u);
    Frames(11);
    EXPECT_EQ(Finished(), 1) << speed;
  }
}

TEST_F(Drama, ShowAllReplacesTheTextAndTheFinishComesOnce) {
  SetFinish();
  drama_->PlayDrama("hello", 10);
  Frames(3);
  EXPECT_EQ(Shown(), "h");
  drama_->ShowAllText();
  EXPECT_EQ(Shown(), "hello");
  drama_->ShowAllText();  // refused until the finish has run
  EXPECT_TRUE(drama_->IsShowAll());
  Frames(20);
  EXPECT_EQ(Shown(), "hello");
  EXPECT_EQ(Finished(), 1);
  // After the finish it works again.
  text_->set_text("changed");
  drama_->ShowAllText();
  EXPECT_EQ(Shown(), "hello");
  Frames(20);
  EXPECT_EQ(Finished(), 2);
}

TEST_F(Drama, ShowAllWorksMoreThanOnceWithoutAFinishFunction) {
  drama_->PlayDrama("one", 10);
  drama_->ShowAllText();
  Frames(20);
  text_->set_text("");
  drama_->ShowAllText();
  EXPECT_EQ(Shown(), "one");
  drama_->PlayDrama("two", 10);
  drama_->ShowAllText();
  EXPECT_EQ(Shown(), "two");
}

TEST_F(Drama, ShowAllAfterTheLastCharacterDoesNotCallTheFinishTwice) {
  SetFinish();
  drama_->PlayDrama("ab", 20);
  Frames(4);
  EXPECT_EQ(Shown(), "ab");
  drama_->ShowAllText();
  EXPECT_EQ(Shown(), "ab");
  Frames(30);
  EXPECT_EQ(Finished(), 1);
}

TEST_F(Drama, ANewDramaClearsTheOldTextAndOwesNoFinishToTheOldOne) {
  SetFinish();
  text_->set_text("old line");
  drama_->PlayDrama("ab", 20);
  EXPECT_EQ(Shown(), "");
  Frames(4);
  EXPECT_EQ(Shown(), "ab");  // done; its finish waits
  drama_->PlayDrama("xyz", 20);
  EXPECT_EQ(Shown(), "");
  Frames(12);  // the first drama's finish would have come by now
  EXPECT_EQ(Shown(), "xyz");
  EXPECT_EQ(Finished(), 0);
  Frames(30);
  EXPECT_EQ(Finished(), 1);  // the second drama's
}

TEST_F(Drama, ADramaDuringTypingStartsFromItsFirstCharacter) {
  drama_->PlayDrama("abcdef", 10);
  Frames(5);
  EXPECT_EQ(Shown(), "ab");
  drama_->PlayDrama("xy", 10);
  Frames(3);
  EXPECT_EQ(Shown(), "x");
}

TEST_F(Drama, AnEmptyTextLeavesTheTypingRunning) {
  drama_->PlayDrama("abc", 10);
  Frames(3);
  drama_->PlayDrama("", 99);
  EXPECT_EQ(drama_->speed, 10.0f);
  Frames(2);
  EXPECT_EQ(Shown(), "ab");
}

TEST_F(Drama, ChangingTheSpeedDuringTypingLeavesTheRunningTyping) {
  drama_->PlayDrama("abc", 10);
  drama_->speed = 1000.0f;
  Frames(5);
  EXPECT_EQ(Shown(), "ab");
}

TEST_F(Drama, TheLinkTextNeverShowsItsMarkup) {
  drama_->PlayDrama("go <a href=map>there</a> now", 20);
  for (int i = 0; i < 40; ++i) {
    Step();
    EXPECT_EQ(text_->displayText().find('<'), std::string::npos) << text_->displayText();
  }
  EXPECT_EQ(text_->displayText(), "go there now");
  ASSERT_EQ(text_->hrefs().size(), 1u);
  EXPECT_EQ(text_->hrefs()[0].name, "map");
}

// A line of many link openings that nothing closes, as a damaged or hostile
// line from a script would be: each opening looked for its "</a>" through
// the whole rest of the line, so 200,000 of them (2 MB) held the frame that
// played it for minutes. The link before them still types as a link, and
// the openings type as plain text.
TEST_F(Drama, ALineOfManyUnclosedLinksIsSplitAtOnce) {
  {
    const test_support::Watchdog watchdog(std::chrono::seconds(10));
    ASSERT_TRUE(Run(R"(
      drama = GameObject.Find("Drama"):GetComponent("DramaWordPlay")
      drama:PlayDrama("<a href=shop>go</a>" .. string.rep("<a href=x>", 200000), 10)
    )"));
  }
  Frames(3);
  EXPECT_EQ(Shown(), "<a href=shop>g</a>");
  Step();
  Step();
  EXPECT_EQ(Shown(), "<a href=shop>go</a>");
  Step();
  Step();
  EXPECT_EQ(Shown(), "<a href=shop>go</a><");
  ASSERT_EQ(text_->hrefs().size(), 1u);
  EXPECT_EQ(text_->hrefs()[0].name, "shop");
  // The last cut is the whole line.
  const auto cuts = DramaWordPlay::SplitWords("<a href=shop>go</a><a href=x>");
  ASSERT_EQ(cuts.size(), 12u);
  EXPECT_EQ(cuts.back().end, 29u);
  EXPECT_FALSE(cuts.back().inLink);
}

// The same for a line of many "<" that no ">" follows: each looked for its
// ">" through the rest of the line. They type as plain text, as does a tag
// that nothing closes.
TEST_F(Drama, ALineOfManyUnclosedTagsIsSplitAtOnce) {
  {
    const test_support::Watchdog watchdog(std::chrono::seconds(10));
    ASSERT_TRUE(Run(R"(
      drama = GameObject.Find("Drama"):GetComponent("DramaWordPlay")
      drama:PlayDrama("<b>x</b>" .. string.rep("<", 2000000), 10)
    )"));
  }
  Frames(3);
  EXPECT_EQ(Shown(), "<b>x");
  Step();
  Step();
  EXPECT_EQ(Shown(), "<b>x</b><");
  const auto cuts = DramaWordPlay::SplitWords("<b>x</b><b <");
  ASSERT_EQ(cuts.size(), 5u);
  EXPECT_EQ(cuts[0].end, 4u);
  EXPECT_EQ(cuts[1].end, 9u);
}

TEST_F(Drama, DestroyedWhileTheFinishWaitsItNeverCalls) {
  SetFinish();
  drama_->PlayDrama("a", 20);
  Frames(3);
  EXPECT_EQ(Shown(), "a");
  engine::Object::Destroy(go_);
  Frames(30);
  EXPECT_EQ(Finished(), 0);
}

TEST_F(Drama, ATypewriterMadePerLineTypesOnlyItsOwnLineInTheRoomOfTheOneBefore) {
  // Each line on a text and typewriter of its own, as the demo's lines are:
  // the buffers of a dropped one serve the next, which shows nothing of it.
  const char* kLines[] = {"the first line, long enough to need room",
                          "a second line of the same length, to type",
                          "a shorter line, typed"};
  for (const char* line : kLines) {
    engine::GameObject* go = engine::GameObject::Create("Line", true);
    auto* text = go->AddComponent<ui::InlinePicText>();
    auto* drama = go->AddComponent<DramaWordPlay>();
    drama->PlayDrama(line, 100);
    Frames(3);
    // Partly typed: a beginning of this line and nothing else.
    EXPECT_FALSE(text->text().empty()) << line;
    EXPECT_LT(text->text().size(), std::string_view(line).size()) << line;
    EXPECT_TRUE(std::string_view(line).starts_with(text->text())) << text->text();
    Frames(30);
    EXPECT_EQ(text->text(), line);
    EXPECT_EQ(text->displayText(), line);
    EXPECT_EQ(drama->DramaText(), line);
    engine::Object::Destroy(go);
    Step();
  }
  // And the fixture's own, made before them, types as well.
  drama_->PlayDrama("abc", 10);
  Frames(7);
  EXPECT_EQ(Shown(), "abc");
}

// Hiding the object ends the finish wait of a typed line (its routines go
// with it): shown again, a skip still finishes the line once. The
// typewriter took the ended wait for one still running and started none,
// so the scripts never heard that the line was done.
TEST_F(Drama, HiddenWhileTheFinishWaitsAShowAllStillFinishesOnce) {
  SetFinish();
  drama_->PlayDrama("ab", 20);
  Frames(4);
  EXPECT_EQ(Shown(), "ab");  // typed; its finish waits
  go_->SetActive(false);
  Step();
  go_->SetActive(true);
  Frames(30);
  EXPECT_EQ(Finished(), 0);
  drama_->ShowAllText();
  EXPECT_EQ(Shown(), "ab");
  Frames(30);
  EXPECT_EQ(Finished(), 1);
}

// A skip that comes while the line's object is hidden (its box fading
// out), or one whose finish wait the hiding ends, still finishes the line
// once the object shows again and the player skips anew. The first skip
// had marked the line as shown whole with no finish wait running (a hidden
// object runs none), and every later skip was refused for it: the finish
// never came and the scripts waiting for the line stood still.
TEST_F(Drama, ASkipWhoseFinishWaitHidingEndedOrNeverBeganFinishesOnTheNextSkip) {
  const struct {
    const char* name;
    bool skipWhileHidden;  // else: skipped while shown, hidden during the wait
  } kCases[] = {{"skipped while hidden", true}, {"hidden during the skip's wait", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetFinish();
    ASSERT_TRUE(Run("drama = GameObject.Find('Drama'):GetComponent('DramaWordPlay')"));
    drama_->PlayDrama("hello", 10);
    Frames(3);
    EXPECT_EQ(Shown(), "h");
    if (!c.skipWhileHidden) { ASSERT_TRUE(Run("drama:ShowAllText()")); }
    go_->SetActive(false);
    Step();
    if (c.skipWhileHidden) { ASSERT_TRUE(Run("drama:ShowAllText()")); }
    EXPECT_EQ(Shown(), "hello");
    go_->SetActive(true);
    Frames(30);
    EXPECT_EQ(Finished(), 0);
    ASSERT_TRUE(Run("drama:ShowAllText() drama:ShowAllText()"));
    EXPECT_EQ(Shown(), "hello");
    Frames(30);
    EXPECT_EQ(Finished(), 1);
  }
}

TEST_F(Drama, ScriptsDriveItThroughItsScriptNames) {
  ASSERT_TRUE(Run(R"(
    drama = GameObject.Find("Drama"):GetComponent("DramaWordPlay")
    drama.CallFinishedTime = 0.2
    drama.onPlayFinishedLua = function() finished = finished + 1 end
    drama:PlayDrama("你好", 10)
    speed = drama.speed
  )"));
  EXPECT_EQ(Global("speed").AsNumber(), 10);
  Frames(3);
  EXPECT_EQ(Shown(), "你");
  ASSERT_TRUE(Run("drama:ShowAllText()"));
  EXPECT_EQ(Shown(), "你好");
  Frames(3);
  EXPECT_EQ(Finished(), 0);
  Step();  // 0.2 s of frames after the request
  EXPECT_EQ(Finished(), 1);
  // Replaced by nil: the next drama finishes silently.
  ASSERT_TRUE(Run("drama.onPlayFinishedLua = nil drama:PlayDrama('x', 0)"));
  Frames(10);
  EXPECT_EQ(Finished(), 1);
}

}  // namespace
}  // namespace story_test
