#pragma once
// Listener lists of widget events. Two kinds of listener are kept apart:
// persistent ones, which belong to the widget's own setup (carried by its
// template and copied with it), and run-time ones that code adds;
// RemoveAllListeners removes only the run-time ones. Persistent listeners are
// called first, then run-time ones, each kind in the order it was added.
//
// Invoke allocates nothing and tolerates listeners that add or remove
// listeners (of this event) while it runs: a listener removed during an
// Invoke is not called afterwards in it; one added during an Invoke is first
// called by the next Invoke.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  Event() = default;
  // Copying an event copies its persistent listeners only: run-time listeners
  // belong to whoever added them, not to the copy.
  Event(const Event& o) { CopyPersistentFrom(o); }
  Event& operator=(const Event& o) {
    if (this != &o) {
      Clear();
      CopyPersistentFrom(o);
    }
    return *this;
  }
  Event(Event&&) = delete;
  Event& operator=(Event&&) = delete;
  // A listener may destroy the event's owner (and so the event) while it
  // runs: every Invoke on the stack learns of it and returns at once.
  ~Event() {
    for (InvokeFrame* f = frames_; f; f = f->prev) f->dead = true;
  }

  ListenerId AddListener(Fn fn) { return Add(std::move(fn), false); }
  ListenerId AddPersistentListener(Fn fn) { return Add(std::move(fn), true); }

  // Removes one listener (run-time or persistent); false when the id is unknown.
  bool RemoveListener(ListenerId id) {
    for (auto* list : {&entries_, &pending_}) {
      for (auto& e : *list) {
        if (e.id == id && !e.removed) {
          Drop(e);
          return true;
        }
      }
    }
    return false;
  }

  void RemoveAllListeners() { RemoveWhere(false); }
  void RemoveAllPersistentListeners() { RemoveWhere(true); }
  // Removes every listener of both kinds.
  void Clear() {
    RemoveWhere(false);
    RemoveWhere(true);
  }

  // Whether the listener of that id is still held.
  bool Contains(ListenerId id) const {
    for (const auto* list : {&entries_, &pending_})
      for (const auto& e : *list)
        if (e.id == id && !e.removed) return true;
    return false;
  }

  int GetPersistentEventCount() const { return Count(true); }
  int GetRuntimeEventCount() const { return Count(false); }
  int ListenerCount() const { return Count(true) + Count(false); }

  void Invoke(Args... args) {
    InvokeFrame frame{false, frames_};
    frames_ = &frame;
    ++depth_;
    struct Guard {
      Event* e;
      InvokeFrame* f;
      ~Guard() {
        if (f->dead) return;  // the event is gone: touch nothing of it
        e->frames_ = f->prev;
        if (--e->depth_ == 0) e->Settle();
      }
    } guard{this, &frame};
    // Entries are not moved while this loop runs: additions wait in pending_
    // and removals only mark, so the callable being run stays in place.
    const std::size_t n = entries_.size();
    for (int pass = 0; pass < 2; ++pass) {
      const bool persistent = pass == 0;
      for (std::size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.removed || e.persistent != persistent) continue;
        e.fn(args...);
        if (frame.dead) return;
      }
    }
  }

  void CopyPersistentFrom(const Event& o) {
    for (const auto* list : {&o.entries_, &o.pending_}) {
      for (const auto& e : *list) {
        if (e.persistent && !e.removed) Add(e.fn, true);
      }
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Fn fn;
    bool persistent;
    bool removed;
  };

  static ListenerId NextId() {
    static ListenerId next = 0;
    return ++next;
  }

  ListenerId Add(Fn fn, bool persistent) {
    const ListenerId id = NextId();
    if (!fn) return id;  // nothing to call; the id is still unique
    (depth_ > 0 ? pending_ : entries_).push_back(Entry{id, std::move(fn), persistent, false});
    return id;
  }

  void Drop(Entry& e) {
    e.removed = true;
    if (depth_ == 0) Settle();  // else the outermost Invoke compacts
  }

  void RemoveWhere(bool persistent) {
    bool any = false;
    for (auto* list : {&entries_, &pending_}) {
      for (auto& e : *list) {
        if (!e.removed && e.persistent == persistent) {
          e.removed = true;
          any = true;
        }
      }
    }
    if (!any) return;
    if (depth_ == 0) Settle();  // else the outermost Invoke compacts
  }

  int Count(bool persistent) const {
    int c = 0;
    for (const auto* list : {&entries_, &pending_}) {
      for (const auto& e : *list) c += (!e.removed && e.persistent == persistent) ? 1 : 0;
    }
    return c;
  }

  // Compacts removed entries and takes in listeners added during an Invoke.
  void Settle() {
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    for (auto& e : pending_) {
      if (!e.removed) entries_.push_back(std::move(e));
    }
    pending_.clear();
  }

  struct InvokeFrame {
    bool dead;
    InvokeFrame* prev;
  };

  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  InvokeFrame* frames_ = nullptr;
  int depth_ = 0;
};

}  // namespace engine
