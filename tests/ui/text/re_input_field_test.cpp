// The chat field's editing: Backspace takes a bracketed code whole, Delete
// deletes forward, selections both ways, word and line moves, the clipboard
// with password and read-only fields, the limit with surrogate pairs. Keys
// go in as a device's would: queued events the field takes in the next frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/utf16.h"
#include "engine/ui_fixture.h"
#include "ui/text/re_input_field.h"

namespace {

using engine::Input;
using engine::KeyCode;
using ui::ReInputField;

class ReInputFieldTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    engine::GameObject* go = AddRect(canvasObject, "Field", {0, 0}, {400, 200});
    field = go->AddComponent<ReInputField>();
    shown = AddRect(go, "Text", {0, 0}, {400, 200})->AddComponent<engine::Text>();
    shown->fontSize = 20;
    field->set_textComponent(shown);
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
  }
  // The field edits `text` with the caret (or a selection anchor..focus).
  void Edit(const std::string& text, int focus, int anchor = -1) {
    field->SetTextWithoutNotify(text);
    field->ActivateInputField();
    field->set_selectionAnchorPosition(anchor < 0 ? focus : anchor);
    field->set_selectionFocusPosition(focus);
    changes.clear();
  }
  void Key(KeyCode k, int mods = engine::kModNone, char32_t c = 0) {
    Input::InjectKeyEvent(k, mods, c);
    engine::Engine::Get().Step(0.016f);
  }
  ReInputField* field = nullptr;
  engine::Text* shown = nullptr;
  std::vector<std::string> changes;
};

TEST_F(ReInputFieldTest, BackspaceRemovesBracketedCodesWhole) {
  struct Case {
    const char* text;
    int caret;
    const char* after;
    int caretAfter;
    bool changed;
  } cases[] = {
      {"ab[01]", 6, "ab", 2, true},
      {"ab[01]cd", 4, "abcd", 2, true},  // between the 0 and the 1
      {"ab[01]cd", 3, "abcd", 2, true},  // right after the opening bracket
      {"ab[01]cd", 5, "abcd", 2, true},  // right before the closing one
      {"[012]", 1, "012]", 0, true},     // a three-character code from its start: the bracket only
      {"[012]", 2, "", 0, true},         // after its first character: the whole code
      {"[abcd]", 3, "[acd]", 2, true},   // a long code inside: one character
      {"x[a] b]", 7, "x", 1, true},      // from the nearest opening bracket on
      {"ab]", 3, "ab]", 3, true},        // no opening bracket: nothing goes, the event still comes
      {"", 0, "", 0, false},
      {"abc", 0, "abc", 0, false},
      {"a\xF0\x9F\x98\x80", 3, "a", 1, true},  // a surrogate pair whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " @" << c.caret);
    Edit(c.text, c.caret);
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(field->caretPosition(), c.caretAfter);
    EXPECT_EQ(changes.size(), c.changed ? 1u : 0u);
  }
}

TEST_F(ReInputFieldTest, DeleteRemovesForward) {
  struct Case {
    const char* text;
    int caret;
    const char* after;
    bool changed;
  } cases[] = {
      {"abc", 1, "ac", true},
      {"ab[01]cd", 2, "abcd", true},  // a code right after the caret goes whole
      {"abc", 3, "abc", false},       // at the end: nothing
      {"", 0, "", false},
      {"\xF0\x9F\x98\x80z", 0, "z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Edit(c.text, c.caret);
    Key(KeyCode::Delete);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(field->caretPosition(), c.caret > static_cast<int>(engine::ToUtf16(c.after).size())
                                          ? static_cast<int>(engine::ToUtf16(c.after).size())
                                          : c.caret);
    EXPECT_EQ(changes.size(), c.changed ? 1u : 0u);
  }
}

TEST_F(ReInputFieldTest, SelectionsEitherWayAreRemovedWhole) {
  for (KeyCode k : {KeyCode::Backspace, KeyCode::Delete, KeyCode::X}) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(k) << forward);
      Edit("abcdefg", forward ? 5 : 2, forward ? 2 : 5);
      Key(k, k == KeyCode::X ? engine::kModControl : engine::kModNone);
      EXPECT_EQ(field->text(), "abfg");
      EXPECT_EQ(field->caretPosition(), 2);
      EXPECT_EQ(changes.size(), 1u);
    }
  }
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "cde");
  // Select-all then Backspace empties the text.
  Edit("hello", 2);
  Key(KeyCode::A, engine::kModControl);
  EXPECT_EQ(field->selectionAnchorPosition(), 5);
  EXPECT_EQ(field->selectionFocusPosition(), 0);
  Key(KeyCode::Backspace);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->caretPosition(), 0);
}

TEST_F(ReInputFieldTest, ArrowsMoveByCharacterAndWord) {
  Edit("one two three", 8);
  Key(KeyCode::LeftArrow, engine::kModControl);
  EXPECT_EQ(field->caretPosition(), 4) << "the previous word start";
  Key(KeyCode::RightArrow, engine::kModControl);
  EXPECT_EQ(field->caretPosition(), 8) << "the next word start";
  Edit("abc", 1);
  Key(KeyCode::LeftArrow, engine::kModControl);
  EXPECT_EQ(field->caretPosition(), 0);
  // Shift extends; without it a selection collapses to its end.
  Edit("abcdefg", 3);
  Key(KeyCode::RightArrow, engine::kModShift);
  Key(KeyCode::RightArrow, engine::kModShift);
  Key(KeyCode::RightArrow, engine::kModShift);
  EXPECT_EQ(field->selectionAnchorPosition(), 3);
  EXPECT_EQ(field->selectionFocusPosition(), 6);
  Key(KeyCode::LeftArrow);
  EXPECT_EQ(field->selectionAnchorPosition(), 3);
  EXPECT_EQ(field->caretPosition(), 3);
  Key(KeyCode::End, engine::kModShift);
  EXPECT_EQ(field->selectionAnchorPosition(), 3);
  EXPECT_EQ(field->selectionFocusPosition(), 7);
  Key(KeyCode::Home);
  EXPECT_EQ(field->selectionAnchorPosition(), 0);
  EXPECT_EQ(field->caretPosition(), 0);
  // A surrogate pair is stepped over whole.
  Edit("a\xF0\x9F\x98\x80" "b", 1);
  Key(KeyCode::RightArrow);
  EXPECT_EQ(field->caretPosition(), 3);
  // Empty text: every move stays at 0.
  Edit("", 0);
  for (KeyCode k : {KeyCode::Home, KeyCode::End, KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::UpArrow,
                    KeyCode::DownArrow}) {
    Key(k);
    EXPECT_EQ(field->caretPosition(), 0);
  }
}

TEST_F(ReInputFieldTest, LinesMoveUpAndDownOnTheLaidOutText) {
  field->lineType = engine::InputField::LineType::MultiLineNewline;
  Edit("first line\nsecond line\nthird", 14);  // in "second", after "sec"
  Key(KeyCode::UpArrow);
  const int up = field->caretPosition();
  EXPECT_GT(up, 0);
  EXPECT_LT(up, 11) << "on the first line";
  EXPECT_GE(shown->layout().CaretX(up), shown->layout().CaretX(14) - 1e-3f);
  Key(KeyCode::DownArrow);
  Key(KeyCode::DownArrow);
  EXPECT_GE(field->caretPosition(), 23) << "on the third line";
  // From the end of the text (after "third"), Up goes to the second line
  // at the caret's place, not to the start of the text.
  Edit("first line\nsecond line\nthird", 28);
  Key(KeyCode::UpArrow);
  const int fromEnd = field->caretPosition();
  EXPECT_GE(fromEnd, 11) << "on the second line";
  EXPECT_LE(fromEnd, 22);
  EXPECT_GE(shown->layout().CaretX(fromEnd), shown->layout().CaretX(28) - 1e-3f);
  EXPECT_LT(shown->layout().CaretX(fromEnd - 1), shown->layout().CaretX(28)) << "the first such place";
  // Return types a line break in a field with new lines.
  Edit("ab", 2);
  Key(KeyCode::Return);
  EXPECT_EQ(field->text(), "ab\n");
  EXPECT_TRUE(field->isFocused());
  // A single-line field: up to the start, down to the end, Return ends the edit.
  field->lineType = engine::InputField::LineType::SingleLine;
  Edit("abc", 1);
  Key(KeyCode::DownArrow);
  EXPECT_EQ(field->caretPosition(), 3);
  Key(KeyCode::UpArrow);
  EXPECT_EQ(field->caretPosition(), 0);
  Key(KeyCode::None, engine::kModNone, U'\t');
  EXPECT_EQ(field->text(), "abc") << "a tab is dropped";
  Key(KeyCode::Return);
  EXPECT_FALSE(field->isFocused());
}

TEST_F(ReInputFieldTest, ClipboardWithPasswordAndReadOnlyFields) {
  engine::GUIUtility::set_systemCopyBuffer("kept");
  Edit("secret", 6);
  // Nothing selected: the clipboard gets what Copy gives (nothing), the
  // text stays, and the value-changed event is raised all the same.
  Key(KeyCode::X, engine::kModControl);
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "");
  EXPECT_EQ(field->text(), "secret");
  EXPECT_EQ(changes, std::vector<std::string>{"secret"});
  Edit("secret", 0, 6);
  Key(KeyCode::C, engine::kModControl);
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "secret");
  Edit("abc", 3);
  Key(KeyCode::V, engine::kModControl);
  EXPECT_EQ(field->text(), "abcsecret");
  // With Shift the letter is typed.
  Key(KeyCode::V, engine::kModControl | engine::kModShift, U'V');
  EXPECT_EQ(field->text(), "abcsecretV");

  field->contentType = engine::InputField::ContentType::Password;
  Edit("secret", 0, 6);
  Key(KeyCode::C, engine::kModControl);
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "");
  Key(KeyCode::X, engine::kModControl);
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "");
  EXPECT_EQ(shown->text(), "") << "the mask shows the cut text";

  field->contentType = engine::InputField::ContentType::Standard;
  field->readOnly = true;
  Edit("fixed", 1, 4);
  Key(KeyCode::Backspace);
  Key(KeyCode::Delete);
  Key(KeyCode::X, engine::kModControl);
  EXPECT_EQ(field->text(), "fixed");
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "ixe");
}

TEST_F(ReInputFieldTest, LimitsNeverCutASurrogatePair) {
  field->set_characterLimit(3);
  Edit("ab", 2);
  Key(KeyCode::None, engine::kModNone, U'\U0001F600');
  EXPECT_EQ(field->text(), "ab") << "the pair does not fit whole";
  Key(KeyCode::None, engine::kModNone, U'c');
  EXPECT_EQ(field->text(), "abc");
  field->set_text("xy\xF0\x9F\x98\x80");
  EXPECT_EQ(field->text(), "xy");
}

TEST_F(ReInputFieldTest, EscapeCancelsAndLaterEventsWait) {
  Edit("start", 5);
  Key(KeyCode::None, engine::kModNone, U'!');
  EXPECT_EQ(field->text(), "start!");
  Input::InjectKeyEvent(KeyCode::Escape);
  Input::InjectKeyEvent(KeyCode::None, engine::kModNone, U'x');
  engine::Engine::Get().Step(0.016f);
  EXPECT_FALSE(field->isFocused());
  EXPECT_TRUE(field->wasCanceled());
  EXPECT_EQ(field->text(), "start") << "back to the edit's start";
  // The composition shows at the caret while it is being typed.
  Edit("ab", 1);
  Input::SetCompositionString("中");
  Key(KeyCode::None);
  EXPECT_EQ(shown->text(), "a中b");
  Input::SetCompositionString("");
}

}  // namespace
