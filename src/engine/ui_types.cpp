// Registration of the UI, camera and rendering components with the
// component registry: their template names and the properties templates
// carry (and Instantiate copies). Enumerations travel as their numbers,
// vectors and colours as arrays, references as paths below the component's
// object.
#include <mutex>

#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace engine {
namespace {

using nlohmann::json;

// Writes the first N components of anything indexable as a JSON array; N is given by the caller,
// so a two-component vector goes out through Arr<2> and a colour through Arr<4>.
template <int N, class V>
json Arr(const V& v) {
  json a = json::array();
  for (int i = 0; i < N; ++i) a.push_back(v[i]);
  return a;
}

// Counterpart of Arr. A missing key, a value that is no array or an array of another length leaves
// `out` untouched as a whole, so a three-element colour is ignored rather than read in part.
template <int N, class V>
void ReadArr(const json& j, const char* key, V& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != N) return;
  // Elements are checked one by one: [1, null, 0, 1] sets components 0, 2 and 3 and keeps
  // component 1.
  for (int i = 0; i < N; ++i)
    if ((*it)[i].is_number()) out[i] = (*it)[i].template get<float>();
}

// Reads one plain member if the key is there and its JSON type fits the member; otherwise `out`
// keeps its value, which is how a template leaves out what it doesn't change. Callers with setters
// rely on this too: they load the current value into a local first and pass that as `out`.
template <class T>
void Get(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_enum_v<T>) {
    // An enumeration needs an integer in the JSON; 1.0 or the enumerator's name as a string is
    // ignored.
    if (it->is_number_integer()) out = static_cast<T>(it->get<int>());
  } else if constexpr (std::is_same_v<T, bool>) {
    // bool has its own branch ahead of the arithmetic one, because it counts as arithmetic too and
    // would otherwise accept numbers and refuse true and false.
    if (it->is_boolean()) out = it->get<bool>();
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (it->is_number()) out = it->get<T>();
  } else {
    // What is left is taken as a string, so a member of any other type must be assignable from
    // std::string to compile here.
    if (it->is_string()) out = it->get<std::string>();
  }
}

// Counterpart of Get: an enumeration goes out as its int, which the integer check in Get accepts
// again; everything else uses the JSON library's own conversion.
template <class T>
json Put(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<int>(v);
  } else {
    return v;
  }
}

// Expands to two lambdas with a comma between them, the writer and the reader, so that one
// ZQ_FIELD fills both parameters of Props::add. The member's name is also its JSON key, so
// renaming a member changes the template format.
#define ZQ_FIELD(name) \
  [](auto& c, json& j) { j[#name] = Put(c.name); }, [](auto& c, const json& j) { Get(j, #name, c.name); }

// A property list: pairs of writers and readers, applied in order.
template <class T>
struct Props {
  // Both lists grow together in add, so the writer and the reader of a property have the same
  // index. The order matters on reading: a later reader works on what the earlier ones have
  // already set.
  std::vector<std::function<void(const T&, json&)>> out;
  std::vector<std::function<void(T&, const json&)>> in;
  template <class R, class W>
  Props& add(R r, W w) {
    // The wrapper fixes the component type, so the generic lambdas of ZQ_FIELD and ZQ_REF are
    // instantiated for T here: the writer with a const component, the reader with a mutable one.
    out.push_back([r](const T& c, json& j) { r(c, j); });
    in.push_back([w](T& c, const json& j) { w(c, j); });
    return *this;
  }
  void Register(const char* name) {
    // The lists are copied and then captured by value, since the Props objects in RegisterAll are
    // locals that are gone when the registry calls these functions.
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
  // Each accessor comes as a pair because ZQ_REF needs both: its writer holds a const component
  // and its reader a mutable one. The accessor's name is what ZQ_REF takes as its second argument;
  // it need not match the member or the JSON key, as with "worldCamera", camera and camera_.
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

// Adds the properties shared by graphics and returns the same list, so that a kind can chain its
// own after them. The colour needs Arr and ReadArr because Get handles only enumerations, bools,
// numbers and strings.
template <class T>
Props<T>& GraphicProps(Props<T>& p) {
  return p.add([](const T& c, json& j) { j["color"] = Arr<4>(c.color); },
               [](T& c, const json& j) { ReadArr<4>(j, "color", c.color); })
      .add(ZQ_FIELD(raycastTarget));
}

// Adds the properties shared by selectable kinds, ahead of the kind's own. They are therefore
// applied first when a template is read.
template <class T>
Props<T>& SelectableProps(Props<T>& p) {
  return p.add([](const T& c, json& j) { j["interactable"] = c.interactable(); },
               [](T& c, const json& j) {
                 // The state sits behind an accessor pair, so it is read into a local, changed if
                 // the key is present and set again. The setter runs even when the template has no
                 // such key, then with the current value.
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
            if (st.highlightedSprite) o["highlightedSprite"] = st.highlightedSprite->name();
            if (st.pressedSprite) o["pressedSprite"] = st.pressedSprite->name();
            if (st.disabledSprite) o["disabledSprite"] = st.disabledSprite->name();
            // With no sprite set the key is left out altogether, rather than written as an empty
            // object.
            if (!o.empty()) j["spriteState"] = std::move(o);
          },
          [](T& c, const json& j) {
            auto it = j.find("spriteState");
            if (it == j.end() || !it->is_object()) return;
            // Works on a copy of the whole state and sets it back once at the end, so a template
            // that names one sprite keeps the other two.
            auto st = c.spriteState();
            // Four cases per slot: a missing key keeps the sprite, null or an empty string clears
            // it, the name it already has keeps the same Sprite object, and another name makes a
            // new one. After null has cleared the slot, the string check below ends the call.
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
            c.set_spriteState(st);
          });
}

// Each block fills a local property list for one kind and registers it under the name templates
// use. The braces let every block call its list p. Within a block the order of the add calls is
// the order in which a template's values are applied.
void RegisterAll() {
  {
    Props<Canvas> p;
    p.add(ZQ_FIELD(renderMode)).add(ZQ_FIELD(sortingOrder)).add(ZQ_FIELD(sortingLayerName))
        .add(ZQ_FIELD(overrideSorting)).add(ZQ_FIELD(planeDistance)).add(ZQ_FIELD(pixelPerfect))
        .add(ZQ_REF("worldCamera", camera));
    p.Register("Canvas");
  }
  {
    Props<CanvasScaler> p;
    // referenceResolution is a two-component vector, so it can't go through ZQ_FIELD and gets its
    // own pair with Arr<2> and ReadArr<2>.
    p.add(ZQ_FIELD(uiScaleMode)).add(ZQ_FIELD(scaleFactor))
        .add([](const CanvasScaler& c, json& j) { j["referenceResolution"] = Arr<2>(c.referenceResolution); },
             [](CanvasScaler& c, const json& j) { ReadArr<2>(j, "referenceResolution", c.referenceResolution); })
        .add(ZQ_FIELD(screenMatchMode)).add(ZQ_FIELD(matchWidthOrHeight)).add(ZQ_FIELD(referencePixelsPerUnit))
        .add(ZQ_FIELD(physicalDpi));
    p.Register("CanvasScaler");
  }
  {
    Props<GraphicRaycaster> p;
    p.add(ZQ_FIELD(ignoreReversedGraphics));
    p.Register("GraphicRaycaster");
  }
  {
    Props<EventSystem> p;
    p.add(ZQ_FIELD(pixelDragThreshold)).add(ZQ_FIELD(sendNavigationEvents));
    p.Register("EventSystem");
  }
  {
    Props<CanvasGroup> p;
    p.add(ZQ_FIELD(alpha)).add(ZQ_FIELD(interactable)).add(ZQ_FIELD(blocksRaycasts)).add(ZQ_FIELD(ignoreParentGroups));
    p.Register("CanvasGroup");
  }
  {
    Props<Image> p;
    GraphicProps(p)
        .add([](const Image& c, json& j) { j["sprite"] = c.spriteName(); },
             [](Image& c, const json& j) {
               // The image is told a sprite name, not given a sprite. Starting from the current
               // name means a template without "sprite" sets the same name again.
               std::string s = c.spriteName();
               Get(j, "sprite", s);
               c.set_spriteName(s);
             })
        .add([](const Image& c, json& j) { j["fillAmount"] = c.fillAmount(); },
             [](Image& c, const json& j) {
               float f = c.fillAmount();
               Get(j, "fillAmount", f);
               c.set_fillAmount(f);
             })
        .add(ZQ_FIELD(type)).add(ZQ_FIELD(fillMethod)).add(ZQ_FIELD(fillOrigin)).add(ZQ_FIELD(fillClockwise))
        .add(ZQ_FIELD(fillCenter)).add(ZQ_FIELD(preserveAspect));
    p.Register("Image");
  }
  {
    Props<RawImage> p;
    GraphicProps(p)
        .add([](const RawImage& c, json& j) { j["uvRect"] = Arr<4>(c.uvRect); },
             [](RawImage& c, const json& j) { ReadArr<4>(j, "uvRect", c.uvRect); })
        .add([](const RawImage& c, json& j) { if (c.texture) j["texture"] = c.texture->name(); },
             [](RawImage& c, const json& j) {
               // Starts empty instead of from the current name, so a missing key and an empty
               // string both leave the texture alone. A name equal to the current texture's keeps
               // that object; only a different one makes a new Texture.
               std::string name;
               Get(j, "texture", name);
               if (!name.empty() && (!c.texture || c.texture->name() != name)) c.texture = std::make_shared<Texture>(name);
             });
    p.Register("RawImage");
  }
  {
    Props<Text> p;
    GraphicProps(p)
        .add([](const Text& c, json& j) { j["text"] = c.text(); },
             [](Text& c, const json& j) {
               // The text is reached through text() and set_text, so it follows the same pattern:
               // copy, overwrite if present, set.
               std::string s = c.text();
               Get(j, "text", s);
               c.set_text(s);
             })
        .add(ZQ_FIELD(font)).add(ZQ_FIELD(fontSize)).add(ZQ_FIELD(fontStyle)).add(ZQ_FIELD(alignment))
        .add(ZQ_FIELD(lineSpacing)).add(ZQ_FIELD(supportRichText)).add(ZQ_FIELD(horizontalOverflow))
        .add(ZQ_FIELD(verticalOverflow)).add(ZQ_FIELD(resizeTextForBestFit)).add(ZQ_FIELD(resizeTextMinSize))
        .add(ZQ_FIELD(resizeTextMaxSize));
    p.Register("Text");
  }
  {
    Props<Selectable> p;
    SelectableProps(p);
    p.Register("Selectable");
  }
  {
    Props<Button> p;
    SelectableProps(p);
    p.Register("Button");
  }
  {
    Props<Toggle> p;
    // isOn is applied before the group and graphic references are read, because readers run in the
    // order they are added.
    SelectableProps(p)
        .add([](const Toggle& c, json& j) { j["isOn"] = c.isOn(); },
             [](Toggle& c, const json& j) {
               bool on = c.isOn();
               Get(j, "isOn", on);
               c.SetIsOnWithoutNotify(on);
             })
        .add(ZQ_REF("group", group))
        .add(ZQ_REF("graphic", graphic));
    p.Register("Toggle");
  }
  {
    Props<ToggleGroup> p;
    p.add(ZQ_FIELD(allowSwitchOff));
    p.Register("ToggleGroup");
  }
  {
    Props<Slider> p;
    SelectableProps(p)
        .add([](const Slider& c, json& j) {
               j["minValue"] = c.minValue();
               j["maxValue"] = c.maxValue();
               j["wholeNumbers"] = c.wholeNumbers();
               j["value"] = c.value();
             },
             [](Slider& c, const json& j) {
               // All four values are collected before anything is set, so a value missing from the
               // template is the one the slider had before its limits changed.
               float lo = c.minValue(), hi = c.maxValue(), v = c.value();
               bool whole = c.wholeNumbers();
               Get(j, "minValue", lo);
               Get(j, "maxValue", hi);
               Get(j, "wholeNumbers", whole);
               Get(j, "value", v);
               c.SetValueWithoutNotify(v);  // settings below may re-clamp it
               c.set_minValue(lo);
               c.set_maxValue(hi);
               c.set_wholeNumbers(whole);
               // Set again now that the limits and wholeNumbers are in force. Going from a range
               // of 0 to 1 to a template with maxValue 10 and value 7, a 7 cut to 1 by the old
               // range is put back to 7 here.
               c.SetValueWithoutNotify(v);
             })
        .add(ZQ_FIELD(direction));
    p.Register("Slider");
  }
  {
    Props<ScrollRect> p;
    p.add(ZQ_FIELD(horizontal)).add(ZQ_FIELD(vertical)).add(ZQ_FIELD(movementType)).add(ZQ_FIELD(elasticity))
        .add(ZQ_FIELD(inertia)).add(ZQ_FIELD(decelerationRate)).add(ZQ_FIELD(scrollSensitivity))
        .add(ZQ_REF("content", content))
        .add(ZQ_REF("viewport", viewport));
    p.Register("ScrollRect");
  }
  {
    Props<InputField> p;
    SelectableProps(p)
        .add([](const InputField& c, json& j) {
               j["text"] = c.text();
               j["characterLimit"] = c.characterLimit();
             },
             [](InputField& c, const json& j) {
               // The text is copied out before the limit changes and set after it, so it meets the
               // new limit and not the old one: with a limit of 5 before and 20 in the template, a
               // text of 12 characters is set under 20.
               int limit = c.characterLimit();
               std::string t = c.text();
               Get(j, "characterLimit", limit);
               Get(j, "text", t);
               c.set_characterLimit(limit);
               c.SetTextWithoutNotify(t);
             })
        .add(ZQ_FIELD(contentType)).add(ZQ_FIELD(lineType)).add(ZQ_FIELD(readOnly))
        .add(ZQ_REF("textComponent", textComponent))
        .add(ZQ_REF("placeholder", placeholder));
    p.Register("InputField");
  }
  {
    Props<Dropdown> p;
    SelectableProps(p)
        .add([](const Dropdown& c, json& j) {
               json opts = json::array();
               // The nested braces make an object with the keys "text" and "image". Options are
               // written in this form even if the template gave them as bare strings.
               for (const auto& o : c.options) opts.push_back({{"text", o.text}, {"image", o.image}});
               j["options"] = std::move(opts);
               j["value"] = c.value();
             },
             [](Dropdown& c, const json& j) {
               // An "options" array replaces the whole list; without one the present options stay.
               // A bare string is an option with no image, an object may leave out either key, and
               // other entries are skipped: ["A", {"text": "B"}, 5] gives the two options A and B.
               if (auto it = j.find("options"); it != j.end() && it->is_array()) {
                 c.options.clear();
                 for (const auto& o : *it) {
                   if (o.is_string()) c.options.push_back({o.get<std::string>(), {}});
                   else if (o.is_object()) c.options.push_back({o.value("text", ""), o.value("image", "")});
                 }
               }
               // Comes after the options, so that the index is applied to the new list.
               int v = c.value();
               Get(j, "value", v);
               c.SetValueWithoutNotify(v);
             })
        .add(ZQ_REF("captionText", caption));
    p.Register("Dropdown");
  }
  {
    Props<Mask> p;
    p.add(ZQ_FIELD(showMaskGraphic));
    p.Register("Mask");
  }
  {
    Props<RectMask2D> p;
    // Four components by index, unlike the layout groups' padding below, which is four integers
    // stored in named sides.
    p.add([](const RectMask2D& c, json& j) { j["padding"] = Arr<4>(c.padding); },
          [](RectMask2D& c, const json& j) { ReadArr<4>(j, "padding", c.padding); });
    p.Register("RectMask2D");
  }
  {
    Props<LayoutElement> p;
    p.add(ZQ_FIELD(ignoreLayout)).add(ZQ_FIELD(minWidth)).add(ZQ_FIELD(minHeight)).add(ZQ_FIELD(preferredWidth))
        .add(ZQ_FIELD(preferredHeight)).add(ZQ_FIELD(flexibleWidth)).add(ZQ_FIELD(flexibleHeight))
        .add(ZQ_FIELD(layoutPriority));
    p.Register("LayoutElement");
  }
  // Adds what the three layout groups share. A generic lambda has no name for the component type
  // of the list it is given, so each layout block derives a local P from its Props that carries
  // the type as Type.
  auto hv = [](auto& p) {
    using T = typename std::decay_t<decltype(p)>::Type;
    // The order in the array is left, right, top, bottom: [10, 20, 5, 0] means 10 on the left, 20
    // on the right, 5 on top and none at the bottom. Reader and writer must keep to the same
    // order.
    p.add([](const T& c, json& j) { j["padding"] = {c.padding.left, c.padding.right, c.padding.top, c.padding.bottom}; },
          [](T& c, const json& j) {
            auto it = j.find("padding");
            if (it == j.end() || !it->is_array() || it->size() != 4) return;
            c.padding = {(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()};
          })
        .add(ZQ_FIELD(childAlignment));
  };
  {
    struct P : Props<HorizontalLayoutGroup> { using Type = HorizontalLayoutGroup; } p;
    hv(p);
    p.add(ZQ_FIELD(spacing)).add(ZQ_FIELD(childForceExpandWidth)).add(ZQ_FIELD(childForceExpandHeight))
        .add(ZQ_FIELD(childControlWidth)).add(ZQ_FIELD(childControlHeight)).add(ZQ_FIELD(reverseArrangement));
    p.Register("HorizontalLayoutGroup");
  }
  {
    struct P : Props<VerticalLayoutGroup> { using Type = VerticalLayoutGroup; } p;
    hv(p);
    p.add(ZQ_FIELD(spacing)).add(ZQ_FIELD(childForceExpandWidth)).add(ZQ_FIELD(childForceExpandHeight))
        .add(ZQ_FIELD(childControlWidth)).add(ZQ_FIELD(childControlHeight)).add(ZQ_FIELD(reverseArrangement));
    p.Register("VerticalLayoutGroup");
  }
  {
    struct P : Props<GridLayoutGroup> { using Type = GridLayoutGroup; } p;
    hv(p);
    // Here spacing is a pair of numbers and needs ReadArr<2>; the horizontal and vertical groups
    // carry theirs as a plain field under the same key.
    p.add([](const GridLayoutGroup& c, json& j) {
           j["cellSize"] = Arr<2>(c.cellSize);
           j["spacing"] = Arr<2>(c.spacing);
         },
         [](GridLayoutGroup& c, const json& j) {
           ReadArr<2>(j, "cellSize", c.cellSize);
           ReadArr<2>(j, "spacing", c.spacing);
         })
        .add(ZQ_FIELD(startCorner)).add(ZQ_FIELD(startAxis)).add(ZQ_FIELD(constraint)).add(ZQ_FIELD(constraintCount));
    p.Register("GridLayoutGroup");
  }
  {
    Props<ContentSizeFitter> p;
    p.add(ZQ_FIELD(horizontalFit)).add(ZQ_FIELD(verticalFit));
    p.Register("ContentSizeFitter");
  }
  {
    Props<Camera> p;
    p.add(ZQ_FIELD(fieldOfView)).add(ZQ_FIELD(nearClipPlane)).add(ZQ_FIELD(farClipPlane)).add(ZQ_FIELD(orthographic))
        .add(ZQ_FIELD(orthographicSize)).add(ZQ_FIELD(cullingMask)).add(ZQ_FIELD(depth)).add(ZQ_FIELD(clearFlags))
        .add([](const Camera& c, json& j) {
               // The viewport rectangle and the background colour both travel as four numbers in
               // the index order of their types.
               j["rect"] = Arr<4>(c.rect);
               j["backgroundColor"] = Arr<4>(c.backgroundColor);
             },
             [](Camera& c, const json& j) {
               ReadArr<4>(j, "rect", c.rect);
               ReadArr<4>(j, "backgroundColor", c.backgroundColor);
             });
    p.Register("Camera");
  }
  // Runs within the same one-time pass, so the rendering kinds are registered together with the UI
  // kinds.
  RegisterRenderComponents();
}

}  // namespace

void RegisterUiComponents() {
  // Later calls return without registering again, and a thread that calls during the first run
  // waits until it has finished. If RegisterAll throws, the flag stays unset and the next call
  // tries again.
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace engine
