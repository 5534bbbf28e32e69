#pragma once
// The Android runtime's static fields, as the client reads them through the
// runtime's native interface (a class by its JNI name, a field by name and
// type signature). No Android runtime runs under this build: the fields hold
// what the device profile sets (the API level as "android/os/Build$VERSION"
// "SDK_INT"), and an unknown class or field reads as absent.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class AndroidJNI {
 public:
  // The int field ("I" signature); nullopt for an unknown class, field or signature.
  static std::optional<int> GetStaticIntField(std::string_view className, std::string_view field,
                                              std::string_view signature = "I");
  static void SetStaticIntField(std::string_view className, std::string_view field, int value);
  static void ClearStaticIntField(std::string_view className, std::string_view field);
};

}  // namespace engine
