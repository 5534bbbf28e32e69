// CopyFrom's direct copy (component_fields.h): for every kind it applies to,
// a copy must be the one the JSON round trip (CopyFieldsThroughJson) makes,
// field by field, with the same setter calls in the same order and the same
// references; kinds with fields it cannot copy directly keep the JSON copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using nlohmann::json;

enum class Mode : std::uint8_t { Off, On, Auto = 200 };
enum Wide : unsigned { kWideLow = 0, kWideHigh = 0xFFFFFFFFu };

// Every plain type the direct copy takes, at values that would show a loss
// through JSON (a float's last bit, the ends of the integer ranges, text
// that is not valid UTF-8), and setters that log their calls in order.
struct Plain : Behaviour {
  bool flag = false;
  float f = 0.0f;
  double d = 0.0;
  int i = 0;
  unsigned u = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  std::uint8_t u8 = 0;
  Mode mode = Mode::Off;
  Wide wide = kWideLow;
  std::string text;
  Vector2 v2{0.0f};
  Vector3 v3{0.0f};
  Vector4 v4{0.0f};
  glm::ivec2 iv{0};
  std::vector<float> floats;
  std::vector<std::string> names;
  std::vector<Vector3> points;
  std::vector<bool> bits;
  std::optional<float> maybe;
  UiRef<Transform> target;
  UiRef<Transform> outside;
  UiRef<Transform> pathOnly;

  const std::string& title() const { return title_; }
  void set_title(std::string t) {
    title_ = std::move(t);
    calls.push_back("title=" + title_);
  }
  float level() const { return level_; }
  void set_level(float v) {
    level_ = v;
    calls.push_back("level=" + std::to_string(v));
  }
  int width() const { return width_; }
  void set_width(int v) {
    width_ = v;
    calls.push_back("width=" + std::to_string(v));
  }
  std::vector<std::string> calls;

 private:
  std::string title_;
  float level_ = 0.0f;
  int width_ = 0;
};
struct PlainStrict : Plain {};
// Fields the direct copy does not take: the whole kind goes through JSON.
struct Mixed : Plain {
  Vector2 size{1.0f};
  glm::bvec2 mask{false};
};

template <class F, class C>
void PlainFields(F& f, C& c) {
  f("title", Prop(c, &Plain::title, &Plain::set_title));
  f("flag", c.flag);
  f("f", c.f);
  f("d", c.d);
  f("i", c.i);
  f("u", c.u);
  f("i64", c.i64);
  f("u64", c.u64);
  f("u8", c.u8);
  f("mode", c.mode);
  f("wide", c.wide);
  f("text", c.text);
  f("level", Prop(c, &Plain::level, &Plain::set_level));
  f("v2", c.v2);
  f("v3", c.v3);
  f("v4", c.v4);
  f("iv", c.iv);
  f("floats", c.floats);
  f("names", c.names);
  f("points", c.points);
  f("bits", c.bits);
  f("maybe", IfSet(c.maybe));
  f("target", RefPath(c.target));
  f("outside", RefPath(c.outside));
  f("outsideOrNull", RefPathOrNull(c.outside));
  f("pathOnly", RefPath(c.pathOnly));
  f("width", PropIfGiven(c, &Plain::width, &Plain::set_width));
}

template <class F, class C>
void StrictFieldsOf(F& f, C& c) {
  f("title", Prop(c, &Plain::title, &Plain::set_title));
  f("flag", c.flag);
  f("f", c.f);
  f("i64", c.i64);
  f("u64", c.u64);
  f("mode", c.mode);
  f("text", c.text);
  f("v3", c.v3);
  f("names", c.names);
  f("level", Prop(c, &Plain::level, &Plain::set_level));
}

// A list that depends on the component's state: the destination's walk
// meets fields in another order than the source's.
struct Branching : Plain {};
template <class F, class C>
void BranchingFields(F& f, C& c) {
  if (c.flag) f("f", c.f);
  f("mode", c.mode);
  if (c.mode == Mode::Auto) f("i", c.i);
  f("flag", c.flag);
  if (!c.flag) f("text", c.text);
  f("level", Prop(c, &Plain::level, &Plain::set_level));
}

template <class F, class C>
void MixedFields(F& f, C& c) {
  PlainFields(f, c);
  f("size", AllNumbers(c.size));
  f("mask", c.mask);
}

class ComponentCopyTest : public EngineTest {
 protected:
  // The suite's kinds, registered anew after each reset of the world.
  static void RegisterKinds() {
    RegisterUiComponents();
    ComponentRegistry::Register<Plain>("CopyPlain", [](auto& f, auto& c) { PlainFields(f, c); });
    ComponentRegistry::Register<PlainStrict, StrictFields>("CopyPlainStrict",
                                                           [](auto& f, auto& c) { StrictFieldsOf(f, c); });
    ComponentRegistry::Register<Mixed>("CopyMixed", [](auto& f, auto& c) { MixedFields(f, c); });
    ComponentRegistry::Register<Branching>("CopyBranching", [](auto& f, auto& c) { BranchingFields(f, c); });
  }
  void SetUp() override {
    EngineTest::SetUp();
    RegisterKinds();
  }

  static json Save(const Component& c) {
    json j = json::object();
    ComponentRegistry::Find(c)->read(c, j);
    return j;
  }

  // A source with a child (the reference inside its tree), another object
  // outside it, and every field away from its default.
  template <class T>
  static T* MakeSource() {
    GameObject* go = GameObject::Create("Source", true);
    GameObject* child = GameObject::Create("Child", true);
    child->transform()->SetParent(go->transform(), false);
    GameObject* grand = GameObject::Create("Grand", true);
    grand->transform()->SetParent(child->transform(), false);
    GameObject* away = GameObject::Create("Away", true);
    T* c = go->AddComponent<T>();
    c->flag = true;
    c->f = std::nextafter(0.1f, 1.0f);
    c->d = 1.0 / 3.0;
    c->i = std::numeric_limits<int>::min();
    c->u = std::numeric_limits<unsigned>::max();
    c->i64 = std::numeric_limits<std::int64_t>::min() + 1;
    c->u64 = std::numeric_limits<std::uint64_t>::max();
    c->u8 = 255;
    c->mode = Mode::Auto;
    c->wide = kWideHigh;
    c->text = std::string("bytes \xff\xfe and a tail long enough to leave the small buffer");
    c->v2 = {-0.0f, std::numeric_limits<float>::denorm_min()};
    c->v3 = {1e30f, -2.5f, std::numeric_limits<float>::infinity()};
    c->v4 = {0.1f, 0.2f, 0.3f, 0.4f};
    c->iv = {-7, 9};
    c->floats = {0.7f, -1.25f};
    c->names = {"a", "", "a longer name than the small buffer holds"};
    c->points = {{1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}};
    c->bits = {true, false, true};
    c->maybe = 0.3f;
    c->target.set(grand->transform());
    c->outside.set(away->transform());
    c->pathOnly.set_path("Child/Missing");
    c->set_title("the title");
    c->set_level(0.6f);
    c->set_width(12);
    c->calls.clear();
    return c;
  }

  // The direct copy alone (`direct`), or the JSON copy.
  template <class T>
  static T* MakeCopy(const T& source, bool direct, bool expectDirect = true) {
    GameObject* go = GameObject::Create("Copy", true);
    T* c = go->template AddComponent<T>();
    if (direct) {
      EXPECT_EQ(ComponentRegistry::Find(source)->copy(source, *c), expectDirect);
    }
    else CopyFieldsThroughJson(source, *c);
    return c;
  }
};

// The direct copy and the JSON copy side by side, field by field (compared
// as values, not through JSON), with the setters' calls in order.
TEST_F(ComponentCopyTest, DirectCopyEqualsTheJsonCopyFieldByField) {
  auto check = [](const Plain& a, const Plain& b, bool strict) {
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(std::memcmp(&a.f, &b.f, sizeof a.f), 0);
    EXPECT_EQ(a.i64, b.i64);
    EXPECT_EQ(a.u64, b.u64);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(std::memcmp(&a.v3, &b.v3, sizeof a.v3), 0);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.title(), b.title());
    EXPECT_EQ(a.level(), b.level());
    EXPECT_EQ(a.calls, b.calls);
    if (strict) return;
    EXPECT_EQ(a.d, b.d);
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.wide, b.wide);
    EXPECT_EQ(std::memcmp(&a.v2, &b.v2, sizeof a.v2), 0);
    EXPECT_EQ(a.v4, b.v4);
    EXPECT_EQ(a.iv, b.iv);
    EXPECT_EQ(a.floats, b.floats);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_EQ(a.maybe, b.maybe);
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.target.get(&a), b.target.get(&b));
    EXPECT_EQ(a.outside.get(&a), b.outside.get(&b));
    EXPECT_EQ(a.pathOnly.get(&a), b.pathOnly.get(&b));
  };
  {
    SCOPED_TRACE("lenient");
    Plain* src = MakeSource<Plain>();
    Plain* direct = MakeCopy(*src, true);
    Plain* viaJson = MakeCopy(*src, false);
    check(*direct, *viaJson, false);
    EXPECT_EQ(Save(*direct), Save(*viaJson));
    // The copies are the source's values, the setters ran once each, in the list's order.
    EXPECT_EQ(direct->text, src->text);
    EXPECT_EQ(direct->f, src->f);
    EXPECT_EQ(direct->calls, (std::vector<std::string>{"title=the title", "level=" + std::to_string(0.6f), "width=12"}));
  }
  {
    SCOPED_TRACE("strict");
    PlainStrict* src = MakeSource<PlainStrict>();
    PlainStrict* direct = MakeCopy(*src, true);
    PlainStrict* viaJson = MakeCopy(*src, false);
    check(*direct, *viaJson, true);
    EXPECT_EQ(Save(*direct), Save(*viaJson));
    EXPECT_EQ(direct->u64, std::numeric_limits<std::uint64_t>::max());
  }
  {
    SCOPED_TRACE("a kind with fields of other forms");
    Mixed* src = MakeSource<Mixed>();
    src->size = {3.0f, 4.0f};
    src->mask = {true, true};
    Mixed* direct = MakeCopy(*src, true, false);
    EXPECT_EQ(Save(*direct), Save(*MakeCopy(*src, true, false)));  // declined: nothing written
    CopyFieldsThroughJson(*src, *direct);
    Mixed* viaJson = MakeCopy(*src, false);
    check(*direct, *viaJson, false);
    EXPECT_EQ(direct->size, viaJson->size);
    // Flags in a vector are not numbers to the lenient rules: neither copy takes them.
    EXPECT_EQ(direct->mask, viaJson->mask);
    EXPECT_EQ(direct->mask, glm::bvec2(false));
  }
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag ? "a list by state, flag set" : "a list by state");
    Branching* src = MakeSource<Branching>();
    src->flag = flag;
    Branching* direct = MakeCopy(*src, true);
    Branching* viaJson = MakeCopy(*src, false);
    check(*direct, *viaJson, false);
    EXPECT_EQ(Save(*direct), Save(*viaJson));
  }
}

// References: one inside the source's tree is found again below the copy,
// one outside it is left out (RefPath) or cleared (RefPathOrNull), a path
// not resolved yet is carried as it is; the copy's own state decides where
// the source wrote nothing, as with the JSON copy.
TEST_F(ComponentCopyTest, ReferencesResolveAsThroughJson) {
  for (bool throughJson : {false, true}) {
    SCOPED_TRACE(throughJson ? "json" : "direct");
    Plain* src = MakeSource<Plain>();
    src->maybe.reset();
    GameObject* root = GameObject::Create("Copy", true);
    GameObject* child = GameObject::Create("Child", true);
    child->transform()->SetParent(root->transform(), false);
    GameObject* grand = GameObject::Create("Grand", true);
    grand->transform()->SetParent(child->transform(), false);
    auto* copy = root->AddComponent<Plain>();
    copy->maybe = 9.0f;
    copy->outside.set(root->transform());
    if (throughJson) CopyFieldsThroughJson(*src, *copy);
    else EXPECT_TRUE(ComponentRegistry::Find(*src)->copy(*src, *copy));
    EXPECT_EQ(copy->target.get(copy), grand->transform());
    // "outside" is left out, then "outsideOrNull" (the same reference) clears it.
    EXPECT_EQ(copy->outside.get(copy), nullptr);
    EXPECT_EQ(copy->pathOnly.get(copy), nullptr);
    GameObject* late = GameObject::Create("Missing", true);
    late->transform()->SetParent(child->transform(), false);
    EXPECT_EQ(copy->pathOnly.get(copy), late->transform());
    EXPECT_EQ(copy->maybe, std::optional<float>(9.0f));  // unset in the source: kept
  }
}

// The engine's UI kinds through Instantiate: each object's components are
// the ones the JSON copy gives (their saved form, and what Graphic's own
// CopyFrom adds), for kinds copied directly and kinds that are not.
TEST_F(ComponentCopyTest, EngineKindsCopyAsThroughJson) {
  struct Row {
    const char* kind;
    bool direct;  // every field has a direct copy
    const char* values;
  };
  const Row rows[] = {
      {"Image", true, R"({"color": [0.5, 0.25, 1.0, 0.75], "raycastTarget": false, "sprite": "icon", "fillAmount": 0.3,
                   "type": 3, "fillMethod": 2, "fillOrigin": 1, "fillClockwise": false, "preserveAspect": true})"},
      {"Text", true, R"({"text": "hello there, a line longer than a small string", "fontSize": 22, "alignment": 4,
                  "lineSpacing": 1.1, "supportRichText": false, "resizeTextForBestFit": true, "font": "Serif"})"},
      {"CanvasGroup", true, R"({"alpha": 0.3, "interactable": false, "blocksRaycasts": false})"},
      {"Canvas", true, R"({"renderMode": 1, "sortingOrder": 3, "sortingLayerName": "UI", "overrideSorting": true})"},
      {"Button", false, R"({"interactable": false, "transition": 0, "spriteState": {"pressedSprite": "down"}})"},
      {"ScrollRect", true, R"({"horizontal": false, "elasticity": 0.3, "content": "Inner"})"},
      {"LayoutElement", true, R"({"minWidth": 10.5, "preferredHeight": 20.0, "layoutPriority": 2})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    GameObject* go = GameObject::Create("Src", true);
    GameObject::Create("Inner", true)->transform()->SetParent(go->transform(), false);
    const ComponentType* t = ComponentRegistry::Find(row.kind);
    ASSERT_NE(t, nullptr);
    Component* c = t->create(*go);
    t->write(*c, json::parse(row.values));
    Component* direct = t->create(*GameObject::Create("A", true));
    EXPECT_EQ(t->copy(*c, *direct), row.direct);
    if (!row.direct) CopyFieldsThroughJson(*c, *direct);  // as CopyFrom goes on
    Component* viaJson = t->create(*GameObject::Create("B", true));
    CopyFieldsThroughJson(*c, *viaJson);
    EXPECT_EQ(Save(*direct), Save(*viaJson));
    EXPECT_EQ(Save(*direct), Save(*c));
    // And Instantiate's whole copy (the kind's own CopyFrom on top).
    Component* whole = t->create(*GameObject::Create("C", true));
    whole->CopyFrom(*c);
    EXPECT_EQ(Save(*whole), Save(*c));
  }
}

}  // namespace
