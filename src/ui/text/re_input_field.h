#pragma once
// The input field of the chat and naming screens: the engine's field with
// its own Backspace, which removes a bracketed code ("[01]", as the caret
// recorder inserts them) as one unit when the caret stands right after it
// or inside a short one, a Delete that removes forward, a code whole
// when the caret stands right before it, and a limit that cuts the text
// before a code it would end inside.
#include "engine/ui/input_field.h"

namespace ui {

class ReInputField : public engine::InputField {
 public:
  // The range Backspace removes with the caret at p (> 0, nothing selected)
  // in t: [s, e); false when it removes nothing (a "]" with no "[" before it).
  static bool TagUnitBeforeCaret(std::u16string_view t, int p, int& s, int& e);
  // The range Delete removes with the caret at p (< length): a code that
  // starts at p whole, else the character at p.
  static bool TagUnitAfterCaret(std::u16string_view t, int p, int& s, int& e);
  // Where a cut of t at `units` goes: there, or before the "[" of a code
  // ("[" ... "]") that the cut would end inside; never inside a pair.
  static std::size_t CutBeforeCode(std::u16string_view t, std::size_t units);
  std::size_t KeptUnderLimit(std::u16string_view t, std::size_t limit) const override;

 protected:
  bool BackspaceUnit(int caret, int& s, int& e) const override;
  bool DeleteUnit(int caret, int& s, int& e) const override;
};

}  // namespace ui
