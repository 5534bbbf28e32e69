// The binding layer seen from scripts: overloads, properties, statics, enums,
// inheritance (in any bind order), engine objects that are destroyed,
// conversions and int64.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "lua/state.h"

namespace {

struct Counter {
  Counter() { ++alive; }
  explicit Counter(int start) : value(start) { ++alive; }
  Counter(const Counter& o) : value(o.value) { ++alive; }
  ~Counter() { --alive; }
  int Add(int n) { return value += n; }
  int AddText(const std::string& s) { return value += std::stoi(s); }
  int Doubled() const { return value * 2; }
  int value = 0;
  static inline std::string secret;  // what scripts last wrote to the write-only property
  static inline int alive = 0;
  static inline int limit = 10;
  static inline std::string label = "counter";
};

class Shape : public engine::Object {
 public:
  virtual std::string Kind() const { return "shape"; }
  int Sides() const { return sides; }
  void Destroy() { MarkDestroyed(); }
  int sides = 0;
  std::string name = "s";
};

class Square : public Shape {
 public:
  Square() { sides = 4; }
  std::string Kind() const override { return "square"; }
  double Area() const { return size * size; }
  double size = 2;
};

struct Picker {
  static std::string Int(int) { return "int"; }
  static std::string Double(double) { return "double"; }
  static std::string Str(const std::string&) { return "string"; }
  static std::string Bool(bool) { return "bool"; }
  static std::string Two(int, int) { return "int,int"; }
  static std::string Table(lua::LuaTable) { return "table"; }
  static std::string Func(lua::LuaFunction) { return "function"; }
  static std::string AShape(Shape*) { return "shape"; }
  static std::string ASquare(Square*) { return "square"; }
};

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lua::Class<Counter>(s, "Game.Counter")
        .Constructor<>()
        .Constructor<int>()
        .Method("Add", &Counter::Add)
        .Method("Add", &Counter::AddText)
        .Method("Triple", [](Counter& c) { return c.value * 3; })
        .Property("value", &Counter::value)
        .Property("doubled", &Counter::Doubled)
        .WriteOnlyProperty("secret", [](Counter&, const std::string& v) { Counter::secret = v; })
        .StaticProperty("limit", &Counter::limit)
        .StaticProperty("label", &Counter::label)
        .Static("Copy", [](const Counter& c) { return c; })
        .Enum("Mode", {{"Up", 1}, {"Down", 2}});
    lua::Class<Shape>(s, "Game.Shape")
        .Static("Unit", [] { return 1; })
        .Method("Kind", &Shape::Kind)
        .Method("Sides", &Shape::Sides)
        .Property("name", &Shape::name);
    lua::Class<Square>(s, "Game.Square").Base<Shape>().Method("Area", &Square::Area).Property("size", &Square::size);
    lua::Class<Picker>(s, "Util.Picker")
        .Static("Pick", &Picker::Int)
        .Static("Pick", &Picker::Double)
        .Static("Pick", &Picker::Str)
        .Static("Pick", &Picker::Bool)
        .Static("Pick", &Picker::Two)
        .Static("Pick", &Picker::Table)
        .Static("Pick", &Picker::Func)
        .Static("Pick", &Picker::AShape)
        .Static("Pick", &Picker::ASquare)
        .Static("NameOf", [](Shape* p) { return p ? p->name : std::string("null"); })
        .Static("Boom", []() -> int { throw std::runtime_error("native boom"); });
  }

  // Runs code that returns one string (or raises: the error text).
  std::string Eval(const std::string& code) {
    s.SetGlobal("__code", code);
    EXPECT_TRUE(s.DoString("local f = assert(loadstring(__code)) local ok, r = pcall(f) __r = tostring(r)"));
    return s.GetGlobal("__r").AsString();
  }

  lua::State s;
  Shape shape;
  Square square;
};

TEST_F(BindingTest, OverloadChoiceByCountAndTypes) {
  s.SetGlobal("shape", &shape);
  s.SetGlobal("square", &square);
  const struct {
    const char* call;
    const char* expect;
  } cases[] = {
      {"Util.Picker.Pick(3)", "int"},
      {"Util.Picker.Pick(3.5)", "double"},
      {"Util.Picker.Pick('x')", "string"},
      {"Util.Picker.Pick(true)", "bool"},
      {"Util.Picker.Pick(1, 2)", "int,int"},
      {"Util.Picker.Pick({})", "table"},
      {"Util.Picker.Pick(print)", "function"},
      {"Util.Picker.Pick(shape)", "shape"},
      {"Util.Picker.Pick(square)", "square"},
      {"Util.Picker.Pick(1, 2, 3)", "invalid arguments to method: Util.Picker.Pick"},
      {"Util.Picker.Pick()", "invalid arguments to method: Util.Picker.Pick"},
      {"Util.Picker.Pick(1, 'x')", "invalid arguments to method: Util.Picker.Pick"},
      {"Util.Picker.NameOf(nil)", "null"},
      {"Util.Picker.NameOf(square)", "s"},
      {"Util.Picker.NameOf(Game.Counter(1))", "invalid arguments to method: Util.Picker.NameOf"},
      {"local c = Game.Counter(1) c:Add(2) return c:Add('4')", "7"},
      {"return Game.Counter(1):Add(true)", "invalid arguments to method: Game.Counter.Add"},
      {"return Game.Counter.Add(nil, 1)", "invalid arguments to method: Game.Counter.Add"},
  };
  for (const auto& c : cases) {
    std::string code = c.call;
    if (code.rfind("return", 0) != 0 && code.rfind("local", 0) != 0) code = "return " + code;
    EXPECT_EQ(Eval(code), c.expect) << c.call;
  }
}

TEST_F(BindingTest, PropertiesStaticsEnumsAndConstructors) {
  EXPECT_EQ(Eval("local c = Game.Counter.New(4) c.value = c.value + 1 return c.value * 100 + c.doubled"), "510");
  EXPECT_EQ(Eval("local c = Game.Counter() return c:Triple() + c.value"), "0");
  EXPECT_EQ(Eval("local c = Game.Counter(1) c.doubled = 3"), std::string("[string \"local c = Game.Counter(1) c.doubled = 3\"]:1: "
                                                                          "property 'doubled' of Game.Counter is read-only"));
  EXPECT_EQ(Eval("local c = Game.Counter(1) c.nothing = 3"), std::string("[string \"local c = Game.Counter(1) c.nothing = 3\"]:1: "
                                                                          "cannot set field 'nothing' of Game.Counter"));
  // A write-only property takes the value and reads back as nil.
  EXPECT_EQ(Eval("local c = Game.Counter(1) c.secret = 'pw-9' return c.secret"), "nil");
  EXPECT_EQ(Counter::secret, "pw-9");
  EXPECT_EQ(Eval("return Game.Counter.limit"), "10");
  EXPECT_EQ(Eval("Game.Counter.limit = 25 Game.Counter.label = 'x' .. Game.Counter.label return Game.Counter.limit"), "25");
  EXPECT_EQ(Counter::limit, 25);
  EXPECT_EQ(Counter::label, "xcounter");
  EXPECT_EQ(Eval("return Game.Counter.Mode.Up + Game.Counter.Mode.Down"), "3");
  EXPECT_EQ(Eval("local c = Game.Counter(3) return Game.Counter.Copy(c).value"), "3");
}

// Plain functions bound by pointer: each name calls its own function, in a
// second state as in the first, past the number a signature keeps a C
// function of its own for, and a wrong call raises the binding's error.
struct Slots {};
template <int K>
double PlusK(double x) {
  return x + K;
}
template <int... K>
void BindPlus(lua::State& st, std::integer_sequence<int, K...>) {
  lua::Class<Slots> c(st, "Game.Slots");
  (c.Static("Plus" + std::to_string(K), &PlusK<K>), ...);
}

TEST_F(BindingTest, FunctionsBoundByPointerEachCallTheirOwn) {
  BindPlus(s, std::make_integer_sequence<int, 20>{});
  lua::State other;
  BindPlus(other, std::make_integer_sequence<int, 20>{});
  for (int k = 0; k < 20; ++k) {
    const std::string call = "return Game.Slots.Plus" + std::to_string(k) + "(100)";
    EXPECT_EQ(Eval(call), std::to_string(100 + k)) << call;
    auto r = other.GetFunction("Game.Slots.Plus" + std::to_string(k)).Invoke<double>(1.0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 1.0 + k);
  }
  for (const char* name : {"Plus3", "Plus19"}) {
    const std::string call = std::string("return Game.Slots.") + name + "(1, 2)";
    EXPECT_THAT(Eval(call), ::testing::HasSubstr(std::string("invalid arguments to method: Game.Slots.") + name)) << call;
  }
}

TEST_F(BindingTest, ScriptOwnedObjectsAreDeletedWhenCollected) {
  const int before = Counter::alive;
  ASSERT_TRUE(s.DoString("local list = {} for i = 1, 10 do list[i] = Game.Counter(i) end keep = Game.Counter(7)"));
  s.Collect();
  s.Collect();
  EXPECT_EQ(Counter::alive, before + 1);
  s.Close();
  EXPECT_EQ(Counter::alive, before);
}

TEST_F(BindingTest, InheritanceIdentityAndToString) {
  s.SetGlobal("sq", &square);
  s.SetGlobal("sq2", static_cast<Shape*>(&square));  // the most-derived bound class is used
  s.SetGlobal("sh", &shape);
  EXPECT_EQ(Eval("return sq:Kind() .. sq:Sides() .. sq.name .. sq:Area()"), "square4s4");
  EXPECT_EQ(Eval("return sq2:Area()"), "4");
  EXPECT_EQ(Eval("return Game.Square.Unit() + Game.Square.Sides(sq)"), "5");  // statics and methods via the class table
  EXPECT_EQ(Eval("return tostring(sq == sq2) .. tostring(sq == sh) .. tostring(sh == sh)"), "truefalsetrue");
  EXPECT_EQ(Eval("local t = { [sq] = 1 } return tostring(rawequal(sq, sq2)) .. tostring(t[sq2])"), "true1");
  EXPECT_EQ(Eval("return tostring(sq):match('^Game%.Square: ') ~= nil"), "true");
  EXPECT_EQ(Eval("sq.size = 3 sq.name = 'big' return sq:Area()"), "9");
  ASSERT_TRUE(s.DoString("function give() return sq, 5 end"));
  auto given = s.Call("give");
  ASSERT_TRUE(given && given->size() == 2);
  EXPECT_EQ((*given)[0].AsObject<Shape>(), &square);
  EXPECT_EQ((*given)[0].AsObject<Counter>(), nullptr);
  EXPECT_EQ((*given)[1].AsObject<Shape>(), nullptr);
  EXPECT_EQ(square.name, "big");
  EXPECT_EQ(Eval("return sh:Area()"), std::string("[string \"return sh:Area()\"]:1: attempt to call method 'Area' (a nil value)"));
}

// print and tostring show what a script would want of a native value: a
// value's kind and its plain fields in the order they were bound (a field
// that is itself an object, or whose getter raises, is left out), and an
// engine object's kind and name.
struct Point {
  float x = 0.1f;
  float y = 2;
  bool on = true;
  std::string label = "p";
};

TEST_F(BindingTest, ToStringShowsAValuesFieldsAndAnEngineObjectsKindAndName) {
  lua::Class<Point>(s, "Game.Point")
      .Static("New", [] { return Point{}; })
      .Property("x", [](const Point& p) { return p.x; })
      .Property("y", [](const Point& p) { return p.y; })
      .Property("on", [](const Point& p) { return p.on; })
      .Property("label", [](const Point& p) { return p.label; })
      .Property("copy", [](const Point& p) { return p; })
      .Property("broken", [](const Point&) -> int { throw std::runtime_error("no value"); });
  lua::Class<engine::GameObject>(s, "Game.Object").Property("transform", [](engine::GameObject& g) {
    return g.transform();
  });
  lua::Class<engine::Transform>(s, "Game.Transform");
  engine::GameObject* hero = engine::GameObject::Create("Hero");
  s.SetGlobal("hero", hero);
  const std::pair<const char*, const char*> rows[] = {
      {"return tostring(Game.Point.New())", "Game.Point: x=0.1, y=2, on=true, label=\"p\""},
      {"local c = Game.Counter(3) return tostring(c)", "Game.Counter: value=3, doubled=6"},
      {"return tostring(hero)", "Game.Object: \"Hero\""},
      {"return tostring(hero.transform)", "Game.Transform: \"Hero\""},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(Eval(code), text) << code;
  // print goes through tostring.
  ASSERT_TRUE(s.DoString("local parts = {} local old = print print = function(...) "
                         "for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end end "
                         "print(Game.Point.New(), hero) print = old printed = table.concat(parts, '|')"));
  EXPECT_EQ(s.GetGlobal("printed").AsString(), "Game.Point: x=0.1, y=2, on=true, label=\"p\"|Game.Object: \"Hero\"");
  engine::Object::DestroyImmediate(hero);
  EXPECT_EQ(Eval("return tostring(hero)"), "null");
}

TEST_F(BindingTest, DestroyedEngineObjectReadsAbsentAndNeverCrashes) {
  auto* w = new Square();
  s.SetGlobal("w", w);
  s.SetGlobal("r", engine::Ref<Shape>(w));
  EXPECT_EQ(Eval("return tostring(IsNull(w)) .. tostring(IsNull(nil)) .. tostring(IsNull(r)) .. w:Sides()"), "falsetruefalse4");
  w->Destroy();
  EXPECT_EQ(Eval("return tostring(IsNull(w)) .. tostring(IsNull(r)) .. tostring(w == r) .. tostring(w)"), "truetruetruenull");
  EXPECT_EQ(Eval("return w:Sides()"), "attempt to use a destroyed Game.Square (Game.Shape.Sides)");
  EXPECT_THAT(Eval("return w.name"), ::testing::HasSubstr("attempt to use a destroyed Game.Square (Game.Shape.name)"));
  EXPECT_EQ(Eval("return Util.Picker.NameOf(w)"), "null");
  delete w;  // memory gone: the box still only reads its lifetime block
  engine::LogCapture log;
  EXPECT_FALSE(s.DoString("w:Area()", "dead"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "attempt to use a destroyed Game.Square (Game.Square.Area)"));
  EXPECT_TRUE(s.DoString("assert(IsNull(w))"));
}

TEST_F(BindingTest, AnObjectInADeletedOnesMemoryIsANewObjectToScripts) {
  auto* first = new Square();
  s.SetGlobal("old", first);
  first->size = 3;
  first->Destroy();
  delete first;
  // Engine objects' memory comes from free lists by size: the next square
  // stands in the same block.
  auto* second = new Square();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  s.SetGlobal("new", second);
  EXPECT_EQ(Eval("return tostring(IsNull(old)) .. tostring(IsNull(new)) .. tostring(rawequal(old, new)) .. new:Area()"),
            "truefalsefalse4");
  EXPECT_EQ(Eval("return old:Sides()"), "attempt to use a destroyed Game.Square (Game.Shape.Sides)");
  EXPECT_EQ(Eval("return tostring(old == new) .. new:Kind()"), "falsesquare");
  second->Destroy();
  delete second;
}

TEST_F(BindingTest, NativeExceptionBecomesScriptError) {
  EXPECT_EQ(Eval("return Util.Picker.Boom()"), "native boom");
  EXPECT_EQ(Eval("return 1 + 1"), "2");
}

struct Conversions {
  static std::int64_t Echo64(std::int64_t v) { return v; }
  static std::uint64_t EchoU64(std::uint64_t v) { return v; }
  static std::vector<int> Reverse(std::vector<int> v) { return {v.rbegin(), v.rend()}; }
  static std::optional<int> Maybe(std::optional<int> v) { return v ? std::optional<int>(*v + 1) : std::nullopt; }
  static std::string Join(std::string_view a, const char* b, float f, std::uint8_t u, std::int16_t i) {
    return std::string(a) + (b ? b : "null") + std::to_string(static_cast<int>(f * 2)) + std::to_string(u) +
           std::to_string(i);
  }
  static inline std::function<void(std::uint64_t, bool)> callback;
  static void SetCallback(std::function<void(std::uint64_t, bool)> cb) { callback = std::move(cb); }
};

TEST_F(BindingTest, ConversionsAndCallbacks) {
  lua::Class<Conversions>(s, "Conv")
      .Static("Echo64", &Conversions::Echo64)
      .Static("EchoU64", &Conversions::EchoU64)
      .Static("Reverse", &Conversions::Reverse)
      .Static("Maybe", &Conversions::Maybe)
      .Static("Join", &Conversions::Join)
      .Static("SetCallback", &Conversions::SetCallback);
  EXPECT_EQ(Eval("local r = Conv.Reverse({1, 2, 3}) return r[1] .. r[3] .. #r"), "313");
  EXPECT_EQ(Eval("return tostring(Conv.Maybe()) .. Conv.Maybe(4)"), "nil5");
  EXPECT_EQ(Eval("return Conv.Join('a', nil, 1.5, 200, -7)"), "anull3200-7");
  ASSERT_TRUE(s.DoString("got = nil Conv.SetCallback(function(id, flag) got = int64.tostring(id) .. tostring(flag) end)"));
  ASSERT_TRUE(Conversions::callback);
  Conversions::callback(18446744073709551615ull, true);
  EXPECT_EQ(s.GetGlobal("got").AsString(), "18446744073709551615true");
  s.Close();
  Conversions::callback(1, false);  // the state is gone: the callback does nothing
  Conversions::callback = nullptr;
}

// Callbacks made from script functions: each conversion calls its own
// function (with the self it closes over), copies share it and keep it alive
// after the script drops it, and a dropped callback's room serves the next.
struct Callbacks {
  static inline std::vector<std::function<std::string(int)>> kept;
  static void Keep(std::function<std::string(int)> cb) { kept.push_back(cb); }
};

TEST_F(BindingTest, ScriptCallbacksConvertedTwiceCallTheirOwnFunctionsAndReuseTheirRoom) {
  lua::Class<Callbacks>(s, "Cb").Static("Keep", &Callbacks::Keep);
  ASSERT_TRUE(s.DoString(R"(
    local function make(name) local self = {name = name} return function(n) return self.name .. n end end
    Cb.Keep(make('first')) Cb.Keep(make('second')) collectgarbage() collectgarbage())"));
  ASSERT_EQ(Callbacks::kept.size(), 2u);
  const std::function<std::string(int)> copy = Callbacks::kept[1];
  EXPECT_EQ(Callbacks::kept[0](1), "first1");
  EXPECT_EQ(Callbacks::kept[1](2), "second2");
  EXPECT_EQ(copy(3), "second3");
  Callbacks::kept.clear();
  EXPECT_EQ(copy(4), "second4") << "a copy keeps the function alive";

  const std::size_t before = lua::detail::CallbackFreeBlocks();
  ASSERT_TRUE(s.DoString("Cb.Keep(function(n) return 'again' .. n end)"));
  EXPECT_LT(lua::detail::CallbackFreeBlocks(), before) << "the new callback took dropped callbacks' room";
  EXPECT_EQ(Callbacks::kept[0](5), "again5");
  Callbacks::kept.clear();
  EXPECT_EQ(lua::detail::CallbackFreeBlocks(), before);
}

TEST_F(BindingTest, Int64BeyondDoublePrecisionRoundTripsExactly) {
  lua::Class<Conversions>(s, "Conv").Static("Echo64", &Conversions::Echo64).Static("EchoU64", &Conversions::EchoU64);
  const std::int64_t values[] = {0, 42, -42, (1LL << 53), (1LL << 53) + 1, -(1LL << 53) - 1, (1LL << 62) + 3,
                                 std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  ASSERT_TRUE(s.DoString("function echo(v) return Conv.Echo64(v) end function kind(v) return type(v) end"));
  auto echo = s.GetFunction("echo");
  auto kind = s.GetFunction("kind");
  for (std::int64_t v : values) {
    EXPECT_EQ(echo.Invoke<std::int64_t>(v), v) << v;
    const bool exact = v >= -(1LL << 53) && v <= (1LL << 53);
    EXPECT_EQ(*kind.Invoke<std::string>(v), exact ? "number" : "cdata") << v;
  }
  const std::uint64_t u = 18446744073709551557ull;
  s.SetGlobal("u", u);
  EXPECT_EQ(Eval("return uint64.tostring(Conv.EchoU64(u))"), "18446744073709551557");
  EXPECT_EQ(Eval("return int64.tostring(Conv.Echo64(int64.new('-9007199254740993')) - 1)"), "-9007199254740994");
  EXPECT_EQ(Eval("return tostring(int64.new('9007199254740993') == Conv.Echo64(int64.new('9007199254740993')))"), "true");
}

// A 64-bit integer a script holds as decimal text (an identifier read from
// a message or a file) reaches native code exactly, through a single form
// and through an overload set alike, not as the double nearest to it; other
// texts that read as numbers keep reading as numbers.
TEST_F(BindingTest, Int64FromDecimalTextIsExact) {
  lua::Class<Conversions>(s, "Conv")
      .Static("Echo64", &Conversions::Echo64)
      .Static("EchoU64", &Conversions::EchoU64)
      .Static("Either", &Conversions::Echo64)
      .Static("Either", [](std::int64_t v, bool) { return v; });
  const struct {
    const char* call;
    const char* want;
  } kCases[] = {
      {"int64.tostring(Conv.Echo64('9007199254740993'))", "9007199254740993"},
      {"int64.tostring(Conv.Echo64(' -9223372036854775807 '))", "-9223372036854775807"},
      {"int64.tostring(Conv.Echo64('+9223372036854775807'))", "9223372036854775807"},
      {"int64.tostring(Conv.Either('9007199254740995'))", "9007199254740995"},
      {"int64.tostring(Conv.Either('9007199254740995', true))", "9007199254740995"},
      {"uint64.tostring(Conv.EchoU64('18446744073709551557'))", "18446744073709551557"},
      {"uint64.tostring(Conv.EchoU64('-1'))", "18446744073709551615"},
      {"Conv.Echo64('42')", "42"},
      {"Conv.Echo64('0x10')", "16"},
      {"Conv.Echo64('2.5e3')", "2500"},
      {"Conv.Echo64('7.9')", "7"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Eval(std::string("return ") + c.call), c.want) << c.call;
}

// An identifier a script reads from a text (a message's or a file's) with
// int64.new or uint64.new is itself or an error: a text past the type's
// range is refused, never wrapped round to another identifier (2^64 + 1
// read as 1 would name another role).
TEST_F(BindingTest, A64BitIntegerTextPastItsRangeIsRefused) {
  const struct {
    const char* text;
    const char* u64;  // what uint64.new gives, or "refused"
    const char* i64;  // what int64.new gives, or "refused"
  } kCases[] = {
      {"18446744073709551615", "18446744073709551615", "refused"},
      {"18446744073709551616", "refused", "refused"},
      {"18446744073709551617", "refused", "refused"},
      {"99999999999999999999", "refused", "refused"},
      {"9223372036854775807", "9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775808", "refused"},
      {"-9223372036854775808", "9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "refused", "refused"},
      {"-1", "18446744073709551615", "-1"},
      {" 000000000000000000000042 ", "42", "42"},
  };
  ASSERT_TRUE(s.DoString(R"lua(
    function read(maker, text)
      local ok, v = pcall(maker.new, text)
      if ok then return maker.tostring(v) end
      return v:find("64-bit range", 1, true) and "refused" or v
    end
  )lua"));
  for (const auto& c : kCases) {
    const std::string text = c.text;
    EXPECT_EQ(Eval("return read(uint64, '" + text + "')"), c.u64) << "uint64 " << text;
    EXPECT_EQ(Eval("return read(int64, '" + text + "')"), c.i64) << "int64 " << text;
  }
}

// A number given to int64.new or uint64.new is itself or an error, as a
// text is: one past the type's range (or no number at all) is refused,
// never read as the type's lowest value or another number; a negative one
// for uint64 gives its two's complement, as "-1" does; a fraction is no
// integer, as "1.5" is not.
TEST_F(BindingTest, A64BitIntegerFromANumberIsExactOrRefused) {
  const struct {
    const char* number;
    const char* u64;  // what uint64.new gives, "range" or "integer" (refused)
    const char* i64;
  } kCases[] = {
      {"42", "42", "42"},
      {"-1", "18446744073709551615", "-1"},
      {"-2^53 - 2", "18437736874454810622", "-9007199254740994"},
      {"2^53 + 2", "9007199254740994", "9007199254740994"},
      {"-2^63", "9223372036854775808", "-9223372036854775808"},
      {"2^63", "9223372036854775808", "range"},
      {"1e19", "10000000000000000000", "range"},
      {"2^64 - 2048", "18446744073709549568", "range"},
      {"2^64", "range", "range"},
      {"-2^63 - 2048", "range", "range"},
      {"1/0", "range", "range"},
      {"-1/0", "range", "range"},
      {"0/0", "integer", "integer"},
      {"1.5", "1", "1"},  // a fraction goes toward zero
      {"-1.5", "18446744073709551615", "-1"},
      {"-0.25", "0", "0"},
  };
  ASSERT_TRUE(s.DoString(R"lua(
    function make(maker, number)
      local ok, v = pcall(maker.new, number)
      if ok then return maker.tostring(v) end
      if v:find("64-bit range", 1, true) then return "range" end
      return v:find("not an integer", 1, true) and "integer" or v
    end
  )lua"));
  for (const auto& c : kCases) {
    const std::string number = c.number;
    EXPECT_EQ(Eval("return make(uint64, " + number + ")"), c.u64) << "uint64 " << number;
    EXPECT_EQ(Eval("return make(int64, " + number + ")"), c.i64) << "int64 " << number;
  }
  // The error names the caller's line, as a text's does.
  EXPECT_EQ(Eval("local ok, e = pcall(function() return int64.new(1e19) end)\n"
                 "return e:match('^%[string \"local ok.-%]:1: (.*)$') or e"),
            "not an integer in the 64-bit range: 1e+19");
}

// Three classes whose binders run in any order, as binders from several
// libraries do: a base's members bound after its derived class are seen on
// the derived class as if the base had been bound first.
struct Animal {
  virtual ~Animal() = default;
  int Legs() const { return legs; }
  std::string SpeakTimes(int n) const { return "animal:" + std::to_string(n); }
  int legs = 4;
  std::string name = "a";
  static inline int population = 3;
};
struct Dog : Animal {
  std::string SpeakLoud(bool loud) const { return loud ? "DOG" : "dog"; }
  std::string SpeakTwo(int a, int b) const { return "dog:" + std::to_string(a + b); }
};
struct Puppy : Dog {
  int age = 1;
};

void BindAnimal(lua::State& s) {
  lua::Class<Animal>(s, "Zoo.Animal")
      .Method("Legs", &Animal::Legs)
      .Method("Speak", &Animal::SpeakTimes)
      .Method("Wag", [](Animal&) { return "animal"; })
      .Property("name", &Animal::name)
      .Static("Kingdom", [] { return std::string("animalia"); })
      .Static("Sound", [](int n) { return "int" + std::to_string(n); })
      .StaticProperty("population", &Animal::population);
}
void BindDog(lua::State& s) {
  // Dog's Speak and Sound are overload sets of their own: they hide the
  // base's sets of the same name, whichever is bound first.
  lua::Class<Dog>(s, "Zoo.Dog")
      .Base<Animal>()
      .Method("Speak", &Dog::SpeakLoud)
      .Method("Speak", &Dog::SpeakTwo)
      .Static("Sound", [](bool b) { return std::string(b ? "yes" : "no"); });
}
void BindPuppy(lua::State& s) { lua::Class<Puppy>(s, "Zoo.Puppy").Base<Dog>().Method("Wag", [](Puppy&) { return "puppy"; }); }

std::string EvalIn(lua::State& s, const std::string& code) {
  s.SetGlobal("__code", code);
  EXPECT_TRUE(s.DoString("local f = assert(loadstring(__code)) local ok, r = pcall(f) __r = tostring(r)"));
  return s.GetGlobal("__r").AsString();
}

TEST(BindingOrder, BaseMembersBoundAfterTheDerivedClassAreSeenOnIt) {
  using Binder = void (*)(lua::State&);
  const struct {
    const char* order;
    std::vector<Binder> binders;
  } orders[] = {
      {"base first", {&BindAnimal, &BindDog, &BindPuppy}},
      {"derived first", {&BindPuppy, &BindDog, &BindAnimal}},
      {"middle first", {&BindDog, &BindPuppy, &BindAnimal}},
      {"base between", {&BindPuppy, &BindAnimal, &BindDog}},
  };
  const struct {
    const char* code;
    const char* expect;
  } rows[] = {
      {"return p:Legs()", "4"},                                  // method two levels up
      {"return p:Wag() .. d:Wag()", "puppyanimal"},              // own method over the base's
      {"return p.name", "a"},                                    // property of the base
      {"p.name = 'rex' return p.name .. d.name", "rexa"},        // its setter
      {"return p:Speak(true)", "DOG"},                           // the nearest overload set
      {"return p:Speak(1, 2)", "dog:3"},
      {"return p:Speak(2)", "invalid arguments to method: Zoo.Dog.Speak"},  // hidden, not merged
      {"return d:Speak(2)", "invalid arguments to method: Zoo.Dog.Speak"},
      {"return Zoo.Puppy.Legs(p) + Zoo.Dog.Legs(d)", "8"},      // methods via the class tables
      {"return Zoo.Puppy.Kingdom()", "animalia"},               // statics of the base
      {"return Zoo.Puppy.Sound(false)", "no"},
      {"return Zoo.Puppy.Sound(1)", "invalid arguments to method: Zoo.Dog.Sound"},
      {"return Zoo.Puppy.population", "3"},                     // static property of the base
      {"Zoo.Puppy.population = 5 return Zoo.Animal.population", "5"},  // its setter, not a new field
      {"return tostring(p):match('^Zoo%.Puppy: ') ~= nil", "true"},
  };
  for (const auto& o : orders) {
    lua::State s;
    engine::LogCapture log;
    Puppy puppy;
    Dog dog;
    Animal::population = 3;
    for (Binder b : o.binders) b(s);
    s.SetGlobal("p", static_cast<Animal*>(&puppy));  // the most-derived bound class is used
    s.SetGlobal("d", &dog);
    for (const auto& r : rows) EXPECT_EQ(EvalIn(s, r.code), r.expect) << o.order << ": " << r.code;
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u) << o.order;
    EXPECT_EQ(puppy.name, "rex") << o.order;
  }
}

TEST(BindingOrder, ObjectsPushedBeforeTheirBaseIsBoundGainItsMembers) {
  lua::State s;
  Puppy puppy;
  BindPuppy(s);
  BindDog(s);
  s.SetGlobal("p", &puppy);
  EXPECT_EQ(EvalIn(s, "return tostring(p.name)"), "nil");
  BindAnimal(s);  // a property on the base switches the derived lookups to properties too
  EXPECT_EQ(EvalIn(s, "return p.name .. p:Legs() .. p:Wag()"), "a4puppy");
  EXPECT_EQ(EvalIn(s, "p.name = 'b' return p.name"), "b");
  EXPECT_EQ(puppy.name, "b");
}

TEST(BindingOrder, AClassKnownOnlyAsABaseIsNotPushed) {
  lua::State s;
  BindDog(s);  // Animal is declared as a base, never bound
  Animal animal;
  engine::LogCapture log;
  s.SetGlobal("a", &animal);
  EXPECT_EQ(EvalIn(s, "return tostring(a)"), "nil");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "a native object of a class that is not bound"));
}

// An operation bound as a stub logs once per process that it did nothing,
// however many states and calls there are, and returns the empty value.
struct Stubbed {};

TEST(BindingStubs, LogOncePerOperationPerProcess) {
  engine::LogCapture log;
  for (int state = 0; state < 2; ++state) {
    lua::State s;
    lua::Class<Stubbed>(s, "StubTest.Stubbed")
        .StaticStub<int, int, const std::string&>("Count")
        .StaticStub("Open");
    EXPECT_EQ(EvalIn(s, "local n = 0 for i = 1, 3 do n = n + StubTest.Stubbed.Count(i, 'x') StubTest.Stubbed.Open() end "
                        "return n"),
              "0");
    EXPECT_EQ(EvalIn(s, "return StubTest.Stubbed.Count('x')"), "invalid arguments to method: StubTest.Stubbed.Count");
  }
  std::vector<std::string> warnings;
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Warning) warnings.push_back(l.text);
  EXPECT_THAT(warnings, ::testing::ElementsAre("lua: StubTest.Stubbed.Count has no effect in this client; the call did nothing",
                                               "lua: StubTest.Stubbed.Open has no effect in this client; the call did nothing"));
}

// A function with one overload checks and reads each argument in one step:
// what it accepts, converts and refuses is what the overload sets score.
struct Single {
  static double Num(double d) { return d; }
  static int Int(int i) { return i; }
  static std::string Text(const std::string& t) { return "[" + t + "]"; }
  static std::string Flag(bool b) { return b ? "yes" : "no"; }
  static std::string Ptr(Shape* p) { return p ? p->Kind() : "null"; }
  static std::string Opt(std::optional<int> v) { return v ? std::to_string(*v) : "none"; }
  static std::string Fn(lua::LuaFunction f) { return f ? "fn" : "nofn"; }
};

TEST_F(BindingTest, SingleOverloadsCheckAndReadOnce) {
  lua::Class<Single>(s, "One")
      .Static("Num", &Single::Num)
      .Static("Int", &Single::Int)
      .Static("Text", &Single::Text)
      .Static("Flag", &Single::Flag)
      .Static("Ptr", &Single::Ptr)
      .Static("Opt", &Single::Opt)
      .Static("Fn", &Single::Fn)
      .Static("Mix", [](int a, const std::string& b, bool c) { return std::to_string(a) + b + (c ? "T" : "F"); });
  s.SetGlobal("square", &square);
  const struct {
    const char* call;
    const char* expect;
  } cases[] = {
      {"One.Num(2.5)", "2.5"},
      {"One.Num('3')", "3"},  // a text that reads as a number, as the C API's checks take it
      {"One.Num('three')", "invalid arguments to method: One.Num"},
      // Zero, which a non-number also reads as, as a number, as a text and as neither.
      {"One.Num(0)", "0"},
      {"One.Num('0')", "0"},
      {"One.Num('')", "invalid arguments to method: One.Num"},
      {"One.Num(false)", "invalid arguments to method: One.Num"},
      {"One.Int(0)", "0"},
      {"One.Int('0')", "0"},
      {"One.Int(nil)", "invalid arguments to method: One.Int"},
      {"One.Num()", "invalid arguments to method: One.Num"},
      {"One.Num(1, 2)", "invalid arguments to method: One.Num"},
      {"One.Int(2.75)", "2"},                                     // by coercion, truncated
      {"One.Int(-3.5)", "-3"},
      {"One.Int(true)", "invalid arguments to method: One.Int"},
      {"One.Text(5)", "[5]"},
      {"One.Text({})", "invalid arguments to method: One.Text"},
      {"One.Flag(false)", "no"},
      {"One.Flag(0)", "invalid arguments to method: One.Flag"},
      {"One.Ptr(square)", "square"},
      {"One.Ptr(nil)", "null"},
      {"One.Ptr(Game.Counter(1))", "invalid arguments to method: One.Ptr"},
      {"One.Ptr(3)", "invalid arguments to method: One.Ptr"},
      {"One.Opt()", "none"},
      {"One.Opt(4)", "4"},
      {"One.Opt('x')", "invalid arguments to method: One.Opt"},
      {"One.Fn(print)", "fn"},
      {"One.Fn(nil)", "nofn"},
      {"One.Fn(1)", "invalid arguments to method: One.Fn"},
      {"One.Mix(1, 'b', true)", "1bT"},
      {"One.Mix(1, 'b', 1)", "invalid arguments to method: One.Mix"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(std::string("return ") + c.call), c.expect) << c.call;

  // Typed results of script functions: a result of the wrong type reads as a failed call.
  ASSERT_TRUE(s.DoString("function give(v) return v end"));
  auto give = s.GetFunction("give");
  EXPECT_EQ(give.Invoke<int>(7), 7);
  EXPECT_EQ(give.Invoke<int>("7"), 7);  // a text that reads as a number
  EXPECT_EQ(give.Invoke<int>("seven"), std::nullopt);
  EXPECT_EQ(give.Invoke<double>(0.0), 0.0);
  EXPECT_EQ(give.Invoke<std::string>(3), "3");
  EXPECT_EQ(give.Invoke<bool>(1), std::nullopt);
  EXPECT_EQ(s.L() ? lua_gettop(s.L()) : -1, lua::kHandlerSlot);  // nothing left above the state's handler
}

}  // namespace

namespace {

// A small plain value (as a vector or a colour): kept inside its script box.
struct Vec {
  float x = 0, y = 0, z = 0;
  Vec& Scale(float k) {
    x *= k;
    y *= k;
    z *= k;
    return *this;
  }
};

TEST(BindingValues, SmallPlainValuesLiveInTheirBoxesAndBehaveAsOwnedObjects) {
  lua::State s;
  lua::Class<Vec>(s, "Game.Vec")
      .Property("x", &Vec::x)
      .Property("y", &Vec::y)
      .Property("z", &Vec::z)
      .Method("Scale", &Vec::Scale)
      .Static("Make", [](float x, float y, float z) { return Vec{x, y, z}; })
      .Static("Sum", [](const Vec& v) { return v.x + v.y + v.z; });
  // Values made, changed, chained (a reference to the value comes back as
  // the same box), passed back to native code and dropped, many at once.
  ASSERT_TRUE(s.DoString(R"(
    local list = {}
    for i = 1, 200 do list[i] = Game.Vec.Make(i, 2 * i, 3) end
    local v = list[7]
    v.z = 4
    chained = rawequal(v:Scale(2), v)
    sum = Game.Vec.Sum(v)
    x7, y100 = list[7].x, list[100].y
    list = nil
    collectgarbage("collect")
    collectgarbage("collect")
    after = Game.Vec.Sum(Game.Vec.Make(1, 1, 1))
  )"));
  EXPECT_TRUE(s.GetGlobal("chained").AsBool());
  EXPECT_DOUBLE_EQ(s.GetGlobal("sum").AsNumber(), 2.0 * (7 + 14 + 4));
  EXPECT_DOUBLE_EQ(s.GetGlobal("x7").AsNumber(), 14.0);
  EXPECT_DOUBLE_EQ(s.GetGlobal("y100").AsNumber(), 200.0);
  EXPECT_DOUBLE_EQ(s.GetGlobal("after").AsNumber(), 3.0);
}

}  // namespace
