// The text widgets on their own: countdown formats, the countdown label's
// last frame, the character limit's cut, width fitting, the canvas match,
// the mirrored image's mesh and the mask's mesh and touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/ui_fixture.h"
#include "ui/text/count_down_timer.h"
#include "ui/text/hollow_out_mask.h"
#include "ui/text/reset_width.h"
#include "ui/text/ui_char_limit.h"
#include "ui/text/ui_image_mirror.h"
#include "ui/text/ui_timer.h"
#include "ui/text/update_match_width_or_height.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Each test gets a fresh fixture, builds its objects and then either calls a widget's formatting
// or mesh code directly or runs frames with Step.
class TextWidgetsTest : public uitest::UiTest {
 protected:
  // Time passes only by these calls, so a test picks dt to decide how far a timer gets: the
  // default is a frame of 16 ms.
  void Step(float dt = 0.016f) { engine::Engine::Get().Step(dt); }
};

TEST_F(TextWidgetsTest, CountdownFormatsWithColons) {
  auto* timer = AddRect(canvasObject, "Count", {0, 0}, {100, 30})->AddComponent<ui::CountDownTimer>();
  using F = ui::CountDownTimer::TimerFormat;
  // The texts run in parallel with the seconds array below. The first field of a format is not
  // wrapped at its usual maximum but carries all the larger units: 3725 seconds are 62:05 in
  // minutes and seconds, and 90061 are 25:01:01 with hours in front.
  struct Case {
    F format;
    const char* texts[4];  // 45, 125, 3725, 90061 seconds
  } cases[] = {
      {F::Second, {"45", "125", "3725", "90061"}},
      {F::SecondMinute, {"0:45", "2:05", "62:05", "1501:01"}},
      {F::SecondHour, {"0:00:45", "0:02:05", "1:02:05", "25:01:01"}},
      {F::SecondDay, {"0:00:00:45", "0:00:02:05", "0:01:02:05", "1:01:01:01"}},
      {F::Minute, {"0", "2", "62", "1501"}},
      {F::MinuteHour, {"0:00", "0:02", "1:02", "25:01"}},
      {F::MinuteDay, {"0:00:00", "0:00:02", "0:01:02", "1:01:01"}},
      {F::Hour, {"0", "0", "1", "25"}},
      {F::HourDay, {"0:00", "0:00", "0:01", "1:01"}},
      {F::Day, {"0", "0", "0", "1"}},
  };
  // 90061 is one day, one hour, one minute and one second (86400 + 3600 + 60 + 1), so a unit that
  // is dropped or carried wrongly shows in its own field.
  const int seconds[4] = {45, 125, 3725, 90061};
  for (const Case& c : cases) {
    timer->timeFormat = c.format;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(timer->FormatTime(seconds[i]), c.texts[i]) << static_cast<int>(c.format);
  }
  // Every field after the first pads a 9 to two digits, and not a 10.
  struct Padded {
    // The inputs put the same digit in each field: 32949 is 9 * 3600 + 9 * 60 + 9. The short
    // format shows two fields, picked by the size of the time: 32949 gives hours and minutes, 549
    // minutes and seconds, both "9:09".
    F format;
    int seconds;
    const char* text;
  } padded[] = {
      {F::SecondHour, 32949, "9:09:09"},         {F::SecondHour, 36610, "10:10:10"},
      {F::SecondMinute, 549, "9:09"},            {F::SecondDay, 810549, "9:09:09:09"},
      {F::MinuteHour, 32940, "9:09"},            {F::MinuteDay, 810540, "9:09:09"},
      {F::HourDay, 810000, "9:09"},              {F::SecondDayShort, 32949, "9:09"},
      {F::SecondDayShort, 549, "9:09"},
  };
  for (const Padded& p : padded) {
    timer->timeFormat = p.format;
    EXPECT_EQ(timer->FormatTime(p.seconds), p.text) << static_cast<int>(p.format) << " " << p.seconds;
  }
  // The hour of a time just below a whole hour is the hour before it.
  timer->timeFormat = F::SecondHour;
  // This is 4661 * 3600 - 1 = 16779599, the end of the first whole hour past 2^24. A float holds
  // only even integers there and would round it up to 16779600, so dividing in float would give
  // hour 4661 instead of 4660.
  const int justBelow = ((1 << 24) / 3600 + 1) * 3600 - 1;
  EXPECT_EQ(timer->FormatTime(justBelow), std::to_string(justBelow / 3600) + ":59:59");
  // A value cast into the enum that matches none of the formats above gives an empty text.
  timer->timeFormat = static_cast<F>(12);
  EXPECT_EQ(timer->FormatTime(10), "");
}

TEST_F(TextWidgetsTest, CountdownOfNoSecondsIsComplete) {
  engine::GameObject* go = AddRect(canvasObject, "Count", {0, 0}, {100, 30});
  auto* text = go->AddComponent<engine::Text>();
  auto* timer = go->AddComponent<ui::CountDownTimer>();
  timer->StartTimer(0, 7);
  // Read before any frame has run, so StartTimer itself must have written the label.
  EXPECT_EQ(text->text(), "0:00:00");
  // The only frame comes well after the start.
  for (int i = 0; i < 10; ++i) Step(0.05f);
  EXPECT_FALSE(timer->running());
  // Elapsed over total would be 0/0 here, a NaN that compares equal to nothing, so a zero duration
  // has to count as full progress.
  EXPECT_FLOAT_EQ(timer->progress(), 1.0f);
}

TEST_F(TextWidgetsTest, CountdownLabelsLastFrameShowsZeros) {
  // Fractions of a second are dropped, not rounded (59.9 shows 59), minutes run on past 60 and 99,
  // and a time below zero shows as zero.
  struct Case {
    float left;
    const char* text;
  } cases[] = {{3725.4f, "62 : 05"}, {3600, "60 : 00"}, {600, "10 : 00"}, {59.9f, "00 : 59"},
               {0.4f, "00 : 00"},   {0, "00 : 00"},   {-0.01f, "00 : 00"}, {6000, "100 : 00"}};
  for (const Case& c : cases) EXPECT_EQ(ui::UITimer::Format(c.left), c.text) << c.left;
  engine::GameObject* go = AddRect(canvasObject, "Timer", {0, 0}, {100, 30});
  auto* text = go->AddComponent<engine::Text>();
  auto* timer = go->AddComponent<ui::UITimer>();
  timer->LeftTime = 1.0f;
  timer->AutoStart = true;
  // Five steps make 1.5 seconds against the one second left, so the countdown passes zero within
  // the loop. LeftTime may end below zero, but the label must not show that.
  for (int i = 0; i < 5; ++i) Step(0.3f);
  EXPECT_EQ(text->text(), "00 : 00");
  EXPECT_LE(timer->LeftTime, 0.0f);
}

TEST_F(TextWidgetsTest, CharacterLimitCutsAtEndOfEditAndKeepsPairsWhole) {
  // The limit counts UTF-16 units, not bytes or characters. The emoji is four bytes in UTF-8 but a
  // surrogate pair, two units, so "ab" with it needs a limit of 4, while each Chinese character
  // takes three bytes and one unit. A limit of zero or less cuts nothing.
  struct Case {
    const char* text;
    int limit;
    const char* kept;
  } cases[] = {
      {"ab\xF0\x9F\x98\x80", 3, "ab"},  // the pair does not fit: it goes whole
      {"ab\xF0\x9F\x98\x80", 4, "ab\xF0\x9F\x98\x80"},
      {"abcd", 3, "abc"},
      {"名字很长", 3, "名字很"},
      {"abc", 3, "abc"},
      {"abcdef", 0, "abcdef"},
      {"abcdef", -1, "abcdef"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::UICharLimit::Trimmed(c.text, c.limit), c.kept) << c.text << c.limit;
  engine::GameObject* go = AddRect(canvasObject, "Input", {0, 0}, {100, 30});
  auto* field = go->AddComponent<engine::InputField>();
  auto* limit = go->AddComponent<ui::UICharLimit>();
  limit->SetCharLimit(3);
  EXPECT_EQ(field->characterLimit(), 3) << "the field's own limit is raised to it";
  // The field's own limit is cleared so that the cut below can come only from the UICharLimit
  // component. CharLimit is then assigned directly, because SetCharLimit would set the field's
  // limit again.
  field->set_characterLimit(0);
  limit->CharLimit = 3;
  field->SetTextWithoutNotify("ab\xF0\x9F\x98\x80");
  // Activating and deactivating the field makes one complete edit; the cut is made at its end, not
  // when the text is set.
  field->ActivateInputField();
  field->DeactivateInputField();
  EXPECT_EQ(field->text(), "ab");
  limit->OnEnable();  // again: one listener still
  field->SetTextWithoutNotify("abcdef");
  field->ActivateInputField();
  field->DeactivateInputField();
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(TextWidgetsTest, WidthFittingFollowsTheTextBelowAndNeverItself) {
  engine::GameObject* frame = AddRect(canvasObject, "Frame", {0, 0}, {10, 10});
  engine::GameObject* label = AddRect(frame, "Label", {0, 0}, {120, 40});
  label->AddComponent<engine::Text>()->set_text("text");
  auto* fit = frame->AddComponent<ui::ResetWidth>();
  fit->m_Offset = 20;
  fit->m_High = 30;
  Step();
  Step();
  // The label's 120 x 40 plus the offsets: 120 + 20 wide and 40 + 30 high.
  EXPECT_EQ(frame->rectTransform()->sizeDelta(), Vector2(140, 70));
  // A text on the frame itself is not taken: nothing grows.
  engine::GameObject* self = AddRect(canvasObject, "Self", {0, 0}, {50, 50});
  self->AddComponent<engine::Text>()->set_text("own");
  self->AddComponent<ui::ResetWidth>();
  // Several frames, because a frame fitted to its own text would feed each new size into the next
  // fit and keep growing.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(self->rectTransform()->sizeDelta(), Vector2(50, 50));
}

TEST_F(TextWidgetsTest, CanvasMatchPicksTheSideThatScalesLess) {
  engine::GameObject* go = engine::GameObject::Create("Root", true);
  auto* scaler = go->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1280, 720};
  auto* match = go->AddComponent<ui::UpdateMatchWidthOrHeight>();
  // Weight 0 matches the width and 1 the height. Against 1280 x 720, a 2400 x 1080 screen scales
  // by 1.875 across and 1.5 down, so the height wins; 1024 x 768 gives 0.8 and about 1.07, so the
  // width does. At 1920 x 1080 both are 1.5 and the tie goes to the height.
  struct Case {
    int w, h;
    float weight;
  } cases[] = {{2400, 1080, 1.0f}, {1024, 768, 0.0f}, {1920, 1080, 1.0f}, {720, 1280, 0.0f}};
  for (const Case& c : cases) {
    engine::Screen::SetResolution(c.w, c.h);
    match->ApplyMatch();
    // Applying it again on the same screen must not change the choice.
    match->ApplyMatch();
    EXPECT_EQ(scaler->matchWidthOrHeight, c.weight) << c.w << "x" << c.h;
  }
  // A reference size of nothing leaves the scaler as it is.
  scaler->referenceResolution = {0, 720};
  // The weight 0.5 is neither of the values ApplyMatch picks between, so a write would show.
  scaler->matchWidthOrHeight = 0.5f;
  match->ApplyMatch();
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.5f);
}

TEST_F(TextWidgetsTest, MirroredImageMeshCountsAndTextureCoordinates) {
  using D = ui::UIImageMirror::MirrorDir;
  // The source quad keeps vertices 0 to 3 and the added ones follow from index 4. One mirror adds
  // an edge of two vertices, making two quads or four triangles; mirroring both ways gives a grid
  // of 3 x 3 vertices with four quads. The 100 x 50 rect is centred, so its edges lie at 50 and 25
  // either way.
  struct Case {
    D dir;
    int verts, tris;
    std::vector<Vector3> added;
  } cases[] = {
      {D::Horizontal, 6, 4, {{50, -25, 0}, {50, 25, 0}}},
      {D::Vertical, 6, 4, {{-50, 25, 0}, {50, 25, 0}}},
      {D::Quater, 9, 8, {{50, -25, 0}, {50, 0, 0}, {-50, 25, 0}, {0, 25, 0}, {50, 25, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dir));
    engine::GameObject* go = AddRect(canvasObject, "Mirror", {0, 0}, {100, 50});
    auto* image = go->AddComponent<engine::Image>();
    auto* mirror = go->AddComponent<ui::UIImageMirror>();
    mirror->_direction = c.dir;
    // The direction is a plain field set after the component was added, so the image is told to
    // build its mesh anew.
    image->SetVerticesDirty();
    const engine::VertexHelper& vh = image->mesh();
    // This one stops the test, since the checks below index the vertices by these counts.
    ASSERT_EQ(vh.currentVertCount(), c.verts);
    EXPECT_EQ(vh.currentIndexCount(), 3 * c.tris);
    EXPECT_EQ(vh.vertices()[0].position, Vector3(-50, -25, 0));
    for (std::size_t i = 0; i < c.added.size(); ++i) EXPECT_EQ(vh.vertices()[4 + i].position, c.added[i]) << i;
    // The copies keep their sources' texture coordinates: that flips them.
    EXPECT_EQ(vh.vertices()[4].uv0, vh.vertices()[0].uv0);
    EXPECT_EQ(vh.vertices()[2].uv0, engine::Vector4(1, 1, 0, 0));
    engine::Object::DestroyImmediate(go);
  }
  // A sliced image is left as it is.
  engine::GameObject* go = AddRect(canvasObject, "Sliced", {0, 0}, {100, 50});
  auto* image = go->AddComponent<engine::Image>();
  image->type = engine::Image::Type::Sliced;
  go->AddComponent<ui::UIImageMirror>();
  EXPECT_EQ(image->mesh().currentVertCount(), 4);
}

TEST_F(TextWidgetsTest, MaskMeshHasEightVerticesAndItsHoleLetsTouchesThrough) {
  engine::GameObject* go = AddRect(canvasObject, "Mask", {0, 0}, {800, 600});
  auto* mask = go->AddComponent<ui::HollowOutMask>();
  EXPECT_EQ(mask->mesh().currentVertCount(), 4) << "no hole: the plain quad";
  engine::GameObject* target = AddRect(canvasObject, "Target", {100, 50}, {80, 40});
  mask->SetTarget(target->rectTransform());
  const engine::VertexHelper& vh = mask->mesh();
  ASSERT_EQ(vh.currentVertCount(), 8);
  // Eight triangles, drawn between the outer corners (vertices 0 to 3) and the hole's (4 to 7).
  EXPECT_EQ(vh.currentIndexCount(), 24);
  EXPECT_EQ(vh.vertices()[0].position, Vector3(-400, 300, 0));
  // The target is 80 x 40 around (100, 50), so the hole spans 60 to 140 across and 30 to 70 up;
  // vertex 4 is its upper left corner and vertex 6 its lower right.
  EXPECT_EQ(vh.vertices()[4].position, Vector3(60, 70, 0));
  EXPECT_EQ(vh.vertices()[6].position, Vector3(140, 30, 0));
  // Counted after the mesh was asked for, and compared only after it is asked for again, so that a
  // rebuild put off until then is counted too.
  const int builds = mask->meshBuilds();
  mask->SetTarget(target->rectTransform());
  (void)mask->mesh();
  EXPECT_EQ(mask->meshBuilds(), builds) << "the same corners rebuild nothing";
  // Rotated and scaled, the drawn hole covers the target and the touch hole is the drawn one.
  target->transform()->SetLocalScale({2, 2, 1});
  target->transform()->SetEulerAngles({0, 0, 45});
  Step();
  const engine::Rect hole = mask->Hole();
  // The hole is the upright box around the turned target: at twice its size the target is 160 x
  // 80, and at 45 degrees its box is (160 + 80) * 0.707, about 170, wide.
  EXPECT_GT(hole.width, 160.0f);
  mask->IsHollowEvent = true;
  // Hole() is measured from the mask's centre, which lies here on the screen, so this is added to
  // get a touch's position. False means the touch passes through the mask.
  const Vector2 screenCentre(400, 300);
  EXPECT_FALSE(mask->IsRaycastLocationValid(screenCentre + hole.center(), nullptr));
  EXPECT_TRUE(mask->IsRaycastLocationValid(screenCentre + Vector2(hole.xMax() + 2, hole.center().y), nullptr));
  // A target past the mask's edge opens it to the edge only.
  target->rectTransform()->SetAnchoredPosition({390, 0});
  target->transform()->SetEulerAngles({0, 0, 0});
  Step();
  EXPECT_FLOAT_EQ(mask->Hole().xMax(), 400.0f);
  // Without hollow events the mask takes every touch.
  mask->IsHollowEvent = false;
  EXPECT_TRUE(mask->IsRaycastLocationValid(screenCentre + mask->Hole().center(), nullptr));
}

}  // namespace
