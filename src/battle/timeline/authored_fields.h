#pragma once
// The authored fields of timeline commands, for the files that register the
// command kinds. Commands are registered with engine::StrictFields: an
// absent key keeps the field, a key of the wrong type throws, which the
// template builder reports as bad properties. Every command carries its span
// (Start, End) before its own fields.
#include <stdexcept>
#include <string>

#include "battle/timeline/kyrel_cmt_base.h"
#include "engine/objects/component_registry.h"

namespace battle::authored {

// An enumeration stored as its number, refused outside 0..count-1.
template <class E>
struct EnumField {
  static constexpr bool kFieldAdapter = true;
  E& e;
  int count;
  const char* what;
  void Save(engine::FieldSaver& f, const char* key) const { f(key, e); }
  template <class L>
  bool Load(L& f, const char* key) {
    int v = static_cast<int>(e);
    if (!f.Read(key, v)) return false;
    if (v < 0 || v >= count) throw std::out_of_range(std::string("no ") + what + " " + std::to_string(v));
    e = static_cast<E>(v);
    return true;
  }
};
template <class E>
EnumField<E> Enum(E& e, int count, const char* what) {
  return {e, count, what};
}

// A command kind: its span, then the fields `fields(f, c)` lists.
template <class T, class Fields>
void RegisterCommand(std::string name, Fields fields) {
  engine::ComponentRegistry::Register<T, engine::StrictFields>(std::move(name), [fields](auto& f, auto& c) {
    f("Start", c.StartTime);
    f("End", c.EndTime);
    fields(f, c);
  });
}
// A command kind with its span only.
template <class T>
void RegisterCommand(std::string name) {
  RegisterCommand<T>(std::move(name), [](auto&, auto&) {});
}

}  // namespace battle::authored
