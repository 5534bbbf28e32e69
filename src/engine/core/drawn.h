#pragma once
// Fields that UI graphics are drawn from, marked so that every write to one
// moves a single count: a frame that sees the count where it left it knows
// no graphic can draw otherwise than it did, without reading any of them.
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {
// Counts every write to what UI graphics are drawn from (their marked
// fields, their materials and textures, the fonts and texture names they
// find); the UI's frame compares it to know whether any graphic may draw
// otherwise than in the last frame.
inline std::uint64_t drawnWrites = 0;
// Counts the marks of graphics' meshes dirty (Graphic::SetVerticesDirty):
// changes of what a mesh is made from that its graphic itself was told of
// and checks at its next build. Apart from drawnWrites, so that a frame in
// which only such marks and placements changed knows that no graphic's
// material, pictures or colour did.
inline std::uint64_t meshMarks = 0;
}  // namespace detail

// A value that UI graphics are drawn from: read as the value it holds, and
// every store into it (an assignment, or a write into its parts through
// edit()) moves detail::drawnWrites, whether or not the value changes.
template <class T>
class Drawn {
 public:
  Drawn() = default;
  Drawn(const T& v) : value_(v) {}  // NOLINT: stands in for a T
  Drawn(T&& v) : value_(std::move(v)) {}  // NOLINT
  // From whatever makes a T (a name for a string, a colour's parts).
  template <class... A>
    requires(sizeof...(A) > 1 && std::is_constructible_v<T, A...>)
  Drawn(A&&... a) : value_(std::forward<A>(a)...) {}
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Drawn> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             std::is_constructible_v<T, U>)
  explicit(!std::is_convertible_v<U, T>) Drawn(U&& u) : value_(std::forward<U>(u)) {}  // NOLINT
  Drawn(const Drawn& other) : value_(other.value_) {}
  Drawn(Drawn&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : value_(std::move(other.value_)) {}

  Drawn& operator=(const Drawn& other) {
    value_ = other.value_;
    ++detail::drawnWrites;
    return *this;
  }
  Drawn& operator=(Drawn&& other) noexcept(std::is_nothrow_move_assignable_v<T>) {
    value_ = std::move(other.value_);
    ++detail::drawnWrites;
    return *this;
  }
  // A T, or whatever a T takes (a name into a string, a float into an int);
  // a braced list makes a T first (through the assignments above).
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Drawn> && std::is_assignable_v<T&, U>)
  Drawn& operator=(U&& u) {
    value_ = std::forward<U>(u);
    ++detail::drawnWrites;
    return *this;
  }

  operator const T&() const noexcept { return value_; }  // NOLINT: read as the value
  const T& value() const noexcept { return value_; }
  const T* operator->() const noexcept { return &value_; }
  // The value for a write into its parts (`color.edit().a = 0.5f`): counted
  // as a write whatever is done with it.
  T& edit() noexcept {
    ++detail::drawnWrites;
    return value_;
  }

  // What the value converts to (a string's view, a pointer to a base).
  template <class U>
    requires(std::is_class_v<T> && !std::is_same_v<U, T> && !std::is_arithmetic_v<U> &&
             std::is_convertible_v<const T&, U>)
  operator U() const {  // NOLINT
    return value_;
  }
  // An enumeration's number, as static_cast gives it.
  template <class U>
    requires(std::is_enum_v<T> && std::is_arithmetic_v<U>)
  explicit operator U() const noexcept {
    return static_cast<U>(value_);
  }
  // A pointer's or a handle's test (numbers and flags convert as they are).
  explicit operator bool() const noexcept
    requires(std::is_class_v<T> && std::is_constructible_v<bool, const T&>)
  {
    return static_cast<bool>(value_);
  }

  // Comparisons the value's own templated operators would not see through
  // the conversion (numbers and enumerations compare as built-ins do).
  template <class D>
    requires(std::is_same_v<D, Drawn> && std::is_class_v<T> && std::equality_comparable<T>)
  friend bool operator==(const Drawn& a, const D& b) {
    return a.value_ == b.value_;
  }
  friend bool operator==(const Drawn& a, const T& b)
    requires(std::is_class_v<T> && std::equality_comparable<T>)
  {
    return a.value_ == b;
  }

 private:
  T value_{};
};

static_assert(sizeof(Drawn<std::uint64_t>) == sizeof(std::uint64_t), "a mark costs no room");

}  // namespace engine
