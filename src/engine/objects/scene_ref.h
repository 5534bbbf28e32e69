#pragma once
// References that a scene's data keeps to other objects of the scene. A
// path names the object: "" the owner's own object, "A/B" an object below
// it, "/Root/A/B" an object below the root object named "Root" ("/Root" the
// root itself), looked for among the roots of the owner's scene first and
// then among every other root. A build (a scene, a template, a copy) makes
// its objects one after another, so a reference read while its build is
// under way is looked up when the build ends, after every object of the
// build exists and before any of them wakes; one read outside a build is
// looked up at once.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/objects/component_fields.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/transform.h"

namespace engine {

class Component;
class GameObject;
class Transform;

namespace detail {

// The object a path names from `owner` (see above); null when there is none.
Transform* FindScenePath(const Component* owner, std::string_view path);
// The path by which FindScenePath finds `target` from `owner`: below the
// owner when it is there, else from its root; false for no target. Into
// `out`, whose room is kept.
bool ScenePathInto(const Component* owner, const GameObject* target, std::string& out);
std::optional<std::string> ScenePathOf(const Component* owner, const GameObject* target);
// Runs `resolve` when the build making the owner's object ends, or at once
// when that object is not being built. Nothing runs when the owner is gone
// by then.
void WhenBuilt(const Component& owner, std::function<void()> resolve);
// Looks up the references of every build that has ended: called by a build
// once its objects are no longer marked as being built, before they wake.
void ResolveFinished();

// The object that `T` is or sits on.
template <class T>
const GameObject* ObjectOf(const T* t) {
  if constexpr (std::is_base_of_v<GameObject, T>) return t;
  else return t ? t->gameObject() : nullptr;
}

// What a reference of type `T` takes from the object its path names: the
// object itself, its transform, or its first component of the type.
template <class T>
T* PickOn(GameObject* go) {
  if constexpr (std::is_base_of_v<GameObject, T>) return go;
  else if constexpr (std::is_same_v<T, Transform>) return go->transform();
  else return go->GetComponent<T>();
}

// What a reference read from data takes: the object `path` names from the
// owner, picked; none (with a warning naming the field) when it names
// nothing it can hold.
template <class T, class Pick>
T* LookUp(const Component& owner, const std::string& path, const std::string& key, const Pick& pick) {
  Transform* t = FindScenePath(&owner, path);
  T* found = t ? pick(t->gameObject()) : nullptr;
  if (!found)
    Debug::LogWarning("The scene reference '" + key + "' of '" + owner.gameObject()->name() + "' (\"" + path +
                      "\") names nothing it can hold");
  return found;
}

}  // namespace detail

// A field that refers to an object of the scene, saved as its path (see
// above) and read back through `get` and `set`; `pick` takes what the
// reference holds from the object the path names.
template <class T, class Get, class Set, class Pick>
struct SceneRefField {
  static constexpr bool kFieldAdapter = true;
  Get get;
  Set set;
  Pick pick;
  void Save(FieldSaver& f, const char* key) const {
    const T* t = get();
    if (!t) return;
    if (auto path = detail::ScenePathOf(&f.owner(), detail::ObjectOf(t))) f.out()[key] = *path;
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j) return false;
    if (j->is_null()) {
      set(nullptr);
      return true;
    }
    if (!j->is_string()) return false;
    Take(f.owner(), j->get<std::string>(), key);
    return true;
  }

  // The direct copy (a copy made by Instantiate): a reference is kept as its
  // path and looked up in the copy as a loaded one is; none keeps nothing.
  template <class Rules>
  static constexpr bool DirectCopy() {
    return true;
  }
  void Record(FieldRecorder& r, const char* key) const {
    const T* t = get();
    if (!t) return;
    std::string& kept = r.template Keep<std::string>();
    if (detail::ScenePathInto(&r.owner(), detail::ObjectOf(t), kept)) r.RefPath(key, &kept);
  }
  template <class C>
  bool CopyIn(C& f, const char* key) {
    const field_detail::FieldRecord* rec = f.Take(key);
    if (!rec) return false;
    if (rec->tag == &field_detail::kRefTag) {
      if (!rec->value) {
        set(nullptr);
        return true;
      }
      Take(f.owner(), *static_cast<const std::string*>(rec->value), key);
      return true;
    }
    nlohmann::json j;
    rec->json(rec->value, j);
    if (j.is_null()) set(nullptr);
    else if (j.is_string()) Take(f.owner(), j.get<std::string>(), key);
    else return false;
    return true;
  }

 private:
  void Take(const Component& owner, std::string path, const char* key) {
    detail::WhenBuilt(owner, [&owner, set = set, pick = pick, path = std::move(path), key = std::string(key)] {
      set(detail::LookUp<T>(owner, path, key, pick));
    });
  }
};

namespace detail {
template <class R>
struct RefTarget;
template <class T>
struct RefTarget<Ref<T>> {
  using type = T;
};
}  // namespace detail

// `ref` is the component's Ref<T> field (const while the component is saved).
template <class R, class T = typename detail::RefTarget<std::remove_const_t<R>>::type,
          class Pick = T* (*)(GameObject*)>
auto SceneRef(R& ref, Pick pick = &detail::PickOn<T>) {
  auto get = [&ref]() -> T* { return ref.get(); };
  auto set = [r = &ref](T* t) {
    if constexpr (!std::is_const_v<R>) *r = Ref<T>(t);
    else (void)r, (void)t;  // the saver's copy never sets
  };
  return SceneRefField<T, decltype(get), decltype(set), Pick>{get, set, pick};
}
// A list of references (a std::vector or a std::array of Ref<T>), saved as
// an array of paths, null for an empty entry. A vector takes the length the
// data give; an array keeps its length and takes the first entries.
template <class L>
struct SceneRefListField {
  static constexpr bool kFieldAdapter = true;
  L& refs;
  using RefType = std::remove_cvref_t<decltype(refs[0])>;
  using T = typename detail::RefTarget<RefType>::type;
  void Save(FieldSaver& f, const char* key) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : refs) {
      auto path = r ? detail::ScenePathOf(&f.owner(), detail::ObjectOf(r.get())) : std::nullopt;
      list.push_back(path ? nlohmann::json(*path) : nlohmann::json());
    }
    f.out()[key] = std::move(list);
  }
  template <class Loader>
  bool Load(Loader& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_array()) return false;
    std::vector<std::optional<std::string>> paths;
    for (const auto& item : *j) paths.push_back(item.is_string() ? std::optional(item.get<std::string>()) : std::nullopt);
    if constexpr (requires { refs.resize(paths.size()); }) refs.resize(paths.size());
    const Component& owner = f.owner();
    detail::WhenBuilt(owner, [&owner, list = &refs, paths = std::move(paths), key = std::string(key)] {
      for (std::size_t i = 0; i < paths.size() && i < list->size(); ++i)
        (*list)[i] = Ref<T>(paths[i] ? detail::LookUp<T>(owner, *paths[i], key, &detail::PickOn<T>) : nullptr);
    });
    return true;
  }
};
template <class L>
SceneRefListField<L> SceneRefList(L& refs) {
  return {refs};
}

// The same for a reference the component `c` keeps behind a getter and a
// setter, each given the component: get(c) and set(c, t). The setter is
// never called on the component being saved (a const one).
template <class T, class C, class Get, class Set>
auto SceneRefVia(C& c, Get get, Set set) {
  auto g = [&c, get]() -> T* { return get(c); };
  auto s = [&c, set](T* t) {
    if constexpr (!std::is_const_v<C>) set(c, t);
    else (void)c, (void)set, (void)t;
  };
  return SceneRefField<T, decltype(g), decltype(s), T* (*)(GameObject*)>{g, s, &detail::PickOn<T>};
}

}  // namespace engine
