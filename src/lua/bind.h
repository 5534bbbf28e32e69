#pragma once
// The binding layer: native classes, functions, properties and enums made
// visible to scripts under dotted names.
//
//   lua::Class<Foo>(state, "ClientFramework.Foo")
//       .Base<Bar>()                              // Foo sees Bar's members, bound before or after
//       .Constructor<int, std::string>()          // Foo.New(1, "a") or Foo(1, "a"); script-owned
//       .Method("Add", &Foo::AddInt)              // obj:Add(1)
//       .Method("Add", &Foo::AddText)             // same name again: an overload
//       .Method("Twice", [](Foo& f, int x) { return 2 * x; })
//       .Static("Make", &Foo::Make)               // Foo.Make()
//       .Property("value", &Foo::GetValue, &Foo::SetValue)
//       .Property("count", &Foo::count)           // data member, read/write
//       .WriteOnlyProperty("secret", &Foo::SetSecret)  // scripts set it, reading gives nil
//       .StaticProperty("limit", &Foo::limit)     // class-wide variable
//       .Enum("Kind", {{"A", 0}, {"B", 1}});      // Foo.Kind.A
//
// Overloads are chosen by argument count and by how well each argument fits
// (see Convert<T>::Score); when none fits the call raises
// "invalid arguments to method: Class.Method".
//
// Engine objects (engine::Object subclasses) are held by their lifetime: a
// destroyed object reads as absent. Scripts test it with IsNull(obj), which is
// true for nil and for destroyed objects; a method call or property access
// on a destroyed object raises "attempt to use a destroyed Class (Class.Member)".
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/script_faults.h"
#include "lua/stack.h"

namespace lua {

// One callable of an overload set.
struct Overload {
  int min_args = 0;  // script arguments, self included for methods
  int max_args = 0;
  int (*score)(lua_State* L, int nargs) = nullptr;
  // Returns the number of results, or -1 with an error message pushed.
  int (*invoke)(lua_State* L, void* fn) = nullptr;
  // The same, checking the arguments on the way (the path of a function with
  // a single overload); -2 with nothing pushed when they do not fit.
  int (*invoke_checked)(lua_State* L, void* fn) = nullptr;
  // A lua_CFunction for the set while this is its only overload (upvalue 1:
  // the FunctionSet, upvalue 2: `fn`), skipping the overload dispatch.
  lua_CFunction direct = nullptr;
  void* fn = nullptr;
  void (*destroy)(void*) = nullptr;
};

struct FunctionSet {
  std::string name;      // "Class.Method", used in error texts
  const ClassInfo* owner = nullptr;
  bool is_method = false;  // first argument is the object
  std::vector<Overload> overloads;
  ~FunctionSet();
};

// Raises "invalid arguments to method: ..." (or the destroyed-object error).
int RaiseNoMatch(lua_State* L, const FunctionSet* fs);

// Logs, the first time in the process that a script calls the stub
// `qualified` ("Class.Method"), that the call has no effect.
void NoteStubCall(const std::string& qualified);

namespace detail {

// ---- argument handling ---------------------------------------------------------

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class A>
struct Arg {
  using D = std::remove_cv_t<std::remove_reference_t<A>>;
  static constexpr bool kByPointer = !Convertible<D> && std::is_class_v<D>;
  using Stored = std::conditional_t<kByPointer, D*, D>;
  static constexpr bool kOptional = IsOptional<D>::value;

  static int Score(lua_State* L, int idx) {
    if constexpr (kByPointer) return ObjectScore<D>(L, idx, false);
    else return Convert<D>::Score(L, idx);
  }
  static Stored Get(lua_State* L, int idx) {
    if constexpr (kByPointer) return ToObject<D>(L, idx);
    else return Convert<D>::Get(L, idx);
  }
  // True (with out set) exactly when Score is positive; out is what Get gives.
  static bool Read(lua_State* L, int idx, Stored& out) {
    if constexpr (kByPointer) return (out = ToObject<D>(L, idx)) != nullptr;
    else return ReadValue(L, idx, out);
  }
  static decltype(auto) Pass(Stored& s) {
    if constexpr (kByPointer) return static_cast<D&>(*s);
    else return static_cast<D&>(s);
  }
};

template <class... A>
constexpr int CountTrailingOptional() {
  constexpr bool opt[] = {Arg<A>::kOptional..., false};
  int n = 0;
  for (int i = static_cast<int>(sizeof...(A)) - 1; i >= 0 && opt[i]; --i) ++n;
  return n;
}

template <class... A, std::size_t... I>
int ScoreArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
  int total = 0;
  bool ok = true;
  (void)std::initializer_list<int>{(ok && [&] {
     const int s = Arg<A>::Score(L, first + static_cast<int>(I));
     if (s == 0) ok = false;
     total += s;
     return 0;
   }(), 0)...};
  return ok ? total + 1 : 0;
}

// A result kept inside its box (see kInlineValueMax).
template <class D>
inline constexpr bool kInlineValue = std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D> &&
                                     sizeof(D) <= kInlineValueMax && alignof(D) <= alignof(std::max_align_t) / 2;

template <class R>
int PushResult(lua_State* L, R&& r) {
  using D = std::remove_cv_t<std::remove_reference_t<R>>;
  if constexpr (Convertible<D>) {
    Convert<D>::Push(L, r);
    return ResultCount<D>::value;
  } else if constexpr (std::is_lvalue_reference_v<R>) {
    PushBorrowed(L, &r);
    return 1;
  } else if constexpr (kInlineValue<D>) {
    if (void* at = PushInlineObject(L, KeyOf<D>(), sizeof(D))) new (at) D(std::forward<R>(r));
    return 1;
  } else {
    static_assert(std::is_class_v<D>, "unsupported result type");
    PushOwned(L, new D(std::forward<R>(r)));
    return 1;
  }
}

// Catches native exceptions so that no C++ frame is left when the script
// error is raised. The call serves the script: an error line the native
// code logs on the way is the script's, and a call into the scripts that it
// makes pushes its own message handler (see AtOutermostFrame).
template <class Body>
[[gnu::always_inline]] inline int Guard(lua_State* L, Body&& body) {
  try {
    const ScriptFaults::OnBehalf behalf;
    return body();
  } catch (const std::exception& e) {
    // Only native exceptions: a catch-all would also swallow the unwinding
    // of a script error raised below this frame.
    lua_pushstring(L, e.what());
  }
  return -1;
}

// A callable without state (a lambda without captures, possibly adapted to
// take the object first): the wrapper makes its own instead of fetching the
// stored one.
template <class F>
struct Stateless : std::bool_constant<std::is_empty_v<F> && std::is_default_constructible_v<F>> {};

template <class T, class F, class R, bool kByPtr, class... A>
struct SelfFirst {
  F f;
  R operator()(T& self, A... a) {
    if constexpr (kByPtr) return std::invoke(f, &self, std::forward<A>(a)...);
    else return std::invoke(f, self, std::forward<A>(a)...);
  }
};
template <class T, class F, class R, bool kByPtr, class... A>
struct Stateless<SelfFirst<T, F, R, kByPtr, A...>> : Stateless<F> {};

template <class F, class Self, class R, class... A>
struct Wrap {
  static constexpr bool kMethod = !std::is_void_v<Self>;
  using SelfPtr = std::conditional_t<kMethod, Self*, void*>;
  static constexpr int kSelf = kMethod ? 1 : 0;
  static constexpr int kArgs = static_cast<int>(sizeof...(A));
  // A plain function pointer is kept in `fn` itself; anything else on the heap.
  static constexpr bool kByValue = std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>;
  static F& Held(void*& fn) {
    if constexpr (kByValue) return reinterpret_cast<F&>(fn);
    else return *static_cast<F*>(fn);
  }

  static int Score(lua_State* L, int nargs) {
    int total = 1;
    if constexpr (kMethod) {
      const int s = ObjectScore<Self>(L, 1, false);
      if (!s) return 0;
      total += s;
    }
    // Arguments that were left out read as none (only trailing optionals may be).
    (void)nargs;
    const int a = ScoreArgs<A...>(L, 1 + kSelf, std::index_sequence_for<A...>{});
    return a ? total + a : 0;
  }

  static int Invoke(lua_State* L, void* fn) {
    SelfPtr self = nullptr;
    if constexpr (kMethod) self = ToObject<Self>(L, 1);
    return Guard(L, [&]() -> int { return Call(L, Held(fn), self, std::index_sequence_for<A...>{}); });
  }

  // Checks each argument and reads it in the same pass; -2 with nothing
  // pushed when one does not fit.
  static int InvokeChecked(lua_State* L, void* fn) {
    SelfPtr self = nullptr;
    if constexpr (kMethod) {
      self = ToObject<Self>(L, 1);
      if (!self) return -2;
    }
    return ReadAndCall(L, Held(fn), self, std::index_sequence_for<A...>{});
  }

  static int Direct(lua_State* L) {
    if constexpr (Stateless<F>::value) {
      return DirectWith(L, nullptr);
    } else {
      return DirectWith(L, lua_touserdata(L, lua_upvalueindex(2)));
    }
  }

  // A plain function pointer gets a C function of its own, from a small
  // table per signature whose entries find their pointer in a static slot,
  // so that a call need not fetch it from the closure. The same function
  // bound again (another state, another name) takes its slot again; past the
  // table's size the pointer is fetched from the closure as for any other.
  static constexpr std::size_t kSlots = 16;
  static inline void* slots_[kSlots] = {};
  template <std::size_t K>
  static int SlotDirect(lua_State* L) {
    return DirectWith(L, slots_[K]);
  }
  static lua_CFunction DirectFor(void* fn) {
    if constexpr (!kByValue) {
      return &Direct;
    } else {
      static constexpr auto kTable = []<std::size_t... K>(std::index_sequence<K...>) {
        return std::array<lua_CFunction, kSlots>{&SlotDirect<K>...};
      }(std::make_index_sequence<kSlots>{});
      for (std::size_t k = 0; k < kSlots; ++k) {
        if (slots_[k] == fn) return kTable[k];
        if (!slots_[k]) {
          slots_[k] = fn;
          return kTable[k];
        }
      }
      return &Direct;
    }
  }

  static int DirectWith(lua_State* L, [[maybe_unused]] void* fn) {
    const int n = lua_gettop(L);
    if (n >= kSelf + kArgs - CountTrailingOptional<A...>() && n <= kSelf + kArgs) {
      SelfPtr self = nullptr;
      int r = -2;
      if constexpr (kMethod) self = ToObject<Self>(L, 1);
      if (kMethod && !self) {
        r = -2;
      } else if constexpr (Stateless<F>::value) {
        F f{};
        r = ReadAndCall(L, f, self, std::index_sequence_for<A...>{});
      } else {
        r = ReadAndCall(L, Held(fn), self, std::index_sequence_for<A...>{});
      }
      if (r >= 0) return r;
      if (r == -1) return lua_error(L);  // message pushed by the wrapper, no native frame left
    }
    return RaiseNoMatch(L, static_cast<const FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1))));
  }

  template <std::size_t... I>
  [[gnu::always_inline]] static int ReadAndCall(lua_State* L, F& f, [[maybe_unused]] SelfPtr self,
                                                std::index_sequence<I...>) {
    std::tuple<typename Arg<A>::Stored...> args{};
    if (!(Arg<A>::Read(L, 1 + kSelf + static_cast<int>(I), std::get<I>(args)) && ...)) return -2;
    return Guard(L, [&]() -> int { return CallWith(L, f, self, args, std::index_sequence<I...>{}); });
  }

  template <class Tuple, std::size_t... I>
  static int CallWith(lua_State* L, F& f, [[maybe_unused]] SelfPtr self, Tuple& args, std::index_sequence<I...>) {
    if constexpr (kMethod) {
      if constexpr (std::is_void_v<R>) {
        std::invoke(f, *self, Arg<A>::Pass(std::get<I>(args))...);
        return 0;
      } else {
        return PushResult<R>(L, std::invoke(f, *self, Arg<A>::Pass(std::get<I>(args))...));
      }
    } else {
      if constexpr (std::is_void_v<R>) {
        std::invoke(f, Arg<A>::Pass(std::get<I>(args))...);
        return 0;
      } else {
        return PushResult<R>(L, std::invoke(f, Arg<A>::Pass(std::get<I>(args))...));
      }
    }
  }

  template <std::size_t... I>
  static int Call(lua_State* L, F& f, [[maybe_unused]] SelfPtr self, std::index_sequence<I...>) {
    std::tuple<typename Arg<A>::Stored...> args{Arg<A>::Get(L, 1 + kSelf + static_cast<int>(I))...};
    return CallWith(L, f, self, args, std::index_sequence<I...>{});
  }

  static Overload Make(F f) {
    Overload o;
    o.max_args = kSelf + kArgs;
    o.min_args = o.max_args - CountTrailingOptional<A...>();
    o.score = &Score;
    o.invoke = &Invoke;
    o.invoke_checked = &InvokeChecked;
    if constexpr (kByValue) {
      o.fn = reinterpret_cast<void*>(f);
      o.direct = DirectFor(o.fn);
    } else {
      o.direct = &Direct;
      o.fn = new F(std::move(f));
      o.destroy = [](void* p) { delete static_cast<F*>(p); };
    }
    return o;
  }
};

// ---- signatures of callables ------------------------------------------------------

template <class M>
struct MemberSig;
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...) const> : MemberSig<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...) noexcept> : MemberSig<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...) const noexcept> : MemberSig<R (C::*)(A...)> {};

// kMember: a member function pointer (called on the object); otherwise a
// function pointer or a functor (lambda) with the signature of its call operator.
template <class F, class Enable = void>
struct Sig : MemberSig<decltype(&F::operator())> {
  static constexpr bool kMember = false;
};
template <class F>
struct Sig<F, std::enable_if_t<std::is_member_function_pointer_v<F>>> : MemberSig<F> {
  static constexpr bool kMember = true;
};
template <class R, class... A>
struct Sig<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};

template <class F, class R, class Tuple>
struct StaticOf;
template <class F, class R, class... A>
struct StaticOf<F, R, std::tuple<A...>> {
  using W = Wrap<F, void, R, A...>;
};

// Methods: member function pointers, or callables whose first parameter is
// the object (T&, const T&, T*).
template <class T, class F, class R, class Tuple>
struct MethodOf;
template <class T, class F, class R, class First, class... A>
struct MethodOf<T, F, R, std::tuple<First, A...>> {
  using Adapted = SelfFirst<T, F, R, std::is_pointer_v<First>, A...>;
  static Adapted Adapt(F f) { return Adapted{std::move(f)}; }
  using W = Wrap<Adapted, T, R, A...>;
};

template <class T, class F>
Overload MakeMethod(F f) {
  using S = Sig<std::decay_t<F>>;
  if constexpr (S::kMember) {
    return [&]<class... A>(std::tuple<A...>*) {
      return Wrap<std::decay_t<F>, T, typename S::Ret, A...>::Make(std::move(f));
    }(static_cast<typename S::Args*>(nullptr));
  } else {
    using M = MethodOf<T, std::decay_t<F>, typename S::Ret, typename S::Args>;
    return M::W::Make(M::Adapt(std::move(f)));
  }
}

template <class F>
Overload MakeStatic(F f) {
  using S = Sig<std::decay_t<F>>;
  return StaticOf<std::decay_t<F>, typename S::Ret, typename S::Args>::W::Make(std::move(f));
}

}  // namespace detail

// A result that hands the object to the script: it is deleted when collected.
// `bytes` is what the object holds beyond its small box (a texture's pixels,
// in memory and on the device): the collector is told of it as it would be
// of as many bytes of script values, so that a script that takes such
// objects again and again and drops them gives them back at the pace of
// what they hold, not only at the next full collection.
template <class T>
struct Owned {
  Owned(T* p = nullptr, std::size_t size = 0) : ptr(p), bytes(size) {}
  T* ptr;
  std::size_t bytes;
};
template <class T>
struct Convert<Owned<T>> {
  static void Push(lua_State* L, Owned<T> o) {
    PushOwned(L, o.ptr);
    if (o.ptr && o.bytes) NoteNativeBytes(L, o.bytes);
  }
};

// A vector's components as three results (x, y, z): plain numbers, so a
// getter a script calls every frame hands it nothing to collect.
template <class V>
std::tuple<float, float, float> Xyz(const V& v) {
  return {v.x, v.y, v.z};
}

namespace detail {
template <class T, class... A>
struct Ctor {
  static Owned<T> New(A... a) { return Owned<T>{new T(std::forward<A>(a)...)}; }
};

}  // namespace detail

// ---- registration (bind.cpp) ----------------------------------------------------------

// Creates (or finds) the nested global tables of a dotted name and leaves the
// last one on the stack.
void PushNamespace(lua_State* L, std::string_view dotted);

// Leaves the table that holds the last part of a dotted name on the stack (the
// globals for a name without a dot; the nested tables are created as needed)
// and returns that last part.
std::string_view PushOwnerTable(lua_State* L, std::string_view dotted);

// Adds an overload to the function `name` of the table at the top of the stack
// (a function set of the same owner gains an overload; one inherited from a
// base class is replaced).
void AddFunction(lua_State* L, const ClassInfo* owner, std::string_view qualified, std::string_view name,
                 bool is_method, Overload o);

class ClassBase {
 public:
  ClassBase(lua_State* L, std::string_view name, const void* key, const void* type_id);
  const ClassInfo& info() const { return *info_; }
  // Whether the class was bound before (this binding then adds to it).
  bool boundBefore() const { return bound_before_; }

 protected:
  void AddBase(const void* base_key, void* (*up)(void*));
  void AddMethod(std::string_view name, Overload o);
  void AddStatic(std::string_view name, Overload o);
  // Either accessor may be absent: no getter reads as nil, no setter refuses writes.
  void AddProperty(std::string_view name, const Overload* getter, const Overload* setter, bool is_static);
  void AddEnum(std::string_view name, std::initializer_list<std::pair<const char*, double>> values);
  void SetConstructor(Overload o);

  lua_State* L_;
  ClassInfo* info_;
  bool bound_before_ = false;
};

template <class T>
class Class : public ClassBase {
 public:
  Class(lua_State* L, std::string_view name) : ClassBase(L, name, KeyOf<T>(), &typeid(T)) {
    if constexpr (std::is_base_of_v<engine::Object, T>)
      info_->as_object = [](void* p) -> engine::Object* { return static_cast<T*>(p); };
  }
  template <class S>
  Class(S& state, std::string_view name) : Class(state.L(), name) {}

  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>, "not a base class");
    AddBase(KeyOf<B>(), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }
  template <class... A>
  Class& Constructor() {
    SetConstructor(detail::MakeStatic(&detail::Ctor<T, A...>::New));
    return *this;
  }
  template <class F>
  Class& Method(std::string_view name, F f) {
    AddMethod(name, detail::MakeMethod<T>(std::move(f)));
    return *this;
  }
  template <class F>
  Class& Static(std::string_view name, F f) {
    AddStatic(name, detail::MakeStatic(std::move(f)));
    return *this;
  }
  // Data member, read and write.
  template <class V, class C>
    requires(!std::is_function_v<V> && std::is_base_of_v<C, T>)
  Class& Property(std::string_view name, V C::*member) {
    Overload g = detail::MakeMethod<T>([member](const T& self) -> V { return self.*member; });
    Overload s = detail::MakeMethod<T>([member](T& self, V v) { self.*member = std::move(v); });
    AddProperty(name, &g, &s, false);
    return *this;
  }
  // Getter, and optionally a setter (read-only without).
  template <class G>
    requires(!std::is_member_object_pointer_v<G>)
  Class& Property(std::string_view name, G getter) {
    const Overload g = detail::MakeMethod<T>(std::move(getter));
    AddProperty(name, &g, nullptr, false);
    return *this;
  }
  template <class G, class S>
  Class& Property(std::string_view name, G getter, S setter) {
    const Overload g = detail::MakeMethod<T>(std::move(getter));
    const Overload s = detail::MakeMethod<T>(std::move(setter));
    AddProperty(name, &g, &s, false);
    return *this;
  }
  // A value scripts may hand in but never read back (a secret): reading the
  // property gives nil, as a name the class does not have.
  template <class S>
  Class& WriteOnlyProperty(std::string_view name, S setter) {
    const Overload s = detail::MakeMethod<T>(std::move(setter));
    AddProperty(name, nullptr, &s, false);
    return *this;
  }
  // Class-wide variable, read and write.
  template <class V>
  Class& StaticProperty(std::string_view name, V* var) {
    Overload g = detail::MakeStatic([var]() -> V { return *var; });
    Overload s = detail::MakeStatic([var](V v) { *var = std::move(v); });
    AddProperty(name, &g, &s, true);
    return *this;
  }
  template <class G>
  Class& StaticProperty(std::string_view name, G getter) {
    const Overload g = detail::MakeStatic(std::move(getter));
    AddProperty(name, &g, nullptr, true);
    return *this;
  }
  template <class G, class S>
  Class& StaticProperty(std::string_view name, G getter, S setter) {
    const Overload g = detail::MakeStatic(std::move(getter));
    const Overload s = detail::MakeStatic(std::move(setter));
    AddProperty(name, &g, &s, true);
    return *this;
  }
  Class& Enum(std::string_view name, std::initializer_list<std::pair<const char*, double>> values) {
    AddEnum(name, values);
    return *this;
  }
  // A static that scripts may call but that has no effect yet: it takes the
  // arguments A..., returns R{} and logs once per process that it did nothing.
  template <class R = void, class... A>
  Class& StaticStub(std::string_view name) {
    std::string qualified = info().name + "." + std::string(name);
    AddStatic(name, detail::MakeStatic([qualified = std::move(qualified)](A...) -> R {
      NoteStubCall(qualified);
      if constexpr (!std::is_void_v<R>) return R{};
    }));
    return *this;
  }
};

// A free function (or any callable) under a dotted global name, e.g. "Util.Clamp".
template <class F>
void Function(lua_State* L, std::string_view dotted, F f) {
  const std::string_view last = PushOwnerTable(L, dotted);
  AddFunction(L, nullptr, dotted, last, false, detail::MakeStatic(std::move(f)));
  lua_pop(L, 1);
}

// Installs the binding layer's globals (IsNull).
void RegisterBindingGlobals(lua_State* L);

// An enum table under a dotted global name: name -> value.
void Enum(lua_State* L, std::string_view dotted, std::initializer_list<std::pair<const char*, double>> values);

}  // namespace lua
