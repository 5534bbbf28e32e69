#pragma once
// Reading and writing the authored fields of timeline commands in their
// templates, for the files that register the command kinds. Absent keys
// keep the field; a key of the wrong type throws, which the template
// builder reports as bad properties.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "battle/timeline/kyrel_cmt_base.h"

namespace battle::authored {

template <class T>
void Take(const nlohmann::json& j, const char* key, T& field) {
  if (auto it = j.find(key); it != j.end()) field = it->get<T>();
}

// An enumeration stored as its number, refused outside 0..count-1.
template <class E>
void TakeEnum(const nlohmann::json& j, const char* key, E& field, int count, const char* what) {
  int v = static_cast<int>(field);
  Take(j, key, v);
  if (v < 0 || v >= count) throw std::out_of_range(std::string("no ") + what + " " + std::to_string(v));
  field = static_cast<E>(v);
}

// An enumeration whose unknown values the command itself handles: any number is kept.
template <class E>
void TakeAnyEnum(const nlohmann::json& j, const char* key, E& field) {
  int v = static_cast<int>(field);
  Take(j, key, v);
  field = static_cast<E>(v);
}

inline void ReadBase(const KyrelCmtBase& c, nlohmann::json& j) {
  j["Start"] = c.Start;
  j["End"] = c.End;
}
inline void WriteBase(KyrelCmtBase& c, const nlohmann::json& j) {
  Take(j, "Start", c.Start);
  Take(j, "End", c.End);
}

}  // namespace battle::authored
