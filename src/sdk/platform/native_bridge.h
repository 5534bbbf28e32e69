#pragma once
// The engine's bridge to the platform's native classes, as the SDK layer
// uses it: a class is found by its fully qualified name, its static fields
// read as objects or integers; an object of the native side is called by
// method name with boxed arguments (32- and 64-bit integers, booleans,
// texts) and may answer a text or an object, and its integer fields read.
// Where the classes come from is a provider that the platform fills: on a
// device, its classes and the game's activity; in this build, the stand-ins
// of the native SDKs. Without a provider, or when the provider has none, a
// native call fails with std::runtime_error. The provider owns every
// object it hands out. Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sdk {

using NativeArg = std::variant<std::int32_t, std::int64_t, bool, std::string>;
using NativeArgs = std::vector<NativeArg>;

// The text of an argument (a boolean as "true"/"false").
std::string NativeArgText(const NativeArg& a);

class NativeObject {
 public:
  virtual ~NativeObject() = default;
  // Calls the method; its text result, or nothing for a method without one.
  // A method the object lacks throws std::runtime_error (as do the others
  // for what the object lacks).
  virtual std::optional<std::string> Call(std::string_view method, const NativeArgs& args);
  // Calls a method that answers an object (never null).
  virtual NativeObject& CallObject(std::string_view method, const NativeArgs& args);
  // An integer field ("versionCode"; a class's static "GET_ACTIVITIES").
  virtual std::int32_t GetIntField(std::string_view field);
  // An object field (a class's static "currentActivity"); null when unset.
  virtual NativeObject* GetObjectField(std::string_view field);
};

class NativeBridge {
 public:
  // The class of that fully qualified name; null when there is none.
  using Provider = std::function<NativeObject*(std::string_view className)>;
  static void SetProvider(Provider provider);
  // The class, or std::runtime_error when there is none.
  static NativeObject& Class(std::string_view className);
  // A class's static object field ("currentActivity", "instance_xg"), or
  // std::runtime_error when the class or the field has none.
  static NativeObject& GetStatic(std::string_view className, std::string_view field);
  // A class's static integer field; std::runtime_error when there is none.
  static std::int32_t GetStaticInt(std::string_view className, std::string_view field);
  static bool HasProvider();
};

}  // namespace sdk
