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
    // The last rooms given back are looked at, newest first, for one that
    // holds the text. A room too small for it stays on the list: filling it
    // would free it, and the list would lose it to a text it never fitted.
    const std::size_t n = l.free.size();
    for (std::size_t i = n; i > 0 && i + kLookBack > n; --i) {
      std::string& room = l.free[i - 1];
      if (room.capacity() < bytes) continue;
      std::string s = std::move(room);
      if (i != n) room = std::move(l.free.back());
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
  // A string with less room than a new one starts with, or more than is
  // worth keeping, has nothing to offer the next request: a short room
  // handed out would grow (and be freed) as soon as a name is written to it.
  if (s.capacity() < kStartRoom || s.capacity() > kMaxKeptRoom) return;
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
