#pragma once
// A component kind's template fields, listed once in one generic function
//   [](auto& f, auto& c) { f("speed", c.speed); f("target", RefPath(c.target)); }
// that the registry walks both ways: a FieldSaver writes each field into the
// JSON object that templates and copies carry, a FieldLoader reads back the
// keys that are present (an absent key keeps the field). Plain values travel
// as JSON has them: numbers, flags and text, enumerations as their numbers,
// vectors and colours as arrays, lists as arrays. A field with a form of its
// own goes through an adapter (Prop, RefPath, Nested ...), which says both
// directions in one place.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace engine {

class Component;

// An adapter is a type with `static constexpr bool kFieldAdapter = true` and
//   void Save(FieldSaver& f, const char* key) const;
//   template <class L> bool Load(L& f, const char* key);  // true when it took a value
// An adapter that names its own keys is walked without one: f(Adapter(c)).
template <class T>
concept FieldAdapter = std::remove_cvref_t<T>::kFieldAdapter;

namespace field_detail {
template <class T>
struct Vec : std::false_type {};
template <glm::length_t N, class V, glm::qualifier Q>
struct Vec<glm::vec<N, V, Q>> : std::true_type {};
template <class T>
struct List : std::false_type {};
template <class T, class A>
struct List<std::vector<T, A>> : std::true_type {};
}  // namespace field_detail

// The JSON form of a plain value.
template <class T>
nlohmann::json FieldJson(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<int>(v);
  } else if constexpr (field_detail::Vec<T>::value) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < T::length(); ++i) a.push_back(v[i]);
    return a;
  } else if constexpr (field_detail::List<T>::value) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(FieldJson(e));
    return a;
  } else {
    return v;
  }
}

// ---- rules: how a kind takes a template value --------------------------------------

// Most kinds: a value of the wrong type is ignored and the field keeps what
// it has. A vector of N takes each of its N elements that is a number; a list
// takes the elements of its element type.
struct LenientFields {
  template <class T>
  static bool Read(const char* key, const nlohmann::json& j, T& out) {
    if constexpr (std::is_enum_v<T>) {
      if (!j.is_number_integer()) return false;
      out = static_cast<T>(j.get<int>());
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) return false;
      out = j.get<bool>();
    } else if constexpr (std::is_arithmetic_v<T>) {
      if (!j.is_number()) return false;
      out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!j.is_string()) return false;
      out = j.get<std::string>();
    } else if constexpr (field_detail::Vec<T>::value) {
      if (!j.is_array() || j.size() != static_cast<std::size_t>(T::length())) return false;
      for (int i = 0; i < T::length(); ++i)
        if (j[i].is_number()) out[i] = j[i].template get<typename T::value_type>();
    } else {
      static_assert(field_detail::List<T>::value, "no template form for this field type");
      if (!j.is_array()) return false;
      out.clear();
      for (const auto& e : j)
        if (typename T::value_type v{}; Read(key, e, v)) out.push_back(std::move(v));
    }
    return true;
  }
};

// Authored data (the battle's commands): a value of the wrong type throws,
// which the template builder reports as bad properties.
struct StrictFields {
  template <class T>
  static bool Read(const char* key, const nlohmann::json& j, T& out) {
    if constexpr (std::is_enum_v<T>) {
      out = static_cast<T>(j.get<int>());
    } else if constexpr (field_detail::Vec<T>::value) {
      static_assert(T::length() == 3, "authored vectors are [x, y, z]");
      if (!j.is_array() || j.size() != 3) throw std::invalid_argument(std::string("\"") + key + "\" must be [x, y, z]");
      out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    } else {
      out = j.get<T>();
    }
    return true;
  }
};

// Whatever the JSON library converts is taken (a flag as a number too, an
// object as a map); any other value is ignored.
struct ConvertingFields {
  template <class T>
  static bool Read(const char*, const nlohmann::json& j, T& out) {
    try {
      out = j.get<T>();
      return true;
    } catch (const nlohmann::json::exception&) {
      return false;
    }
  }
};

// ---- the two walks -------------------------------------------------------------------

// The saving walk: each field into `out`.
class FieldSaver {
 public:
  FieldSaver(const Component& owner, nlohmann::json& out) : owner_(&owner), out_(&out) {}

  template <class T>
  void operator()(const char* key, const T& field) {
    if constexpr (FieldAdapter<T>) {
      field.Save(*this, key);
    } else {
      (*out_)[key] = FieldJson(field);
    }
  }
  // An adapter that names its own keys (several that are set together).
  template <FieldAdapter T>
  void operator()(const T& adapter) {
    adapter.Save(*this, nullptr);
  }
  const Component& owner() const { return *owner_; }
  nlohmann::json& out() { return *out_; }

 private:
  const Component* owner_;
  nlohmann::json* out_;
};

// The loading walk: the keys present in `in`, by the kind's Rules.
template <class Rules>
class FieldLoader {
 public:
  FieldLoader(Component& owner, const nlohmann::json& in) : owner_(&owner), in_(&in) {}

  template <class T>
  void operator()(const char* key, T&& field) {
    Read(key, std::forward<T>(field));
  }
  template <FieldAdapter T>
  void operator()(T&& adapter) {
    adapter.Load(*this, nullptr);
  }
  // Reads `key` into a plain value or through an adapter: false when the key
  // is absent or its value left the field as it was.
  template <class T>
  bool Read(const char* key, T&& field) {
    if constexpr (FieldAdapter<T>) {
      return field.Load(*this, key);
    } else {
      const nlohmann::json* v = Find(key);
      return v && Rules::Read(key, *v, field);
    }
  }
  // The value under `key`, or null when it is absent.
  const nlohmann::json* Find(const char* key) const {
    auto it = in_->find(key);
    return it == in_->end() ? nullptr : &*it;
  }
  Component& owner() const { return *owner_; }

 private:
  Component* owner_;
  const nlohmann::json* in_;
};

// ---- adapters ------------------------------------------------------------------------

// A property behind a getter and a setter. Prop writes the value back
// through the setter on every load (the value read, or the one it had);
// PropIfGiven calls the setter only with a value it took, for setters that
// cost (a collider rebuilds its shape). `form` (optional) turns the value
// into an adapter that says how it is taken, e.g. IntegerOnly<int>.
struct PlainForm {};

template <class C, class G, class S, class Form, bool kAlways>
struct PropField {
  static constexpr bool kFieldAdapter = true;
  using Value = std::remove_cvref_t<decltype((std::declval<C&>().*std::declval<G>())())>;
  C& c;
  G get;
  S set;
  Form form;

  void Save(FieldSaver& f, const char* key) const {
    Value v = (c.*get)();
    if constexpr (std::is_same_v<Form, PlainForm>) f(key, v);
    else f(key, form(v));
  }
  template <class L>
  bool Load(L& f, const char* key) {
    Value v = (c.*get)();
    bool took;
    if constexpr (std::is_same_v<Form, PlainForm>) took = f.Read(key, v);
    else took = f.Read(key, form(v));
    if (took || kAlways) (c.*set)(std::move(v));
    return took;
  }
};

template <class C, class G, class S, class Form = PlainForm>
PropField<C, G, S, Form, true> Prop(C& c, G get, S set, Form form = {}) {
  return {c, get, set, form};
}
template <class C, class G, class S, class Form = PlainForm>
PropField<C, G, S, Form, false> PropIfGiven(C& c, G get, S set, Form form = {}) {
  return {c, get, set, form};
}

// An integer taken from JSON integers only (a number with a point is ignored).
template <class V>
struct IntegerOnlyField {
  static constexpr bool kFieldAdapter = true;
  V& v;
  void Save(FieldSaver& f, const char* key) const { f(key, static_cast<const V&>(v)); }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_number_integer()) return false;
    v = static_cast<std::remove_const_t<V>>(j->template get<int>());
    return true;
  }
};
template <class V>
IntegerOnlyField<V> IntegerOnly(V& v) {
  return {v};
}

// A vector taken only when every element is a number.
template <class V>
struct AllNumbersField {
  static constexpr bool kFieldAdapter = true;
  V& v;
  void Save(FieldSaver& f, const char* key) const { f(key, static_cast<const V&>(v)); }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_array() || j->size() != static_cast<std::size_t>(V::length())) return false;
    for (const auto& e : *j)
      if (!e.is_number()) return false;
    for (int i = 0; i < V::length(); ++i) v[i] = (*j)[i].template get<typename V::value_type>();
    return true;
  }
};
template <class V>
AllNumbersField<V> AllNumbers(V& v) {
  return {v};
}

// An enumeration that ignores numbers below 0 and past its last member.
template <class E>
struct InRangeField {
  static constexpr bool kFieldAdapter = true;
  E& e;
  std::remove_const_t<E> last;
  void Save(FieldSaver& f, const char* key) const { f(key, static_cast<const E&>(e)); }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_number_integer()) return false;
    const int v = j->template get<int>();
    if (v < 0 || v > static_cast<int>(last)) return false;
    e = static_cast<E>(v);
    return true;
  }
};
template <class E>
InRangeField<E> InRange(E& e, std::remove_const_t<E> last) {
  return {e, last};
}

// A value saved in its plain form but taken by a rule of its own:
// load(json, value) says whether it took the value under the key.
template <class V, class Rule>
struct CustomLoadField {
  static constexpr bool kFieldAdapter = true;
  V& v;
  Rule load;
  void Save(FieldSaver& f, const char* key) const { f(key, static_cast<const V&>(v)); }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    return j && load(*j, v);
  }
};
template <class V, class Rule>
CustomLoadField<V, Rule> CustomLoad(V& v, Rule load) {
  return {v, load};
}

// A reference kept as a path below the component's object (UiRef): one
// outside the object's tree is left out, or written as null with
// RefPathOrNull. A string sets the path, null clears it.
template <class R>
struct RefPathField {
  static constexpr bool kFieldAdapter = true;
  R& ref;
  bool keepNull = false;
  void Save(FieldSaver& f, const char* key) const {
    nlohmann::json path = ref.ToJson(&f.owner());
    if (keepNull || !path.is_null()) f.out()[key] = std::move(path);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j) return false;
    ref.FromJson(*j);
    return true;
  }
};
template <class R>
RefPathField<R> RefPath(R& ref) {
  return {ref};
}
template <class R>
RefPathField<R> RefPathOrNull(R& ref) {
  return {ref, true};
}

// An optional value written only when it is set.
template <class O>
struct IfSetField {
  static constexpr bool kFieldAdapter = true;
  O& o;
  void Save(FieldSaver& f, const char* key) const {
    if (o) f(key, *o);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    typename std::remove_const_t<O>::value_type v{};
    if (!f.Read(key, v)) return false;
    o = std::move(v);
    return true;
  }
};
template <class O>
IfSetField<O> IfSet(O& o) {
  return {o};
}

// An optional value written as null when it is unset; null unsets it.
template <class O>
struct OrNullField {
  static constexpr bool kFieldAdapter = true;
  O& o;
  void Save(FieldSaver& f, const char* key) const {
    if (o) f(key, *o);
    else f.out()[key] = nullptr;
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j) return false;
    if (j->is_null()) {
      o.reset();
      return true;
    }
    typename std::remove_const_t<O>::value_type v{};
    if (!f.Read(key, v)) return false;
    o = std::move(v);
    return true;
  }
};
template <class O>
OrNullField<O> OrNull(O& o) {
  return {o};
}

// A nested object whose own fields another field function lists; a value
// that is not an object is ignored.
template <class V, class Fields>
struct NestedField {
  static constexpr bool kFieldAdapter = true;
  V& v;
  Fields fields;
  void Save(FieldSaver& f, const char* key) const {
    nlohmann::json o = nlohmann::json::object();
    FieldSaver sub(f.owner(), o);
    fields(sub, v);
    f.out()[key] = std::move(o);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_object()) return false;
    L sub(f.owner(), *j);
    fields(sub, v);
    return true;
  }
};
template <class V, class Fields>
NestedField<V, Fields> Nested(V& v, Fields fields) {
  return {v, fields};
}

}  // namespace engine
