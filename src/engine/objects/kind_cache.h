#pragma once
// A component's cast to one of its bases, asked of its class once: a
// dynamic_cast walks the class's bases at every call, comparing type names
// where the classes' type records come from more than one shared object.
// Made in the place that asks (a few classes seen last), for the main thread.
#include <array>
#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace engine::detail {

template <class To>
class KindCache {
 public:
  template <class From>
  To* Cast(From* p) {
    static_assert(std::is_base_of_v<From, To> && std::is_polymorphic_v<From>);
    const std::type_info* type = &typeid(*p);
    for (const Seen& s : seen_)
      if (s.type == type) return s.is ? static_cast<To*>(p) : nullptr;
    To* to = dynamic_cast<To*>(p);
    seen_[next_] = {type, to != nullptr};
    next_ = (next_ + 1) % seen_.size();
    return to;
  }

 private:
  struct Seen {
    const std::type_info* type = nullptr;
    bool is = false;
  };
  std::array<Seen, 4> seen_{};
  std::size_t next_ = 0;
};

}  // namespace engine::detail
