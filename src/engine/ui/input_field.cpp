#include "engine/ui/input_field.h"

#include <algorithm>
#include <cctype>

#include "engine/core/application.h"
#include "engine/objects/gameobject.h"
#include "engine/text/text_layout.h"
#include "engine/text/utf16.h"

namespace engine {
namespace {

Ref<InputField>& FocusedField() {
  static Ref<InputField> f;
  return f;
}

// Characters of a UTF-16 text (a pair is one).
std::size_t CountCharacters(std::u16string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i, ++n)
    if (IsLeadSurrogate(s[i]) && i + 1 < s.size() && IsTrailSurrogate(s[i + 1])) ++i;
  return n;
}

std::u16string Utf16Of(char32_t c) {
  std::u16string out;
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
  } else {
    out += static_cast<char16_t>(c);
  }
  return out;
}

bool IsWordSeparator(char16_t c) { return c == u' ' || c == u'.' || c == u','; }

// Whether the layout starts a new line after c: line feed, carriage
// return, vertical tab, form feed, next line, line and paragraph separator.
// A one-line field holds none of them.
bool BreaksLine(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// ---- text and positions --------------------------------------------------------

void InputField::Fit(std::u16string& t) const {
  // One line loses its breaks before the limit counts: they take no room.
  if (lineType == LineType::SingleLine) std::erase_if(t, [](char16_t c) { return BreaksLine(c); });
  if (limit_ > 0) t.resize(KeptUnderLimit(t, static_cast<std::size_t>(limit_)));
}

void InputField::Store(std::u16string t) {
  Fit(t);
  text16_ = std::move(t);
  text_ = ToUtf8(text16_);
  anchor_ = Clamp(anchor_);
  focus_ = Clamp(focus_);
}

void InputField::Set(std::string t, bool notify) {
  const std::u16string given = ToUtf16(t);
  std::u16string kept = given;
  Fit(kept);
  // A text kept whole keeps its bytes as given (a broken byte stays what it was).
  std::string bytes = kept == given ? std::move(t) : ToUtf8(kept);
  if (bytes == text_) return;
  text_ = std::move(bytes);
  text16_ = std::move(kept);
  anchor_ = Clamp(anchor_);
  focus_ = Clamp(focus_);
  UpdateLabel();
  if (notify) SendOnValueChanged();
}

std::size_t InputField::KeptUnderLimit(std::u16string_view t, std::size_t limit) const {
  return WholePrefix(t, limit);
}

void InputField::set_characterLimit(int n) {
  limit_ = std::max(0, n);
  Set(text_, true);
}

bool InputField::SplitsPair(int p) const {
  return p > 0 && p < length() && IsLeadSurrogate(text16_[static_cast<std::size_t>(p - 1)]) &&
         IsTrailSurrogate(text16_[static_cast<std::size_t>(p)]);
}

int InputField::Clamp(int p) const {
  p = std::clamp(p, 0, length());
  return SplitsPair(p) ? p - 1 : p;
}

void InputField::set_caretPosition(int p) { anchor_ = focus_ = Clamp(p); }

void InputField::SelectAll() {
  anchor_ = length();
  focus_ = 0;
}

void InputField::MoveTextStart(bool shift) {
  focus_ = 0;
  if (!shift) anchor_ = focus_;
}

void InputField::MoveTextEnd(bool shift) {
  focus_ = length();
  if (!shift) anchor_ = focus_;
}

void InputField::UpdateLabel() {
  if (Graphic* p = placeholder()) p->SetEnabled(text16_.empty() && (!focused_ || Input::compositionString().empty()));
  Text* shown = textComponent();
  if (!shown) return;
  std::u16string t = text16_;
  if (focused_ && !Input::compositionString().empty()) {
    const std::u16string comp = ToUtf16(Input::compositionString());
    t.insert(static_cast<std::size_t>(Clamp(focus_)), comp);
  }
  if (isPassword()) {
    shown->set_text(std::string(CountCharacters(t), '*'));
    return;
  }
  // Keep the bytes as they were given when nothing is composed (a broken
  // byte stays what it was).
  shown->set_text(t == text16_ ? text_ : ToUtf8(t));
}

// ---- typing --------------------------------------------------------------------

bool InputField::Validates(char32_t c, int at, bool hasMinus, bool hasPoint) const {
  const auto ascii = c < 0x80 ? static_cast<int>(c) : -1;
  switch (contentType) {
    case ContentType::IntegerNumber:
      return (ascii >= 0 && std::isdigit(ascii)) || (c == '-' && at == 0 && !hasMinus);
    case ContentType::DecimalNumber:
      return (ascii >= 0 && std::isdigit(ascii)) || (c == '.' && !hasPoint) || (c == '-' && at == 0 && !hasMinus);
    case ContentType::Pin:
      return ascii >= 0 && std::isdigit(ascii);
    case ContentType::Alphanumeric:
      return ascii >= 0 && std::isalnum(ascii);
    default:
      return true;
  }
}

void InputField::Append(char32_t c) {
  // A line break has no place in one line: the text would lose it again
  // and the caret would stand one place on all the same.
  if (readOnly || (lineType == LineType::SingleLine && BreaksLine(c))) return;
  const int lo = std::min(anchor_, focus_), hi = std::max(anchor_, focus_);
  if (!Validates(c, lo, text16_.find(u'-') != std::u16string::npos, text16_.find(u'.') != std::u16string::npos))
    return;
  const std::u16string add = Utf16Of(c);
  if (limit_ > 0 && length() - (hi - lo) + static_cast<int>(add.size()) > limit_) return;
  std::u16string t = text16_;
  t.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), add);
  anchor_ = focus_ = lo + static_cast<int>(add.size());
  Store(std::move(t));
  UpdateLabel();
  SendOnValueChanged();
}

// The string's characters go in as they would one by one, each checked
// against the text as it would stand by then, but as one edit with one
// value-changed event: a character at a time, a long paste copied the whole
// text, and ran every listener (the caret recorder's script filter among
// them), once per character.
void InputField::Append(std::string_view s) {
  if (readOnly || s.empty()) return;
  const std::u16string units = ToUtf16(s);
  const int lo = std::min(anchor_, focus_), hi = std::max(anchor_, focus_);
  const std::u16string_view whole(text16_);
  const auto holds = [](std::u16string_view v, char16_t ch) { return v.find(ch) != std::u16string_view::npos; };
  // Until a character goes in, the selection is still part of the text.
  const bool minusWith = holds(whole, u'-'), pointWith = holds(whole, u'.');
  const std::u16string_view before = whole.substr(0, static_cast<std::size_t>(lo));
  const std::u16string_view after = whole.substr(static_cast<std::size_t>(hi));
  bool minus = holds(before, u'-') || holds(after, u'-');
  bool point = holds(before, u'.') || holds(after, u'.');
  const int kept = length() - (hi - lo);
  std::u16string added;
  std::size_t overLimit = units.size();  // the first unit the limit left out
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    std::size_t n = 1;
    if (IsLeadSurrogate(units[i]) && i + 1 < units.size() && IsTrailSurrogate(units[i + 1])) {
      c = 0x10000 + ((c - 0xd800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xdc00);
      n = 2;
    }
    const std::size_t at = i;
    i += n - 1;
    if (lineType == LineType::SingleLine && BreaksLine(c)) continue;
    const bool in = !added.empty();
    if (!Validates(c, lo + static_cast<int>(added.size()), in ? minus : minusWith, in ? point : pointWith)) continue;
    if (limit_ > 0 && kept + static_cast<int>(added.size() + n) > limit_) {
      overLimit = std::min(overLimit, at);
      continue;
    }
    added.append(units, at, n);
    minus = minus || c == '-';
    point = point || c == '.';
  }
  if (overLimit < units.size()) {
    // The limit ends the string where its room ends: the field may keep
    // less of it there, as it does of a text cut to the limit.
    std::u16string whole16(before);
    whole16 += added;
    whole16.append(units, overLimit);
    whole16 += after;
    const std::size_t end = before.size() + added.size();
    const std::size_t keptEnd = std::max(KeptUnderLimit(whole16, end), before.size());
    if (keptEnd < end) added.resize(keptEnd - before.size());
  }
  if (added.empty()) return;
  std::u16string t = text16_;
  t.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), added);
  anchor_ = focus_ = lo + static_cast<int>(added.size());
  Store(std::move(t));
  UpdateLabel();
  SendOnValueChanged();
}

bool InputField::AcceptsCharacter(char32_t c) const {
  if (c == 127) return false;
  if (c == '\t' || c == '\n') return true;
  if (c < 0x20) return false;
  const Text* t = textComponent();
  return !t || t->HasGlyph(c);
}

void InputField::TypeCharacter(char32_t c) {
  if (!multiLine()) {
    // The end-of-text character would be a line feed, which one line has
    // no room for: nothing is typed.
    if (c == '\t' || c == 3 || BreaksLine(c)) return;
  } else if (c == '\r' || c == 3) {
    c = '\n';
  }
  if (AcceptsCharacter(c)) Append(c);
  if (c == 0 && !Input::compositionString().empty()) UpdateLabel();
}

// ---- deleting ------------------------------------------------------------------

void InputField::DeleteRange(int s, int e) {
  s = Clamp(s);
  e = Clamp(e);
  if (e < s) std::swap(s, e);
  std::u16string t = text16_;
  t.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
  anchor_ = focus_ = s;
  Store(std::move(t));
}

bool InputField::BackspaceUnit(int caret, int& s, int& e) const {
  e = caret;
  s = caret - 1;
  if (s > 0 && IsTrailSurrogate(text16_[static_cast<std::size_t>(s)]) &&
      IsLeadSurrogate(text16_[static_cast<std::size_t>(s - 1)]))
    --s;
  return s < e;
}

bool InputField::DeleteUnit(int caret, int& s, int& e) const {
  s = caret;
  e = caret + 1;
  if (e < length() && IsLeadSurrogate(text16_[static_cast<std::size_t>(caret)]) &&
      IsTrailSurrogate(text16_[static_cast<std::size_t>(e)]))
    ++e;
  return s < e;
}

void InputField::Backspace() {
  if (readOnly) return;
  if (hasSelection()) {
    DeleteRange(anchor_, focus_);
  } else if (focus_ > 0) {
    // A closing bracket whose tag has no opening one before it gives no
    // unit: nothing goes, and the key still counts as an edit.
    int s = 0, e = 0;
    if (BackspaceUnit(focus_, s, e)) DeleteRange(s, e);
  } else {
    return;  // at the start with nothing selected: no edit, no event
  }
  SendOnValueChanged();
  UpdateLabel();
}

void InputField::ForwardDelete() {
  if (readOnly) return;
  const std::u16string before = text16_;
  if (hasSelection()) {
    DeleteRange(anchor_, focus_);
  } else if (focus_ < length()) {
    int s = 0, e = 0;
    if (DeleteUnit(focus_, s, e)) DeleteRange(s, e);
  }
  if (text16_ != before) {
    SendOnValueChanged();
    UpdateLabel();
  }
}

// ---- clipboard -----------------------------------------------------------------

void InputField::Copy() {
  const int lo = std::min(anchor_, focus_), hi = std::max(anchor_, focus_);
  GUIUtility::set_systemCopyBuffer(
      lo == hi || isPassword() ? std::string()
                               : ToUtf8(std::u16string_view(text16_).substr(static_cast<std::size_t>(lo),
                                                                            static_cast<std::size_t>(hi - lo))));
}

void InputField::Paste() { Append(std::string_view(GUIUtility::systemCopyBuffer())); }

void InputField::Cut() {
  // The clipboard gets what Copy gives (empty without a selection); the
  // value-changed event and the label's refresh follow in every case.
  Copy();
  if (!readOnly && hasSelection()) DeleteRange(anchor_, focus_);
  SendOnValueChanged();
  UpdateLabel();
}

// ---- moving --------------------------------------------------------------------

void InputField::MoveLeft(bool shift, bool word) {
  if (hasSelection() && !shift) {
    anchor_ = focus_ = std::min(anchor_, focus_);
    return;
  }
  int target = focus_ - 1;
  if (word) {
    target = 0;
    for (int i = focus_ - 2; i >= 0; --i)
      if (IsWordSeparator(text16_[static_cast<std::size_t>(i)])) {
        target = i + 1;
        break;
      }
  } else if (target > 0 && IsTrailSurrogate(text16_[static_cast<std::size_t>(target)]) &&
             IsLeadSurrogate(text16_[static_cast<std::size_t>(target - 1)])) {
    --target;  // over a pair whole
  }
  focus_ = Clamp(target);
  if (!shift) anchor_ = focus_;
}

void InputField::MoveRight(bool shift, bool word) {
  if (hasSelection() && !shift) {
    anchor_ = focus_ = std::max(anchor_, focus_);
    return;
  }
  int target = focus_ + 1;
  if (word) {
    target = length();
    for (int i = focus_ + 1; i < length(); ++i)
      if (IsWordSeparator(text16_[static_cast<std::size_t>(i)])) {
        target = i + 1;
        break;
      }
  } else if (target < length() && IsTrailSurrogate(text16_[static_cast<std::size_t>(target)]) &&
             IsLeadSurrogate(text16_[static_cast<std::size_t>(target - 1)])) {
    ++target;
  }
  focus_ = Clamp(target);
  if (!shift) anchor_ = focus_;
}

int InputField::CaretLine(int pos) const {
  const Text* t = textComponent();
  if (!multiLine() || !t) return 0;
  const TextLayout& l = t->layout();
  const int lines = l.lineCount();
  for (int i = 0; i + 1 < lines; ++i)
    if (l.lines()[static_cast<std::size_t>(i + 1)].startCharIdx > pos) return i;
  return std::max(lines - 1, 0);
}

int InputField::LineSearchEnd(int line) const {
  const TextLayout& l = textComponent()->layout();
  line = std::max(line, 0);
  if (line + 1 < l.lineCount()) return l.lines()[static_cast<std::size_t>(line + 1)].startCharIdx - 1;
  return l.visibleCharacterCount();
}

int InputField::LineUpPosition(int pos) const {
  const Text* t = textComponent();
  if (!t) return 0;
  const TextLayout& l = t->layout();
  // The caret right after the last character shown stands on the last line
  // like any other: it goes up from there. Only a caret past what is shown
  // goes to the start.
  if (pos > l.visibleCharacterCount()) return 0;
  const float x = l.CaretX(pos);
  const int line = CaretLine(pos);
  if (line == 0) return 0;
  const int end = l.lines()[static_cast<std::size_t>(line)].startCharIdx - 1;
  // Between a pair's halves is no place for the caret: the search goes on
  // to the pair's end.
  for (int i = l.lines()[static_cast<std::size_t>(line - 1)].startCharIdx; i < end; ++i)
    if (!SplitsPair(i) && l.CaretX(i) >= x) return i;
  return end;
}

int InputField::LineDownPosition(int pos) const {
  const Text* t = textComponent();
  if (!t) return length();
  const TextLayout& l = t->layout();
  if (pos >= l.visibleCharacterCount()) return length();
  const float x = l.CaretX(pos);
  const int line = CaretLine(pos);
  if (line + 1 >= l.lineCount()) return length();
  const int end = LineSearchEnd(line + 1);
  for (int i = l.lines()[static_cast<std::size_t>(line + 1)].startCharIdx; i < end; ++i)
    if (!SplitsPair(i) && l.CaretX(i) >= x) return i;
  return end;
}

void InputField::MoveUp(bool shift) {
  if (hasSelection() && !shift) anchor_ = focus_ = std::min(anchor_, focus_);
  focus_ = Clamp(multiLine() ? LineUpPosition(focus_) : 0);
  if (!shift) anchor_ = focus_;
}

void InputField::MoveDown(bool shift) {
  if (hasSelection() && !shift) anchor_ = focus_ = std::max(anchor_, focus_);
  focus_ = Clamp(multiLine() ? LineDownPosition(focus_) : length());
  if (!shift) anchor_ = focus_;
}

// ---- keys ----------------------------------------------------------------------

bool InputField::CommandHeld(const KeyEvent& e) {
  return Application::platform() == RuntimePlatform::OSXEditor ? e.command() : e.control();
}

bool InputField::CommandOnly(const KeyEvent& e) { return CommandHeld(e) && !e.alt() && !e.shift(); }

InputField::EditState InputField::KeyPressed(const KeyEvent& e) {
  const bool shift = e.shift();
  switch (e.keyCode) {
    case KeyCode::Backspace: Backspace(); return EditState::Continue;
    case KeyCode::Delete: ForwardDelete(); return EditState::Continue;
    case KeyCode::Home: MoveTextStart(shift); return EditState::Continue;
    case KeyCode::End: MoveTextEnd(shift); return EditState::Continue;
    case KeyCode::A:
      if (CommandOnly(e)) {
        SelectAll();
        return EditState::Continue;
      }
      break;
    case KeyCode::C:
      if (CommandOnly(e)) {
        Copy();
        return EditState::Continue;
      }
      break;
    case KeyCode::V:
      if (CommandOnly(e)) {
        Paste();
        return EditState::Continue;
      }
      break;
    case KeyCode::X:
      if (CommandOnly(e)) {
        Cut();
        return EditState::Continue;
      }
      break;
    case KeyCode::LeftArrow: MoveLeft(shift, CommandHeld(e)); return EditState::Continue;
    case KeyCode::RightArrow: MoveRight(shift, CommandHeld(e)); return EditState::Continue;
    case KeyCode::UpArrow: MoveUp(shift); return EditState::Continue;
    case KeyCode::DownArrow: MoveDown(shift); return EditState::Continue;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
      if (lineType != LineType::MultiLineNewline) return EditState::Finish;
      TypeCharacter(e.character ? e.character : U'\n');
      return EditState::Continue;
    case KeyCode::Escape:
      Cancel();
      return EditState::Finish;
    default: break;
  }
  TypeCharacter(e.character);
  return EditState::Continue;
}

void InputField::OnUpdateSelected() {
  if (!focused_) return;
  bool consumed = false;
  KeyEvent e;
  while (focused_ && Input::PopKeyEvent(e)) {
    if (e.type == KeyEvent::Type::KeyDown) {
      consumed = true;
      if (KeyPressed(e) == EditState::Finish) {
        DeactivateInputField();
        break;
      }
    } else if (e.commandName == "SelectAll") {
      SelectAll();
      consumed = true;
    }
  }
  if (consumed) UpdateLabel();
}

// ---- focus ---------------------------------------------------------------------

InputField* InputField::focused() { return FocusedField().get(); }

void InputField::ActivateInputField() {
  // A hidden or disabled field would hold the keyboard where no one sees it
  // (and keep it when shown again): it does not take it.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  InputField* before = FocusedField().get();
  if (before && before != this) before->DeactivateInputField();
  if (!focused_) {
    originalText_ = text_;
    wasCanceled_ = false;
    anchor_ = focus_ = length();
  }
  focused_ = true;
  FocusedField() = Ref<InputField>(this);
  UpdateLabel();
}

void InputField::DeactivateInputField() {
  if (FocusedField().get() == this) FocusedField().reset();
  if (!focused_) return;
  focused_ = false;
  if (wasCanceled_) SetTextWithoutNotify(originalText_);
  UpdateLabel();
  onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left || !isActiveAndEnabled()) return;
  ActivateInputField();
}

void InputField::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const InputField&>(other);
  contentType = o.contentType;
  lineType = o.lineType;
  inputType = o.inputType;
  readOnly = o.readOnly;
  limit_ = o.limit_;
  text_ = o.text_;
  text16_ = o.text16_;
  textComponent_.CopyFrom(o.textComponent_, &o);
  placeholder_.CopyFrom(o.placeholder_, &o);
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
  onEndEdit.CopyPersistentFrom(o.onEndEdit);
}

}  // namespace engine
