// The rich text and layout helpers' script names.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/input/pointer.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "ui/interaction/script_callback.h"
#include "ui/richtext/animation_curve_helper.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/inline_pic_text.h"
#include "ui/richtext/install.h"
#include "ui/richtext/layout_helpers.h"
#include "ui/richtext/prefab_helper.h"
#include "ui/richtext/text_alpha_adapter.h"
#include "ui/richtext/ui_display_one_by_one.h"

namespace ui {
namespace {

using engine::GameObject;
using engine::PointerEventData;
using script_callback::Property;

void BindTexts(lua::State& s) {
  // The text component's members first, then its own (text and its size
  // are its own: setting them lays the emoji out again).
  auto emoji = s.BindClass<EmojiText>("EmojiText");
  // The getters and setters that are lambdas call through EmojiText itself, so a script's write to
  // text goes through this class's set_text. OnPointerClick hands the event on to OpenLinkAt.
  emoji.Base<engine::Text>()
      .Property("text", [](EmojiText& t) { return t.text(); }, [](EmojiText& t, std::string v) { t.set_text(std::move(v)); })
      .Property("fontSize", &EmojiText::fontSize)
      .Property("IsHandleHref", &EmojiText::IsHandleHref)
      .Property("preferredWidth", [](EmojiText& t) { return t.preferredWidth(); })
      .Property("preferredHeight", [](EmojiText& t) { return t.preferredHeight(); })
      .Method("OnPointerClick", [](EmojiText& t, PointerEventData& e) { t.OpenLinkAt(e); });
  // Property and EventProperty are free functions that take the class binding, which is why such
  // members stand after the chain and not in it.
  Property(emoji, "HrefClickAction", &EmojiText::HrefClickAction);

  // No members of its own: scripts only add it.
  s.BindClass<TextAlphaAdapter>("TextAlphaAdapter").Base<engine::Behaviour>();

  // The event type taking one string gets its script name before onHrefClick is bound further
  // down.
  script_callback::BindSharedEvent<const std::string&>(s, "HrefClickEvent");
  auto pic = s.BindClass<InlinePicText>("InlinePicText");
  pic.Base<engine::Text>()
      // The text it shows, as the text component's own.
      .Property("text", [](InlinePicText& t) { return t.text(); },
                [](InlinePicText& t, std::string v) { t.set_text(std::move(v)); })
      .Method("SetVerticesDirty", [](InlinePicText& t) { t.SetVerticesDirty(); })
      .Method("OnPointerClick", [](InlinePicText& t, PointerEventData& e) { t.OpenLinkAt(e); })
      .Property("preferredWidth", [](InlinePicText& t) { return t.preferredWidth(); })
      .Property("preferredHeight", [](InlinePicText& t) { return t.preferredHeight(); });
  script_callback::EventProperty(pic, "onHrefClick", &InlinePicText::m_OnHrefClick);
  Property(pic, "luaFunction", &InlinePicText::m_luaFunction);
}

void BindLayout(lua::State& s) {
  // PointerTrigger::OnClick is a shared event without arguments; its script type is bound ahead of
  // the property that hands it out.
  script_callback::BindSharedEvent<>(s, "SharedUIEvent");
  auto trigger = s.BindClass<PointerTrigger>("PointerTrigger");
  // Both forms, with and without the event data, go straight to Raise. The goingAway test sits in
  // the C++ OnPointerClick, so it applies to clicks from the input side and not to a script's
  // call.
  trigger.Base<engine::Behaviour>()
      .Method("OnPointerClick", [](PointerTrigger& t, PointerEventData&) { t.Raise(); })
      .Method("OnPointerClick", [](PointerTrigger& t) { t.Raise(); });
  script_callback::EventProperty(trigger, "OnClick", &PointerTrigger::OnClick);

  // The grid a prefab helper's container lays its items out with.
  using Grid = engine::GridLayoutGroup;
  s.BindClass<Grid>("GridLayoutGroup")
      .Base<engine::Behaviour>()
      .Property("cellSize", &Grid::cellSize)
      .Property("spacing", &Grid::spacing)
      .Property("constraintCount", &Grid::constraintCount)
      .Property("constraint", [](Grid& g) { return static_cast<int>(g.constraint); },
                [](Grid& g, int v) {
                  // The enums cross to scripts as plain ints. A number outside the range, such as
                  // -1, leaves the grid as it was and raises no error. The upper bound names the
                  // last enumerator accepted, so one added after it stays out of reach until the
                  // bound is moved; the two setters below work the same way.
                  if (v >= 0 && v <= static_cast<int>(Grid::Constraint::FixedRowCount))
                    g.constraint = static_cast<Grid::Constraint>(v);
                })
      .Property("startCorner", [](Grid& g) { return static_cast<int>(g.startCorner); },
                [](Grid& g, int v) {
                  if (v >= 0 && v <= static_cast<int>(Grid::Corner::LowerRight)) g.startCorner = static_cast<Grid::Corner>(v);
                })
      .Property("startAxis", [](Grid& g) { return static_cast<int>(g.startAxis); },
                [](Grid& g, int v) {
                  if (v >= 0 && v <= static_cast<int>(Grid::Axis::Vertical)) g.startAxis = static_cast<Grid::Axis>(v);
                });

  auto prefab = s.BindClass<PrefabHelper>("PrefabHelper");
  // Grid has a getter alone, and it gives null when the object carries no grid layout.
  // CheckAndCreateObjs is bound twice because the C++ default for extra does not reach scripts:
  // the short form passes 0.
  prefab.Base<engine::Behaviour>()
      .Property("hasGrid", &PrefabHelper::hasGrid)
      .Property("Grid", [](PrefabHelper& p) { return p.Grid(); })
      .Method("SetSelf",
              [](PrefabHelper& p, std::optional<lua::LuaTable> self) {
                // The item function is called as a method of this table.
                auto held = std::make_shared<std::optional<lua::LuaTable>>(std::move(self));
                // A nil from the script still makes a holder, with an empty optional inside, so
                // the item call has to test both the holder and its content. Each SetSelf puts in
                // a new holder and leaves the old one untouched.
                p.selfHolder = held;
              })
      .Method("CheckAndCreateObjs", [](PrefabHelper& p, int count) { p.CheckAndCreateObjs(count); })
      .Method("CheckAndCreateObjs", [](PrefabHelper& p, int count, int extra) { p.CheckAndCreateObjs(count, extra); })
      .Method("UpdateItem", [](PrefabHelper& p, int index) { p.UpdateItem(index); })
      .Method("ResetObjPos", [](PrefabHelper& p, int count) { p.ResetObjPos(count); })
      .Property(
          "onInitializeItemLua",
          [](PrefabHelper& p) { return p.scriptFunction; },
          [](PrefabHelper& p, std::optional<lua::LuaFunction> f) {
            // The function is kept for the getter and for the wrapper below, which reads it anew
            // at each item; onInitializeItem holds just the wrapper.
            p.scriptFunction = f;
            if (!f) {
              // With the wrapper gone, PrefabHelper::Init returns at once: items are still made,
              // shown and hidden, but no script runs for them.
              p.onInitializeItem = nullptr;
              return;
            }
            // A Ref and not the raw pointer: Init runs a copy of this closure, and a copy can
            // outlast the helper.
            const engine::Ref<PrefabHelper> ref(&p);
            p.onInitializeItem = [ref](GameObject* item, int index, int extra) {
              PrefabHelper* h = ref.get();
              // Tested at each item, since an earlier item's script may have destroyed the helper
              // or cleared the function, or the Lua side may be gone. The item is then passed over
              // without an error.
              if (!h || !h->scriptFunction || !h->scriptFunction->IsAlive()) return;
              // A copy, because the script may assign onInitializeItemLua while it runs, which
              // overwrites the stored function in mid-call.
              const lua::LuaFunction fn = *h->scriptFunction;
              // Holding the shared pointer keeps this table in place for the whole call, even if
              // the script calls SetSelf meanwhile.
              const auto self = h->selfHolder;
              // With a live table the third item of a refresh with extra 7 is called as (table,
              // item, 2, 7), which suits a function declared with a colon; without one it is
              // (item, 2, 7). The index counts from 0, unlike Lua's own sequences.
              if (self && *self && (*self)->IsAlive()) fn.Invoke<void>(**self, item, index, extra);
              else fn.Invoke<void>(item, index, extra);
            };
          });

  auto one = s.BindClass<UIDisplayOneByOne>("UIDisplayOneByOne");
  one.Base<engine::Behaviour>()
      .Method("ShowOne", [](UIDisplayOneByOne& d) { d.ShowOne(); })
      .Method("Recycle", [](UIDisplayOneByOne& d, GameObject* g) { d.Recycle(g); })
      .Property("MiniInterval", &UIDisplayOneByOne::MiniInterval)
      .Property("AutoRecycleTime", &UIDisplayOneByOne::AutoRecycleTime)
      .Property(
          "Prefab",
          [](UIDisplayOneByOne& d) {
            // The component refers to a transform while scripts deal in game objects, so the
            // getter steps from one to the other and gives null when the reference finds nothing.
            // Writing goes through SetPrefab and does not touch the field here.
            engine::Transform* t = d.Prefab.get(&d);
            return t ? t->gameObject() : nullptr;
          },
          [](UIDisplayOneByOne& d, GameObject* g) { d.SetPrefab(g); });
  Property(one, "OnShowItem", &UIDisplayOneByOne::OnShowItem);

  // The positionCurve getter returns by value and the setter assigns a whole curve: a script that
  // alters the curve it read has to assign it back.
  s.BindClass<AnimationCurveHelper>("AnimationCurveHelper")
      .Base<engine::Behaviour>()
      .Method("SetAnimationCurveData", [](AnimationCurveHelper& h, GameObject* reference) { h.SetAnimationCurveData(reference); })
      .Method("OpenDebugMode", [](AnimationCurveHelper& h, bool on) { h.OpenDebugMode(on); })
      .Property("positionCurve", [](AnimationCurveHelper& h) { return h.positionCurve; },
                [](AnimationCurveHelper& h, const engine::AnimationCurve& c) { h.positionCurve = c; });
}

}  // namespace

void BindRichText(lua::State& s) {
  BindTexts(s);
  BindLayout(s);
}

void BindRichTextProbes(lua::State& s) {
  // Class and script name are the same pair as in BindTexts, so a renaming has to be made in both
  // places. The base and the ordinary members are stated there alone.
  s.BindClass<EmojiText>("EmojiText")
      .Property("displayText", [](EmojiText& t) { return t.displayText(); })
      // The built mesh: its quads, and one vertex as x, y, uv1 x, uv1 y.
      .Method("GetQuadCount", [](EmojiText& t) { return t.quadCount(); })
      .Method("IsEmojiQuad", [](EmojiText& t, int q) { return t.IsEmojiQuad(q); })
      .Method("GetVertex",
              [](EmojiText& t, int i) {
                const engine::VertexHelper& m = t.mesh();
                // An index outside the mesh yields four zeros, so the caller gets four numbers
                // either way; GetQuadCount tells how far the mesh goes.
                if (i < 0 || i >= m.currentVertCount()) return std::make_tuple(0.0f, 0.0f, 0.0f, 0.0f);
                const engine::UIVertex& v = m.vertices()[static_cast<std::size_t>(i)];
                return std::make_tuple(v.position.x, v.position.y, v.uv1.x, v.uv1.y);
              })
      // Screen point of a point of the text's own space (where to press it).
      .Method("LocalToScreen",
              [](EmojiText& t, float x, float y) {
                const engine::Vector3 w = t.transform()->TransformPoint(engine::Vector3(x, y, 0.0f));
                const engine::Canvas* c = t.canvas();
                // The render mode and the camera are taken from the root canvas, since the text
                // may sit under a nested one.
                const engine::Canvas* root = c ? c->rootCanvas() : nullptr;
                // An overlay canvas is drawn straight to the screen with no camera in between, so
                // null is passed on; the same happens when the text has no canvas.
                const engine::Camera* cam =
                    root && root->renderMode != engine::RenderMode::ScreenSpaceOverlay ? root->worldCamera() : nullptr;
                const engine::Vector2 p = engine::RectTransformUtility::WorldToScreenPoint(cam, w);
                return std::make_tuple(p.x, p.y);
              })
      // The rectangles of link i (from 0): x, y, width, height each.
      .Method("GetLinkBoxes", [](EmojiText& t, int i) {
        // One flat list, four numbers to a box: a link broken over two lines, with two boxes,
        // gives eight, the second box starting at the fifth. A link index out of range gives an
        // empty list.
        std::vector<float> out;
        const auto& h = t.hrefs();
        if (i >= 0 && static_cast<std::size_t>(i) < h.size())
          for (const engine::Rect& r : h[static_cast<std::size_t>(i)].boxes) out.insert(out.end(), {r.x, r.y, r.width, r.height});
        return out;
      });
  // WithTagAlpha is static, so a probe can try the rewrite on any string without a component.
  // RefreshColorTags keeps its usual conditions and does nothing on an adapter that is not active.
  s.BindClass<TextAlphaAdapter>("TextAlphaAdapter")
      .Static("WithTagAlpha", [](const std::string& text, float alpha) { return TextAlphaAdapter::WithTagAlpha(text, alpha); })
      .Method("RefreshColorTags", [](TextAlphaAdapter& a) { a.RefreshColorTags(); })
      .Property("active", [](TextAlphaAdapter& a) { return a.active(); });
}

}  // namespace ui
