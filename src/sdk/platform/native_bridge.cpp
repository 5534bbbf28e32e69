/*
 * Resolves native classes by name through one replaceable provider and turns what cannot be found
 * into std::runtime_error. The base methods of NativeObject do nothing but throw, so a subclass
 * overrides what it supports and falls back to the base for the rest.
 */
#include "sdk/platform/native_bridge.h"

#include <stdexcept>
#include <utility>

namespace sdk {
namespace {
// A function-local static is built at first use, so a provider can be set even while other globals
// are still being initialised.
NativeBridge::Provider& P() {
  static NativeBridge::Provider p;
  return p;
}
}  // namespace

std::string NativeArgText(const NativeArg& a) {
  if (const auto* s = std::get_if<std::string>(&a)) return *s;
  if (const auto* b = std::get_if<bool>(&a)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int32_t>(&a)) return std::to_string(*i);
  // The other three alternatives are ruled out by now, so std::get cannot throw. A new type in
  // NativeArg needs its own test above this line.
  return std::to_string(std::get<std::int64_t>(a));
}

std::optional<std::string> NativeObject::Call(std::string_view method, const NativeArgs&) {
  throw std::runtime_error("the native object has no method " + std::string(method));
}

NativeObject& NativeObject::CallObject(std::string_view method, const NativeArgs&) {
  throw std::runtime_error("the native object has no method " + std::string(method) + " that answers an object");
}

std::int32_t NativeObject::GetIntField(std::string_view field) {
  throw std::runtime_error("the native object has no field " + std::string(field));
}

NativeObject* NativeObject::GetObjectField(std::string_view field) {
  throw std::runtime_error("the native object has no field " + std::string(field));
}

void NativeBridge::SetProvider(Provider provider) { P() = std::move(provider); }
bool NativeBridge::HasProvider() { return static_cast<bool>(P()); }

NativeObject& NativeBridge::Class(std::string_view className) {
  // Calling an empty std::function would throw std::bad_function_call; the test leads that case to
  // the error below instead.
  NativeObject* c = P() ? P()(className) : nullptr;
  if (!c) throw std::runtime_error("no native class " + std::string(className));
  return *c;
}

NativeObject& NativeBridge::GetStatic(std::string_view className, std::string_view field) {
  // With the base behaviour an unknown field throws in this call already; null is left for a field
  // that exists but is unset.
  NativeObject* o = Class(className).GetObjectField(field);
  if (!o) throw std::runtime_error("no native class " + std::string(className) + " with " + std::string(field));
  return *o;
}

std::int32_t NativeBridge::GetStaticInt(std::string_view className, std::string_view field) {
  return Class(className).GetIntField(field);
}

}  // namespace sdk
