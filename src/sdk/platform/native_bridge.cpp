#include "sdk/platform/native_bridge.h"

#include <stdexcept>
#include <utility>

namespace sdk {
namespace {
NativeBridge::Provider& P() {
  static NativeBridge::Provider p;
  return p;
}
}  // namespace

std::string NativeArgText(const NativeArg& a) {
  if (const auto* s = std::get_if<std::string>(&a)) return *s;
  if (const auto* b = std::get_if<bool>(&a)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int32_t>(&a)) return std::to_string(*i);
  return std::to_string(std::get<std::int64_t>(a));
}

std::int32_t NativeObject::GetIntField(std::string_view field) {
  throw std::runtime_error("the native object has no field " + std::string(field));
}

void NativeBridge::SetProvider(Provider provider) { P() = std::move(provider); }
bool NativeBridge::HasProvider() { return static_cast<bool>(P()); }

NativeObject& NativeBridge::GetStatic(std::string_view className, std::string_view field) {
  NativeObject* o = P() ? P()(className, field) : nullptr;
  if (!o) throw std::runtime_error("no native class " + std::string(className) + " with " + std::string(field));
  return *o;
}

}  // namespace sdk
