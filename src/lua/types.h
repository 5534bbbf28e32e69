#pragma once
// Shared pieces of the script runtime: the per-state core that references
// point at, the userdata box that carries a native object into scripts, and
// the class records of the binding layer.
#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/objects/object.h"

namespace lua {

class State;
struct ClassInfo;
struct FunctionSet;

// Raised by native code called from scripts; the binding layer turns it (and
// any other std::exception) into a script error at the boundary.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Outlives the lua_State: references keep it alive and read "not alive" once
// the state has been closed (L becomes null).
struct StateCore {
  lua_State* L = nullptr;
  State* owner = nullptr;
  std::weak_ptr<StateCore> self;
  int ref_count = 0;              // live registry references held by native code
  std::uint64_t lua_allocs = 0;   // allocations made by Lua's own allocator
  int traceback_ref = LUA_NOREF;  // message handler used by every protected call
  int int64_new_ref = LUA_NOREF;  // function(unsigned) -> fresh int64/uint64 cdata
  int int64_kind_ref = LUA_NOREF; // function(v) -> 0 (other), 1 (int64), 2 (uint64)
  int gettable_ref = LUA_NOREF;   // function(t, k) return t[k] end, for protected lookups
  // The depth of native calls into the scripts (detail::script_calls) at
  // which the traceback handler last started, and at which it last met a
  // full stack; -1 for none. A failed call reads and clears them: LuaJIT
  // reports a stack that ran out as an error in error handling, without
  // the handler ever running or with its traceback cut short.
  // handlers_running counts the handlers running now: a call that fails
  // while one runs fails for its error, not for the stack.
  int handler_ran_at = -1;
  int handler_overflow_at = -1;
  int handlers_running = 0;
  int boxes_ref = LUA_NOREF;      // weak table: object identity -> its box, so one object is one userdata
  // The boxes of engine objects that scripts borrow, held while the object
  // lives (swept of the dead now and then), so that a script that reaches the
  // same objects every frame gets the same boxes rather than new ones after
  // each collection; kept_made counts the boxes put there since the last
  // sweep, kept_live how many the last sweep left.
  int kept_boxes_ref = LUA_NOREF;
  int kept_made = 0;
  int kept_live = 0;
  // Binding records live as long as the core, so boxes and closures may
  // point at them until the very end of lua_close.
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<FunctionSet>> functions;
  ~StateCore();
};

// A state keeps the traceback handler in the first slot of its main thread's
// outermost frame, pushed at start-up and never popped: a call from native
// code while no script runs names it as its message handler instead of
// pushing one.
inline constexpr int kHandlerSlot = 1;

namespace detail {
// The C functions that scripts called and that run on this thread now,
// bound calls aside (their ScriptFaults::OnBehalf counts them; see
// AtOutermostFrame). Per thread, not per state: a state's frames run on the
// thread that drives it, and reaching a state's core from a C function
// would cost a library call.
inline constinit thread_local int native_frames = 0;
// The calls from native code into the scripts that run on this thread now,
// each inside the last (a script calls a binding, which calls a script back,
// which calls the binding again...). Each round holds native frames on the
// thread's stack, which nothing else limits.
inline constinit thread_local int script_calls = 0;
}  // namespace detail

// How deeply calls into the scripts may nest on one thread: one more is
// refused with a script error. Measured rounds: a list's fill that inits its
// list again holds 1.5 KB of the native stack a round (300 KB at the limit),
// an event whose listener invokes it again 340 bytes, Debug.Log of a value
// whose text logs it again about 8 KB (its line's buffer: the limit's rounds
// run in a 2 MB stack, not in 1 MB); so this many stay well under the main
// thread's 8 MB. Without a limit the list's cycle ran the stack out about
// 5,000 rounds deep, the log's sooner.
inline constexpr int kMaxNestedScriptCalls = 200;

// Counts one call from native code into the scripts for its whole run
// (every way out, an error unwinding through it among them, puts back the
// count it found); TooDeep() when it is one too many.
class ScriptCall {
 public:
  ScriptCall() noexcept : outer_(detail::script_calls) { detail::script_calls = outer_ + 1; }
  ~ScriptCall() { detail::script_calls = outer_; }
  ScriptCall(const ScriptCall&) = delete;
  ScriptCall& operator=(const ScriptCall&) = delete;
  bool TooDeep() const noexcept { return outer_ >= kMaxNestedScriptCalls; }

 private:
  int outer_;
};

// Counts a C function that scripts called (a metamethod, a finaliser, the
// loader, Debug.Log), for the whole of its run: while one runs, the main
// thread is inside a frame that is not its outermost one (that function's,
// or the one that resumed the coroutine it runs in), whose first slot is
// not the handler; on a script error LuaJIT would call whatever is there.
// The count falls on every way out, a script error among them: LuaJIT raises
// errors as exceptions that unwind native frames.
class NativeFrame {
 public:
  NativeFrame() noexcept { ++detail::native_frames; }
  ~NativeFrame() { --detail::native_frames; }
  NativeFrame(const NativeFrame&) = delete;
  NativeFrame& operator=(const NativeFrame&) = delete;
};

// The core of the state that owns L (the allocator's user data is the core).
inline StateCore* CoreOf(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return static_cast<StateCore*>(ud);
}

// One unique address per C++ type, used as the type's key in the registry.
template <class T>
struct TypeKey {
  static inline const char id = 0;
};
template <class T>
const void* KeyOf() {
  return &TypeKey<std::remove_cv_t<T>>::id;
}

struct ClassInfo {
  std::string name;          // script name, e.g. "ClientFramework.LuaHelper"
  const void* key = nullptr; // KeyOf<T>()
  struct BaseLink {
    const ClassInfo* base;
    void* (*up)(void*);      // pointer to this class -> pointer to base
  };
  std::vector<BaseLink> bases;
  // Classes that declared this one as a base: they see members bound here
  // later through their lookup chains, and its properties switch their
  // instance lookup to the property-aware form.
  std::vector<ClassInfo*> derived;
  // False while the class is known only as the base of another (its script
  // name comes when it is bound); objects of such a class are not pushed.
  bool bound = false;
  bool has_properties = false;
  int metatable_ref = LUA_NOREF;
  int methods_ref = LUA_NOREF;
  int getters_ref = LUA_NOREF;
  int setters_ref = LUA_NOREF;
  int class_ref = LUA_NOREF;           // the class table (statics, constructor, enums)
  int static_getters_ref = LUA_NOREF;
  int static_setters_ref = LUA_NOREF;
  // The instance properties that can be read, in the order they were bound:
  // what tostring of a value of the class shows.
  std::vector<std::string> fields;
  // The engine object behind a pointer to this class; null for a class that
  // is no engine object.
  engine::Object* (*as_object)(void*) = nullptr;
};

// Casts an object of class `from` to the class with `key`; nullptr when that
// class is not `from` or one of its bases. `exact` tells whether no walk was needed.
void* CastTo(const ClassInfo* from, void* p, const void* key, bool* exact = nullptr);

// The userdata payload of every native object in a script. Engine objects
// carry their lifetime block, so a destroyed object reads as absent.
struct Box {
  static constexpr std::uint32_t kMagic = 0x5a514f42;  // "ZQOB"
  std::uint32_t magic = kMagic;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;       // the object as a pointer to class cls
  void* identity = nullptr;  // the most-derived object, for ==
  std::shared_ptr<engine::Lifetime> life;
  void (*deleter)(void*) = nullptr;  // set when the script owns the object
  // Set when the script shares the object with native code: its share of
  // the ownership, let go with the box.
  std::shared_ptr<void> owner;

  bool alive() const noexcept { return ptr && (!life || life->alive); }
};

namespace detail {
inline std::uint64_t g_objects_made = 0;
inline std::atomic<std::int64_t> g_heap_bytes{0};
}
// The bytes the script heaps of every state hold now (what their
// allocator was asked for).
inline std::int64_t ScriptHeapBytes() { return detail::g_heap_bytes.load(std::memory_order_relaxed); }
// The script objects the binding layer has made so far, in every state:
// boxes of native objects and values, tables of results. Each is a script
// heap allocation; a frame that makes none hands scripts nothing new.
inline std::uint64_t ObjectsMade() { return detail::g_objects_made; }

// A small plain value the script owns (a vector, a colour, a rotation) is
// kept in its box's own userdata, right after the box, instead of on the
// C++ heap: a script that makes such values every frame allocates nothing
// there. At most this many bytes.
inline constexpr std::size_t kInlineValueMax = 64;

// The box at idx, or nullptr when the value is not one of ours.
inline Box* ToBox(lua_State* L, int idx) {
  // Only a full userdata of our sizes passes both tests: lua_objlen is 0 for
  // a light userdata, and lua_touserdata is null for strings and tables.
  const std::size_t n = lua_objlen(L, idx);
  if (n < sizeof(Box) || n > sizeof(Box) + kInlineValueMax) return nullptr;
  auto* b = static_cast<Box*>(lua_touserdata(L, idx));
  return b && b->magic == Box::kMagic ? b : nullptr;
}

// Pushes a box for p of class key (nil when the class is not bound, with an
// error logged). With an owner, the box shares the object's ownership.
void PushObject(lua_State* L, const void* key, const void* dyn_type, void* dyn_ptr, void* p,
                std::shared_ptr<engine::Lifetime> life, void (*deleter)(void*),
                std::shared_ptr<void> owner = nullptr);
// The shared ownership of a box's object: the box's own share, or, for an
// object the script owns alone, that ownership turned into a share (the
// object then lives as long as the box or native code holds it). Null for
// an object the script only borrows and for a value kept inside its box.
std::shared_ptr<void> ShareObject(Box* b);
// Pushes the box of p, of class key exactly, when the script owns or shares
// p through it (it made the object, or was handed it to keep), and returns
// true; pushes nothing and returns false otherwise.
bool PushHeldObject(lua_State* L, const void* key, void* p);
// Pushes a new box of class key with `size` bytes of storage inside it and
// returns that storage, where the caller constructs the value before any
// script runs (nil and nullptr when the class is not bound, with an error
// logged). The storage is never deleted: only trivially destructible values.
void* PushInlineObject(lua_State* L, const void* key, std::size_t size);

// Tells the collector that a box just handed out stands for `bytes` of
// native memory besides itself: a collection step as large as that many
// bytes of script values would bring (nothing below a few pages, where the
// box's own allocation paces it well enough). Finalizers may run, as on any
// allocation.
void NoteNativeBytes(lua_State* L, std::size_t bytes);

// Boxed 64-bit integers (LuaJIT cdata int64_t / uint64_t).
void PushBoxedInt64(lua_State* L, std::uint64_t bits, bool is_unsigned);
// 0 when the value at idx is not a boxed 64-bit integer, 1 for int64, 2 for uint64.
int BoxedInt64Kind(lua_State* L, int idx);
std::uint64_t ReadBoxedInt64(lua_State* L, int idx);

constexpr int kCData = 10;  // lua_type of LuaJIT cdata

}  // namespace lua
