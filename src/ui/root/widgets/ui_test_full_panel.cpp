/*
 * Once per frame the panel collects the button's transform values and the camera size, formats
 * them into a reused buffer and hands the text over only if it differs from what is shown. Format
 * depends on nothing but its arguments, so it can be called without a panel.
 */
#include "ui/root/widgets/ui_test_full_panel.h"

#include <charconv>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "script/panel_manager.h"

namespace ui {

namespace {

// Shortest text that reads back as the same float: whole values carry no
// decimal point, as the readout has always shown them.
void Append(std::string& out, float v) {
  // The shortest form of a float needs about 15 characters at most, as in -1.1754944e-38, so 32
  // always suffice and the error code can go unread.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void Append(std::string& out, const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    // Commas go between values only: 1.5, 0 and -2 give "1.5,0,-2".
    if (i) out.push_back(',');
    Append(out, v[i]);
  }
}

}  // namespace

void UI_TestFull_Panel::Format(std::string& out, const std::string& name, const engine::Vector3& world,
                               const engine::Vector3& local, const engine::Vector2& anchored, float size) {
  out.clear();
  out.append("name[").append(name).append("]\np[");
  const float w[3] = {world.x, world.y, world.z};
  Append(out, w, 3);
  out.append("]\nlp[");
  const float l[3] = {local.x, local.y, local.z};
  Append(out, l, 3);
  out.append("]\nap[");
  const float a[2] = {anchored.x, anchored.y};
  Append(out, a, 2);
  out.append("]\nsize[");
  Append(out, size);
  out.push_back(']');
}

void UI_TestFull_Panel::Update() {
  engine::Button* button = Button_Close.get(this);
  engine::Text* desc = Text_Desc.get(this);
  engine::Camera* cam = script::PanelManager::UICamera();
  // With any of the three missing, the last text stays on screen.
  if (!button || !desc || !cam) return;
  engine::RectTransform* rect = button->gameObject()->rectTransform();
  if (!rect) return;
  Format(buffer_, button->gameObject()->name(), rect->position(), rect->localPosition(), rect->anchoredPosition(),
         cam->orthographicSize);
  if (desc->text() != buffer_) desc->set_text(buffer_);
}

void UI_TestFull_Panel::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  // A component of another type passes on its base part only.
  if (auto* o = dynamic_cast<const UI_TestFull_Panel*>(&other)) {
    Text_Desc.CopyFrom(o->Text_Desc, o);
    Button_Close.CopyFrom(o->Button_Close, o);
    Text_Close.CopyFrom(o->Text_Close, o);
    UI_Camera.CopyFrom(o->UI_Camera, o);
    Text_Change.CopyFrom(o->Text_Change, o);
  }
}

}  // namespace ui
