#pragma once
// Beside a text-input field: remembers the caret while the field is edited
// (and keeps it out of short bracketed codes), builds the text with a code
// inserted there for scripts (GetEmojiString), moves the remembered caret
// past text a script added while the field was not edited (and within the
// text when a script took some out), and passes every new text of the
// field through the scripts' Str.DeleteInvalidChar.
// Positions count UTF-16 units.
#include <string>
#include <string_view>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/input_field.h"

namespace ui {

class CaretPosRecorder : public engine::Behaviour {
 public:
  int caretPosition = 0;

  // The text with the code inserted at caretPosition; with the position
  // past the text's end the code goes at the end, so the player's text is kept.
  std::string GetEmojiString(const std::string& text, const std::string& code) const;
  // How many times in a row the scripts' filter is run on its own result: a
  // filter that never gives its argument back unchanged ran until the stack
  // was gone. Past this the field keeps the last text it gave.
  static constexpr int kMaxFilterRounds = 16;
  // The nearer end of the short code (at most two characters on one side)
  // around position p of t, or -1 when p is not inside one.
  static int TagEdgeForCaret(std::u16string_view t, int p);

  // The field on the recorder's object (looked up once, then kept).
  engine::InputField* inputField();
  void Start() override;
  void Update() override;

 private:
  void FilterFieldText(const std::string& text);
  engine::Ref<engine::InputField> inputField_;
  int currentLength_ = 0;
  int recordedLength_ = 0;
  bool reportedNoFilter_ = false;
  // The filter's rounds on its own results (each new text it gives raises
  // the field's value-changed event, which runs it again).
  int filterRounds_ = 0;
  bool reportedRestless_ = false;
};

}  // namespace ui
