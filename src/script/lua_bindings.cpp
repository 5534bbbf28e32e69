#include "script/lua_bindings.h"

#include "engine/input.h"
#include "script/lua_bindings_parts.h"

namespace script {
namespace {

using namespace bindings;

void BindEngine(lua::State& s) {
  s.BindClass<engine::Object>("Object")
      .Method("GetInstanceID", &engine::Object::GetInstanceID);
  s.BindClass<engine::Component>("Component")
      .Base<engine::Object>()
      .Property("gameObject", [](engine::Component& c) { return c.gameObject(); })
      .Property("transform", [](engine::Component& c) { return c.transform(); })
      .Property("name", [](engine::Component& c) { return c.name(); });
  s.BindClass<engine::Behaviour>("Behaviour")
      .Base<engine::Component>()
      .Property("enabled", [](engine::Behaviour& b) { return b.enabled(); },
                [](engine::Behaviour& b, bool on) { b.SetEnabled(on); });
  s.BindClass<GameObject>("GameObject")
      .Base<engine::Object>()
      .Static("New", [](const std::string& name) { return GameObject::Create(name); })
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); })
      .Static("Destroy", [](engine::Object* o) { engine::Object::Destroy(o); })
      .Property("name", [](GameObject& g) { return g.name(); }, [](GameObject& g, std::string n) { g.SetName(n); })
      .Property("layer", [](GameObject& g) { return g.layer(); }, [](GameObject& g, int l) { g.SetLayer(l); })
      .Property("activeSelf", [](GameObject& g) { return g.activeSelf(); })
      .Property("activeInHierarchy", [](GameObject& g) { return g.activeInHierarchy(); })
      .Property("transform", [](GameObject& g) { return g.transform(); })
      .Method("SetActive", [](GameObject& g, bool on) { g.SetActive(on); })
      .Method("GetComponent", [](GameObject& g, const std::string& t) { return ComponentByName(g, t); })
      .Method("AddComponent", [](GameObject& g, const std::string& t) { return AddComponentByName(g, t); });
  s.BindClass<Transform>("Transform")
      .Base<engine::Component>()
      .Property("parent", [](Transform& t) { return t.parent(); })
      .Property("childCount", [](Transform& t) { return t.childCount(); })
      .Method("Find", [](Transform& t, const std::string& n) { return t.Find(n); })
      .Method("GetChild", [](Transform& t, int i) { return t.GetChild(i); })
      .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); });
  s.BindClass<engine::Camera>("Camera").Base<engine::Behaviour>();
  s.BindClass<engine::Button>("Button").Base<engine::Behaviour>().Method("Press", &engine::Button::Press);
  s.BindClass<engine::Toggle>("Toggle")
      .Base<engine::Behaviour>()
      .Property("isOn", [](engine::Toggle& t) { return t.isOn(); }, [](engine::Toggle& t, bool on) { t.set_isOn(on); });
  s.BindClass<engine::Slider>("Slider")
      .Base<engine::Behaviour>()
      .Property("value", [](engine::Slider& t) { return t.value(); },
                [](engine::Slider& t, float v) { t.set_value(v); });
}

// Scripts play the player with the same injected input a device gives: taps
// at screen points (or on a UI object where it shows) and typing into the
// field that has the keyboard. Injected input applies at the next frame.
void BindInput(lua::State& s) {
  s.BindClass<engine::Input>("Input")
      .Static("InjectTap", [](float x, float y) { engine::Input::InjectTap(0, engine::Vector2(x, y)); })
      .Static("InjectPointerDown",
              [](int id, float x, float y) { engine::Input::InjectPointerDown(id, engine::Vector2(x, y)); })
      .Static("InjectPointerMove",
              [](int id, float x, float y) { engine::Input::InjectPointerMove(id, engine::Vector2(x, y)); })
      .Static("InjectPointerUp",
              [](int id, float x, float y) { engine::Input::InjectPointerUp(id, engine::Vector2(x, y)); })
      .Static("InjectText", [](const std::string& text) { engine::Input::InjectText(text); })
      // {x, y} of the object's centre on the screen.
      .Static("ScreenPointOf",
              [](GameObject* go) {
                if (!go) return std::vector<float>{};
                const engine::Vector2 p = engine::RectTransformUtility::ScreenCentreOf(go);
                return std::vector<float>{p.x, p.y};
              })
      // A tap on the object where the player sees it; false (and no tap) when
      // the object is hidden or something else lies on top of it there.
      .Static("TapObject", [](GameObject* go) { return engine::Input::InjectTapOn(go); });
  s.BindClass<engine::InputField>("InputField")
      .Base<engine::Behaviour>()
      .Property("text", [](engine::InputField& f) { return f.text(); },
                [](engine::InputField& f, std::string t) { f.set_text(std::move(t)); })
      .Property("isFocused", [](engine::InputField& f) { return f.isFocused(); });
}

}  // namespace

void BindScriptBridge(lua::State& state) {
  BindEngine(state);
  BindInput(state);
  // The application core below the bridge: its managers, modules and
  // constants, over the engine classes bound just above.
  core::RegisterCoreBindings(state.L());
  BindManagerAndHelpers(state);
  BindWidgets(state);
  BindFacades(state);
}

}  // namespace script
