/*
 * Turns component members into template properties and back, one list of writer and reader pairs
 * per component kind. A kind starts with a Props list, shared helpers such as SelectableProps
 * append the properties of its base, and Register hands both lists to ComponentRegistry. Reading
 * is tolerant: a key that is absent or of the wrong JSON type leaves the member at the value it
 * had, so a template needs to hold only what differs. References go through UiAccess, since the
 * members that hold them are private.
 */
#pragma once
// Shared by the files that register the UI, camera and rendering component
// kinds (ui_types*.cpp): how a property is written to and read from a
// template. Enumerations travel as their numbers, vectors and colours as
// arrays, references as paths below the component's object.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/component_registry.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

using nlohmann::json;

// V needs only operator[], so vectors and colours share this; N is given by the caller because it
// can't be deduced from v.
template <int N, class V>
json Arr(const V& v) {
  json a = json::array();
  for (int i = 0; i < N; ++i) a.push_back(v[i]);
  return a;
}

// An array of another length is ignored whole, while an element that is no number skips just its
// own component: [1, null, 0, 1] read with N = 4 leaves out[1] as it was.
template <int N, class V>
void ReadArr(const json& j, const char* key, V& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != N) return;
  for (int i = 0; i < N; ++i)
    if ((*it)[i].is_number()) out[i] = (*it)[i].template get<float>();
}

// The branch is chosen at compile time from the member's type, and bool is tested before the
// arithmetic types because it is one of them. An enumeration takes integers only, so 2 is read and
// 2.0 is not.
template <class T>
void Get(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_enum_v<T>) {
    if (it->is_number_integer()) out = static_cast<T>(it->get<int>());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->get<bool>();
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (it->is_number()) out = it->get<T>();
  } else {
    if (it->is_string()) out = it->get<std::string>();
  }
}

template <class T>
json Put(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<int>(v);
  } else {
    return v;
  }
}

// Expands to two arguments, the writer and the reader, to stand inside Props::add. The member's
// name is also the JSON key, so renaming a member changes the template format.
#define ZQ_FIELD(name) \
  [](auto& c, json& j) { j[#name] = Put(c.name); }, [](auto& c, const json& j) { Get(j, #name, c.name); }

// A property list: pairs of writers and readers, applied in order.
template <class T>
struct Props {
  std::vector<std::function<void(const T&, json&)>> out;
  std::vector<std::function<void(T&, const json&)>> in;
  // R and W may be generic lambdas, as the macros make them; the wrappers fix their parameter to
  // T. Returning *this allows chained calls.
  template <class R, class W>
  Props& add(R r, W w) {
    out.push_back([r](const T& c, json& j) { r(c, j); });
    in.push_back([w](T& c, const json& j) { w(c, j); });
    return *this;
  }
  void Register(const char* name) {
    // The registered functions own copies of the lists, so the Props object may be a local that
    // ends after this call. Properties added later don't reach the registry.
    auto o = out;
    auto i = in;
    ComponentRegistry::Register<T>(
        name, [o](const T& c, json& j) { for (auto& f : o) f(c, j); },
        [i](T& c, const json& j) { for (auto& f : i) f(c, j); });
  }
};

}  // namespace

// Reaches the reference members that templates carry as paths.
struct UiAccess {
  // Must stay in namespace engine and outside the unnamed one: the friend declarations in the
  // component classes name engine::UiAccess. Each reference has a const overload for writing and a
  // mutable one for reading.
  static UiRef<Camera>& camera(Canvas& c) { return c.camera_; }
  static const UiRef<Camera>& camera(const Canvas& c) { return c.camera_; }
  static UiRef<Graphic>& targetGraphic(Selectable& c) { return c.target_; }
  static const UiRef<Graphic>& targetGraphic(const Selectable& c) { return c.target_; }
  static UiRef<ToggleGroup>& group(Toggle& c) { return c.group_; }
  static const UiRef<ToggleGroup>& group(const Toggle& c) { return c.group_; }
  static UiRef<Graphic>& graphic(Toggle& c) { return c.graphic_; }
  static const UiRef<Graphic>& graphic(const Toggle& c) { return c.graphic_; }
  static UiRef<RectTransform>& content(ScrollRect& c) { return c.content_; }
  static const UiRef<RectTransform>& content(const ScrollRect& c) { return c.content_; }
  static UiRef<RectTransform>& viewport(ScrollRect& c) { return c.viewport_; }
  static const UiRef<RectTransform>& viewport(const ScrollRect& c) { return c.viewport_; }
  static UiRef<Text>& textComponent(InputField& c) { return c.textComponent_; }
  static const UiRef<Text>& textComponent(const InputField& c) { return c.textComponent_; }
  static UiRef<Graphic>& placeholder(InputField& c) { return c.placeholder_; }
  static const UiRef<Graphic>& placeholder(const InputField& c) { return c.placeholder_; }
  static UiRef<Text>& caption(Dropdown& c) { return c.caption_; }
  static const UiRef<Text>& caption(const Dropdown& c) { return c.caption_; }
};

namespace {

// A reference kept as a path below the component's object (absent when it
// points outside); found again when first used, after the tree is built.
#define ZQ_REF(key, accessor)                                          \
  [](const auto& c, json& j) {                                         \
    json v = UiAccess::accessor(c).ToJson(&c);                         \
    if (!v.is_null()) j[key] = std::move(v);                           \
  },                                                                   \
      [](auto& c, const json& j) {                                     \
        auto it = j.find(key);                                         \
        if (it != j.end()) UiAccess::accessor(c).FromJson(*it);        \
      }

// T must have the members color and raycastTarget. Returns the same list, so a kind goes on adding
// its own properties after these.
template <class T>
Props<T>& GraphicProps(Props<T>& p) {
  return p.add([](const T& c, json& j) { j["color"] = Arr<4>(c.color); },
               [](T& c, const json& j) { ReadArr<4>(j, "color", c.color); })
      .add(ZQ_FIELD(raycastTarget));
}

template <class T>
Props<T>& SelectableProps(Props<T>& p) {
  return p.add([](const T& c, json& j) { j["interactable"] = c.interactable(); },
               [](T& c, const json& j) {
                 // Goes through the setter rather than a member, so the present value is loaded
                 // first; with no key in the template that same value is set again.
                 bool on = c.interactable();
                 Get(j, "interactable", on);
                 c.set_interactable(on);
               })
      .add(ZQ_FIELD(transition))
      .add(ZQ_REF("targetGraphic", targetGraphic))
      .add(
          // "spriteState": {"highlightedSprite": name, "pressedSprite": ..., "disabledSprite": ...};
          // templates name the sprites (as images do), a live copy keeps them.
          [](const T& c, json& j) {
            const auto st = c.spriteState();
            json o = json::object();
            // Empty slots are left out, and with all three empty no "spriteState" is written at
            // all.
            if (st.highlightedSprite) o["highlightedSprite"] = st.highlightedSprite->name();
            if (st.pressedSprite) o["pressedSprite"] = st.pressedSprite->name();
            if (st.disabledSprite) o["disabledSprite"] = st.disabledSprite->name();
            if (!o.empty()) j["spriteState"] = std::move(o);
          },
          [](T& c, const json& j) {
            auto it = j.find("spriteState");
            if (it == j.end() || !it->is_object()) return;
            auto st = c.spriteState();
            // A missing key keeps the slot, null or an empty name clears it, and a value of
            // another type changes nothing. A slot whose sprite already has the name keeps its
            // object, because a new Sprite made from the name would replace the one a live copy
            // holds.
            auto read = [&](const char* key, std::shared_ptr<Sprite>& slot) {
              auto v = it->find(key);
              if (v == it->end()) return;
              if (v->is_null()) slot.reset();
              if (!v->is_string()) return;
              const auto name = v->get<std::string>();
              if (name.empty()) slot.reset();
              else if (!slot || slot->name() != name) slot = std::make_shared<Sprite>(name);
            };
            read("highlightedSprite", st.highlightedSprite);
            read("pressedSprite", st.pressedSprite);
            read("disabledSprite", st.disabledSprite);
            // st is a copy of the component's state, so the slots changed above count only once it
            // is set back.
            c.set_spriteState(st);
          });
}

}  // namespace

namespace ui_types {
// The component kinds by family; RegisterUiComponents runs each once.
void RegisterCanvasAndGraphics();
void RegisterSelectables();
void RegisterLayoutAndCamera();
}  // namespace ui_types

}  // namespace engine
