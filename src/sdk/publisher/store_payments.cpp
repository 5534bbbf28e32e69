/*
 * Binds the store plug-in's C functions by name and wraps each in a call that passes optional
 * texts as C pointers and takes over the returned buffer. A call runs through Entry, which loads
 * the module when no handle is held yet and caches the addresses it finds, then through As, which
 * gives the address its signature. Purchase sits on top and marks a purchase as in flight through
 * class-wide flags; nothing here but ResetForTests clears them again. The flags and the cache have
 * no lock, so calls must stay on one thread.
 */
#include "sdk/publisher/store_payments.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>

#include "engine/core/debug.h"
#include "sdk/publisher/publisher_settings.h"

#ifndef ZQ_STORE_PLUGIN_DEFAULT
// With no slash in it, dlopen looks this name up in the library search path.
#define ZQ_STORE_PLUGIN_DEFAULT "libCL.so"
#endif

namespace sdk {

namespace {

struct Module {
  void* handle = nullptr;
  std::map<std::string, void*> entries;
};

Module& M() {
  static Module m;
  return m;
}

void* Entry(const char* name) {
  Module& m = M();
  if (auto it = m.entries.find(name); it != m.entries.end()) return it->second;
  if (!m.handle) {
    const std::string path = StorePayments::ModulePath();
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in the
    // middle of a purchase.
    m.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
      const char* why = ::dlerror();
      throw std::runtime_error("the store plug-in CL cannot be loaded from " + path + ": " + (why ? why : "?"));
    }
  }
  void* fn = ::dlsym(m.handle, name);
  if (!fn) throw std::runtime_error(std::string("the store plug-in CL has no entry point ") + name);
  // Reached only with an address found: a failed lookup leaves nothing cached, so the next call
  // tries again.
  m.entries.emplace(name, fn);
  return fn;
}

template <class F>
F* As(const char* name) {
  // Nothing checks F against the plug-in: a signature that differs from the real entry point is
  // undefined behaviour.
  return reinterpret_cast<F*>(Entry(name));
}

// The pointer is borrowed from s and must not outlive it; an empty text goes as "", not as null.
const char* C(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

// The plug-in's text, copied and freed.
std::optional<std::string> Take(char* text) {
  // Null means no text, while an empty buffer still comes back as a present, empty string.
  if (!text) return std::nullopt;
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace

StoreGuid StoreGuid::New() {
  static std::random_device rd;
  static std::mt19937_64 rng(((std::uint64_t)rd() << 32) ^ rd());
  const std::uint64_t hi = rng(), lo = rng();
  StoreGuid g;
  g.data1 = static_cast<std::uint32_t>(hi >> 32);
  g.data2 = static_cast<std::uint16_t>(hi >> 16);
  // Sets the version digit to 4 and keeps twelve random bits: low bits 0xabcd become 0x4bcd.
  g.data3 = static_cast<std::uint16_t>((hi & 0x0fff) | 0x4000);
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(lo >> (8 * (7 - i)));
  // Must follow the loop, which fills this byte: the top two bits become the variant 10, so 0xff
  // turns into 0xbf.
  g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3f) | 0x80);
  return g;
}

std::string StoreGuid::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", data1, data2, data3, data4[0],
                data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return buf;
}

std::optional<StoreGuid> StoreGuid::Parse(const std::string& text) {
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  char tail = 0;
  // The trailing %c catches leftover text: it would make the count 12, so exactly 11 means that
  // the last digit pair ended the text.
  if (text.size() != 36 ||
      std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7], &tail) != 11)
    return std::nullopt;
  StoreGuid g;
  g.data1 = d1;
  g.data2 = static_cast<std::uint16_t>(d2);
  g.data3 = static_cast<std::uint16_t>(d3);
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(b[i]);
  return g;
}

std::string StorePayments::ModulePath() {
  const std::string& configured = PublisherSettings::Current().storePlugin;
  return configured.empty() ? std::string(ZQ_STORE_PLUGIN_DEFAULT) : configured;
}

std::optional<std::string> StorePayments::Purchase(std::shared_ptr<StorePurchaseOrderInfo> order) {
  if (!isBuyEnd) return std::nullopt;
  // Called before any flag changes: if the plug-in cannot be bound, this throws and another
  // purchase can still start. The order is also read here before it is moved away below.
  PurchaseConsumable(order ? order->storeProductId : std::nullopt, order ? order->description : std::nullopt,
                     std::string());
  timeBegin = true;
  isBuyEnd = false;
  storeOrderInfo = std::move(order);
  engine::Debug::Log(">>>>>>StorePayBegin");
  waitPurchaseResult = true;
  return std::string();
}

std::optional<std::string> StorePayments::PurchaseConsumable(const std::optional<std::string>& productId,
                                                             const std::optional<std::string>& description,
                                                             const std::optional<std::string>& extra) {
  using F = char*(const char*, const char*, const char*);
  return Take(As<F>("PurchaseConsumable")(C(productId), C(description), C(extra)));
}

std::optional<std::string> StorePayments::GetPurchaseResult() { return Take(As<char*()>("GetPurchaseResult")()); }
void StorePayments::ResetPurchaseResult() { As<void()>("ResetPurchaseResult")(); }

void StorePayments::ReportConsumableFulfillment(const std::optional<std::string>& productStoreId,
                                                std::uint32_t quantity, const StoreGuid& trackingId) {
  using F = void(const char*, std::uint32_t, StoreGuid);
  As<F>("ReportConsumableFulfillment")(C(productStoreId), quantity, trackingId);
}

std::optional<std::string> StorePayments::GetReportResult() { return Take(As<char*()>("GetReportResult")()); }
void StorePayments::ResetReportResult() { As<void()>("ResetReportResult")(); }
void StorePayments::ShowRatingReview() { As<void()>("ShowRatingReview")(); }
std::optional<std::string> StorePayments::GetRatingResult() { return Take(As<char*()>("GetRatingResult")()); }

// A module that cannot be loaded gives false too, as Entry throws the same type for both.
bool StorePayments::LoadStandInScript(const std::string& path) {
  try {
    As<void(const char*)>("CL_LoadScript")(path.c_str());
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void StorePayments::ResetForTests() {
  waitPurchaseResult = false;
  waitReportResult = false;
  isBuyEnd = true;
  timeBegin = false;
  storeOrderInfo.reset();
  // The module stays loaded (a process maps it once); its entries are
  // looked up again, from the settings' module if that changed.
  Module& m = M();
  m.entries.clear();
}

}  // namespace sdk
