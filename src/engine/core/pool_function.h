#pragma once
// A callable whose target lives in a block of the callbacks' engine::BlockPool
// in place of the heap: for callbacks made and dropped per request whose
// captures (names, other callbacks, shared pointers) do not fit
// std::function's local room. It has std::function's value semantics: a copy
// copies the target (into a block of its own), a move hands the block over,
// and calling an empty one throws std::bad_function_call. Once a request of
// a kind has run, making the same kind again takes its blocks from the lists.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/block_pool.h"

namespace engine {

// The blocks of pooled callables and of the callback lists made of them
// (Take and Give for engine::PoolAllocator).
struct CallbackBlocks : BlockPoolOf<CallbackBlocks> {};

template <class Sig>
class PoolFunction;

namespace detail {
template <class T>
struct IsNullableCallable : std::bool_constant<std::is_pointer_v<T> || std::is_member_pointer_v<T>> {};
template <class S>
struct IsNullableCallable<std::function<S>> : std::true_type {};
template <class S>
struct IsNullableCallable<PoolFunction<S>> : std::true_type {};
}  // namespace detail

template <class R, class... Args>
class PoolFunction<R(Args...)> {
 public:
  PoolFunction() noexcept = default;
  PoolFunction(std::nullptr_t) noexcept {}  // NOLINT: as std::function
  template <class F, class D = std::decay_t<F>,
            // std::conjunction stops at the first false test, so a PoolFunction's own copy
            // never asks whether PoolFunction is copy constructible while it is being declared.
            class = std::enable_if_t<std::conjunction_v<std::negation<std::is_same<D, PoolFunction>>,
                                                        std::is_copy_constructible<D>,
                                                        std::is_invocable_r<R, D&, Args...>>>>
  PoolFunction(F&& f) {  // NOLINT: implicit from any callable, as std::function
    static_assert(alignof(D) <= alignof(std::max_align_t), "the pool's blocks are max_align_t aligned");
    if constexpr (detail::IsNullableCallable<D>::value)
      if (!f) return;
    void* block = CallbackBlocks::Take(sizeof(D));
    try {
      target_ = ::new (block) D(std::forward<F>(f));
    } catch (...) {
      CallbackBlocks::Give(block, sizeof(D));
      throw;
    }
    ops_ = &kOps<D>;
  }
  PoolFunction(const PoolFunction& o) {
    if (o.ops_) {
      target_ = o.ops_->clone(o.target_);
      ops_ = o.ops_;
    }
  }
  PoolFunction(PoolFunction&& o) noexcept
      : ops_(std::exchange(o.ops_, nullptr)), target_(std::exchange(o.target_, nullptr)) {}
  PoolFunction& operator=(const PoolFunction& o) {
    if (this != &o) {
      PoolFunction copy(o);
      swap(copy);
    }
    return *this;
  }
  PoolFunction& operator=(PoolFunction&& o) noexcept {
    PoolFunction taken(std::move(o));
    swap(taken);
    return *this;
  }
  PoolFunction& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PoolFunction> &&
                                              std::is_constructible_v<PoolFunction, F&&>>>
  PoolFunction& operator=(F&& f) {
    PoolFunction made(std::forward<F>(f));
    swap(made);
    return *this;
  }
  ~PoolFunction() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }
  friend bool operator==(const PoolFunction& f, std::nullptr_t) noexcept { return !f; }

  // The target is called as a modifiable lvalue, as std::function does.
  R operator()(Args... args) const {
    if (!ops_) throw std::bad_function_call();
    return ops_->call(target_, std::forward<Args>(args)...);
  }

  void swap(PoolFunction& o) noexcept {
    std::swap(ops_, o.ops_);
    std::swap(target_, o.target_);
  }
  void reset() noexcept {
    if (!ops_) return;
    ops_->destroy(target_);
    ops_ = nullptr;
    target_ = nullptr;
  }

 private:
  struct Ops {
    R (*call)(void*, Args&&...);
    void* (*clone)(const void*);
    void (*destroy)(void*) noexcept;
  };
  template <class D>
  static R Call(void* t, Args&&... args) {
    if constexpr (std::is_void_v<R>)
      std::invoke(*static_cast<D*>(t), std::forward<Args>(args)...);
    else
      return std::invoke(*static_cast<D*>(t), std::forward<Args>(args)...);
  }
  template <class D>
  static void* Clone(const void* t) {
    void* block = CallbackBlocks::Take(sizeof(D));
    try {
      return ::new (block) D(*static_cast<const D*>(t));
    } catch (...) {
      CallbackBlocks::Give(block, sizeof(D));
      throw;
    }
  }
  template <class D>
  static void Destroy(void* t) noexcept {
    static_cast<D*>(t)->~D();
    CallbackBlocks::Give(t, sizeof(D));
  }
  template <class D>
  static constexpr Ops kOps{&Call<D>, &Clone<D>, &Destroy<D>};

  const Ops* ops_ = nullptr;
  void* target_ = nullptr;
};

}  // namespace engine
