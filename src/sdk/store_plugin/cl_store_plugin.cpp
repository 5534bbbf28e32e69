// The stand-in for the store plug-in "CL": the entry points that the store
// bridge binds by name (consumable purchase, fulfilment report, rating
// review), with C linkage. Their outcomes come from a script file, a JSON
// object, read at the first call from the file that CL_STORE_SCRIPT names
// (or handed over with CL_LoadScript):
//   "purchase": ["Succeeded", "AlreadyPurchased", ...]  outcome of each purchase in turn
//   "report":   ["NetworkError", "Succeeded", ...]      outcome of each fulfilment report
//   "rating":   "success"                               the rating dialog's result
//   "polls":    2                                       empty reads before an outcome shows
//   "log":      "FILE"                                  each call appended as a line
// A list's last outcome repeats once the list is used up; without a script
// every outcome is a success. A report under a tracking id that succeeded
// before succeeds again (the store's fulfilment is idempotent per id).
// Returned texts are malloc'd; the caller frees them.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};

struct Pending {
  std::string text;
  int emptyReads = 0;
  bool set = false;
};

struct Plugin {
  std::mutex mu;
  bool loaded = false;
  std::vector<std::string> purchases{"Succeeded"};
  std::vector<std::string> reports{"Succeeded"};
  std::string rating = "success";
  int polls = 0;
  std::string logFile;
  std::size_t purchaseIndex = 0;
  std::size_t reportIndex = 0;
  Pending purchase;
  Pending report;
  std::set<std::string> fulfilled;  // tracking ids whose report succeeded

  void Load(const char* path) {
    loaded = true;
    purchases = {"Succeeded"};
    reports = {"Succeeded"};
    rating = "success";
    polls = 0;
    logFile.clear();
    purchaseIndex = reportIndex = 0;
    purchase = report = Pending{};
    fulfilled.clear();
    if (!path || !*path) return;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) {
      std::fprintf(stderr, "CL: the store script %s is not a JSON object; every outcome is a success\n", path);
      return;
    }
    auto list = [&](const char* key, std::vector<std::string>& out) {
      if (!j.contains(key) || !j[key].is_array() || j[key].empty()) return;
      out.clear();
      for (const auto& v : j[key]) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    };
    list("purchase", purchases);
    list("report", reports);
    if (j.contains("rating") && j["rating"].is_string()) rating = j["rating"].get<std::string>();
    if (j.contains("polls") && j["polls"].is_number_integer()) polls = j["polls"].get<int>();
    if (j.contains("log") && j["log"].is_string()) logFile = j["log"].get<std::string>();
  }
  void EnsureLoaded() {
    if (!loaded) Load(std::getenv("CL_STORE_SCRIPT"));
  }
  void Log(const std::string& line) {
    if (logFile.empty()) return;
    std::ofstream out(logFile, std::ios::app);
    out << line << "\n";
  }
  static std::string Next(const std::vector<std::string>& list, std::size_t& index) {
    const std::string& s = list[index < list.size() ? index : list.size() - 1];
    ++index;
    return s;
  }
  char* Read(Pending& p) {
    if (!p.set) return Copy("");
    if (p.emptyReads > 0) {
      --p.emptyReads;
      return Copy("");
    }
    return Copy(p.text);
  }
  static char* Copy(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
  }
};

Plugin& P() {
  static Plugin p;
  return p;
}

std::string GuidText(const Guid& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void CL_LoadScript(const char* path) {
  std::lock_guard lock(P().mu);
  P().Load(path);
}

__attribute__((visibility("default"))) char* PurchaseConsumable(const char* productId, const char* description,
                                                                const char* /*extra*/) {
  Plugin& p = P();
  std::lock_guard lock(p.mu);
  p.EnsureLoaded();
  p.purchase = Pending{Plugin::Next(p.purchases, p.purchaseIndex), p.polls, true};
  p.Log(std::string("PurchaseConsumable ") + (productId ? productId : "(null)") + " | " +
        (description ? description : "(null)") + " -> " + p.purchase.text);
  return Plugin::Copy("");
}

__attribute__((visibility("default"))) char* GetPurchaseResult() {
  std::lock_guard lock(P().mu);
  return P().Read(P().purchase);
}

__attribute__((visibility("default"))) void ResetPurchaseResult() {
  std::lock_guard lock(P().mu);
  P().purchase = Pending{};
}

__attribute__((visibility("default"))) void ReportConsumableFulfillment(const char* productStoreId,
                                                                        std::uint32_t quantity, Guid trackingId) {
  Plugin& p = P();
  std::lock_guard lock(p.mu);
  p.EnsureLoaded();
  const std::string id = GuidText(trackingId);
  const std::string outcome = p.fulfilled.count(id) ? "Succeeded" : Plugin::Next(p.reports, p.reportIndex);
  if (outcome == "Succeeded") p.fulfilled.insert(id);
  p.report = Pending{outcome, p.polls, true};
  p.Log(std::string("ReportConsumableFulfillment ") + (productStoreId ? productStoreId : "(null)") + " " +
        std::to_string(quantity) + " " + id + " -> " + outcome);
}

__attribute__((visibility("default"))) char* GetReportResult() {
  std::lock_guard lock(P().mu);
  return P().Read(P().report);
}

__attribute__((visibility("default"))) void ResetReportResult() {
  std::lock_guard lock(P().mu);
  P().report = Pending{};
}

__attribute__((visibility("default"))) void ShowRatingReview() {
  std::lock_guard lock(P().mu);
  P().EnsureLoaded();
  P().Log("ShowRatingReview");
}

__attribute__((visibility("default"))) char* GetRatingResult() {
  std::lock_guard lock(P().mu);
  P().EnsureLoaded();
  return Plugin::Copy(P().rating);
}

}  // extern "C"
