#pragma once
// A JSON text read with a limit on how deep it nests. Reading and freeing a
// value does not recurse, but copying one and writing it out as text go one
// call deeper per level, so a table the update brings nested 50,000 deep
// runs the stack out where it is copied. The reader keeps nothing below the
// limit: such a text reads as a discarded value with `tooDeep` set.
#include <string_view>

#include <nlohmann/json.hpp>

namespace util {

// The value of `text`, nested at most `maxDepth` levels (the outermost
// array or object is level 1). A deeper text sets `tooDeep` and gives a
// discarded value. A broken text throws when `allowExceptions`, as the
// library's parse does, else it gives a discarded value too.
template <class Json = nlohmann::json>
Json ParseNestedWithin(std::string_view text, int maxDepth, bool& tooDeep, bool allowExceptions = false) {
  tooDeep = false;
  Json v = Json::parse(
      text,
      [maxDepth, &tooDeep](int depth, typename Json::parse_event_t, Json&) {
        if (depth <= maxDepth) return true;
        tooDeep = true;
        return false;
      },
      allowExceptions);
  if (tooDeep) return Json(nlohmann::detail::value_t::discarded);
  return v;
}

}  // namespace util
