// A mirrored image's direction as its template gives it, in the client's own
// frame (tests/ui/client_frame.h): the shipped widget panel
// (UI_Widgets_Panel) with its butterfly's direction number changed, made
// under the running client's UI root and drawn. A number that names none of
// the three (a typo, a damaged bundle) is refused with a warning naming the
// field and the number, and the image keeps the direction it had: its half
// picture is still squeezed into its half of the rect and drawn twice.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "support/source_files.h"
#include "ui/client_frame.h"
#include "ui/text/ui_image_mirror.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Dir = ui::UIImageMirror::MirrorDir;

class MirrorDirectionOnClient : public ui_test::ClientFrame {};

TEST_F(MirrorDirectionOnClient, AnImageTakesOnlyTheDirectionsItHasAndStillDrawsItsPictureTwice) {
  const std::string shipped = test_support::ReadSource("data/bundles/ui_widgets_panel/UI_Widgets_Panel.prefab.json");
  const std::string field = "\"_direction\": 0";
  const std::size_t at = shipped.find(field);
  ASSERT_NE(at, std::string::npos);
  struct Row {
    const char* value;
    Dir kept;  // the direction read back
    bool refused;
    int verts;      // the picture's quad and its mirrored copies
    Vector3 upper;  // the squeezed quad's upper right corner in the 256 x 256 rect
  };
  const Vector3 kLeftHalf(0, 128, 0), kBottomHalf(128, 0, 0), kQuarter(0, 0, 0);
  for (const Row& row : {Row{"0", Dir::Horizontal, false, 6, kLeftHalf}, Row{"1", Dir::Vertical, false, 6, kBottomHalf},
                         Row{"2", Dir::Quater, false, 9, kQuarter}, Row{"3", Dir::Horizontal, true, 6, kLeftHalf},
                         Row{"-1", Dir::Horizontal, true, 6, kLeftHalf}, Row{"99", Dir::Horizontal, true, 6, kLeftHalf}}) {
    SCOPED_TRACE(std::string("_direction ") + row.value);
    std::string text = shipped;
    text.replace(at, field.size(), std::string("\"_direction\": ") + row.value);
    engine::LogCapture log;
    const auto tpl = engine::Template::Parse(text, "probe panel");
    ASSERT_TRUE(tpl.has_value());
    GameObject* panel = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    ASSERT_NE(panel, nullptr);
    panel->transform()->Find("Group_Mirror")->gameObject()->SetActive(true);
    engine::Transform* image = panel->transform()->Find("Group_Mirror/Image_Mirrored");
    ASSERT_NE(image, nullptr);
    auto* mirror = image->gameObject()->GetComponent<ui::UIImageMirror>();
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->_direction, row.kept) << static_cast<int>(mirror->_direction);
    EXPECT_EQ(log.Contains(engine::LogType::Warning,
                           std::string("\"_direction\" names no mirror direction: ") + row.value),
              row.refused);
    Step(2);
    const engine::VertexHelper& vh = image->gameObject()->GetComponent<engine::Image>()->mesh();
    ASSERT_EQ(vh.currentVertCount(), row.verts);
    EXPECT_EQ(vh.vertices()[0].position, Vector3(-128, -128, 0));
    EXPECT_EQ(vh.vertices()[2].position, row.upper);
    engine::Object::Destroy(panel);
    Step();
  }
}

}  // namespace
