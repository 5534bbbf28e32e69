#pragma once
// The message box on screen, as a player sees it: the live box, its text and
// a press of its OK button.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/messagebox/ui_messagebox_update.h"
#include "support/temp_dir.h"

namespace test_support {

inline ui::UI_MessageBox_Update* Box() {
  return ui::UI_MessageBox_Manager::Exists() ? ui::UI_MessageBox_Manager::GetInst()->BoxView() : nullptr;
}

// The content of the box on screen, or "<no box>" while none shows.
inline std::string BoxText() {
  ui::UI_MessageBox_Update* v = Box();
  if (!v || !v->gameObject()->activeInHierarchy()) return "<no box>";
  engine::Text* t = v->text_content.get(v);
  return t ? t->text() : "<no text>";
}

inline void PressOk() {
  ui::UI_MessageBox_Update* v = Box();
  ASSERT_NE(v, nullptr);
  engine::GameObject* ok = v->Resolve(v->btn_ok);
  ASSERT_NE(ok, nullptr);
  ok->GetComponent<engine::Button>()->Press();
}

// Damages the built-in box template in a copy of the data folder (`data`,
// below `dir`, "" for `dir` itself): it still loads, but carries no box, so
// no message box can be made.
inline void DamageBoxTemplate(const TempDir& dir, const std::string& data) {
  dir.Write(data + "Resources/UIPrefab/UI_MessageBox_Local.prefab.json", R"({"name": "UI_MessageBox_Local", "rect": true})");
}

}  // namespace test_support
