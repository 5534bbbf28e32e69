#pragma once
// The text-input field: its text, the caret and the selection (an anchor
// and a focus), the keyboard (one field has it at a time), its line type,
// the cancel mark, editing by the key events of engine/input/input.h
// (Backspace, Delete, Home, End, the arrows, with Shift and the command key),
// the clipboard (GUIUtility::systemCopyBuffer), the input method's
// composition, validation by content type and a limit.
//
// Positions count UTF-16 units of the text, as the laid-out text does
// (engine/text/text_layout.h), and never stand inside a surrogate pair; the
// limit counts units too and never cuts one. The command modifier is the Command key on macOS and
// Control elsewhere. Main thread only.
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/ui/selectables.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password, Pin, Name, EmailAddress };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
  enum class InputType { Standard, AutoCorrect, Password };
  // What a key does to the edit.
  enum class EditState { Continue, Finish };

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  InputType inputType = InputType::Standard;
  bool readOnly = false;

  const std::string& text() const { return text_; }
  // Cut to the limit; raises onValueChanged when it changes.
  void set_text(std::string t) { Set(std::move(t), true); }
  void SetTextWithoutNotify(std::string t) { Set(std::move(t), false); }
  // 0 = no limit; counted in UTF-16 units.
  int characterLimit() const { return limit_; }
  void set_characterLimit(int n);
  Text* textComponent() const { return textComponent_.get(this); }
  void set_textComponent(Text* t) { textComponent_.set(t); }
  Graphic* placeholder() const { return placeholder_.get(this); }
  void set_placeholder(Graphic* g) { placeholder_.set(g); }

  bool multiLine() const { return lineType != LineType::SingleLine; }
  bool isPassword() const { return inputType == InputType::Password || contentType == ContentType::Password; }
  // Editing is active: the field has the keyboard.
  bool isFocused() const { return focused_; }
  // Takes the keyboard (the field that had it ends its edit); the caret
  // goes to the end of the text. A field that is not interactable, hidden
  // or disabled does not.
  void ActivateInputField();
  // Ends the edit: a cancelled edit gets back the text it began with; then
  // onEndEdit is raised with the text.
  void DeactivateInputField();
  // Marks the edit as cancelled (Escape does).
  void Cancel() { wasCanceled_ = true; }
  bool wasCanceled() const { return wasCanceled_; }

  // The caret is the selection's focus; writing it collapses the selection.
  int caretPosition() const { return focus_; }
  void set_caretPosition(int p);
  int selectionAnchorPosition() const { return anchor_; }
  void set_selectionAnchorPosition(int p) { anchor_ = Clamp(p); }
  int selectionFocusPosition() const { return focus_; }
  void set_selectionFocusPosition(int p) { focus_ = Clamp(p); }
  bool hasSelection() const { return anchor_ != focus_; }
  // The text's length in UTF-16 units.
  int length() const { return static_cast<int>(text16_.size()); }
  const std::u16string& text16() const { return text16_; }

  // Anchor at the end, focus at the start.
  void SelectAll();
  void MoveTextStart(bool shift);
  void MoveTextEnd(bool shift);
  // Typed at the caret in place of the selection: not on a read-only field,
  // only what the content type accepts, within the limit.
  void Append(char32_t c);
  void Append(std::string_view s);
  // Typing on the device keyboard (Input::InjectText): appends while focused.
  void AppendText(const std::string& typed) {
    if (focused_) Append(typed);
  }
  // Raises onValueChanged with the text.
  void SendOnValueChanged() { onValueChanged.Invoke(text_); }
  // Refreshes what the text component shows: the text (a mask character
  // per character for a password) with the composition at the caret, and
  // the placeholder when the text is empty.
  void UpdateLabel();

  // The field that has the keyboard, or null.
  static InputField* focused();

  // Once a frame while the field has the keyboard (the input step calls it):
  // takes the queued editing events (Input::PopKeyEvent) until a key ends
  // the edit, then refreshes what is shown when it took any.
  virtual void OnUpdateSelected();

  // How much of a text longer than the limit is kept: at most `limit`
  // units, and never half of a surrogate pair (a field may keep less: the
  // limits beside it cut where it does).
  virtual std::size_t KeptUnderLimit(std::u16string_view t, std::size_t limit) const;

  void OnPointerClick(PointerEventData& e) override;
  // A hidden or disabled field loses the keyboard.
  void OnDisable() override;
  void CopyFrom(const Component& other) override;

 protected:
  // The key handler: Backspace, Delete, Home, End, the arrows (Shift
  // extends, the command modifier moves by word), command-only A, C, V and X,
  // Return or keypad Enter (ends the edit unless new lines are typed),
  // Escape (cancels and ends it); any other key types its character.
  virtual EditState KeyPressed(const KeyEvent& e);
  // The unit Backspace removes before the caret (> 0, no selection): [s, e).
  // By default the character before it (a surrogate pair whole).
  virtual bool BackspaceUnit(int caret, int& s, int& e) const;
  // The unit Delete removes after the caret (< length, no selection).
  virtual bool DeleteUnit(int caret, int& s, int& e) const;

  // Whether the command modifier (Command on macOS, else Control) is held.
  static bool CommandHeld(const KeyEvent& e);
  static bool CommandOnly(const KeyEvent& e);
  // Removes [s, e) and puts anchor and focus at s.
  void DeleteRange(int s, int e);
  void Backspace();
  void ForwardDelete();
  void Copy();
  void Paste();
  void Cut();
  void MoveLeft(bool shift, bool word);
  void MoveRight(bool shift, bool word);
  void MoveUp(bool shift);
  void MoveDown(bool shift);
  // Character entry (the last row of the key table).
  void TypeCharacter(char32_t c);
  bool AcceptsCharacter(char32_t c) const;
  // Positions of the laid-out text (the text component's layout).
  int CaretLine(int pos) const;
  int LineSearchEnd(int line) const;
  int LineUpPosition(int pos) const;
  int LineDownPosition(int pos) const;

 private:
  friend struct UiAccess;
  void Set(std::string t, bool notify);
  // What the field keeps of a text: one line keeps no line break, then the
  // limit cuts.
  void Fit(std::u16string& t) const;
  // Replaces the text by a UTF-16 one (within the limit), keeping the caret clamped.
  void Store(std::u16string t);
  // Into [0, length], and out of a surrogate pair to its start: a position
  // between a pair's halves would cut the character in two at the next edit.
  int Clamp(int p) const;
  // Whether p stands between the two halves of a surrogate pair.
  bool SplitsPair(int p) const;
  // `hasMinus` and `hasPoint`: whether the text holds a sign and a decimal point.
  bool Validates(char32_t c, int at, bool hasMinus, bool hasPoint) const;
  std::string text_;
  std::u16string text16_;
  std::string originalText_;  // when the edit began (a cancel restores it)
  int limit_ = 0;
  int anchor_ = 0, focus_ = 0;
  bool focused_ = false;
  bool wasCanceled_ = false;
  UiRef<Text> textComponent_;
  UiRef<Graphic> placeholder_;
};

}  // namespace engine
