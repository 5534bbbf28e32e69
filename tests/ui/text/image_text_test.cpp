// The sprite-digit text: one image per character, left edges one after the
// other with the spacing between them, the widget as wide as its row; the
// empty string is zero wide and hides every image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/ui_fixture.h"
#include "support/temp_dir.h"
#include "ui/text/ui_image_text.h"

namespace {

class ImageTextTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Digit N of the atlas is 10 + N units wide.
    const std::filesystem::path atlas = data.path() / "Resources" / "Atlas" / "Digits";
    std::filesystem::create_directories(atlas);
    for (int id = 0; id <= 9; ++id)
      std::ofstream(atlas / (std::to_string(id) + ".sprite.json"))
          << R"({"texture": "Digits", "rect": [)" << id * 20 << ", 0, " << 10 + id << ", 30]}";
    engine::Application::SetDataPath(data.str());
    text = AddRect(canvasObject, "Number", {0, 0}, {100, 30})->AddComponent<ui::UIImageText>();
    text->_atlas = "Atlas/Digits";
    text->_spacing = 2.0f;
  }
  float Width() const { return text->gameObject()->rectTransform()->sizeDelta().x; }
  test_support::TempDir data;
  ui::UIImageText* text = nullptr;
};

TEST_F(ImageTextTest, DigitRowsAreAsWideAsTheirSpritesAndSpacing) {
  struct Case {
    const char* chars;
    float width;
    std::vector<float> lefts;
  } cases[] = {
      {"120", 11 + 2 + 12 + 2 + 10, {0, 13, 27}},
      {"7", 17, {0}},
      {"99", 19 + 2 + 19, {0, 21}},
      {"", 0, {}},  // the empty string is zero wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    text->SetChars(c.chars);
    EXPECT_EQ(text->ShownCount(), static_cast<int>(c.lefts.size()));
    EXPECT_FLOAT_EQ(Width(), c.width);
    const auto& images = text->Images();
    for (std::size_t i = 0; i < images.size(); ++i) {
      engine::Image* img = images[i].get();
      ASSERT_NE(img, nullptr);
      EXPECT_EQ(img->enabled(), i < c.lefts.size()) << i;
      if (i >= c.lefts.size()) continue;
      const engine::RectTransform* rt = img->gameObject()->rectTransform();
      EXPECT_FLOAT_EQ(rt->anchoredPosition().x - rt->sizeDelta().x * rt->pivot().x, c.lefts[i]) << i;
    }
  }
}

TEST_F(ImageTextTest, ValuesShowTheirDecimalDigits) {
  text->SetValue(305);
  ASSERT_EQ(text->ShownCount(), 3);
  EXPECT_FLOAT_EQ(Width(), 13 + 2 + 10 + 2 + 15);
  text->SetValue(0);
  EXPECT_EQ(text->ShownCount(), 1);
  EXPECT_FLOAT_EQ(Width(), 10);
}

}  // namespace
