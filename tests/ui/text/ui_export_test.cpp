// The export list of a template: its entries and path come in with the
// template, stay with a copy of the object (each entry pointing into the
// copy's own tree), and entries of the wrong shape load without harm.
#include <gtest/gtest.h>

#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "ui/text/ui_export.h"

namespace {

TEST(UIExport, EntriesComeWithTheTemplateAndFollowACopy) {
  engine::ResetWorld();
  ui::UIExport::Register();
  const auto proto = engine::Template::Parse(R"({
    "name": "Panel", "rect": true,
    "components": [{"type": "UIExport", "exportPath": "Assets/UI/Panel",
      "exportGameobject": [{"obj": "Title", "name": "title", "type": "Text"},
                           {"obj": "Ok", "name": 7, "type": ["Button"]},
                           "not an entry"]}],
    "children": [{"name": "Title"}, {"name": "Ok"}]})");
  ASSERT_TRUE(proto);
  engine::GameObject* a = engine::Object::Instantiate(*proto);
  ASSERT_NE(a, nullptr);
  auto* e = a->GetComponent<ui::UIExport>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->exportPath, "Assets/UI/Panel");
  ASSERT_EQ(e->exportGameobject.size(), 2u);
  EXPECT_EQ(e->exportGameobject[0].name, "title");
  EXPECT_EQ(e->exportGameobject[0].type, "Text");
  EXPECT_EQ(e->exportGameobject[0].obj.get(e), a->transform()->Find("Title"));
  EXPECT_EQ(e->exportGameobject[1].name, "") << "a name that is not text is left empty";
  EXPECT_EQ(e->exportGameobject[1].obj.get(e), a->transform()->Find("Ok"));
  engine::GameObject* b = engine::Object::Instantiate(a);
  auto* copy = b->GetComponent<ui::UIExport>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->exportPath, "Assets/UI/Panel");
  ASSERT_EQ(copy->exportGameobject.size(), 2u);
  EXPECT_EQ(copy->exportGameobject[0].obj.get(copy), b->transform()->Find("Title"));
  engine::ResetWorld();
}

}  // namespace
