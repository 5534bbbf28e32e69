#pragma once
// Component types known by name: a factory plus a property reader and
// writer, so that templates can name components ("Image") with their
// properties, and Instantiate can copy them. A kind gives both from one list
// of its fields (component_fields.h).
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/objects/component.h"
#include "engine/objects/component_fields.h"

namespace engine {

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<Component*(GameObject&)> create;
  // Writes the component's properties into a JSON object.
  std::function<void(const Component&, nlohmann::json&)> read;
  // Sets the properties present in a JSON object (absent keys keep their value).
  std::function<void(Component&, const nlohmann::json&)> write;
  // Copies the properties of one component of the kind into another without
  // JSON when every field has a direct copy (component_fields.h); false when
  // it did nothing and the copy goes through read and write.
  std::function<bool(const Component& from, Component& to)> copy;
};

// The copy through JSON: `from`'s properties saved by its kind's reader and
// loaded by its writer into `to` (nothing when either is missing or the
// types differ). Component::CopyFrom takes it where the direct copy does not apply.
void CopyFieldsThroughJson(const Component& from, Component& to);

class ComponentRegistry {
 public:
  // A kind without template properties.
  template <class T>
  static void Register(std::string name) {
    Register<T>(std::move(name), nullptr, nullptr);
  }
  // A kind whose fields one generic function lists for both directions
  // (component_fields.h): fields(f, c) with a FieldSaver and a const T, or
  // a FieldLoader<Rules> and a T. Rules say what a value of the wrong type does.
  template <class T, class Rules = LenientFields, class Fields>
  static void Register(std::string name, Fields fields) {
    ComponentType t = Describe<T>(
        std::move(name),
        [fields](const T& c, nlohmann::json& j) {
          FieldSaver f(c, j);
          fields(f, c);
        },
        [fields](T& c, const nlohmann::json& j) {
          FieldLoader<Rules> f(c, j);
          fields(f, c);
        });
    t.copy = [fields](const Component& from, Component& to) {
      return CopyFieldsDirectly<T, Rules>(fields, static_cast<const T&>(from), static_cast<T&>(to));
    };
    Add(std::move(t));
  }
  // The direct copy of a kind's fields (component_fields.h): false, having
  // read and written nothing, when a field has no direct copy.
  template <class T, class Rules, class Fields>
  static bool CopyFieldsDirectly(const Fields& fields, const T& from, T& to) {
    field_detail::ScratchLease lease;
    field_detail::CopyScratch& s = lease.get();
    FieldShape<Rules> shape(s);
    fields(shape, from);
    if (!shape.ok()) return false;
    FieldRecorder rec(from, s);
    fields(rec, from);
    FieldCopier<Rules> copier(to, s);
    fields(copier, to);
    return true;
  }
  // A kind with a reader and a writer written apart (either may be empty).
  template <class T>
  static void Register(std::string name, std::function<void(const T&, nlohmann::json&)> read,
                       std::function<void(T&, const nlohmann::json&)> write) {
    Add(Describe<T>(std::move(name), std::move(read), std::move(write)));
  }
  static void Add(ComponentType type);
  // Runs `registerAll`, keeping what it registers as the engine's own kinds:
  // the reset (ResetWorld) puts the registry back to those, forgetting every
  // kind the layers above added, which their installs add again.
  static void RegisterEngineKinds(const std::function<void()>& registerAll);
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(std::type_index type);
  static const ComponentType* Find(const Component& c) { return Find(std::type_index(typeid(c))); }
  static std::vector<std::string> Names();

 private:
  template <class T>
  static ComponentType Describe(std::string name, std::function<void(const T&, nlohmann::json&)> read,
                                std::function<void(T&, const nlohmann::json&)> write) {
    ComponentType t;
    t.name = std::move(name);
    t.type = typeid(T);
    if constexpr (std::is_default_constructible_v<T>)
      t.create = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
    if (read)
      t.read = [read](const Component& c, nlohmann::json& j) { read(static_cast<const T&>(c), j); };
    if (write)
      t.write = [write](Component& c, const nlohmann::json& j) { write(static_cast<T&>(c), j); };
    return t;
  }
};

}  // namespace engine
