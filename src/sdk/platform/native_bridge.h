#pragma once
// The engine's bridge to the platform's native classes, as the SDK layer
// uses it: an object of the native side is called by method name with boxed
// arguments (32- and 64-bit integers, booleans, texts) and may answer a
// text. Where the objects come from is a provider that the platform fills:
// on a device, its classes and the game's activity; in this build, the
// stand-ins of the native SDKs. Without a provider, or when the provider has
// none, a native call fails with std::runtime_error. Main thread.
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
  // A method the object lacks throws std::runtime_error.
  virtual std::optional<std::string> Call(std::string_view method, const NativeArgs& args) = 0;
  // An integer field of the object (the package information's "versionCode").
  virtual std::int32_t GetIntField(std::string_view field);
};

class NativeBridge {
 public:
  // A class's static object field ("currentActivity", "instance_push"); null
  // when the class or the field does not exist.
  using Provider = std::function<NativeObject*(std::string_view className, std::string_view field)>;
  static void SetProvider(Provider provider);
  // The static object field, or std::runtime_error when there is none.
  static NativeObject& GetStatic(std::string_view className, std::string_view field);
  static bool HasProvider();
};

}  // namespace sdk
