#pragma once
// Base of everything the engine owns (game objects and components) and the
// handle type that client code keeps to them. A handle tests false once its
// object has been destroyed, the way the client's existence tests expect.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/core/block_pool.h"
#include "engine/core/pool_allocator.h"

namespace engine {

class GameObject;
class Transform;
class Template;

// Shared by an object and every handle to it; outlives the object.
struct Lifetime {
  bool alive = true;
};

namespace detail {
// The engine objects' free lists by size (see Object::operator new).
struct ObjectBlocks : BlockPoolOf<ObjectBlocks> {};

// The room of an engine object's own small lists (a game object's
// components, a transform's children), which grow as the object is built:
// from the engine objects' free lists too, so that the lists of destroyed
// objects serve the next ones.
template <class T>
using ObjectAllocator = PoolAllocator<T, ObjectBlocks>;

// Counts every rename of a game object or an asset: names copied out hold
// while it stays the same.
inline std::uint64_t nameEpoch = 0;
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Engine objects are made and destroyed all the time (every instantiation,
  // AddComponent and GameObject.New), so their memory comes from free lists
  // by size (engine::BlockPool): a destroyed object's block serves the next
  // object of its size class. Deletion goes through the virtual destructor,
  // which hands the most derived type's size back to its own list. Handles
  // never reach an object through its memory once it is destroyed: they
  // read the separate lifetime block, which stays until the last handle goes.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes) noexcept;
  // Kinds aligned beyond the pool's blocks keep the heap's aligned memory.
  static void* operator new(std::size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
  static void operator delete(void* block, std::size_t bytes, std::align_val_t align) noexcept {
    // The unsized form: clang declares the sized aligned one only with -fsized-deallocation.
    static_cast<void>(bytes);
    ::operator delete(block, align);
  }

  // Unique for the life of the process; never reused.
  std::int64_t GetInstanceID() const noexcept { return id_; }
  bool IsAlive() const noexcept { return life_->alive; }
  const std::shared_ptr<Lifetime>& lifetime() const noexcept { return life_; }

  // Destroys a game object (with its children and components) or a
  // component at the end of the frame, or once `delay` seconds of scaled
  // time have passed. Null or already destroyed objects are ignored.
  static void Destroy(Object* obj, float delay = 0.0f);
  // Destroys at once: OnDisable and OnDestroy run before this returns and
  // handles read absent; the memory goes at the next safe point.
  static void DestroyImmediate(Object* obj);
  // Keeps a root object (or a component's root object) across single scene loads.
  static void DontDestroyOnLoad(Object* obj);
  // A copy of a live object tree with its components. With a parent, the
  // copy keeps the original's local values unless worldPositionStays.
  static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                 bool worldPositionStays = false);
  static GameObject* Instantiate(const Template& prototype, Transform* parent = nullptr);

 protected:
  // Called by the engine when the object is really destroyed (at the end of
  // the frame for Destroy, at once for DestroyImmediate); handles read absent
  // from then on, even before the memory goes away.
  void MarkDestroyed() noexcept { life_->alive = false; }

 private:
  std::int64_t id_;
  std::shared_ptr<Lifetime> life_;
};

namespace detail {
// Blocks waiting on the engine objects' free lists and on the lifetime
// blocks' free lists now (inspection, tests).
std::size_t ObjectFreeBlocks();
std::size_t LifetimeFreeBlocks();
}  // namespace detail

// A handle to an engine object: copying it allocates nothing (it shares the
// object's lifetime block) and it reads null once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Object*>(p)->lifetime();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) noexcept : ptr_(o.raw()), life_(o.life()) {}

  explicit operator bool() const noexcept { return ptr_ && life_ && life_->alive; }
  T* get() const noexcept { return *this ? ptr_ : nullptr; }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }

  // The pointer as stored, whether or not the object still lives; only for
  // identity comparisons and conversions.
  T* raw() const noexcept { return ptr_; }
  const std::shared_ptr<Lifetime>& life() const noexcept { return life_; }
  void reset() noexcept { ptr_ = nullptr; life_.reset(); }

  // A destroyed object compares equal to null, as the engine's test does.
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a; }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
    if (!a || !b) return !a && !b;
    return static_cast<const void*>(a.ptr_) == static_cast<const void*>(b.raw());
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Lifetime> life_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace engine
