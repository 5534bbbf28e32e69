#pragma once
// Reading JSON texts into values, and building objects member by member,
// with each member found by name through a hash index: an object of n
// members costs n steps to read or build, where the value's own lookup
// (a scan of the members in order) costs n * n / 2.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace config {

// The members of one object, added to by name. A name given again finds the
// member it named: it keeps its first place and takes whatever is assigned
// last, as the value's own operator[] does.
class ObjectMembers {
 public:
  ObjectMembers() = default;
  explicit ObjectMembers(Value& object) { Reset(object); }

  // Starts on another (empty) object, keeping the index's storage.
  void Reset(Value& object);
  // The member named `name`, appended as null when there is none yet. The
  // reference holds until the next member is appended.
  Value& Member(std::string name);

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t place = 0;  // position + 1; 0 for an empty slot
  };
  // Objects this small are scanned: an index costs more than it saves.
  static constexpr std::size_t kScanUpTo = 12;

  void Index(std::size_t hash, std::size_t place);
  void Rebuild(std::size_t slots);

  Value::object_t* members_ = nullptr;
  std::vector<Slot> slots_;  // open addressing, a power of two, at most half full
};

// One JSON text read as Value::parse reads it: the same values, the same
// parse_error for a broken text, member order as written and a repeated name
// at its first place with its last value.
Value ParseValue(std::string_view text);
// The same, for a text nested at most `maxDepth` levels (the outermost array
// or object is level 1): a deeper one is refused with a Format ConfigError as
// soon as its first level past the limit opens, so nothing is built of it.
Value ParseValueWithin(std::string_view text, int maxDepth);

}  // namespace config
