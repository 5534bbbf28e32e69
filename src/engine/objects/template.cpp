/*
 * Keeps the table of component types and turns object trees into JSON, JSON into object trees, and
 * live trees into copies. The builders work in two stages. First the objects are made parent
 * before child, each marked as under construction, while their properties and components are
 * filled in. Then the marks are cleared and SyncTree runs the lifecycle from the root, so an Awake
 * finds its whole tree in place. The JSON paths and the fallback of the copy path look component
 * types up in the same table, and a kind missing from it is left out while the rest goes on.
 */
#include "engine/objects/template.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/kept_string.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/engine_access.h"
#include "engine/objects/template_build.h"
#include "engine/objects/scene_ref.h"

namespace engine {

// ---------------------------------------------------------------------------
// Registry

namespace {

// `types` owns the descriptions; the two maps only point into it. Each description sits in its own
// heap block, so the pointers given out by Find stay good while the vector grows.
struct Registry {
  std::vector<std::unique_ptr<ComponentType>> types;
  std::map<std::string, ComponentType*, std::less<>> byName;
  std::map<std::type_index, ComponentType*> byType;
  // The engine's own kinds, as registered, and whether they are being registered.
  std::vector<ComponentType> engineKinds;
  bool registeringEngineKinds = false;
};

// Built on the first call, so a registration that runs while other statics are being initialised
// finds the table ready whatever the order.
Registry& Reg() {
  static Registry r;
  return r;
}

void AddToTables(Registry& r, ComponentType type) {
  auto it = r.byName.find(type.name);
  // A known name is overwritten in place, so pointers already handed out by Find stay valid and
  // show the new description. The old type index has to leave byType before the move, because the
  // move overwrites the key needed to find it.
  if (it != r.byName.end()) {
    // Re-registering a name replaces its description.
    r.byType.erase(it->second->type);
    *it->second = std::move(type);
    // The name may now stand for another C++ type, so the type entry is made anew from the
    // replaced description.
    r.byType[it->second->type] = it->second;
    return;
  }
  // The description is moved to the heap first; the map keys and pointers are then taken from its
  // final place, before ownership passes to `types`.
  auto t = std::make_unique<ComponentType>(std::move(type));
  r.byName[t->name] = t.get();
  r.byType[t->type] = t.get();
  r.types.push_back(std::move(t));
}

// Back to the engine's own kinds (each as the engine registered it).
void ResetRegistry() {
  // Drops what was added later and also undoes replacements: an engine name that was registered
  // again gets its first description back from the copies in engineKinds. The maps are emptied
  // before the owner, so they hold no pointer to a freed type. A pointer from Find must not be
  // kept across a reset.
  Registry& r = Reg();
  r.byName.clear();
  r.byType.clear();
  r.types.clear();
  for (const ComponentType& t : r.engineKinds) AddToTables(r, t);
}

// Nothing reads this object; it exists for its initialiser, which passes on the name, the rank and
// the reset function.
[[maybe_unused]] const ResetRegistration kReset{"engine::ComponentRegistry", reset_rank::kEngine,
                                                [] { ResetRegistry(); }};

}  // namespace

// While registerAll runs, each Add is also recorded in engineKinds, and that record is what a
// reset restores. A kind added outside this call lasts only until the next reset.
void ComponentRegistry::RegisterEngineKinds(const std::function<void()>& registerAll) {
  Registry& r = Reg();
  r.registeringEngineKinds = true;
  registerAll();
  r.registeringEngineKinds = false;
}

void ComponentRegistry::Add(ComponentType type) {
  Registry& r = Reg();
  // The record takes a copy, so this must come before the next line moves the description away.
  if (r.registeringEngineKinds) r.engineKinds.push_back(type);
  AddToTables(r, std::move(type));
}

// The map's transparent comparison lets a string_view be looked up without building a string. An
// unknown name gives null.
const ComponentType* ComponentRegistry::Find(std::string_view name) {
  Registry& r = Reg();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

// The match is on the exact type: a class derived from a registered one gives null unless it is
// registered itself.
const ComponentType* ComponentRegistry::Find(std::type_index type) {
  Registry& r = Reg();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

// The names come out sorted, since they are walked in the map's order.
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (const auto& [n, t] : Reg().byName) out.push_back(n);
  return out;
}

// Only what the type's read hook puts into the JSON reaches the target; other fields keep their
// values. Nothing happens, and nothing is logged, when the type is unregistered, lacks either
// hook, or the two objects differ in type.
void CopyFieldsThroughJson(const Component& from, Component& to) {
  const ComponentType* t = ComponentRegistry::Find(to);
  if (!t || !t->read || !t->write || typeid(from) != typeid(to)) return;
  nlohmann::json j = nlohmann::json::object();
  t->read(from, j);
  t->write(to, j);
}

void Component::CopyFrom(const Component& other) {
  const ComponentType* t = ComponentRegistry::Find(*this);
  if (!t || !t->read || !t->write || typeid(other) != typeid(*this)) return;
  // The direct copy is tried first. When it returns false, the slower way through JSON does the
  // work.
  if (t->copy && t->copy(other, *this)) return;
  CopyFieldsThroughJson(other, *this);
}

namespace field_detail {

namespace {
// One scratch for each copy in progress on this thread (depth 0 the outermost).
struct Scratches {
  // Held by pointer, so a scratch in use by an outer copy stays where it is when a nested copy
  // makes this vector grow.
  std::vector<std::unique_ptr<CopyScratch>> byDepth;
  std::size_t depth = 0;
};
thread_local Scratches tScratches;
}  // namespace

// Takes the scratch at the current depth and makes one only when that depth is new. An outer copy
// uses entry 0; a copy started inside it uses entry 1. Both entries stay for later copies on the
// thread.
ScratchLease::ScratchLease() {
  Scratches& s = tScratches;
  if (s.depth == s.byDepth.size()) s.byDepth.push_back(std::make_unique<CopyScratch>());
  scratch_ = s.byDepth[s.depth++].get();
  scratch_->Reset();
}

// Only the depth is lowered, so leases must end in the reverse order of their making and on the
// same thread, as local variables do.
ScratchLease::~ScratchLease() {
  scratch_->Reset();
  --tScratches.depth;
}

void WarnPastRange(const char* key, const nlohmann::json& j) {
  Debug::LogWarning("Template field " + PastRangeText(key, j) + "; it keeps its value");
}

void WarnNoMember(const char* key, const char* what, long long number) {
  Debug::LogWarning(std::string("Template field \"") + key + "\" names no " + what + ": " + std::to_string(number) +
                    "; it keeps its value");
}

}  // namespace field_detail

// ---------------------------------------------------------------------------
// Template

std::optional<Template> Template::Parse(std::string_view text, std::string_view origin) {
  // The last argument turns exceptions off: broken text gives a discarded value, which is tested
  // next.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    Debug::LogError("Template '" + std::string(origin) + "': broken JSON");
    return std::nullopt;
  }
  if (!j.is_object()) {
    Debug::LogError("Template '" + std::string(origin) + "': the top level is not an object");
    return std::nullopt;
  }
  return Template(std::move(j));
}

// A missing name, a name that is not a string and an empty template all give an empty string.
std::string Template::name() const {
  if (!tree_.is_object()) return {};
  auto it = tree_.find("name");
  return it != tree_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {

nlohmann::json Vec(const Vector2& v) { return nlohmann::json::array({v.x, v.y}); }
nlohmann::json Vec(const Vector3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// The reverse of BuildNode: it writes the keys that BuildNode reads, and calls itself for the
// children in sibling order.
nlohmann::json Describe(const GameObject* go) {
  nlohmann::json n = nlohmann::json::object();
  n["name"] = go->name();
  n["tag"] = go->tag();
  n["layer"] = go->layer();
  // Left out when zero; BuildNode then leaves a new object's flags alone.
  if (go->hideFlags() != 0) n["hideFlags"] = go->hideFlags();
  n["active"] = go->activeSelf();
  const Transform* t = go->transform();
  n["rotation"] = Vec(t->localEulerAngles());
  n["scale"] = Vec(t->localScale());
  // A rect object is described by its anchors instead of "position". These keys also make
  // BuildNode give the object a rect transform again.
  if (const RectTransform* r = go->rectTransform()) {
    n["anchorMin"] = Vec(r->anchorMin());
    n["anchorMax"] = Vec(r->anchorMax());
    n["pivot"] = Vec(r->pivot());
    n["anchoredPosition"] = Vec(r->anchoredPosition());
    n["sizeDelta"] = Vec(r->sizeDelta());
  } else {
    n["position"] = Vec(t->localPosition());
  }
  nlohmann::json comps = nlohmann::json::array();
  // Starts at 1 to pass over the transform, whose placement is written above.
  for (std::size_t i = 1; i < go->componentCount(); ++i) {
    const Component* c = go->GetComponentAt(i);
    const ComponentType* type = ComponentRegistry::Find(*c);
    if (!type) continue;
    nlohmann::json e = nlohmann::json::object();
    e["type"] = type->name;
    if (type->read) type->read(*c, e);
    // Written a second time because the read hook fills the same JSON object and may have changed
    // this key. "enabled" follows it for the same reason.
    e["type"] = type->name;
    if (auto* b = dynamic_cast<const Behaviour*>(c)) e["enabled"] = b->enabled();
    comps.push_back(std::move(e));
  }
  n["components"] = std::move(comps);
  nlohmann::json kids = nlohmann::json::array();
  for (int i = 0; i < t->childCount(); ++i) kids.push_back(Describe(t->GetChild(i)->gameObject()));
  n["children"] = std::move(kids);
  return n;
}

// Reads a fixed-size number array; a wrong shape is a warning and no change.
template <int N>
bool ReadFloats(const nlohmann::json& node, const char* key, float (&out)[N], const std::string& who) {
  auto it = node.find(key);
  if (it == node.end()) return false;
  // A missing key returns false in silence, while a key with the wrong shape is logged.
  if (!it->is_array() || it->size() != static_cast<std::size_t>(N)) {
    Debug::LogWarning("Template object '" + who + "': \"" + key + "\" must be an array of " + std::to_string(N) +
                      " numbers");
    return false;
  }
  // Elements ahead of a bad one are already stored when this returns false: [1, 2, "x"] leaves 1
  // and 2 in `out`. Callers therefore read into a local array and use it only on true.
  for (int k = 0; k < N; ++k) {
    const auto& v = (*it)[static_cast<std::size_t>(k)];
    if (!v.is_number()) {
      Debug::LogWarning("Template object '" + who + "': \"" + key + "\" must be an array of " + std::to_string(N) +
                        " numbers");
      return false;
    }
    // A number past a float would read as an infinity, and a placement at
    // one puts the object and everything below it where no number is.
    if (!(std::fabs(v.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max()))) {
      // 1e39 ends here, since the largest float is about 3.4e38. The test is a negated "not
      // above", so a NaN in a tree made in code is refused as well.
      Debug::LogWarning("Template object '" + who + "': \"" + key + "\" is given " + v.dump() +
                        ", past a float; it keeps its value");
      return false;
    }
    out[k] = v.get<float>();
  }
  return true;
}

// Reads a whole number the object keeps as an int; one past an int is a
// warning and no change.
bool ReadInt(const nlohmann::json& node, const char* key, int& out, const std::string& who) {
  // Only a JSON integer counts: 5.0 is passed over in silence, as a missing key is. 3000000000 is
  // an integer but too large for a 32-bit int, so it is logged and dropped.
  auto it = node.find(key);
  if (it == node.end() || !it->is_number_integer()) return false;
  if (!field_detail::Fits<int>(*it)) {
    Debug::LogWarning("Template object '" + who + "': \"" + key + "\" is given " + it->dump() +
                      ", past an int; it keeps its value");
    return false;
  }
  out = it->get<int>();
  return true;
}

// `out` changes only when both numbers were good, so a caller can preset a default.
bool ReadVec2(const nlohmann::json& n, const char* key, Vector2& out, const std::string& who) {
  float f[2];
  if (!ReadFloats<2>(n, key, f, who)) return false;
  out = {f[0], f[1]};
  return true;
}

bool ReadVec3(const nlohmann::json& n, const char* key, Vector3& out, const std::string& who) {
  float f[3];
  if (!ReadFloats<3>(n, key, f, who)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}

// Any one of these keys on a node is enough to ask for a rect transform.
const char* const kRectKeys[] = {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"};

// How deep a template's objects may nest. Templates come from bundles the
// file server sends; each level is a call of BuildNode (and of the copy and
// lifecycle walks after it), so a template nested some tens of thousands
// deep would run the stack out. Real ones stay far below this.
constexpr int kMaxTemplateDepth = 256;

// Appends each object to `built` before its children, and leaves all of them marked as under
// construction; the caller must finish the list. Bad input costs only the field, component or
// child it sits in.
GameObject* BuildNode(const nlohmann::json& node, Transform* parent, bool parentRect,
                      std::vector<GameObject*>& built, int depth = 1) {
  std::string name = "GameObject";
  if (auto it = node.find("name"); it != node.end() && it->is_string()) name = it->get<std::string>();
  // Three sources, the last one winning: the parent's kind, the presence of a rect key, then an
  // explicit "rect". A child of a rect panel with "pivot" and "rect": false thus gets a plain
  // transform, and its pivot goes unread.
  bool rect = parentRect;
  for (const char* k : kRectKeys)
    if (node.contains(k)) rect = true;
  if (auto it = node.find("rect"); it != node.end() && it->is_boolean()) rect = it->get<bool>();

  GameObject* go = GameObject::Create(name, rect);
  // Marked before it is linked or given components, so that no lifecycle runs on a half-built
  // object.
  EngineAccess::SetBuilding(go, true);
  built.push_back(go);
  if (parent) EngineAccess::LinkChild(parent, go->transform());

  if (auto it = node.find("tag"); it != node.end() && it->is_string()) go->SetTag(it->get<std::string>());
  if (int n = 0; ReadInt(node, "layer", n, name)) go->SetLayer(n);
  if (int n = 0; ReadInt(node, "hideFlags", n, name)) go->SetHideFlags(n);
  if (auto it = node.find("active"); it != node.end() && it->is_boolean())
    EngineAccess::SetActiveSelfRaw(go, it->get<bool>());

  Transform* t = go->transform();
  Vector3 v3;
  if (ReadVec3(node, "position", v3, name)) t->SetLocalPosition(v3);
  if (ReadVec3(node, "rotation", v3, name)) t->SetLocalEulerAngles(v3);
  if (ReadVec3(node, "scale", v3, name)) t->SetLocalScale(v3);
  // "position" was applied above, against the anchors of that moment. "anchoredPosition" comes
  // last and so decides the place within the parent when a node gives both.
  if (RectTransform* r = go->rectTransform()) {
    Vector2 v2;
    if (ReadVec2(node, "anchorMin", v2, name)) r->SetAnchorMin(v2);
    if (ReadVec2(node, "anchorMax", v2, name)) r->SetAnchorMax(v2);
    if (ReadVec2(node, "pivot", v2, name)) r->SetPivot(v2);
    if (ReadVec2(node, "sizeDelta", v2, name)) r->SetSizeDelta(v2);
    if (ReadVec2(node, "anchoredPosition", v2, name)) r->SetAnchoredPosition(v2);
  }

  if (auto it = node.find("components"); it != node.end()) {
    if (!it->is_array()) {
      Debug::LogWarning("Template object '" + name + "': \"components\" must be an array");
    } else {
      for (const auto& entry : *it) {
        auto ty = entry.is_object() ? entry.find("type") : entry.end();
        if (!entry.is_object() || ty == entry.end() || !ty->is_string()) {
          Debug::LogWarning("Template object '" + name + "': a component without a \"type\" is skipped");
          continue;
        }
        const std::string type = ty->get<std::string>();
        const ComponentType* info = ComponentRegistry::Find(type);
        if (!info || !info->create) {
          Debug::LogWarning("Template object '" + name + "': unknown component type '" + type + "'");
          continue;
        }
        Component* c = info->create(*go);
        // A create hook may decline by returning null; the entry is then skipped.
        if (!c) continue;
        if (info->write) {
          // A value of the wrong JSON type can make the hook throw. The component stays, with
          // whatever was set before that point, and the build goes on.
          try {
            info->write(*c, entry);
          } catch (const std::exception& e) {
            Debug::LogError("Template object '" + name + "': bad properties for '" + type + "': " + e.what());
          }
        }
        // Applied after the write hook, so the entry's "enabled" has the last word.
        if (auto* b = dynamic_cast<Behaviour*>(c))
          if (auto en = entry.find("enabled"); en != entry.end() && en->is_boolean())
            EngineAccess::SetEnabledRaw(b, en->get<bool>());
      }
    }
  }

  if (auto it = node.find("children"); it != node.end()) {
    // The root is level 1, so levels 1 to 256 are built and the children of a level 256 object are
    // dropped with one error line. An empty list at that level is no error.
    if (!it->is_array()) {
      Debug::LogWarning("Template object '" + name + "': \"children\" must be an array");
    } else if (depth >= kMaxTemplateDepth && !it->empty()) {
      Debug::LogError("Template object '" + name + "': its children are nested deeper than " +
                      std::to_string(kMaxTemplateDepth) + " levels and are left out");
    } else {
      for (const auto& child : *it) {
        if (!child.is_object()) {
          Debug::LogWarning("Template object '" + name + "': a child that is not an object is skipped");
          continue;
        }
        // Passing `rect` on is what makes the children of a rect object rects by default.
        BuildNode(child, t, rect, built, depth + 1);
      }
    }
  }
  return go;
}

}  // namespace

Matrix4x4 Template::LocalMatrix(const nlohmann::json& node) {
  std::string name = "GameObject";
  if (auto it = node.find("name"); it != node.end() && it->is_string()) name = it->get<std::string>();
  // The defaults of a node that says nothing: no offset, no turn, scale 1. ReadVec3 leaves them
  // alone when a key is missing or bad. Rect keys play no part here.
  Vector3 position(0.0f), euler(0.0f), scale(1.0f);
  ReadVec3(node, "position", position, name);
  ReadVec3(node, "rotation", euler, name);
  ReadVec3(node, "scale", scale, name);
  // Scale acts first, then rotation, then translation. With scale 2 and position (1,0,0), the
  // point (1,0,0) goes to (2,0,0) and then (3,0,0).
  return glm::translate(Matrix4x4(1.0f), position) * glm::mat4_cast(Euler(euler)) * glm::scale(Matrix4x4(1.0f), scale);
}

namespace {

// The objects one copy builds, in the order they are made: a copy is made
// for every panel and list item, so the list's room comes from the engine
// objects' free lists and the lists of earlier copies serve it.
using CloneList = std::vector<GameObject*, detail::ObjectAllocator<GameObject*>>;

// Appends to `built` in the same parent-first order as BuildNode and leaves the objects marked
// too. The name is passed in because only the top object's name differs from its source.
GameObject* CloneNode(const GameObject* src, Transform* parent, CloneList& built, std::string name) {
  // The copy gets the source's kind of transform from the start, so CopyLocal can carry the
  // anchors over.
  GameObject* go = GameObject::Create(std::move(name), src->rectTransform() != nullptr);
  EngineAccess::SetBuilding(go, true);
  built.push_back(go);
  if (parent) EngineAccess::LinkChild(parent, go->transform());
  go->SetTag(src->tag());
  go->SetLayer(src->layer());
  go->SetHideFlags(src->hideFlags());
  EngineAccess::SetActiveSelfRaw(go, src->activeSelf());
  EngineAccess::CopyLocal(*go->transform(), *src->transform());

  const auto& comps = EngineAccess::Components(src);
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const Component* c = comps[i].get();
    // Empty slots and destroyed components are passed over, and the transform was already copied
    // above.
    if (!c || !c->IsAlive() || c == src->transform()) continue;
    Component* copy = nullptr;
    // A component's own clone function comes first. Without one, the registry makes a fresh
    // component and CopyFrom fills it.
    if (detail::CloneFn fn = EngineAccess::CloneOf(c)) {
      copy = fn(*go, *c);
    } else if (const ComponentType* info = ComponentRegistry::Find(*c); info && info->create) {
      copy = info->create(*go);
      if (copy) copy->CopyFrom(*c);
    }
    if (!copy) {
      Debug::LogWarning("Instantiate: a component of '" + src->name() +
                        "' cannot be copied (no default constructor and not registered)");
      continue;
    }
    if (auto* b = dynamic_cast<const Behaviour*>(c))
      if (auto* nb = dynamic_cast<Behaviour*>(copy)) EngineAccess::SetEnabledRaw(nb, b->enabled());
  }
  const Transform* st = src->transform();
  for (int i = 0; i < st->childCount(); ++i) {
    const GameObject* child = st->GetChild(i)->gameObject();
    CloneNode(child, go->transform(), built, KeptString::Copy(child->name()));
  }
  return go;
}

// Ends construction: the lifecycle (Awake, OnEnable) runs now that every
// property and child is in place.
template <class List>
void Finish(List& built, GameObject* root) {
  // Every mark is cleared before SyncTree starts, so a callback on one object never meets another
  // of the same tree still under construction.
  for (GameObject* g : built) EngineAccess::SetBuilding(g, false);
  detail::ResolveFinished();
  EngineAccess::SyncTree(root);
}

}  // namespace

// BuildNode appends, so one list can gather several roots. Each root starts its own depth count.
GameObject* detail::BuildHeld(const nlohmann::json& node, std::vector<GameObject*>& built) {
  return BuildNode(node, nullptr, false, built);
}

// Objects can be destroyed between building and finishing, and the callbacks of one root can
// destroy a later one. Hence each object is checked right before it is used.
void detail::FinishHeld(const std::vector<GameObject*>& built, const std::vector<GameObject*>& roots) {
  for (GameObject* g : built)
    if (g->IsAlive()) EngineAccess::SetBuilding(g, false);
  detail::ResolveFinished();
  for (GameObject* r : roots)
    if (r->IsAlive()) EngineAccess::SyncTree(r);
}

// A null or destroyed object gives an empty template, for which valid() is false and which
// Instantiate refuses.
Template Template::FromObject(const GameObject* go) {
  if (!go || !go->IsAlive()) return Template();
  return Template(Describe(go));
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original || !original->IsAlive()) {
    Debug::LogError("Instantiate: the original object is null or destroyed");
    return nullptr;
  }
  if (parent && !parent->IsAlive()) {
    Debug::LogError("Instantiate: the parent is destroyed");
    return nullptr;
  }
  // The copy's name is made once, at its full length.
  static constexpr std::string_view kCloneSuffix = "(Clone)";
  std::string name = KeptString::Room(original->name().size() + kCloneSuffix.size());
  name.append(original->name()).append(kCloneSuffix);
  CloneList built;
  GameObject* root = CloneNode(original, nullptr, built, std::move(name));
  Transform* t = root->transform();
  // CloneNode copied local values, which mean a different place once the old parent is gone.
  // Without turns or scales: an original at (1,0,0) under a parent at (10,0,0) is copied to
  // (11,0,0). With a new parent at (5,0,0) and worldPositionStays false, the local values are kept
  // instead and the copy lands at (6,0,0).
  if (!parent || worldPositionStays) {
    // As a root first, at the original's world placement.
    t->SetPosition(original->transform()->position());
    t->SetRotation(original->transform()->rotation());
  }
  // SetParent calls SyncTree itself. The objects are still marked as under construction here, so
  // their lifecycle waits for Finish.
  if (parent) t->SetParent(parent, worldPositionStays);
  Finish(built, root);
  return root;
}

GameObject* Object::Instantiate(const Template& prototype, Transform* parent) {
  if (!prototype.valid()) {
    Debug::LogError("Instantiate: the template is empty or not an object");
    return nullptr;
  }
  if (parent && !parent->IsAlive()) {
    Debug::LogError("Instantiate: the parent is destroyed");
    return nullptr;
  }
  std::vector<GameObject*> built;
  // The root is built without a parent, so BuildNode has to be told that it will end up under a
  // rect.
  const bool parentRect = parent && dynamic_cast<RectTransform*>(parent);
  GameObject* root = BuildNode(prototype.tree(), nullptr, parentRect, built);
  root->SetName(root->name() + "(Clone)");
  // False keeps the template's placement as local values under the new parent.
  if (parent) root->transform()->SetParent(parent, false);
  Finish(built, root);
  return root;
}

}  // namespace engine
