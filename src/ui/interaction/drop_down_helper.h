#pragma once
// Fills the dropdown on its own object with text options for the scripts,
// reads and sets its selection, and reports selection changes to a script
// callback. AddOption collects options in a batch; with `refresh` the
// batch becomes the dropdown's options, replacing the ones it showed, so
// that refreshing the same list again does not repeat it. The selection
// keeps its place; one past the end of a shorter list moves to its last
// option, reported to the callback as any change. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/selectables.h"

namespace ui {

class DropDownHelper : public engine::Behaviour {
 public:
  // Called with the new selected index.
  std::function<void(int)> OnOptionsChanged;

  void AddOption(const std::string& optionText, bool clear, bool refresh);
  int GetDropDownValue();
  void SetValue(int index);
  const std::vector<engine::Dropdown::OptionData>& pending() const { return m_options; }

  void Start() override;

 private:
  engine::Dropdown* DropDownComponent();
  std::vector<engine::Dropdown::OptionData> m_options;
  engine::Ref<engine::Dropdown> m_dropDown;
  bool listening_ = false;
};

}  // namespace ui
