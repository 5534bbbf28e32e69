#pragma once
// A std::string whose room comes from, and goes back to, a process-wide list
// of kept strings: for names built or held per request (lookup keys, names a
// waiting callback needs), so that once the requests of a kind have run the
// same requests find strings with room enough and allocate nothing. Strings
// with more than kMaxKeptRoom bytes of room are not kept, nor ones with less
// than a new string's kStartRoom, nor more than kMaxKept strings. Safe to use
// from any thread. Rooms here are alike (a name's or a key's) and handed out
// last in, first out (the newest of the last few that holds the text);
// buffers that grow to sizes of their own (a line's
// text) keep their room in engine::KeptRoom, which finds the smallest that fits.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class KeptString {
 public:
  static constexpr std::size_t kMaxKeptRoom = 1024;
  static constexpr std::size_t kMaxKept = 256;
  // The room a new string starts with.
  static constexpr std::size_t kStartRoom = 96;
  // How many of the last rooms given back a request looks at for one that
  // fits it.
  static constexpr std::size_t kLookBack = 8;

  KeptString() : s_(Take()) {}
  // Empty, with room for `bytes` (a key built from parts of known sizes).
  struct RoomFor {
    std::size_t bytes;
  };
  explicit KeptString(RoomFor room) : s_(Take(room.bytes)) {}
  explicit KeptString(std::string_view text) : s_(Take(text.size())) { s_.assign(text); }
  KeptString(const KeptString& o) : KeptString(std::string_view(o.s_)) {}
  KeptString(KeptString&& o) noexcept : s_(std::move(o.s_)) { o.s_.clear(); }
  KeptString& operator=(const KeptString& o) {
    if (this != &o) s_.assign(o.s_);
    return *this;
  }
  KeptString& operator=(KeptString&& o) noexcept {
    std::swap(s_, o.s_);
    o.s_.clear();
    return *this;
  }
  KeptString& operator=(std::string_view text) {
    s_.assign(text);
    return *this;
  }
  ~KeptString() { Give(std::move(s_)); }

  std::string& str() noexcept { return s_; }
  const std::string& str() const noexcept { return s_; }
  operator const std::string&() const noexcept { return s_; }  // NOLINT: reads as the string it holds
  std::string* operator->() noexcept { return &s_; }
  const std::string* operator->() const noexcept { return &s_; }

  // Strings waiting on the list now (inspection, tests).
  static std::size_t FreeCount();

  // The same rooms for plain strings kept elsewhere (an object's name): an
  // empty string with room for `bytes`, its own when that is enough, else a
  // kept one; and a copy of `text` in such a string. A string made so goes
  // back with GiveRoom when its owner goes (any string may: one that has no
  // room worth keeping is simply dropped).
  static std::string Room(std::size_t bytes);
  static std::string Copy(std::string_view text) {
    std::string s = Room(text.size());
    s.assign(text);
    return s;
  }
  static void GiveRoom(std::string&& s) noexcept { Give(std::move(s)); }

 private:
  // A kept room that holds `bytes`, else a new string with room for them
  // (at least kStartRoom).
  static std::string Take(std::size_t bytes = 0);
  static void Give(std::string&& s) noexcept;

  std::string s_;
};

}  // namespace engine
