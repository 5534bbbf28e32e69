// The text filter of the caret-position recorder with the scripts' own
// filter function: whatever its first result is, it becomes the field's text
// as the scripts' tostring writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "script/script_fixture.h"
#include "ui/text/caret_pos_recorder.h"

namespace {

class CaretFilterScript : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Start();
    engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* go = engine::GameObject::Create("Chat", true);
    go->transform()->SetParent(canvas->transform(), false);
    field = go->AddComponent<engine::InputField>();
    go->AddComponent<ui::CaretPosRecorder>();
    Step(1.0f / 60.0f);  // the recorder hooks the field on its first frame
  }
  engine::InputField* field = nullptr;
};

TEST_F(CaretFilterScript, TheFiltersFirstResultBecomesTheTextAsTheScriptsWriteIt) {
  struct Row {
    const char* result;  // the Lua expression the filter returns
    std::string text;    // the field's text afterwards
  };
  const std::vector<Row> rows = {
      {"(t:gsub('x', ''))", "abc"},
      {"42", "42"},
      {"1.5", "1.5"},
      {"-0.25", "-0.25"},
      {"2^53", "9.007199254741e+15"},
      {"true", "true"},
      {"false", "false"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.result);
    ASSERT_TRUE(Run(std::string("Str = { DeleteInvalidChar = function(t) return ") + r.result + " end }"));
    field->SetTextWithoutNotify("");
    field->set_text("axbxc");
    EXPECT_EQ(field->text(), r.text);
  }
  // No text at all: the field keeps what was typed, and says so once.
  engine::LogCapture log;
  ASSERT_TRUE(Run("Str = { DeleteInvalidChar = function(t) return nil end }"));
  field->set_text("kept");
  EXPECT_EQ(field->text(), "kept");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Str.DeleteInvalidChar gave no text on Chat"));
}

}  // namespace
