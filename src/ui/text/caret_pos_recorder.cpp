#include "ui/text/caret_pos_recorder.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/text/utf16.h"
#include "script/lua_manager.h"
#include "script/util.h"

namespace ui {

engine::InputField* CaretPosRecorder::inputField() {
  if (!inputField_) inputField_ = engine::Ref<engine::InputField>(gameObject()->GetComponent<engine::InputField>());
  return inputField_.get();
}

void CaretPosRecorder::Start() {
  if (engine::InputField* f = inputField()) {
    engine::Ref<CaretPosRecorder> self(this);
    f->onValueChanged.AddListener([self](const std::string& t) {
      if (CaretPosRecorder* r = self.get()) r->FilterFieldText(t);
    });
  }
}

int CaretPosRecorder::TagEdgeForCaret(std::u16string_view t, int p) {
  const int n = static_cast<int>(t.size());
  int a = -1, b = -1;
  for (int k = 0; k <= 2 && p + k < n && p + k >= 0; ++k)
    if (t[static_cast<std::size_t>(p + k)] == u']') {
      a = k;
      break;
    }
  for (int k = 0; k <= 2 && p - 1 - k >= 0 && p - 1 - k < n; ++k)
    if (t[static_cast<std::size_t>(p - 1 - k)] == u'[') {
      b = k;
      break;
    }
  if (a < 0 || b < 0 || (a == 2 && b == 2)) return -1;
  return a > b ? p - 1 - b : p + a + 1;
}

void CaretPosRecorder::Update() {
  engine::InputField* f = inputField();
  if (!f) return;
  currentLength_ = f->length();
  if (currentLength_ == 0) {
    caretPosition = 0;
    recordedLength_ = 0;
  }
  if (f->isFocused()) {
    recordedLength_ = f->length();
    caretPosition = f->caretPosition();
    if (const int edge = TagEdgeForCaret(f->text16(), caretPosition); edge >= 0) f->set_caretPosition(edge);
    caretPosition = f->caretPosition();
  } else if (currentLength_ < recordedLength_) {
    // A script took text out while no one edited the field: growth is
    // measured from the shorter text from now on, and the position stays
    // within it. Measured from the longer one, the next code's growth moved
    // the position by too little, into that code.
    recordedLength_ = currentLength_;
    caretPosition = std::min(caretPosition, currentLength_);
  }
  if (currentLength_ > recordedLength_) {
    // A position a script put past any text stays past it: the sum stops at
    // the int's end instead of going round below 0.
    const std::int64_t moved = std::int64_t{caretPosition} + (currentLength_ - recordedLength_);
    caretPosition = static_cast<int>(std::min<std::int64_t>(moved, std::numeric_limits<int>::max()));
    f->set_caretPosition(caretPosition);
    recordedLength_ = currentLength_;
  }
}

std::string CaretPosRecorder::GetEmojiString(const std::string& text, const std::string& code) const {
  std::u16string s = engine::ToUtf16(text);
  const std::size_t at = caretPosition < 0 ? 0 : std::min(s.size(), static_cast<std::size_t>(caretPosition));
  s.insert(engine::WholePrefix(s, at), engine::ToUtf16(code));
  return engine::ToUtf8(s);
}

namespace {

// The filter's first result as the field's text: a text as it is, a number or
// a boolean as the scripts' own tostring writes it; anything else gives none.
std::optional<std::string> FilterResultText(const std::optional<lua::Values>& r) {
  if (!r || r->empty()) return std::nullopt;
  const lua::Value& v = (*r)[0];
  switch (v.kind()) {
    case lua::Value::Kind::String: return v.AsString();
    case lua::Value::Kind::Number:
    case lua::Value::Kind::Int64:
    case lua::Value::Kind::UInt64:
    case lua::Value::Kind::Boolean: {
      script::LuaManager* m = script::LuaManager::Find();
      const std::optional<lua::Values> s = m ? m->CallFunction("tostring", {v}) : std::nullopt;
      if (s && !s->empty() && (*s)[0].kind() == lua::Value::Kind::String) return (*s)[0].AsString();
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace

void CaretPosRecorder::FilterFieldText(const std::string& text) {
  engine::InputField* f = inputField();
  if (!f) return;
  if (filterRounds_ >= kMaxFilterRounds) {
    if (!reportedRestless_) {
      reportedRestless_ = true;
      engine::Debug::LogError("[CaretPosRecorder] Str.DeleteInvalidChar gave a new text " +
                              std::to_string(kMaxFilterRounds) + " times in a row on " + gameObject()->name() +
                              "; the field keeps the last one");
    }
    return;
  }
  struct Round {
    int& n;
    explicit Round(int& r) : n(++r) {}
    ~Round() { --n; }
  } round(filterRounds_);
  const std::optional<std::string> kept =
      FilterResultText(script::Util::CallMethod("Str", "DeleteInvalidChar", {lua::Value(text)}));
  if (!kept) {
    // Without the scripts' filter the field keeps what the player typed.
    if (!reportedNoFilter_) {
      reportedNoFilter_ = true;
      engine::Debug::LogError("[CaretPosRecorder] Str.DeleteInvalidChar gave no text on " + gameObject()->name() +
                              "; the field keeps its text unfiltered");
    }
    return;
  }
  // The caret keeps its place among the characters the filter left alone:
  // a text cut or grown before it moves it by as much, where the field by
  // itself would keep the count from the text's start.
  const std::u16string before = f->text16();
  const int caret = f->caretPosition();
  const bool place = f->isFocused() && !f->hasSelection();
  f->set_text(*kept);
  if (!place || !f->isFocused() || f->hasSelection() || f->text16() == before) return;
  const std::u16string& now = f->text16();
  const std::size_t most = std::min(before.size(), now.size());
  std::size_t head = 0;
  while (head < most && before[head] == now[head]) ++head;
  std::size_t tail = 0;
  while (tail < most - head && before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  const std::size_t at = static_cast<std::size_t>(caret);
  if (at <= head) return;
  // After the changed stretch the caret keeps its distance from the end;
  // inside it, it goes to the stretch's new end.
  const std::size_t fromEnd = before.size() - std::max(at, before.size() - tail);
  f->set_caretPosition(static_cast<int>(now.size() - fromEnd));
}

}  // namespace ui
