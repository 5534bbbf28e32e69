#include "ui/interaction/drop_down_helper.h"

#include "engine/objects/gameobject.h"

namespace ui {

engine::Dropdown* DropDownHelper::DropDownComponent() {
  if (engine::Dropdown* d = m_dropDown.get()) return d;
  m_dropDown = engine::Ref<engine::Dropdown>(gameObject()->GetComponent<engine::Dropdown>());
  return m_dropDown.get();
}

void DropDownHelper::Start() {
  engine::Dropdown* d = DropDownComponent();
  if (!d || listening_) return;
  listening_ = true;
  const engine::Ref<DropDownHelper> self(this);
  d->onValueChanged.AddListener([self](int v) {
    if (!self || !self->OnOptionsChanged) return;
    const auto fn = self->OnOptionsChanged;
    fn(v);
  });
}

void DropDownHelper::AddOption(const std::string& optionText, bool clear, bool refresh) {
  if (clear) m_options.clear();
  m_options.push_back(engine::Dropdown::OptionData{optionText, {}});
  if (!refresh) return;
  engine::Dropdown* d = DropDownComponent();
  if (!d) return;
  // The selection stays where it was, as far as the new list reaches; one
  // past its end moves to its last option, and the script hears of it as of
  // any other change: told nothing, it would act on a place that is gone.
  const int selected = d->value();
  d->options = m_options;
  d->RefreshShownValue();
  d->set_value(selected);
}

int DropDownHelper::GetDropDownValue() {
  engine::Dropdown* d = DropDownComponent();
  return d ? d->value() : 0;
}

void DropDownHelper::SetValue(int index) {
  if (engine::Dropdown* d = DropDownComponent()) d->set_value(index);
}

}  // namespace ui
