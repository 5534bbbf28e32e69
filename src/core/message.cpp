/*
 * Turns messages and their untyped bodies into text for logs and scripts, with "null" standing for
 * an absent body or type.
 */
#include "core/message.h"

#include <cstdint>
#include <sstream>

namespace core {

std::string BodyToString(const std::any& body) {
  // any_cast matches exact types without conversion: an int64 prints as a number, but an unsigned
  // int falls through to "(object)". An empty std::string stays empty, while a null char pointer
  // gives "null".
  if (!body.has_value()) return "null";
  if (const auto* s = std::any_cast<std::string>(&body)) return *s;
  if (const auto* c = std::any_cast<const char*>(&body)) return *c ? *c : "null";
  std::ostringstream o;
  if (const auto* i = std::any_cast<int>(&body)) {
    o << *i;
  } else if (const auto* l = std::any_cast<std::int64_t>(&body)) {
    o << *l;
  } else if (const auto* d = std::any_cast<double>(&body)) {
    o << *d;
  } else if (const auto* f = std::any_cast<float>(&body)) {
    o << *f;
  } else if (const auto* b = std::any_cast<bool>(&body)) {
    o << (*b ? "True" : "False");
  } else {
    o << "(object)";
  }
  return o.str();
}

std::string Message::ToString() const {
  std::string s = "Notification Name: " + name_;
  s += "\nBody:";
  s += BodyToString(body_);
  s += "\nType:";
  s += type_.empty() ? std::string("null") : type_;
  return s;
}

}  // namespace core
