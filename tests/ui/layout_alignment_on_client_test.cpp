// A layout group's child alignment as a template gives it, in the client's
// own frame (tests/ui/client_frame.h): a list laid out under the running
// client's UI root places its rows inside its own rect, where the
// alignment puts them. An alignment that names none of the nine (a typo, a
// damaged bundle) is refused with a warning naming the field and the
// number, and the group keeps the alignment it had, so its rows are never
// pushed out of the list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/ui/layout.h"
#include "ui/client_frame.h"

namespace {

using engine::GameObject;
using engine::TextAnchor;
using engine::Vector3;

class LayoutAlignmentOnClient : public ui_test::ClientFrame {};

TEST_F(LayoutAlignmentOnClient, AGroupTakesOnlyTheAlignmentsItHasAndKeepsItsRowsInsideIt) {
  struct Row {
    const char* value;
    TextAnchor kept;  // the alignment read back
    float x, y;       // the first row's centre in the group (400 x 400, rows 100 x 50)
  };
  for (const Row& row : {Row{"8", TextAnchor::LowerRight, 150, -125}, Row{"99", TextAnchor::UpperLeft, -150, 175},
                         Row{"4", TextAnchor::MiddleCenter, 0, 25}, Row{"-1", TextAnchor::UpperLeft, -150, 175},
                         Row{"9", TextAnchor::UpperLeft, -150, 175}, Row{"-7", TextAnchor::UpperLeft, -150, 175}}) {
    SCOPED_TRACE(std::string("childAlignment ") + row.value);
    engine::LogCapture log;
    const auto tpl = engine::Template::Parse(
        std::string(R"({"name": "Probe_List", "rect": true, "layer": 5, "sizeDelta": [400, 400],
        "components": [{"type": "VerticalLayoutGroup", "childAlignment": )") +
            row.value + R"(, "childControlWidth": false, "childControlHeight": false,
                        "childForceExpandWidth": false, "childForceExpandHeight": false}],
        "children": [{"name": "A", "rect": true, "layer": 5, "sizeDelta": [100, 50]},
                     {"name": "B", "rect": true, "layer": 5, "sizeDelta": [100, 50]}]})",
        "probe list");
    ASSERT_TRUE(tpl.has_value());
    GameObject* list = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    ASSERT_NE(list, nullptr);
    auto* group = list->GetComponent<engine::VerticalLayoutGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->childAlignment, row.kept) << static_cast<int>(group->childAlignment);
    const bool refused = row.kept == TextAnchor::UpperLeft;
    EXPECT_EQ(log.Contains(engine::LogType::Warning,
                           std::string("\"childAlignment\" names no alignment: ") + row.value),
              refused);
    Step(2);
    const Vector3 a = list->transform()->GetChild(0)->localPosition();
    EXPECT_FLOAT_EQ(a.x, row.x);
    EXPECT_FLOAT_EQ(a.y, row.y);
    for (int i = 0; i < 2; ++i) {
      const Vector3 p = list->transform()->GetChild(i)->localPosition();
      EXPECT_LE(std::abs(p.x) + 50.0f, 200.0f) << "row " << i << " inside the list";
      EXPECT_LE(std::abs(p.y) + 25.0f, 200.0f) << "row " << i << " inside the list";
    }
    engine::Object::Destroy(list);
    Step();
  }
}

}  // namespace
