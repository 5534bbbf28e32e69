#pragma once
// Beside an input field: a limit in UTF-16 units that cuts the text when
// editing ends (a cut never splits a surrogate pair: the pair goes whole,
// and on the chat field it never splits a bracketed code: the code goes
// whole). A limit below 1 is none. SetCharLimit also raises the field's own limit
// to it, never lowers it.
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/input_field.h"

namespace ui {

class UICharLimit : public engine::Behaviour {
 public:
  int CharLimit = 0;

  void SetCharLimit(int n);
  engine::InputField* input() const { return input_.get(); }
  void set_input(engine::InputField* f) { input_ = engine::Ref<engine::InputField>(f); }
  // The enable handler: attaches the end-of-edit cut once, when a field is set.
  void OnEnable() override;
  void Awake() override;
  // The text kept of `text` under the limit.
  static std::string Trimmed(const std::string& text, int limit);

 private:
  void TrimToCharLimit(const std::string& text);
  engine::Ref<engine::InputField> input_;
  bool listenerAdded_ = false;
};

}  // namespace ui
