#pragma once
// A component kind's template fields, listed once in one generic function
//   [](auto& f, auto& c) { f("speed", c.speed); f("target", RefPath(c.target)); }
// that the registry walks both ways: a FieldSaver writes each field into the
// JSON object that templates and copies carry, a FieldLoader reads back the
// keys that are present (an absent key keeps the field). Plain values travel
// as JSON has them: numbers, flags and text, enumerations as their numbers,
// vectors and colours as arrays, lists as arrays; a field that graphics are
// drawn from (Drawn<T>) travels as its T does. A field with a form of its
// own goes through an adapter (Prop, RefPath, Nested ...), which says both
// directions in one place.
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/drawn.h"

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
// A marked field (engine/core/drawn.h): walked as the value it holds, and
// written back as a whole when a walk took a value for it.
template <class T>
struct Marked : std::false_type {};
template <class T>
struct Marked<Drawn<T>> : std::true_type {
  using Value = T;
};
template <class T>
constexpr bool kMarked = Marked<std::remove_cvref_t<T>>::value;
// Numbers past what a field holds. A bundle's number may be one its field's
// type cannot hold (a typo, 1e12 for an int; a damaged file, -1 for a size):
// converting it is undefined for a number with a point and wraps round for
// an integer, so each rule below takes it as it takes a value of the wrong
// type, and says so once, naming the field. A number with a point is cut
// towards 0 (4.5 reads as 4); a number past a float reads as an infinity.
//
// An enumeration of an unsigned int is saved as an int (FieldJson), so its
// members past INT_MAX travel as negative ints.
template <class T>
constexpr bool kEnumSavedWrapped = [] {
  if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    return std::is_unsigned_v<U> && sizeof(U) == sizeof(int);
  } else {
    return false;
  }
}();

// Whether the JSON value can be taken for a T without leaving T's range (a
// value that is not a number is left to the rules).
template <class T>
bool Fits(const nlohmann::json& j) {
  if constexpr (std::is_enum_v<T>) {
    if constexpr (kEnumSavedWrapped<T>)
      if (Fits<int>(j)) return true;
    return Fits<std::underlying_type_t<T>>(j);
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (j.is_number_unsigned()) return std::in_range<T>(j.get<std::uint64_t>());
    if (j.is_number_integer()) return std::in_range<T>(j.get<std::int64_t>());
    if (!j.is_number_float()) return true;
    // The ends are exact doubles: 0 or -2^n below, 2^m (just past the top) above.
    const double whole = std::trunc(j.get<double>());
    const double below = static_cast<double>(std::numeric_limits<T>::min());
    const double above = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    return whole >= below && whole < above;
  } else {
    return true;
  }
}

// The text that names a field given a number past its range.
inline std::string PastRangeText(const char* key, const nlohmann::json& j) {
  return std::string("\"") + key + "\" is past the range of its integer: " + j.dump();
}
// The one warning of it, for the rules that keep the field.
void WarnPastRange(const char* key, const nlohmann::json& j);
// The warning of an enumeration's number that names none of its members.
void WarnNoMember(const char* key, const char* what, long long number);
// Fits, with the warning when it does not.
template <class T>
bool FitsOrWarn(const char* key, const nlohmann::json& j) {
  if (Fits<T>(j)) return true;
  WarnPastRange(key, j);
  return false;
}
// The same for what a strict kind reads: past the range throws.
template <class T>
void CheckFits(const char* key, const nlohmann::json& j) {
  if (!Fits<T>(j)) throw std::invalid_argument(PastRangeText(key, j));
}

// The member of T that the JSON number `j` (one that Fits<T>) names.
template <class T>
T EnumOf(const nlohmann::json& j) {
  using U = std::underlying_type_t<T>;
  if constexpr (kEnumSavedWrapped<T>)
    if (!Fits<U>(j)) return static_cast<T>(static_cast<U>(j.get<int>()));
  return static_cast<T>(j.get<U>());
}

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
      if (!j.is_number_integer() || !field_detail::FitsOrWarn<T>(key, j)) return false;
      out = field_detail::EnumOf<T>(j);
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) return false;
      out = j.get<bool>();
    } else if constexpr (std::is_arithmetic_v<T>) {
      if (!j.is_number() || !field_detail::FitsOrWarn<T>(key, j)) return false;
      out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!j.is_string()) return false;
      out = j.get<std::string>();
    } else if constexpr (field_detail::Vec<T>::value) {
      if (!j.is_array() || j.size() != static_cast<std::size_t>(T::length())) return false;
      for (int i = 0; i < T::length(); ++i)
        if (j[i].is_number() && field_detail::FitsOrWarn<typename T::value_type>(key, j[i]))
          out[i] = j[i].template get<typename T::value_type>();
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
      field_detail::CheckFits<T>(key, j);
      out = j.is_number() ? field_detail::EnumOf<T>(j) : static_cast<T>(j.get<int>());
    } else if constexpr (field_detail::Vec<T>::value) {
      static_assert(T::length() == 3, "authored vectors are [x, y, z]");
      if (!j.is_array() || j.size() != 3) throw std::invalid_argument(std::string("\"") + key + "\" must be [x, y, z]");
      out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    } else {
      field_detail::CheckFits<T>(key, j);
      out = j.get<T>();
    }
    return true;
  }
};

// Whatever the JSON library converts is taken (a flag as a number too, an
// object as a map); any other value is ignored.
struct ConvertingFields {
  template <class T>
  static bool Read(const char* key, const nlohmann::json& j, T& out) {
    if (!field_detail::FitsOrWarn<T>(key, j)) return false;
    try {
      if constexpr (std::is_enum_v<T>) {
        if (j.is_number()) {
          out = field_detail::EnumOf<T>(j);
          return true;
        }
      }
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
    } else if constexpr (field_detail::kMarked<T>) {
      (*this)(key, field.value());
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
    } else if constexpr (field_detail::kMarked<T>) {
      typename field_detail::Marked<std::remove_cvref_t<T>>::Value v = field.value();
      if (!Read(key, v)) return false;
      field = std::move(v);
      return true;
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

// ---- the direct copy ------------------------------------------------------------------
//
// Instantiate copies a component's fields from another of its kind. Through
// the two walks above that is a JSON object saved and loaded again; for the
// values whose trip through JSON gives back what went in (the DirectPlain
// types below, under the kind's rules) a copy can take the source's value
// itself. A recording walk over the source keeps a pointer to each such
// field in order (values an adapter reads through a getter are kept in the
// copy's scratch); a copying walk over the destination then assigns each
// field from the record of its key, which is the record at the same place
// when both walks list the same fields. A kind whose list holds a field of
// another form (an adapter without a direct copy, a key written twice) is
// copied through JSON as before (component_registry.h).

namespace field_detail {

// The address of kTag<T> names a recorded value's type.
template <class T>
inline constexpr char kTag = 0;
// A reference path (RefPath): a kept string, or null.
inline constexpr char kRefTag = 0;

template <class T>
constexpr bool kScalar = std::is_same_v<T, bool> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                         (std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
                          !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                          !std::is_same_v<T, char32_t> && sizeof(T) <= 8);

template <class T>
constexpr bool EnumAsInt() {
  if constexpr (std::is_enum_v<T>) return sizeof(std::underlying_type_t<T>) <= sizeof(int);
  else return false;
}

template <class T>
constexpr bool NumberVec() {
  if constexpr (Vec<T>::value) {
    using E = typename T::value_type;
    return kScalar<E> && !std::is_same_v<E, bool>;
  } else {
    return false;
  }
}

template <class T>
constexpr bool ListOfScalars() {
  if constexpr (List<T>::value) {
    using E = typename T::value_type;
    return kScalar<E> || std::is_same_v<E, std::string>;
  } else {
    return false;
  }
}

}  // namespace field_detail

// The plain types that come back from FieldJson through Rules::Read as they
// went in: flags, integers up to 64 bits, float (as a JSON double and back)
// and double, text, enumerations that fit an int (saved as their int), and
// under the lenient rules vectors of numbers (not of flags: those are not
// numbers to LenientFields) and lists of such values. Any other type, and a
// kind with rules of its own, takes the JSON copy.
template <class Rules, class T>
constexpr bool DirectPlain() {
  using namespace field_detail;
  if constexpr (kScalar<T> || std::is_same_v<T, std::string>) {
    return std::is_same_v<Rules, LenientFields> || std::is_same_v<Rules, StrictFields> ||
           std::is_same_v<Rules, ConvertingFields>;
  } else if constexpr (std::is_same_v<Rules, LenientFields>) {
    if constexpr (List<T>::value) return DirectPlain<Rules, typename T::value_type>();
    else return EnumAsInt<T>() || NumberVec<T>();
  } else if constexpr (std::is_same_v<Rules, StrictFields>) {
    if constexpr (Vec<T>::value) return T::length() == 3 && std::is_same_v<typename T::value_type, float>;
    else return EnumAsInt<T>() || ListOfScalars<T>();
  } else if constexpr (std::is_same_v<Rules, ConvertingFields>) {
    return ListOfScalars<T>();
  } else {
    return false;
  }
}

// Whether a field (a plain value or an adapter) has a direct copy under Rules:
// an adapter says so with `template <class Rules> static constexpr bool DirectCopy()`
// and gives `void Record(FieldRecorder&, const char* key) const` on the source's
// side; on the destination's side its Load runs with the copier as the loader
// (or its `CopyIn(copier, key)` when it has one).
template <class Rules, class T>
constexpr bool DirectCopies() {
  using V = std::remove_cvref_t<T>;
  if constexpr (FieldAdapter<V>) {
    if constexpr (requires { V::template DirectCopy<Rules>(); }) return V::template DirectCopy<Rules>();
    else return false;
  } else if constexpr (field_detail::kMarked<V>) {
    return DirectCopies<Rules, typename field_detail::Marked<V>::Value>();
  } else {
    return DirectPlain<Rules, V>();
  }
}

namespace field_detail {

struct FieldRecord {
  const char* key;
  const void* tag;    // &kTag<T>, or &kRefTag
  const void* value;  // the source's field, a kept value, or (a null path) nullptr
  void (*json)(const void* value, nlohmann::json& out);  // the value's JSON form
};

template <class T>
void JsonOf(const void* v, nlohmann::json& out) {
  out = FieldJson(*static_cast<const T*>(v));
}
inline void RefJson(const void* v, nlohmann::json& out) {
  if (v) out = *static_cast<const std::string*>(v);
  else out = nullptr;
}

struct KeptBase {
  virtual ~KeptBase() = default;
  const void* tag = nullptr;
};
template <class T>
struct Kept final : KeptBase {
  T value{};
};

inline bool SameKey(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

// A copy's records and kept values, reused from copy to copy (a copy that
// starts inside another's setter takes a scratch of its own).
struct CopyScratch {
  std::vector<FieldRecord> records;
  std::vector<const char*> keys;
  std::vector<std::unique_ptr<KeptBase>> kept;
  std::size_t keptUsed = 0;
  nlohmann::json full;
  bool fullBuilt = false;

  void Reset() {
    records.clear();
    keys.clear();
    keptUsed = 0;
    fullBuilt = false;
  }
  // A kept value of type T for this copy: a free one of that type (of any
  // earlier copy, whatever kind it was), else a new one. The slots in use
  // stay where they are, so the records' pointers hold.
  template <class T>
  T& Keep() {
    std::size_t i = keptUsed;
    while (i < kept.size() && kept[i]->tag != &kTag<T>) ++i;
    if (i == kept.size()) {
      auto k = std::make_unique<Kept<T>>();
      k->tag = &kTag<T>;
      kept.push_back(std::move(k));
    }
    std::swap(kept[i], kept[keptUsed]);
    return static_cast<Kept<T>&>(*kept[keptUsed++]).value;
  }
  // Every record's JSON form: the object the saving walk would have written.
  const nlohmann::json& Full() {
    if (!fullBuilt) {
      full = nlohmann::json::object();
      for (const FieldRecord& r : records) r.json(r.value, full[r.key]);
      fullBuilt = true;
    }
    return full;
  }
};

// Held for the length of one copy.
class ScratchLease {
 public:
  ScratchLease();
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  CopyScratch& get() { return *scratch_; }

 private:
  CopyScratch* scratch_;
};

}  // namespace field_detail

// The first walk over the source: whether every field has a direct copy
// under Rules and no key comes twice. It reads nothing (no getter runs).
template <class Rules>
class FieldShape {
 public:
  explicit FieldShape(field_detail::CopyScratch& s) : s_(&s) {}
  template <class T>
  void operator()(const char* key, const T&) {
    if (!DirectCopies<Rules, T>()) ok_ = false;
    for (const char* k : s_->keys)
      if (field_detail::SameKey(k, key)) ok_ = false;
    s_->keys.push_back(key);
  }
  // An adapter that names its own keys writes keys this walk cannot see.
  template <FieldAdapter T>
  void operator()(const T&) {
    ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  field_detail::CopyScratch* s_;
  bool ok_ = true;
};

// The recording walk over the source (after FieldShape said yes).
class FieldRecorder {
 public:
  FieldRecorder(const Component& owner, field_detail::CopyScratch& s) : owner_(&owner), s_(&s) {}

  template <class T>
  void operator()(const char* key, const T& field) {
    if constexpr (FieldAdapter<T>) {
      if constexpr (requires { field.Record(*this, key); }) field.Record(*this, key);
    } else if constexpr (field_detail::kMarked<T>) {
      (*this)(key, field.value());
    } else {
      s_->records.push_back({key, &field_detail::kTag<T>, &field, &field_detail::JsonOf<T>});
    }
  }
  template <FieldAdapter T>
  void operator()(const T&) {}

  // A value of the copy's own (an adapter's getter result), kept until the copy ends.
  template <class T>
  T& Keep() {
    return s_->template Keep<T>();
  }
  // A reference path under `key`: the kept string, or null for null.
  void RefPath(const char* key, const std::string* path) {
    s_->records.push_back({key, &field_detail::kRefTag, path, &field_detail::RefJson});
  }
  const Component& owner() const { return *owner_; }

 private:
  const Component* owner_;
  field_detail::CopyScratch* s_;
};

// The copying walk over the destination: each field from the record of its
// key, as FieldLoader<Rules> would take it from the saved object.
template <class Rules>
class FieldCopier {
 public:
  FieldCopier(Component& owner, field_detail::CopyScratch& s) : owner_(&owner), s_(&s) {}

  template <class T>
  void operator()(const char* key, T&& field) {
    Read(key, std::forward<T>(field));
  }
  // Only met when the destination's walk lists a field the source's did
  // not (a list that depends on the component's state): the JSON load.
  template <FieldAdapter T>
  void operator()(T&& adapter) {
    FieldLoader<Rules> l(*owner_, s_->Full());
    adapter.Load(l, nullptr);
  }
  template <class T>
  bool Read(const char* key, T&& field) {
    using V = std::remove_cvref_t<T>;
    if constexpr (field_detail::kMarked<V>) {
      typename field_detail::Marked<V>::Value v = field.value();
      if (!Read(key, v)) return false;
      field = std::move(v);
      return true;
    } else if constexpr (FieldAdapter<V>) {
      if constexpr (DirectCopies<Rules, V>()) {
        if constexpr (requires { field.CopyIn(*this, key); }) return field.CopyIn(*this, key);
        else return field.Load(*this, key);
      } else {
        FieldLoader<Rules> l(*owner_, s_->Full());
        return field.Load(l, key);
      }
    } else {
      const field_detail::FieldRecord* r = Take(key);
      if (!r) return false;
      if constexpr (DirectPlain<Rules, V>()) {
        if (r->tag == &field_detail::kTag<V>) {
          field = *static_cast<const V*>(r->value);
          return true;
        }
      }
      // A value of another type under this key: as the JSON load takes it.
      nlohmann::json j;
      r->json(r->value, j);
      return Rules::Read(key, j, field);
    }
  }
  // The record of `key` (the next one in order when the walks agree), or
  // null when the source wrote nothing under it.
  const field_detail::FieldRecord* Take(const char* key) {
    auto& rs = s_->records;
    if (next_ < rs.size() && field_detail::SameKey(rs[next_].key, key)) return &rs[next_++];
    for (std::size_t i = 0; i < rs.size(); ++i)
      if (field_detail::SameKey(rs[i].key, key)) {
        next_ = i + 1;
        return &rs[i];
      }
    return nullptr;
  }
  Component& owner() const { return *owner_; }

 private:
  Component* owner_;
  field_detail::CopyScratch* s_;
  std::size_t next_ = 0;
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

  // The direct copy: the getter's value kept in the copy's scratch, taken as Load takes it.
  template <class Rules>
  static constexpr bool DirectCopy() {
    if constexpr (std::is_same_v<Form, PlainForm>) return DirectPlain<Rules, Value>();
    else return DirectCopies<Rules, decltype(std::declval<Form&>()(std::declval<Value&>()))>();
  }
  void Record(FieldRecorder& r, const char* key) const {
    Value& v = r.template Keep<Value>();
    v = (c.*get)();
    if constexpr (std::is_same_v<Form, PlainForm>) r(key, static_cast<const Value&>(v));
    else r(key, form(v));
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
    using M = std::remove_const_t<V>;
    if (!field_detail::Fits<int>(*j) || !field_detail::Fits<M>(*j)) {
      field_detail::WarnPastRange(key, *j);
      return false;
    }
    v = static_cast<M>(j->template get<int>());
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
      if (!e.is_number() || !field_detail::FitsOrWarn<typename V::value_type>(key, e)) return false;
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
    if (!j || !j->is_number_integer() || !field_detail::FitsOrWarn<int>(key, *j)) return false;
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

// An enumeration whose members run from `first` to `last`: a number that
// names none of them (a typo, a damaged bundle) is refused with a warning
// naming the key and the number, and the field keeps its value. `what`
// names the kind of value in that warning ("render mode").
template <class E>
struct MemberField {
  static constexpr bool kFieldAdapter = true;
  using V = std::remove_const_t<E>;
  E& e;
  V first, last;
  const char* what;
  void Save(FieldSaver& f, const char* key) const { f(key, static_cast<const V&>(e)); }
  template <class L>
  bool Load(L& f, const char* key) {
    V v = e;
    if (!f.Read(key, v)) return false;
    using U = std::underlying_type_t<V>;
    const U n = static_cast<U>(v);
    if (n < static_cast<U>(first) || n > static_cast<U>(last)) {
      field_detail::WarnNoMember(key, what, static_cast<long long>(n));
      return false;
    }
    e = v;
    return true;
  }
  template <class Rules>
  static constexpr bool DirectCopy() {
    return DirectPlain<Rules, V>();
  }
  void Record(FieldRecorder& r, const char* key) const { r(key, static_cast<const V&>(e)); }
};
template <class E>
MemberField<E> MemberOf(E& e, std::remove_const_t<E> first, std::remove_const_t<E> last, const char* what) {
  return {e, first, last, what};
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

  // The direct copy, for references that give their path without JSON.
  template <class Rules>
  static constexpr bool DirectCopy() {
    using M = std::remove_const_t<R>;
    return requires(const M& cr, M& mr, const Component* o, std::string& s) {
      { cr.PathInto(o, s) } -> std::same_as<bool>;
      mr.set_path(s);
      mr.set(nullptr);
    };
  }
  void Record(FieldRecorder& r, const char* key) const {
    std::string& path = r.template Keep<std::string>();
    if (ref.PathInto(&r.owner(), path)) r.RefPath(key, &path);
    else if (keepNull) r.RefPath(key, nullptr);
  }
  template <class C>
  bool CopyIn(C& f, const char* key) {
    const field_detail::FieldRecord* rec = f.Take(key);
    if (!rec) return false;
    if (rec->tag == &field_detail::kRefTag) {
      // As FromJson takes a string and null.
      if (rec->value) ref.set_path(*static_cast<const std::string*>(rec->value));
      else ref.set(nullptr);
    } else {
      nlohmann::json j;
      rec->json(rec->value, j);
      ref.FromJson(j);
    }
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

// A list of references kept as paths below the component's object, written
// as an array of paths (an entry outside the object's tree as null).
template <class V>
struct RefPathListField {
  static constexpr bool kFieldAdapter = true;
  V& refs;
  void Save(FieldSaver& f, const char* key) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : refs) list.push_back(r.ToJson(&f.owner()));
    f.out()[key] = std::move(list);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* j = f.Find(key);
    if (!j || !j->is_array()) return false;
    refs.clear();
    for (const auto& item : *j) {
      typename std::remove_const_t<V>::value_type r;
      r.FromJson(item);
      refs.push_back(std::move(r));
    }
    return true;
  }
};
template <class V>
RefPathListField<V> RefPathList(V& refs) {
  return {refs};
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

  template <class Rules>
  static constexpr bool DirectCopy() {
    return DirectPlain<Rules, typename std::remove_const_t<O>::value_type>();
  }
  void Record(FieldRecorder& r, const char* key) const {
    if (o) r(key, *o);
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
