// The field visitor: one field list walked to save a component and to load
// it, under each kind's rules, and the engine's own kinds saved, loaded and
// copied back to the same JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/engine_fixture.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using nlohmann::json;

// A Shade is saved as its number, so Blue appears as 2 in the JSON. The tests write those numbers
// out, so reordering the members would break them.
enum class Shade { Red, Green, Blue };

// The defaults matter to the tests. A refused value has to leave them in place, so count 2, label
// "a" and size [1, 1] appear as expected results further down, and changing one here means
// changing those rows too.
struct Sample : Behaviour {
  float speed = 1.0f;
  int count = 2;
  bool on = false;
  std::string label = "a";
  Shade shade = Shade::Red;
  Vector3 at{0.0f};
  Vector2 size{1.0f, 1.0f};
  std::vector<std::string> names;
  std::optional<std::string> path;
  std::optional<float> fov;
  UiRef<Transform> target;
  struct Inner {
    float x = 0.0f;
    bool flag = false;
  } inner;

  float level() const { return level_; }
  void set_level(float v) {
    level_ = v;
    ++levelSets;
  }
  float width() const { return width_; }
  void set_width(float v) {
    width_ = v;
    ++widthSets;
  }
  // Counts of setter calls. A load that writes back the value already held leaves level() and
  // width() unchanged, so only these counters can show that the setter ran.
  int levelSets = 0, widthSets = 0;

 private:
  float level_ = 0.0f, width_ = 0.0f;
};
// Each set of rules is registered for a C++ type of its own, so these empty types let the same
// members be loaded strictly or with conversion. The tests still reach the fields through the
// base.
struct StrictSample : Sample {};
struct ConvertingSample : Sample {};

// Whole numbers of several widths, for the numbers past what they hold.
enum class Tier : std::uint8_t { Low, Mid, High };
// The defaults are mostly unlike what a wrapped number would give: 4294967297 cut to 32 bits is 1,
// not count's 2, and 4294967298 is 2, not whole's 7. For tier and ranged, 4294967297 cuts down to
// 1, which is their default too, so there the count of warnings is what tells a refusal from a
// wrap.
struct Counts : Behaviour {
  int count = 2;
  unsigned size = 3;
  std::int64_t big = 4;
  Tier tier = Tier::Mid;
  glm::ivec2 cells{5, 6};
  int whole = 7;
  Shade ranged = Shade::Green;
  glm::ivec2 both{8, 9};
};
struct StrictCounts : Counts {};
struct ConvertingCounts : Counts {};

// One list serves saving and loading, and C is deduced const when the component is. That is why
// the type check strips const and the reference before comparing with Counts. It has to be if
// constexpr: with a plain if, the line for cells would still be instantiated for the strict and
// converting kinds.
template <class F, class C>
void CountFields(F& f, C& c) {
  f("count", c.count);
  f("size", c.size);
  f("big", c.big);
  f("tier", c.tier);
  // only the lenient rules take a vector of whole numbers
  if constexpr (std::is_same_v<std::remove_cvref_t<C>, Counts>) f("cells", c.cells);
  // These three go through adapters whose own rule holds under every kind, so a number out of
  // range here gives a warning and not an error even in the strict kind.
  f("whole", IntegerOnly(c.whole));
  f("ranged", InRange(c.ranged, Shade::Blue));
  f("both", AllNumbers(c.both));
}

// The list pairs each form of field with one member, so that a test can tell the forms apart by
// key. The order here is also the order in which a load visits the fields, whatever the order of
// keys in the JSON.
template <class F, class C>
void SampleFields(F& f, C& c) {
  f("speed", c.speed);
  f("count", c.count);
  f("on", c.on);
  f("label", c.label);
  f("shade", c.shade);
  f("at", c.at);
  f("names", c.names);
  // Both members are optionals but save differently when unset: IfSet leaves the key out, OrNull
  // writes null. On loading, a null for "fov" empties it.
  f("path", IfSet(c.path));
  f("fov", OrNull(c.fov));
  f("target", RefPath(c.target));
  // The inner list gets a visitor of its own, g, whose keys belong to the object under "inner".
  // The rules hold for each inner field separately: {"x": 2, "flag": "yes"} takes x and keeps
  // flag.
  f("inner", Nested(c.inner, [](auto& g, auto& i) {
      g("x", i.x);
      g("flag", i.flag);
    }));
  // Both go through the setter and not the member. Prop calls it on every load, with the current
  // value if the JSON has none that fits, while PropIfGiven calls it only for a value it can take.
  f("level", Prop(c, &Sample::level, &Sample::set_level));
  f("width", PropIfGiven(c, &Sample::width, &Sample::set_width));
  f("size", AllNumbers(c.size));
}

// Tests make a component with Make, then pass it through Load and Save, which look up the
// functions registered for its kind. Several loads into one component add up, since a key that is
// absent leaves its field alone.
class ComponentFieldsTest : public EngineTest {
 protected:
  // The suite's kinds, registered anew after each reset of the world.
  static void RegisterKinds() {
    RegisterUiComponents();
    ComponentRegistry::Register<Sample>("FieldSample", [](auto& f, auto& c) { SampleFields(f, c); });
    ComponentRegistry::Register<StrictSample, StrictFields>("FieldSampleStrict",
                                                            [](auto& f, auto& c) { SampleFields(f, c); });
    ComponentRegistry::Register<Counts>("CountSample", [](auto& f, auto& c) { CountFields(f, c); });
    ComponentRegistry::Register<StrictCounts, StrictFields>("CountSampleStrict",
                                                            [](auto& f, auto& c) { CountFields(f, c); });
    ComponentRegistry::Register<ConvertingCounts, ConvertingFields>("CountSampleConverting",
                                                                    [](auto& f, auto& c) { CountFields(f, c); });
    // This kind lists only four plain fields, so a converting test on it can use no other key of
    // Sample.
    ComponentRegistry::Register<ConvertingSample, ConvertingFields>("FieldSampleConverting", [](auto& f, auto& c) {
      f("speed", c.speed);
      f("count", c.count);
      f("on", c.on);
      f("label", c.label);
    });
  }
  void SetUp() override {
    // The base has to be set up first, as the kinds belong to the world it prepares. Registered
    // before that, they could be lost to the reset.
    EngineTest::SetUp();
    RegisterKinds();
  }

  // A fresh component of the kind on an object of its own.
  static Component* Make(const std::string& kind) {
    GameObject* go = GameObject::Create("Host", true);
    const ComponentType* t = ComponentRegistry::Find(kind);
    // Gives null for a name that is not registered or a kind that has no create function. The cast
    // in many tests relies on the name matching the type: "FieldSample" for Sample,
    // "FieldSampleStrict" for StrictSample.
    return t && t->create ? t->create(*go) : nullptr;
  }
  static json Save(const Component& c) {
    // Starting from an empty object means that a component whose fields are all left out saves as
    // {} and not as null.
    json j = json::object();
    ComponentRegistry::Find(c)->read(c, j);
    return j;
  }
  static void Load(Component& c, const json& j) { ComponentRegistry::Find(c)->write(c, j); }
};

TEST_F(ComponentFieldsTest, PlainValuesSaveAsJsonHasThem) {
  Component* c = Make("FieldSample");
  ASSERT_NE(c, nullptr);
  // The whole object is compared, so an extra key fails as surely as a missing one. Numbers
  // compare by value in this library, 1 equal to 1.0, so the test does not pin whether a number is
  // saved as a whole one.
  const json expected = json::parse(R"({
    "speed": 1.0, "count": 2, "on": false, "label": "a", "shade": 0, "at": [0.0, 0.0, 0.0], "names": [],
    "fov": null, "inner": {"x": 0.0, "flag": false}, "level": 0.0, "width": 0.0, "size": [1.0, 1.0]})");
  EXPECT_EQ(Save(*c), expected);  // no "path" (unset) and no "target" (outside the tree)
}

TEST_F(ComponentFieldsTest, SavedFieldsLoadBackToTheSameJson) {
  auto* c = static_cast<Sample*>(Make("FieldSample"));
  GameObject* child = GameObject::Create("Child", true);
  // The child has to be below the component's own object for the reference to be saved. Its path
  // is relative to that object, hence "Child" and not "Host/Child".
  child->transform()->SetParent(c->transform(), false);
  c->speed = 2.5f;
  c->count = 7;
  c->on = true;
  c->label = "b";
  c->shade = Shade::Blue;
  c->at = {1.0f, 2.0f, 3.0f};
  c->names = {"x", "y"};
  c->path = "A/B";
  c->fov = 40.0f;
  c->target.set(child->transform());
  c->inner = {0.5f, true};
  c->set_level(3.0f);
  c->set_width(4.0f);
  const json saved = Save(*c);
  EXPECT_EQ(saved["target"], "Child");
  EXPECT_EQ(saved["path"], "A/B");
  EXPECT_EQ(saved["shade"], 2);

  // The new host has no child named "Child", so "target" cannot be found there. Saving to the same
  // JSON therefore also requires that a path not yet resolved is kept and written out again.
  Component* copy = Make("FieldSample");
  Load(*copy, saved);
  EXPECT_EQ(Save(*copy), saved);
}

TEST_F(ComponentFieldsTest, LenientKindsIgnoreValuesOfTheWrongType) {
  struct Case {
    const char* in;
    const char* key;
    const char* saved;  // the key's value after loading
  };
  // The range check applies after the fraction is dropped: 2147483647.5 becomes 2147483647 and is
  // taken, while 2147483648.0 is one too many and count stays 2. An enumeration is stricter and
  // refuses 1.5. Lists differ as well: "at" skips a bad element but refuses a wrong length,
  // "names" drops the bad element, and "size" is taken whole or not at all.
  const Case cases[] = {
      {R"({"speed": "fast"})", "speed", "1.0"},
      {R"({"speed": 3})", "speed", "3.0"},
      {R"({"count": 4.5})", "count", "4"},
      {R"({"count": true})", "count", "2"},
      {R"({"count": 1e30})", "count", "2"},
      {R"({"count": -1e30})", "count", "2"},
      {R"({"count": 2147483648.0})", "count", "2"},
      {R"({"count": -2147483648.0})", "count", "-2147483648"},
      {R"({"count": 2147483647.5})", "count", "2147483647"},
      {R"({"on": 1})", "on", "false"},
      {R"({"label": 5})", "label", "\"a\""},
      {R"({"shade": 1.5})", "shade", "0"},
      {R"({"shade": 1})", "shade", "1"},
      {R"({"at": [1, "y", 3]})", "at", "[1.0, 0.0, 3.0]"},
      {R"({"at": [1, 2]})", "at", "[0.0, 0.0, 0.0]"},
      {R"({"names": ["p", 3, "q"]})", "names", R"(["p", "q"])"},
      {R"({"names": "p"})", "names", "[]"},
      {R"({"fov": 30})", "fov", "30.0"},
      {R"({"fov": "wide"})", "fov", "null"},
      {R"({"inner": {"x": 2, "flag": "yes"}})", "inner", R"({"x": 2.0, "flag": false})"},
      {R"({"inner": 3})", "inner", R"({"x": 0.0, "flag": false})"},
      {R"({"size": [2, "h"]})", "size", "[1.0, 1.0]"},
      {R"({"size": [2, 3]})", "size", "[2.0, 3.0]"},
  };
  for (const Case& k : cases) {
    // A fresh component for each case, so that a refused value shows the default and not what an
    // earlier case loaded.
    Component* c = Make("FieldSample");
    Load(*c, json::parse(k.in));
    EXPECT_EQ(Save(*c)[k.key], json::parse(k.saved)) << k.in;
  }
}

TEST_F(ComponentFieldsTest, StrictKindsThrowOnValuesOfTheWrongType) {
  auto* c = static_cast<StrictSample*>(Make("FieldSampleStrict"));
  // A wrong JSON type comes out as the library's type_error. A wrong length or a number out of
  // range, tested below, comes out as std::invalid_argument with a message that can be checked.
  EXPECT_THROW(Load(*c, json::parse(R"({"speed": "fast"})")), json::type_error);
  EXPECT_THROW(Load(*c, json::parse(R"({"on": 1})")), json::type_error);
  // A try block is used because the message is compared too. ADD_FAILURE covers the case where
  // nothing is thrown, which would otherwise pass unnoticed.
  try {
    Load(*c, json::parse(R"({"at": [1, 2]})"));
    ADD_FAILURE() << "a vector of two loaded";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "\"at\" must be [x, y, z]");
  }
  // -2147483649.0 is one below the smallest int. The enumeration is held to a range in the same
  // way as the int.
  for (const char* in : {R"({"count": 1e30})", R"({"count": -2147483649.0})", R"({"shade": 1e30})"}) {
    try {
      Load(*c, json::parse(in));
      ADD_FAILURE() << in << " loaded";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("past the range"), std::string::npos) << in << ": " << e.what();
    }
  }
  // The refused numbers must not have reached the field before the throw, so count still has its
  // default. The load that follows shows that the component can still be used after failed loads.
  EXPECT_EQ(c->count, 2);
  Load(*c, json::parse(R"({"speed": 4, "shade": 2, "at": [1, 2, 3]})"));
  EXPECT_EQ(c->speed, 4.0f);
  EXPECT_EQ(c->shade, Shade::Blue);
  EXPECT_EQ(c->at, Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(ComponentFieldsTest, ConvertingKindsTakeWhatTheJsonLibraryConverts) {
  auto* c = static_cast<ConvertingSample*>(Make("FieldSampleConverting"));
  // Here true becomes 1 and false becomes 0.0, which a lenient kind would refuse. A number does
  // not convert to a string, so label keeps "a", and the failure does not escape from the load.
  Load(*c, json::parse(R"({"count": true, "label": 5, "speed": false})"));
  EXPECT_EQ(c->count, 1);
  EXPECT_EQ(c->label, "a");
  EXPECT_EQ(c->speed, 0.0f);
  Load(*c, json::parse(R"({"count": 1e30})"));
  // The 1 comes from the load before. A refused number keeps the current value, not the default of
  // 2.
  EXPECT_EQ(c->count, 1);
}

// A shipped kind's template whose int fields hold a number past an int's
// range (a grid's count, a group's padding) builds, and each such field
// keeps what it had; the fields beside them are taken.
TEST_F(ComponentFieldsTest, ATemplatesNumberPastAnIntIsNotTakenForAnIntField) {
  auto t = Template::Parse(R"({"name": "Grid", "components": [
      {"type": "GridLayoutGroup", "constraint": 1, "constraintCount": 1e30, "padding": [4, 1e30, 2, 3],
       "cellSize": [400, 64]}]})");
  ASSERT_TRUE(t);
  GameObject* go = Object::Instantiate(*t);
  ASSERT_NE(go, nullptr);
  const auto* grid = go->GetComponent<GridLayoutGroup>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->constraintCount, 2);
  // Padding is taken whole or not at all: one number of the four is too large, so the others are
  // not used either, although they would fit.
  EXPECT_EQ(grid->padding.left, 0);
  EXPECT_EQ(grid->padding.right, 0);
  EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(grid->cellSize, Vector2(400.0f, 64.0f));
}

// An audio source's clip from a template is a name and a length: a length
// that is no number is taken as no length, as a number field's value of the
// wrong type is, and the clip and the source's other fields are still taken.
TEST_F(ComponentFieldsTest, AnAudioSourcesClipLengthOfTheWrongKindLeavesNoLength) {
  // The length is spliced into the template as raw JSON, so "\"1.5\"" arrives as a string and
  // "1.5" as a number.
  struct Case {
    const char* length;  // as the template's text has it
    float taken;
  };
  const Case cases[] = {{"1.5", 1.5f}, {"\"1.5\"", 0.0f}, {"true", 0.0f}, {"[2]", 0.0f}, {"null", 0.0f}};
  for (const Case& k : cases) {
    const std::string text = std::string(R"({"name": "Host", "components": [{"type": "AudioSource", "clip": "boom", )") +
                             R"("clipLength": )" + k.length + R"(, "playOnAwake": false, "volume": 0.5, "loop": true}]})";
    SCOPED_TRACE(text);
    std::optional<Template> t = Template::Parse(text);
    ASSERT_TRUE(t.has_value());
    // The capture starts after parsing, so it holds only what Instantiate logs. The check below
    // expects no line at all, even for a length of the wrong type.
    LogCapture log;
    GameObject* go = Object::Instantiate(*t);
    ASSERT_NE(go, nullptr);
    const auto* s = go->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    // The clip must exist before its name and length are read, so this is an ASSERT, which ends
    // the test, and not an EXPECT.
    ASSERT_TRUE(s->clip);
    EXPECT_EQ(s->clip->name(), "boom");
    EXPECT_EQ(s->clip->length, k.taken);
    EXPECT_EQ(s->volume, 0.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_FALSE(s->playOnAwake);
    EXPECT_TRUE(log.lines().empty());
    Object::DestroyImmediate(go);
  }
}

// A template's number past what its field holds, an integer as much as one
// with a point (4294967297 wrapped round to 1, -1 for an unsigned to its
// largest, 256 for an enumeration of a byte to its first member): under
// each kind's rules it goes as a value of the wrong type goes. Lenient and
// converting kinds and the adapters keep the field, with one warning that
// names it; a strict kind's properties are bad, and the error names it.
TEST_F(ComponentFieldsTest, NumbersPastWhatTheFieldHoldsAreNotTakenAndNamedOnce) {
  struct Case {
    const char* key;
    const char* value;  // as the template's text has it
  };
  const Case cases[] = {
      {"count", "1e12"},  {"count", "-1e12"}, {"count", "1e308"},  {"count", "4294967297"},
      {"count", "-2147483649"}, {"size", "-1"}, {"size", "-1e3"}, {"size", "4294967296"},
      {"big", "1e19"},    {"big", "18446744073709551615"}, {"tier", "-1"}, {"tier", "256"},
      {"tier", "4294967297"}, {"cells", "[1e12, 6]"}, {"whole", "4294967298"}, {"ranged", "4294967297"},
      {"both", "[1, 1e10]"},
  };
  // Never attached to an object; it only supplies the defaults, so the checks below follow any
  // change to them in Counts.
  const Counts kept;
  for (const std::string kind : {"CountSample", "CountSampleConverting", "CountSampleStrict"}) {
    const bool strict = kind == "CountSampleStrict";
    for (const Case& k : cases) {
      const std::string key = k.key;
      // Only the lenient kind lists "cells". In the others the key names no field, so there would
      // be no refusal to look for.
      if (kind != "CountSample" && key == "cells") continue;
      // The value is pasted in as text so that it keeps its written form: 4294967297 is parsed as
      // an integer and 1e12 as a floating-point number, and both paths need testing. For the first
      // case the component reads {"type": "CountSample", "count": 1e12}.
      const std::string text = std::string(R"({"name": "Host", "components": [{"type": ")") + kind + R"(", ")" +
                               k.key + "\": " + k.value + "}]}";
      SCOPED_TRACE(text);
      std::optional<Template> t = Template::Parse(text);
      ASSERT_TRUE(t.has_value());
      LogCapture log;
      GameObject* go = Object::Instantiate(*t);
      // Even for the strict kind an object is expected, with its component on it at the defaults.
      // Bad properties cost an error in the log, not the object.
      ASSERT_NE(go, nullptr);
      const auto* c = go->GetComponent<Counts>();
      ASSERT_NE(c, nullptr);
      // Every field is compared, not just the one named by the case, so a number that spilled into
      // a neighbouring field would show up.
      EXPECT_EQ(c->count, kept.count);
      EXPECT_EQ(c->size, kept.size);
      EXPECT_EQ(c->big, kept.big);
      EXPECT_EQ(c->tier, kept.tier);
      EXPECT_EQ(c->cells, kept.cells);
      EXPECT_EQ(c->whole, kept.whole);
      EXPECT_EQ(c->ranged, kept.ranged);
      EXPECT_EQ(c->both, kept.both);
      // The quotes are part of the search, so "count" is not matched by the word inside a longer
      // name.
      const std::string named = "\"" + key + "\"";
      std::size_t naming = 0;
      for (const LogCapture::Line& l : log.lines())
        if (l.text.find(named) != std::string::npos) ++naming;
      EXPECT_EQ(naming, 1u);
      // An adapter (IntegerOnly, InRange, AllNumbers) has its own rule under every kind.
      const bool adapter = key == "whole" || key == "ranged" || key == "both";
      // Together with the count above, this fixes the kind of message: for a strict kind's plain
      // field the one line naming the key is an error, and in the other cases no error is logged
      // at all.
      EXPECT_EQ(log.Count(LogType::Error), strict && !adapter ? 1u : 0u);
      Object::DestroyImmediate(go);
    }
  }
  // The numbers at either end are still taken, a fraction dropped as before.
  const char* const edges[] = {R"("count": 2147483647, "size": 4294967295, "big": -9223372036854775808)",
                               R"("count": -2147483648, "size": -0.5, "big": 9223372036854775807)",
                               R"("count": 2147483647.5, "size": 4294967295.5, "tier": 255)"};
  for (const char* e : edges) {
    SCOPED_TRACE(e);
    std::optional<Template> t =
        Template::Parse(std::string(R"({"name": "Host", "components": [{"type": "CountSample", )") + e + "}]}");
    ASSERT_TRUE(t.has_value());
    LogCapture log;
    GameObject* go = Object::Instantiate(*t);
    ASSERT_NE(go, nullptr);
    // Dropping a fraction is not a refusal, so it logs nothing.
    EXPECT_TRUE(log.lines().empty());
    const json saved = Save(*go->GetComponent<Counts>());
    const json given = json::parse(std::string("{") + e + "}");
    // The expected value is worked out from the input: a number with a point is truncated, so
    // 4294967295.5 must save as 4294967295 and -0.5 as 0, which is why an unsigned field can take
    // it. Whole numbers must come back exactly.
    for (auto it = given.begin(); it != given.end(); ++it)
      EXPECT_EQ(saved[it.key()], it->is_number_float() ? json(std::trunc(it->get<double>())) : *it) << it.key();
    Object::DestroyImmediate(go);
  }
}

TEST_F(ComponentFieldsTest, PropWritesBackOnEveryLoadAndPropIfGivenOnlyWithAValue) {
  auto* c = static_cast<Sample*>(Make("FieldSample"));
  // An empty object still makes Prop write level back once, while width's setter is not called.
  Load(*c, json::object());
  EXPECT_EQ(c->levelSets, 1);
  EXPECT_EQ(c->widthSets, 0);
  // Values of the wrong type count as none given: level is written back again, making two calls,
  // and width still has none.
  Load(*c, json::parse(R"({"level": "high", "width": "wide"})"));
  EXPECT_EQ(c->levelSets, 2);
  EXPECT_EQ(c->widthSets, 0);
  Load(*c, json::parse(R"({"level": 2, "width": 5})"));
  EXPECT_EQ(c->levelSets, 3);
  EXPECT_EQ(c->widthSets, 1);
  EXPECT_EQ(c->level(), 2.0f);
  EXPECT_EQ(c->width(), 5.0f);
}

TEST_F(ComponentFieldsTest, AbsentKeysKeepTheirFieldsAndNullClearsOptionalsAndReferences) {
  auto* c = static_cast<Sample*>(Make("FieldSample"));
  c->speed = 9.0f;
  c->fov = 10.0f;
  // The reference points at the component's own transform so that it is set beforehand. Without
  // that, the null check at the end would pass even if the load did nothing.
  c->target.set(c->transform());
  Load(*c, json::parse(R"({"fov": null, "target": null})"));
  EXPECT_EQ(c->speed, 9.0f);
  EXPECT_FALSE(c->fov.has_value());
  EXPECT_EQ(c->target.get(c), nullptr);
}

// The engine's kinds: each row's values (none of them a default) are loaded,
// saved back unchanged, and the saved JSON loads into a fresh component and
// into a copy (CopyFrom) that save the same.
TEST_F(ComponentFieldsTest, EngineKindsSaveWhatTheyLoadedAndCopiesSaveTheSame) {
  struct Row {
    const char* kind;
    const char* values;
  };
  // Each key must be one the kind saves, because it is looked up in a const json, where operator[]
  // requires the key to exist. Fractions are ones a float holds exactly, such as 0.25 or 50.5. A
  // value like 0.3 can change in a float field and then no longer equal the double parsed from the
  // row.
  const Row rows[] = {
      {"Canvas", R"({"renderMode": 1, "sortingOrder": 3, "sortingLayerName": "UI", "overrideSorting": true,
                    "planeDistance": 50.5, "pixelPerfect": true})"},
      {"CanvasScaler", R"({"uiScaleMode": 1, "scaleFactor": 2.0, "referenceResolution": [1280.0, 720.0],
                          "screenMatchMode": 1, "matchWidthOrHeight": 0.5})"},
      {"CanvasGroup", R"({"alpha": 0.5, "interactable": false, "blocksRaycasts": false})"},
      {"Image", R"({"color": [0.5, 0.25, 1.0, 0.75], "raycastTarget": false, "sprite": "icon", "fillAmount": 0.25,
                   "imageType": 3, "fillClockwise": false, "preserveAspect": true})"},
      {"RawImage", R"({"uvRect": [0.0, 0.5, 0.5, 0.5], "texture": "photo"})"},
      {"Text", R"({"text": "hello", "fontSize": 22, "alignment": 4, "lineSpacing": 1.5, "supportRichText": false,
                  "resizeTextForBestFit": true})"},
      {"Button", R"({"interactable": false, "transition": 0,
                    "spriteState": {"highlightedSprite": "hi", "pressedSprite": "down"}})"},
      {"Toggle", R"({"isOn": false, "interactable": false})"},
      {"Slider", R"({"minValue": 1.0, "maxValue": 5.0, "wholeNumbers": true, "value": 3.0, "direction": 2})"},
      {"InputField", R"({"characterLimit": 4, "text": "abcd", "readOnly": true, "lineType": 1})"},
      {"Dropdown", R"({"options": [{"text": "a", "image": ""}, {"text": "b", "image": "pic"}], "value": 1})"},
      {"ScrollRect", R"({"horizontal": false, "elasticity": 0.25, "movementType": 2})"},
      {"LayoutElement", R"({"minWidth": 10.0, "preferredHeight": 20.0, "layoutPriority": 2, "ignoreLayout": true})"},
      {"HorizontalLayoutGroup", R"({"padding": [1, 2, 3, 4], "spacing": 6.5, "childAlignment": 4,
                                   "reverseArrangement": true})"},
      {"GridLayoutGroup", R"({"cellSize": [64.0, 32.0], "spacing": [2.0, 3.0], "constraint": 1, "constraintCount": 3})"},
      {"RectMask2D", R"({"padding": [1.0, 2.0, 3.0, 4.0]})"},
      {"Camera", R"({"fieldOfView": 45.0, "orthographic": true, "orthographicSize": 7.5, "cullingMask": 5, "depth": 2.0,
                    "rect": [0.0, 0.0, 0.5, 1.0], "backgroundColor": [0.0, 0.5, 1.0, 1.0]})"},
      {"Light", R"({"lightType": 0, "intensity": 2.5, "range": 12.0, "color": [1.0, 0.5, 0.25, 1.0]})"},
      {"Projector", R"({"fieldOfView": 30.0, "orthographic": true, "material": "Shadow", "shader": "Unlit"})"},
      {"MeshRenderer", R"({"sortingOrder": 4, "sortingLayerName": "Front", "material": "Body", "shader": "Toon",
                          "bounds": {"center": [0.0, 1.0, 0.0], "size": [2.0, 2.0, 2.0]}})"},
      {"TrailRenderer", R"({"time": 0.5, "minVertexDistance": 0.25, "emitting": false})"},
      {"ParticleSystem", R"({"duration": 2.5, "loop": false, "maxParticles": 50, "emissionRate": 12.5})"},
      {"AudioSource", R"({"clip": "boom", "clipLength": 1.5, "volume": 0.5, "loop": true, "spatialBlend": 1.0})"},
      {"Animator", R"({"speed": 1.5, "applyRootMotion": true, "updateMode": 1, "controller": "Hero",
                      "defaultState": "Idle"})"},
      {"Rigidbody", R"({"useGravity": false, "isKinematic": true, "mass": 2.5, "constraints": 6})"},
      {"BoxCollider", R"({"isTrigger": true, "center": [0.0, 0.5, 0.0], "size": [1.0, 2.0, 3.0]})"},
      {"CapsuleCollider", R"({"radius": 0.25, "height": 3.0, "direction": 2})"},
      {"BoxCollider2D", R"({"isTrigger": true, "offset": [1.0, 2.0], "size": [3.0, 4.0]})"},
      {"NavMeshAgent", R"({"speed": 4.5, "radius": 0.75, "autoBraking": false})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    Component* c = Make(row.kind);
    ASSERT_NE(c, nullptr);
    const json values = json::parse(row.values);
    // Taken before the load, so that each value in the row can be shown to differ from the
    // default. If it were equal, the row would pass without the field being loaded.
    const json before = Save(*c);
    Load(*c, values);
    const json saved = Save(*c);
    for (auto it = values.begin(); it != values.end(); ++it) {
      // Nested values are compared whole, so Button's "spriteState" must save exactly the two
      // sprites given, with no keys for those left unset.
      EXPECT_EQ(saved[it.key()], it.value()) << it.key();
      // A key that a fresh component does not save reads as null here, which differs from any
      // value in the rows.
      EXPECT_NE(before.value(it.key(), json()), it.value()) << it.key() << " is a default";
    }
    Component* loaded = Make(row.kind);
    // This loads the full saved form, including the fields the row did not mention, so their
    // default values must load back unchanged as well.
    Load(*loaded, saved);
    EXPECT_EQ(Save(*loaded), saved);
    Component* copy = Make(row.kind);
    // The copy starts from a fresh component, so whatever CopyFrom missed would stay at its
    // default and differ from the saved form.
    copy->CopyFrom(*c);
    EXPECT_EQ(Save(*copy), saved);
  }
}

}  // namespace
