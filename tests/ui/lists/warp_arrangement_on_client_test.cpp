// A recycling list's arrangement as its template gives it, in the client's
// own frame (tests/ui/client_frame.h): the shipped list template
// (UI_WarpList) with its arrangement number changed, made under the running
// client's UI root and filled. A number that names none of the three (a
// typo, a damaged bundle) is refused with a warning naming the field and the
// number, and the list keeps the arrangement it had: its items each stand in
// their own cell, none on top of another.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "support/source_files.h"
#include "ui/client_frame.h"
#include "ui/lists/ui_warp_content.h"

namespace {

using engine::GameObject;
using Arrangement = ui::UIWarpContent::Arrangement;

class WarpArrangementOnClient : public ui_test::ClientFrame {};

TEST_F(WarpArrangementOnClient, AListTakesOnlyTheArrangementsItHasAndKeepsEachItemInItsOwnCell) {
  const std::string shipped = test_support::ReadSource("data/Resources/UIPrefab/UI_WarpList.prefab.json");
  const std::string field = "\"arrangement\": 1";
  const std::size_t at = shipped.find(field);
  ASSERT_NE(at, std::string::npos);
  struct Row {
    const char* value;
    Arrangement kept;  // the arrangement read back
    bool refused;
  };
  for (const Row& row : {Row{"1", Arrangement::Vertical, false}, Row{"0", Arrangement::Horizontal, false},
                         Row{"2", Arrangement::Ignore, false},
                         Row{"5", Arrangement::Horizontal, true}, Row{"-1", Arrangement::Horizontal, true},
                         Row{"3", Arrangement::Horizontal, true}, Row{"99", Arrangement::Horizontal, true}}) {
    SCOPED_TRACE(std::string("arrangement ") + row.value);
    std::string text = shipped;
    text.replace(at, field.size(), std::string("\"arrangement\": ") + row.value);
    engine::LogCapture log;
    const auto tpl = engine::Template::Parse(text, "probe list");
    ASSERT_TRUE(tpl.has_value());
    GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    ASSERT_NE(go, nullptr);
    auto* list = go->GetComponent<ui::UIWarpContent>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->arrangement, row.kept) << static_cast<int>(list->arrangement);
    EXPECT_EQ(log.Contains(engine::LogType::Warning,
                           std::string("\"arrangement\" names no arrangement: ") + row.value),
              row.refused);
    list->Init(12);
    Step(2);
    engine::Transform* content = go->transform()->Find("Viewport/Content");
    ASSERT_NE(content, nullptr);
    std::set<std::pair<float, float>> cells;
    int shown = 0;
    for (int i = 0; i < content->childCount(); ++i) {
      engine::Transform* item = content->GetChild(i);
      if (!item->gameObject()->activeSelf()) continue;
      ++shown;
      cells.insert({item->localPosition().x, item->localPosition().y});
    }
    EXPECT_GT(shown, 1);
    // A list that places nothing leaves its items where their layout puts them.
    if (row.kept != Arrangement::Ignore) {
      EXPECT_EQ(static_cast<int>(cells.size()), shown) << "each item in a cell of its own";
    }
    engine::Object::Destroy(go);
    Step();
  }
}

}  // namespace
