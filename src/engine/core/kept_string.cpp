#include "engine/core/kept_string.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct KeptList {
  std::mutex lock;
  std::vector<std::string> free;
};
// Kept for the process's life: a string given back by a static destructor
// still finds it.
KeptList& List() {
  static KeptList* list = new KeptList;
  return *list;
}

}  // namespace

std::string KeptString::Take(std::size_t bytes) {
  {
    KeptList& l = List();
    std::lock_guard<std::mutex> g(l.lock);
    // A room too small for the text stays on the list: filling it would
    // free it, and the list would lose it to a text it never fitted.
    if (!l.free.empty() && l.free.back().capacity() >= bytes) {
      std::string s = std::move(l.free.back());
      l.free.pop_back();
      s.clear();
      return s;
    }
  }
  // Every new string starts with the room of a usual name and key, so that
  // whichever string a request is handed has room enough.
  std::string s;
  s.reserve(std::max(bytes, kStartRoom));
  return s;
}

std::string KeptString::Room(std::size_t bytes) {
  std::string s;
  // A short string's own room needs no list (and taking one would make the
  // list's room for nothing when it is empty).
  if (bytes <= s.capacity()) return s;
  if (bytes <= kStartRoom) return Take(bytes);
  s.reserve(bytes);
  return s;
}

void KeptString::Give(std::string&& s) noexcept {
  // A string in its local room, or with more room than is worth keeping,
  // has nothing to offer the next request.
  if (s.capacity() <= std::string().capacity() || s.capacity() > kMaxKeptRoom) return;
  KeptList& l = List();
  std::lock_guard<std::mutex> g(l.lock);
  if (l.free.size() >= kMaxKept) return;
  try {
    if (l.free.capacity() == 0) l.free.reserve(kMaxKept);
    l.free.push_back(std::move(s));
  } catch (...) {
    // No room for the list: the string is simply freed.
  }
}

std::size_t KeptString::FreeCount() {
  KeptList& l = List();
  std::lock_guard<std::mutex> g(l.lock);
  return l.free.size();
}

}  // namespace engine
