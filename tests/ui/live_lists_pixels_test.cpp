// Rows that each hold a nested canvas, a canvas group, a mask, a rect mask or
// a layout group, as a recycling list's or an item grid's rows do, under the
// real UI root, hidden, destroyed, shown again and made anew many in a frame.
// Each row's fill reaches past its cell: a mask clips it to the cell, a group
// halves it, a canvas draws it whole, a layout group sizes it to the cell in
// the frame's layout pass; a row that stands shows so at its cell's centre
// and in the fill's margin, one that does not shows the screen behind. The
// live lists the renderer reads list the rows' components that stand, in the
// order they were enabled, and every canvas in the order made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using test_support::kBlack;
using test_support::Near;
using test_support::Str;

constexpr Color32 kLooks[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
constexpr int kColumns = 16, kRows = 15;
constexpr Vector2 kCell{40.0f, 30.0f}, kPitch{64.0f, 44.0f}, kFill{56.0f, 40.0f};

enum class Kind { Canvas, Group, Mask, RectMask, Layout };

class LiveListsPixels : public test_support::UiPixels {
 protected:
  void SetUp() override {
    ZQ_REQUIRE_GPU();
    UiPixels::SetUp();
  }
};

struct Row {
  GameObject* go = nullptr;
  engine::Behaviour* component = nullptr;  // the row's canvas, group, mask or layout group
  int cell = 0, look = 0;
  bool shown = true, componentOn = true;
  int enabledAt = 0;  // when its component last joined the live list
};

Vector2 CellCentre(int cell) {
  return {(static_cast<float>(cell % kColumns) - (kColumns - 1) / 2.0f) * kPitch.x,
          (static_cast<float>(cell / kColumns) - (kRows - 1) / 2.0f) * kPitch.y};
}

Color32 Half(Color32 c) {
  return {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2), static_cast<std::uint8_t>(c.b / 2), 255};
}

// The live list of the kind, as the renderer reads it.
std::vector<const engine::Behaviour*> Listed(Kind kind) {
  std::vector<const engine::Behaviour*> out;
  switch (kind) {
    case Kind::Canvas:
      for (const engine::Canvas* c : engine::Canvas::liveCanvases()) out.push_back(c);
      break;
    case Kind::Group:
      for (const engine::CanvasGroup* g : engine::CanvasGroup::liveGroups()) out.push_back(g);
      break;
    case Kind::Mask:
      for (const engine::Mask* m : engine::Mask::liveMasks()) out.push_back(m);
      break;
    case Kind::RectMask:
      for (const engine::RectMask2D* m : engine::RectMask2D::liveMasks()) out.push_back(m);
      break;
    case Kind::Layout:  // the layout pass's list is its own
      break;
  }
  return out;
}

TEST_F(LiveListsPixels, RowsWithCanvasesGroupsAndMasksDrawAsTheyStandWhenManyLeaveAndComeBackInAFrame) {
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {{"nested canvases", Kind::Canvas},
               {"canvas groups", Kind::Group},
               {"masks", Kind::Mask},
               {"rect masks", Kind::RectMask},
               {"layout groups", Kind::Layout}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const Kind kind = k.kind;
    GameObject* content = Add(root, "Content", {0.0f, 0.0f}, {1100.0f, 680.0f});
    std::vector<Row> rows;
    int made = 0, enables = 0;
    auto make = [&](int cell) {
      Row r;
      r.cell = cell;
      r.look = (made * 5 + cell) % 3;
      r.go = Add(content, "Row" + std::to_string(made++), CellCentre(cell), kCell);
      switch (kind) {
        case Kind::Canvas:
          r.component = r.go->AddComponent<engine::Canvas>();
          break;
        case Kind::Group: {
          auto* g = r.go->AddComponent<engine::CanvasGroup>();
          g->alpha = 0.5f;
          r.component = g;
          break;
        }
        case Kind::Mask: {
          r.go->AddComponent<engine::Image>()->color = {1, 1, 1, 1};
          auto* m = r.go->AddComponent<engine::Mask>();
          m->showMaskGraphic = false;
          r.component = m;
          break;
        }
        case Kind::RectMask:
          r.component = r.go->AddComponent<engine::RectMask2D>();
          break;
        case Kind::Layout:
          r.component = r.go->AddComponent<engine::HorizontalLayoutGroup>();
          break;
      }
      const Color32 c = kLooks[r.look];
      AddImage(r.go, "Fill", {0.0f, 0.0f}, kFill, {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f});
      r.enabledAt = enables++;
      rows.push_back(r);
    };
    auto freeCells = [&] {
      std::vector<bool> taken(kColumns * kRows, false);
      for (const Row& r : rows) taken[static_cast<std::size_t>(r.cell)] = true;
      std::vector<int> out;
      for (int c = 0; c < kColumns * kRows; ++c)
        if (!taken[static_cast<std::size_t>(c)]) out.push_back(c);
      return out;
    };
    auto destroyEvery = [&](int nth, int from) {
      std::vector<Row> kept;
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<int>(i) >= from && (static_cast<int>(i) - from) % nth == 0)
          engine::Object::Destroy(rows[i].go);
        else
          kept.push_back(rows[i]);
      rows = kept;
    };
    for (int c = 0; c < kColumns * kRows; ++c) make(c);

    struct Change {
      const char* what;
      std::function<void()> run;
    } changes[] = {
        {"all made", [] {}},
        {"every third hidden",
         [&] {
           for (std::size_t i = 0; i < rows.size(); i += 3) {
             rows[i].go->SetActive(false);
             rows[i].shown = false;
           }
         }},
        {"every fifth destroyed, hidden or not", [&] { destroyEvery(5, 1); }},
        {"the hidden shown again, rows made in half the free cells",
         [&] {
           for (Row& r : rows)
             if (!r.shown) {
               r.go->SetActive(true);
               r.shown = true;
               r.enabledAt = enables++;
             }
           const std::vector<int> free = freeCells();
           for (std::size_t i = 0; i < free.size(); i += 2) make(free[i]);
         }},
        {"every other component switched off, the first of those on again",
         [&] {
           bool first = true;
           for (std::size_t i = 0; i < rows.size(); i += 2) {
             rows[i].component->SetEnabled(false);
             rows[i].componentOn = false;
             if (first) {
               rows[i].component->SetEnabled(true);
               rows[i].componentOn = true;
               rows[i].enabledAt = enables++;
               first = false;
             }
           }
         }},
        {"all but the last twelve destroyed, one destroyed at once, the free cells filled",
         [&] {
           std::vector<Row> kept(rows.end() - 12, rows.end());
           for (std::size_t i = 0; i + 12 < rows.size(); ++i) engine::Object::Destroy(rows[i].go);
           rows = kept;
           engine::Object::DestroyImmediate(rows[3].go);
           rows.erase(rows.begin() + 3);
           for (int c : freeCells()) make(c);
         }},
    };

    for (const Change& c : changes) {
      SCOPED_TRACE(c.what);
      c.run();
      Step();
      std::vector<const Row*> at(kColumns * kRows, nullptr);
      for (const Row& r : rows) at[static_cast<std::size_t>(r.cell)] = &r;
      int wrong = 0;
      for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const Row* r = at[static_cast<std::size_t>(cell)];
        const Vector2 centre = CellCentre(cell);
        // The cell's centre, and a point in the fill's margin past the cell.
        const Vector2 margin{centre.x + (kCell.x + kFill.x) / 4.0f, centre.y};
        Color32 inCell = kBlack, inMargin = kBlack;
        if (r && r->shown) {
          const Color32 look = kLooks[r->look];
          const bool on = r->componentOn;
          switch (kind) {
            case Kind::Canvas:  // a switched-off nested canvas draws nothing of its own
              inCell = inMargin = on ? look : kBlack;
              break;
            case Kind::Group:
              inCell = inMargin = on ? Half(look) : look;
              break;
            case Kind::Mask:
            case Kind::RectMask:
              inCell = look;
              inMargin = on ? kBlack : look;
              break;
            case Kind::Layout:  // sized to the cell once; switched off, it leaves the fill so
              inCell = look;
              inMargin = kBlack;
              break;
          }
        }
        const Color32 gotCell = At(content, centre), gotMargin = At(content, margin);
        if (!Near(gotCell, inCell, 3) && ++wrong <= 5)
          ADD_FAILURE() << "cell " << cell << " centre: got " << Str(gotCell) << " want " << Str(inCell);
        if (!Near(gotMargin, inMargin, 3) && ++wrong <= 5)
          ADD_FAILURE() << "cell " << cell << " margin: got " << Str(gotMargin) << " want " << Str(inMargin);
      }
      EXPECT_EQ(wrong, 0);

      // The rows' components in the live list, in the order they were enabled.
      std::vector<const Row*> standing;
      for (const Row& r : rows)
        if (r.shown && r.componentOn) standing.push_back(&r);
      std::sort(standing.begin(), standing.end(),
                [](const Row* a, const Row* b) { return a->enabledAt < b->enabledAt; });
      std::vector<const engine::Behaviour*> want, got;
      for (const Row* r : standing) want.push_back(r->component);
      for (const engine::Behaviour* b : Listed(kind))
        if (b->transform()->parent() == content->transform()) got.push_back(b);
      if (kind != Kind::Layout) { EXPECT_EQ(got, want); }
      if (kind == Kind::Canvas) {
        // Every canvas, enabled or not, in the order made.
        std::vector<const engine::Canvas*> all, madeOrder;
        for (const engine::Canvas* cv : engine::Canvas::allCanvases())
          if (cv->transform()->parent() == content->transform()) all.push_back(cv);
        for (const Row& r : rows) madeOrder.push_back(static_cast<const engine::Canvas*>(r.component));
        EXPECT_EQ(all, madeOrder);
      }
    }
    engine::Object::Destroy(content);
    Step();
  }
}

}  // namespace
