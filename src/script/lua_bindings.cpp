#include "script/lua_bindings.h"

#include <memory>
#include <optional>

#include "engine/core/kept_string.h"
#include "engine/input/input.h"
#include "engine/input/pointer.h"
#include "engine/core/time.h"
#include "engine/ui/event.h"
#include "engine/ui/scrollbar.h"
#include "script/lua_bindings_parts.h"

namespace script {
namespace {

using namespace bindings;
using engine::Quaternion;
using engine::Vector3;

// Vectors and rotations travel as values (each script object a copy), so
// that the properties of transforms and of the higher layers' objects read
// and write them whole.
void BindMath(lua::State& s) {
  s.BindClass<engine::Vector2>("Vector2")
      .Static("New", [](float x, float y) { return engine::Vector2(x, y); })
      .Property("x", [](const engine::Vector2& v) { return v.x; }, [](engine::Vector2& v, float f) { v.x = f; })
      .Property("y", [](const engine::Vector2& v) { return v.y; }, [](engine::Vector2& v, float f) { v.y = f; });
  s.BindClass<Vector3>("Vector3")
      .Static("New", [](float x, float y, float z) { return Vector3(x, y, z); })
      .Property("x", [](const Vector3& v) { return v.x; }, [](Vector3& v, float f) { v.x = f; })
      .Property("y", [](const Vector3& v) { return v.y; }, [](Vector3& v, float f) { v.y = f; })
      .Property("z", [](const Vector3& v) { return v.z; }, [](Vector3& v, float f) { v.z = f; });
  s.BindClass<Quaternion>("Quaternion")
      .Static("New", [](float x, float y, float z, float w) { return Quaternion(w, x, y, z); })
      .Static("Euler", [](float x, float y, float z) { return engine::Euler(x, y, z); })
      .StaticProperty("identity", [] { return engine::kIdentity; })
      .Property("x", [](const Quaternion& q) { return q.x; }, [](Quaternion& q, float f) { q.x = f; })
      .Property("y", [](const Quaternion& q) { return q.y; }, [](Quaternion& q, float f) { q.y = f; })
      .Property("z", [](const Quaternion& q) { return q.z; }, [](Quaternion& q, float f) { q.z = f; })
      .Property("w", [](const Quaternion& q) { return q.w; }, [](Quaternion& q, float f) { q.w = f; })
      .Property("eulerAngles", [](const Quaternion& q) { return engine::ToEuler(q); });
}

void BindEngine(lua::State& s) {
  s.BindClass<engine::Object>("Object")
      .Method("GetInstanceID", &engine::Object::GetInstanceID);
  s.BindClass<engine::Component>("Component")
      .Base<engine::Object>()
      .Property("gameObject", [](engine::Component& c) { return c.gameObject(); })
      .Property("transform", [](engine::Component& c) { return c.transform(); })
      .Property("name", [](engine::Component& c) -> const std::string& { return c.name(); });
  s.BindClass<engine::Behaviour>("Behaviour")
      .Base<engine::Component>()
      .Property("enabled", [](engine::Behaviour& b) { return b.enabled(); },
                [](engine::Behaviour& b, bool on) { b.SetEnabled(on); });
  s.BindClass<GameObject>("GameObject")
      .Base<engine::Object>()
      // GameObject.New(name, "RectTransform") makes a UI object, with a rect.
      // The texts are read in place; only the object's own name is a copy.
      .Static("New", [](std::string_view name, std::optional<std::string_view> kind) {
        return GameObject::Create(engine::KeptString::Copy(name), kind && *kind == "RectTransform");
      })
      // Names are read in place: a script's lookups every frame allocate nothing.
      .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
      .Static("Destroy", [](engine::Object* o) { engine::Object::Destroy(o); })
      // A copy of a live object or a loaded template's prototype, under `parent` when given.
      .Static("Instantiate", [](GameObject* original, std::optional<Transform*> parent) {
        if (!original) return static_cast<GameObject*>(nullptr);
        GameObject* copy = engine::Object::Instantiate(original, parent ? *parent : nullptr);
        if (copy && !copy->activeSelf()) copy->SetActive(true);
        return copy;
      })
      .Property("name", [](GameObject& g) -> const std::string& { return g.name(); },
                [](GameObject& g, std::string n) { g.SetName(n); })
      .Property("layer", [](GameObject& g) { return g.layer(); }, [](GameObject& g, int l) { g.SetLayer(l); })
      .Property("tag", [](GameObject& g) { return g.tag(); }, [](GameObject& g, std::string t) { g.SetTag(std::move(t)); })
      .Property("activeSelf", [](GameObject& g) { return g.activeSelf(); })
      .Property("activeInHierarchy", [](GameObject& g) { return g.activeInHierarchy(); })
      .Property("transform", [](GameObject& g) { return g.transform(); })
      .Property("rectTransform", [](GameObject& g) { return g.rectTransform(); })
      .Method("SetActive", [](GameObject& g, bool on) { g.SetActive(on); })
      .Method("GetComponent", [](GameObject& g, std::string_view t) { return ComponentByName(g, t); })
      .Method("AddComponent", [](GameObject& g, std::string_view t) { return AddComponentByName(g, t); });
  s.BindClass<Transform>("Transform")
      .Base<engine::Component>()
      .Property("parent", [](Transform& t) { return t.parent(); })
      .Property("childCount", [](Transform& t) { return t.childCount(); })
      // World position and rotation, local scale: copies; writing one sets it whole.
      .Property("position", [](Transform& t) { return t.position(); },
                [](Transform& t, const Vector3& v) { t.SetPosition(v); })
      .Property("rotation", [](Transform& t) { return t.rotation(); },
                [](Transform& t, const Quaternion& q) { t.SetRotation(q); })
      .Property("localScale", [](Transform& t) { return t.localScale(); },
                [](Transform& t, const Vector3& v) { t.SetLocalScale(v); })
      // The world position and the world rotation's Euler angles as numbers
      // (x, y, z): a script that reads them every frame gets no new value.
      .Method("GetPosition", [](Transform& t) { return lua::Xyz(t.position()); })
      .Method("GetEulerAngles", [](Transform& t) { return lua::Xyz(engine::ToEuler(t.rotation())); })
      .Method("Find", [](Transform& t, std::string_view n) { return t.Find(n); })
      .Method("GetChild", [](Transform& t, int i) { return t.GetChild(i); })
      .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); });
  // The offsets of a UI element's edges from its anchors, each a copy
  // written whole (the text widgets bind its size and place), and a text's
  // colour (r, g, b, a from 0 to 1).
  s.BindClass<engine::RectTransform>("RectTransform")
      .Base<Transform>()
      .Property("offsetMin", [](engine::RectTransform& r) { return r.offsetMin(); },
                [](engine::RectTransform& r, const engine::Vector2& v) { r.SetOffsetMin(v); })
      .Property("offsetMax", [](engine::RectTransform& r) { return r.offsetMax(); },
                [](engine::RectTransform& r, const engine::Vector2& v) { r.SetOffsetMax(v); });
  s.BindClass<engine::Text>("Text")
      .Base<engine::Behaviour>()
      .Method("SetColor", [](engine::Text& t, float r, float g, float b, float a) { t.color = engine::Color(r, g, b, a); });
  s.BindClass<engine::Button>("Button").Base<engine::Behaviour>().Method("Press", &engine::Button::Press);
  s.BindClass<engine::Toggle>("Toggle")
      .Base<engine::Behaviour>()
      .Property("isOn", [](engine::Toggle& t) { return t.isOn(); }, [](engine::Toggle& t, bool on) { t.set_isOn(on); });
  s.BindClass<engine::Scrollbar>("Scrollbar")
      .Base<engine::Behaviour>()
      .Property("size", [](engine::Scrollbar& b) { return b.size(); }, [](engine::Scrollbar& b, float v) { b.set_size(v); })
      .Property("value", [](engine::Scrollbar& b) { return b.value(); },
                [](engine::Scrollbar& b, float v) { b.set_value(v); });
  // Named so that a scroll view's subclasses pass where a scroll view is
  // asked for (a layout's scroll field).
  s.BindClass<engine::ScrollRect>("ScrollRect").Base<engine::Behaviour>();
  s.BindClass<engine::Slider>("Slider")
      .Base<engine::Behaviour>()
      .Property("value", [](engine::Slider& t) { return t.value(); },
                [](engine::Slider& t, float v) { t.set_value(v); });
}

// The frame clock: scaled and unscaled time, the fixed step and the time scale.
void BindTime(lua::State& s) {
  using engine::Time;
  s.BindClass<Time>("Time")
      .StaticProperty("time", [] { return Time::time(); })
      .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
      .StaticProperty("unscaledTime", [] { return Time::unscaledTime(); })
      .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
      .StaticProperty("fixedTime", [] { return Time::fixedTime(); })
      .StaticProperty("fixedDeltaTime", [] { return Time::fixedDeltaTime(); },
                      [](float step) { Time::SetFixedDeltaTime(step); })
      .StaticProperty("timeScale", [] { return Time::timeScale(); }, [](float scale) { Time::SetTimeScale(scale); })
      .StaticProperty("frameCount", [] { return Time::frameCount(); })
      .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); });
}

// Scripts play the player with the same injected input a device gives: taps
// at screen points (or on a UI object where it shows) and typing into the
// field that has the keyboard. Injected input applies at the next frame.
void BindInput(lua::State& s) {
  static_assert(static_cast<int>(engine::KeyCode::X) == 38 && static_cast<int>(engine::KeyCode::Keypad0) == 41);
  s.BindClass<engine::Input>("Input")
      .Static("InjectTap", [](float x, float y) { engine::Input::InjectTap(0, engine::Vector2(x, y)); })
      .Static("InjectPointerDown",
              [](int id, float x, float y) { engine::Input::InjectPointerDown(id, engine::Vector2(x, y)); })
      .Static("InjectPointerMove",
              [](int id, float x, float y) { engine::Input::InjectPointerMove(id, engine::Vector2(x, y)); })
      .Static("InjectPointerUp",
              [](int id, float x, float y) { engine::Input::InjectPointerUp(id, engine::Vector2(x, y)); })
      .Static("InjectText", [](const std::string& text) { engine::Input::InjectText(text); })
      // Editing keys for the field that has the keyboard: a KeyCode, the
      // modifiers (EventModifiers, added) and the character typed (a code point).
      .Static("InjectKeyEvent",
              [](int key, std::optional<int> modifiers, std::optional<double> character) {
                const double c = character.value_or(0);
                if (!(c >= 0 && c <= 0x10FFFF))
                  throw std::invalid_argument("Input.InjectKeyEvent: the character is no code point (0 to 0x10FFFF)");
                engine::Input::InjectKeyEvent(static_cast<engine::KeyCode>(key), modifiers.value_or(0),
                                              static_cast<char32_t>(c));
              })
      .Static("InjectCommand", [](const std::string& name) { engine::Input::InjectCommand(name); })
      // A key going down and coming up (Input.GetKeyDown and the like), a KeyCode.
      .Static("InjectKeyDown", [](int key) { engine::Input::InjectKeyDown(static_cast<engine::KeyCode>(key)); })
      .Static("InjectKeyUp", [](int key) { engine::Input::InjectKeyUp(static_cast<engine::KeyCode>(key)); })
      .StaticProperty("compositionString", [] { return engine::Input::compositionString(); },
                      [](std::string t) { engine::Input::SetCompositionString(std::move(t)); })
      .StaticProperty("clipboard", [] { return engine::GUIUtility::systemCopyBuffer(); },
                      [](std::string t) { engine::GUIUtility::set_systemCopyBuffer(std::move(t)); })
      .Enum("KeyCode", {{"None", 0},        {"Escape", 1},     {"Return", 2},      {"Space", 3},
                        {"Backspace", 4},   {"Tab", 5},        {"Home", 6},        {"Menu", 7},
                        {"UpArrow", 8},     {"DownArrow", 9},  {"LeftArrow", 10},  {"RightArrow", 11},
                        {"Delete", 12},     {"End", 13},       {"KeypadEnter", 14}, {"A", 15},
                        {"C", 17},          {"V", 36},         {"X", 38},          {"Keypad0", 41},
                        {"Keypad1", 42},    {"Keypad2", 43},   {"Keypad3", 44},    {"Keypad4", 45},
                        {"Keypad5", 46},    {"Keypad6", 47},   {"Keypad7", 48},    {"Keypad8", 49},
                        {"Keypad9", 50}})
      .Enum("EventModifiers", {{"None", 0}, {"Shift", 1}, {"Control", 2}, {"Alt", 4}, {"Command", 8}})
      // {x, y} of the object's centre on the screen.
      .Static("ScreenPointOf",
              [](GameObject* go) {
                if (!go) return std::vector<float>{};
                const engine::Vector2 p = engine::RectTransformUtility::ScreenCentreOf(go);
                return std::vector<float>{p.x, p.y};
              })
      // A tap on the object where the player sees it; false (and no tap) when
      // the object is hidden or something else lies on top of it there.
      .Static("TapObject", [](GameObject* go) { return engine::Input::InjectTapOn(go); })
      // Touches as the device reports them this frame (Input.GetTouch(i) is
      // a copy; Input.TouchPhase names the phases).
      .StaticProperty("touchCount", [] { return engine::Input::touchCount(); })
      .Static("GetTouch", [](int i) { return lua::Owned<engine::Touch>{new engine::Touch(engine::Input::GetTouch(i))}; })
      .Static("InjectTouch",
              [](int finger, int phase, float x, float y, std::optional<int> taps) {
                if (phase < 0 || phase > static_cast<int>(engine::TouchPhase::Canceled))
                  throw std::invalid_argument("Input.InjectTouch: no touch phase " + std::to_string(phase));
                engine::Input::InjectTouch(finger, static_cast<engine::TouchPhase>(phase), engine::Vector2(x, y),
                                           taps.value_or(0));
              })
      .StaticProperty("multiTouchEnabled", [] { return engine::Input::multiTouchEnabled(); },
                      [](bool on) { engine::Input::set_multiTouchEnabled(on); })
      // Sensors: the accelerometer (x, y, z in g) and the gyroscope's feed.
      .Static("GetAcceleration",
              [] {
                const engine::Vector3 a = engine::Input::acceleration();
                return std::make_tuple(a.x, a.y, a.z);
              })
      .Static("SetAcceleration", [](float x, float y, float z) { engine::Input::SetAcceleration({x, y, z}); })
      .StaticProperty("gyroEnabled", [] { return engine::Input::gyro().enabled; },
                      [](bool on) { engine::Input::gyro().enabled = on; })
      .Static("GetGyroAttitude",
              [] {
                const engine::Quaternion q = engine::Input::gyro().attitude();
                return std::make_tuple(q.x, q.y, q.z, q.w);
              })
      .Static("GetGyroRotationRate",
              [] {
                const engine::Vector3 r = engine::Input::gyro().rotationRate();
                return std::make_tuple(r.x, r.y, r.z);
              })
      .Static("GetGyroGravity",
              [] {
                const engine::Vector3 g = engine::Input::gyro().gravity();
                return std::make_tuple(g.x, g.y, g.z);
              })
      // attitude x, y, z, w; rotation rate x, y, z (rad/s); gravity x, y, z (g).
      .Static("SetGyro",
              [](float qx, float qy, float qz, float qw, float rx, float ry, float rz, std::optional<float> gx,
                 std::optional<float> gy, std::optional<float> gz) {
                engine::GyroReading r;
                r.attitude = engine::Quaternion(qw, qx, qy, qz);
                r.rotationRate = {rx, ry, rz};
                r.gravity = {gx.value_or(0.0f), gy.value_or(0.0f), gz.value_or(-1.0f)};
                engine::Input::SetGyro(r);
              })
      .Enum("TouchPhase", {{"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4}});
  s.BindClass<engine::Touch>("Touch")
      .Property("fingerId", &engine::Touch::fingerId)
      .Property("tapCount", &engine::Touch::tapCount)
      .Property("deltaTime", &engine::Touch::deltaTime)
      .Property("phase", [](const engine::Touch& t) { return static_cast<int>(t.phase); })
      .Property("x", [](const engine::Touch& t) { return t.position.x; })
      .Property("y", [](const engine::Touch& t) { return t.position.y; })
      .Property("deltaX", [](const engine::Touch& t) { return t.deltaPosition.x; })
      .Property("deltaY", [](const engine::Touch& t) { return t.deltaPosition.y; });
  // Screen size in pixels and pixels per inch (settings of the device).
  s.BindClass<engine::Screen>("Screen")
      .StaticProperty("width", [] { return engine::Screen::width(); })
      .StaticProperty("height", [] { return engine::Screen::height(); })
      .StaticProperty("dpi", [] { return engine::Screen::dpi(); });
  s.BindClass<engine::InputField>("InputField")
      .Base<engine::Behaviour>()
      .Property("text", [](engine::InputField& f) { return f.text(); },
                [](engine::InputField& f, std::string t) { f.set_text(std::move(t)); })
      .Property("isFocused", [](engine::InputField& f) { return f.isFocused(); })
      .Property("textComponent", [](engine::InputField& f) { return f.textComponent(); },
                [](engine::InputField& f, engine::Text* t) { f.set_textComponent(t); })
      .Property("caretPosition", [](engine::InputField& f) { return f.caretPosition(); },
                [](engine::InputField& f, int p) { f.set_caretPosition(p); })
      .Property("selectionAnchorPosition", [](engine::InputField& f) { return f.selectionAnchorPosition(); },
                [](engine::InputField& f, int p) { f.set_selectionAnchorPosition(p); })
      .Property("selectionFocusPosition", [](engine::InputField& f) { return f.selectionFocusPosition(); },
                [](engine::InputField& f, int p) { f.set_selectionFocusPosition(p); })
      .Property("characterLimit", [](engine::InputField& f) { return f.characterLimit(); },
                [](engine::InputField& f, int n) { f.set_characterLimit(n); })
      .Property("readOnly", [](engine::InputField& f) { return f.readOnly; },
                [](engine::InputField& f, bool v) { f.readOnly = v; })
      .Property("lineType", [](engine::InputField& f) { return static_cast<int>(f.lineType); },
                [](engine::InputField& f, int v) {
                  using Line = engine::InputField::LineType;
                  if (v < static_cast<int>(Line::SingleLine) || v > static_cast<int>(Line::MultiLineNewline))
                    throw std::invalid_argument("InputField.lineType: no line type " + std::to_string(v));
                  f.lineType = static_cast<Line>(v);
                })
      .Property("wasCanceled", [](engine::InputField& f) { return f.wasCanceled(); })
      .Method("ActivateInputField", [](engine::InputField& f) { f.ActivateInputField(); })
      .Method("DeactivateInputField", [](engine::InputField& f) { f.DeactivateInputField(); })
      .Method("SelectAll", [](engine::InputField& f) { f.SelectAll(); });
}

// The pointer event record that handlers receive (scripts make their own
// to call a handler directly), and the widgets' parameterless events as
// listener lists that scripts add functions to.
void BindPointerEvents(lua::State& s) {
  using engine::PointerEventData;
  s.BindClass<PointerEventData>("PointerEventData")
      .Constructor<>()
      .Property("position", [](PointerEventData& e) { return e.position; },
                [](PointerEventData& e, const engine::Vector2& p) { e.position = p; })
      .Property("pressPosition", [](PointerEventData& e) { return e.pressPosition; },
                [](PointerEventData& e, const engine::Vector2& p) { e.pressPosition = p; })
      .Property("dragging", [](PointerEventData& e) { return e.dragging; },
                [](PointerEventData& e, bool on) { e.dragging = on; })
      .Property("pointerDrag", [](PointerEventData& e) { return e.pointerDrag(); },
                [](PointerEventData& e, GameObject* g) { e.set_pointerDrag(g); });
  using Ev = engine::Event<>;
  s.BindClass<Ev>("UIEvent")
      .Method("AddListener",
              [](Ev& e, LuaFunction f) {
                auto held = std::make_shared<LuaFunction>(f);
                return static_cast<double>(e.AddListener([held] {
                  if (held->IsAlive()) held->Invoke<void>();
                }));
              })
      // An id is a whole number from 1 up: a number no id can be removes nothing.
      .Method("RemoveListener",
              [](Ev& e, double id) {
                return id >= 1 && id < 18446744073709551616.0 &&
                       e.RemoveListener(static_cast<engine::ListenerId>(id));
              })
      .Method("RemoveAllListeners", [](Ev& e) { e.RemoveAllListeners(); })
      .Method("Invoke", [](Ev& e) { e.Invoke(); });
}

}  // namespace

void BindScriptBridge(lua::State& state) {
  BindMath(state);
  BindEngine(state);
  BindTime(state);
  BindInput(state);
  BindPointerEvents(state);
  BindWorld(state);
  BindRendering(state);
  // The application core below the bridge: its managers, modules and
  // constants, over the engine classes bound just above.
  core::RegisterCoreBindings(state.L());
  BindManagerAndHelpers(state);
  BindWidgets(state);
  BindFacades(state);
  BindUtilities(state);
}

}  // namespace script
