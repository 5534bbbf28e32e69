// Piles of graphics on one spot as the client's frame draws them: under the
// real UI root, hundreds of images of three textures in turn stand over one
// another (a pile of item icons, icons of two sizes piled in turn, rows of
// one height each narrower than the last), the screen read back as a
// capture reads it. The renderer batches what does not overlap; where
// graphics that look otherwise overlap, the later must cover the earlier,
// however deep the pile: each point shows the colour of the last graphic
// that covers it, worked out here from the rects alone. So does a pile whose
// order changes frame by frame (siblings moved, taken out and put back,
// destroyed many in a frame): the order is the children's as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using test_support::Near;
using test_support::Str;

constexpr Color32 kLooks[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};

class PilePixels : public test_support::UiPixels {
 protected:
  void SetUp() override {
    ZQ_REQUIRE_GPU();
    UiPixels::SetUp();
    for (int i = 0; i < 3; ++i) {
      auto tex = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false,
                                                     "Look" + std::to_string(i));
      tex->filterMode = engine::FilterMode::Point;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, kLooks[i]);
      tex->Apply();
      auto s = std::make_shared<engine::Sprite>(tex->name());
      s->texture = tex->name();
      s->textureAsset = tex;
      s->rect = {0.0f, 0.0f, 2.0f, 2.0f};
      textures.push_back(tex);
      sprites.push_back(s);
    }
  }

  std::vector<std::shared_ptr<engine::Texture2D>> textures;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
};

// A graphic of the pile: its centre in the holder's space, its size and its look.
struct Piled {
  Vector2 centre;
  Vector2 size;
  int look;
};

// A scatter of the same every run: whole numbers in [lo, hi].
int Scattered(int i, int salt, int lo, int hi) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(salt) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return lo + static_cast<int>(h % static_cast<std::uint32_t>(hi - lo + 1));
}

TEST_F(PilePixels, TheLastGraphicOverEachPointOfADeepPileShowsThere) {
  struct Case {
    const char* name;
    int count;
    std::function<Piled(int)> graphic;
  } cases[] = {
      // Each covers all before it.
      {"icons on one spot", 600, [](int i) { return Piled{{0.0f, 0.0f}, {48.0f, 48.0f}, i % 3}; }},
      // A small one covers no large one: the large ones stay under the
      // small ones' pixels, around them the last large one shows.
      {"icons of two sizes in turn", 600,
       [](int i) {
         return Piled{{0.0f, 0.0f}, i % 2 ? Vector2{24.0f, 24.0f} : Vector2{60.0f, 60.0f}, (i / 2 + i % 2) % 3};
       }},
      // None covers one before it, and all reach the centre's cells: each
      // row shows in a band two pixels wide either side of the next.
      {"rows each narrower than the last", 290,
       [](int i) { return Piled{{0.0f, 0.0f}, {1200.0f - 4.0f * static_cast<float>(i), 40.0f}, i % 3}; }},
      // Of every size and place about one spot, in any look: some cover
      // others, some in part, some none.
      {"icons scattered about one spot", 800,
       [](int i) {
         const auto v = [i](int salt, int lo, int hi) { return static_cast<float>(Scattered(i, salt, lo, hi)); };
         return Piled{{v(1, -50, 50), v(2, -50, 50)}, {2.0f * v(3, 4, 32), 2.0f * v(4, 4, 32)}, Scattered(i, 5, 0, 2)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* holder = Add(root, "Pile", {0.0f, 0.0f}, {1200.0f, 600.0f});
    std::vector<Piled> pile;
    std::vector<engine::Image*> images;
    for (int i = 0; i < c.count; ++i) {
      pile.push_back(c.graphic(i));
      engine::Image* img =
          AddImage(holder, "Piled" + std::to_string(i), pile.back().centre, pile.back().size, {1, 1, 1, 1});
      img->set_sprite(sprites[static_cast<std::size_t>(pile.back().look)]);
      images.push_back(img);
    }
    // The colour at a point of the holder's space (a pixel's centre): the
    // last graphic whose rect holds it, else the screen behind.
    auto expected = [&pile](Vector2 at) {
      for (std::size_t i = pile.size(); i-- > 0;)
        if (std::abs(at.x - pile[i].centre.x) < pile[i].size.x / 2.0f &&
            std::abs(at.y - pile[i].centre.y) < pile[i].size.y / 2.0f)
          return kLooks[pile[i].look];
      return test_support::kBlack;
    };
    auto check = [&](const char* frame) {
      SCOPED_TRACE(frame);
      std::vector<Vector2> points;
      // Along the centre row, every pixel out to past the widest graphic;
      // and down the centre column.
      for (float x = 0.5f; x < 640.0f; x += 1.0f) {
        points.push_back({x, 0.5f});
        points.push_back({-x, -0.5f});
      }
      for (float y = 0.5f; y < 40.0f; y += 1.0f) points.push_back({0.5f, y});
      // And every pixel about the spot.
      for (float y = -95.5f; y < 96.0f; y += 1.0f)
        for (float x = -95.5f; x < 96.0f; x += 1.0f) points.push_back({x, y});
      int wrong = 0;
      for (const Vector2& p : points) {
        const Color32 got = At(holder, p), want = expected(p);
        if (Near(got, want)) continue;
        if (++wrong <= 5) ADD_FAILURE() << "at " << p.x << ", " << p.y << ": got " << Str(got) << " want " << Str(want);
      }
      EXPECT_EQ(wrong, 0);
    };
    Step();
    check("first frame");
    // The top graphic takes the next look: the batches are made anew.
    pile.back().look = (pile.back().look + 1) % 3;
    images.back()->set_sprite(sprites[static_cast<std::size_t>(pile.back().look)]);
    Step();
    check("after the top graphic's look changed");
    engine::Object::Destroy(holder);
    Step();
  }
}

TEST_F(PilePixels, TheLastSiblingOverEachPointShowsAsThePilesOrderChanges) {
  // Icons scattered about one spot: some cover others, some in part.
  constexpr int kCount = 400;
  GameObject* holder = Add(root, "Pile", {0.0f, 0.0f}, {1200.0f, 600.0f});
  GameObject* spare = Add(root, "Spare", {0.0f, 0.0f}, {1200.0f, 600.0f});
  std::vector<Piled> pile;
  std::vector<engine::Transform*> made;
  for (int i = 0; i < kCount; ++i) {
    const auto v = [i](int salt, int lo, int hi) { return static_cast<float>(Scattered(i, salt, lo, hi)); };
    pile.push_back({{v(1, -50, 50), v(2, -50, 50)}, {2.0f * v(3, 4, 32), 2.0f * v(4, 4, 32)}, Scattered(i, 5, 0, 2)});
    engine::Image* img = AddImage(holder, "Piled" + std::to_string(i), pile.back().centre, pile.back().size, {1, 1, 1, 1});
    img->set_sprite(sprites[static_cast<std::size_t>(pile.back().look)]);
    made.push_back(img->transform());
  }
  // The order the pile should stand in: numbers into `pile`, first drawn first.
  std::vector<int> order;
  for (int i = 0; i < kCount; ++i) order.push_back(i);
  engine::Transform* h = holder->transform();
  auto child = [&](int at) { return h->GetChild(at); };
  auto number = [&](const engine::Transform* t) {
    return static_cast<int>(std::find(made.begin(), made.end(), t) - made.begin());
  };
  auto move = [&](int from, int to) {
    const int n = order[static_cast<std::size_t>(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + std::clamp(to, 0, static_cast<int>(order.size())), n);
  };
  struct Change {
    const char* what;
    std::function<void()> run;
  } changes[] = {
      {"the first goes last", [&] { child(0)->SetAsLastSibling(); move(0, kCount); }},
      {"the last goes first", [&] { child(kCount - 1)->SetAsFirstSibling(); move(kCount - 1, 0); }},
      {"one moved towards the front", [&] { child(300)->SetSiblingIndex(20); move(300, 20); }},
      {"one moved towards the back", [&] { child(10)->SetSiblingIndex(350); move(10, 350); }},
      {"one moved past the end", [&] { child(5)->SetSiblingIndex(100000); move(5, kCount); }},
      {"many moved in one frame",
       [&] {
         for (int i = 0; i < 50; ++i) {
           child(i * 3)->SetSiblingIndex(kCount - 1 - i * 2);
           move(i * 3, kCount - 1 - i * 2);
         }
       }},
      {"ten taken out and put back (they go last)",
       [&] {
         for (int i = 0; i < 10; ++i) {
           engine::Transform* t = child(0);
           t->SetParent(spare->transform(), false);
           t->SetParent(h, false);
           move(0, kCount);
         }
       }},
      {"every third destroyed in one frame",
       [&] {
         std::vector<int> kept;
         for (std::size_t i = 0; i < order.size(); ++i)
           if (i % 3 == 0)
             engine::Object::Destroy(child(static_cast<int>(i))->gameObject());
           else
             kept.push_back(order[i]);
         order = kept;
       }},
      {"one destroyed at once, then one moved",
       [&] {
         engine::Object::DestroyImmediate(child(40)->gameObject());
         order.erase(order.begin() + 40);
         child(0)->SetSiblingIndex(100);
         move(0, 100);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.run();
    Step();
    // The children stand in the order made, each knowing its place.
    ASSERT_EQ(h->childCount(), static_cast<int>(order.size()));
    for (int i = 0; i < h->childCount(); ++i) {
      ASSERT_EQ(number(child(i)), order[static_cast<std::size_t>(i)]) << "child " << i;
      ASSERT_EQ(child(i)->GetSiblingIndex(), i);
    }
    // The colour at a point of the holder's space: the last graphic in the
    // order whose rect holds it, else the screen behind.
    auto expected = [&](Vector2 at) {
      for (std::size_t i = order.size(); i-- > 0;) {
        const Piled& p = pile[static_cast<std::size_t>(order[i])];
        if (std::abs(at.x - p.centre.x) < p.size.x / 2.0f && std::abs(at.y - p.centre.y) < p.size.y / 2.0f)
          return kLooks[p.look];
      }
      return test_support::kBlack;
    };
    int wrong = 0;
    for (float y = -95.5f; y < 96.0f; y += 1.0f)
      for (float x = -95.5f; x < 96.0f; x += 1.0f) {
        const Color32 got = At(holder, {x, y}), want = expected({x, y});
        if (Near(got, want)) continue;
        if (++wrong <= 5) ADD_FAILURE() << "at " << x << ", " << y << ": got " << Str(got) << " want " << Str(want);
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
