#include "sdk/platform/sdk_scenario.h"

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/vask_sdk_mgr.h"
#include "util/json_nesting.h"

namespace sdk {
namespace {

struct Player {
  std::vector<SdkScenario::Entry> entries;
  std::size_t next = 0;
  int wait = 0;
  bool heard = false;  // the call the next entry answers has come
  std::map<std::string, std::size_t> answered;  // calls of each method answered so far
  // Zero until Play adds the frame hook; a second hook would run Tick twice a frame and halve the
  // delays.
  int hook = 0;
};

// The wait before the entry: its delay, unless it waits for a call first.
int WaitOf(const SdkScenario::Entry& e) { return e.after.empty() ? e.delay : 0; }

Player& P() {
  static Player p;
  return p;
}

}  // namespace

bool SdkScenario::Read(const std::string& path, std::vector<Entry>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the SDK scenario " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!Parse(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool SdkScenario::Parse(const std::string& json, std::vector<Entry>& out, std::string& error) {
  // A text given as JSON is written back one call deeper per level: it may
  // nest as deep as a native callback's text may (64), below the array and
  // its entry.
  constexpr int kMaxTextDepth = 64;
  bool tooDeep = false;
  const auto doc = util::ParseNestedWithin<nlohmann::ordered_json>(json, kMaxTextDepth + 2, tooDeep);
  if (tooDeep) {
    error = "a callback's text nests deeper than " + std::to_string(kMaxTextDepth) + " levels";
    return false;
  }
  if (doc.is_discarded() || !doc.is_array()) {
    error = "an SDK scenario is a JSON array of callbacks";
    return false;
  }
  // An error above leaves out untouched, but a bad entry below leaves the good ones before it
  // there, so out counts only when the result is true.
  out.clear();
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const auto& e = doc[i];
    const std::string at = "callback " + std::to_string(i + 1);
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
      error = at + " has no \"name\"";
      return false;
    }
    Entry entry;
    entry.name = e["name"].get<std::string>();
    entry.object = e.contains("object") && e["object"].is_string() ? e["object"].get<std::string>()
                                                                   : std::string(VaskSDKMgr::SDK_RECEIVER);
    if (e.contains("text")) {
      const auto& t = e["text"];
      entry.text = t.is_string() ? t.get<std::string>() : t.dump();
    }
    if (e.contains("delay")) {
      // The type is tested first because get on a string would throw; the upper bound keeps the
      // cast to int exact.
      if (!e["delay"].is_number_integer() || e["delay"].get<long long>() < 0 || e["delay"].get<long long>() > 1000000) {
        error = at + ": \"delay\" is a count of frames";
        return false;
      }
      entry.delay = static_cast<int>(e["delay"].get<long long>());
    }
    if (e.contains("after")) {
      if (!e["after"].is_string() || e["after"].get<std::string>().empty()) {
        error = at + ": \"after\" names a method of the activity";
        return false;
      }
      entry.after = e["after"].get<std::string>();
    }
    out.push_back(std::move(entry));
  }
  return true;
}

void SdkScenario::Play(std::vector<Entry> entries) {
  Player& p = P();
  p.entries = std::move(entries);
  p.next = 0;
  p.heard = false;
  p.answered.clear();
  // Tick sets the wait only after a send, so the first entry's must be set here.
  p.wait = p.entries.empty() ? 0 : WaitOf(p.entries.front());
  NativeSdkStandIn::AutoAnswer = false;
  engine::NativeMessages::Install();
  if (!p.hook) p.hook = engine::Engine::Get().AddFrameHook(engine::FramePhase::AfterUpdate, [] { Tick(); });
}

std::size_t SdkScenario::Tick() {
  Player& p = P();
  std::size_t sent = 0;
  while (p.next < p.entries.size()) {
    const SdkScenario::Entry& due = p.entries[p.next];
    if (!due.after.empty() && !p.heard) {
      // Two entries after "Login" need two calls: the first passes at a count of 1 against 0
      // answered, the second holds until the count is 2.
      std::size_t& answered = p.answered[due.after];
      if (NativeSdkStandIn::CallCount(due.after) <= answered) break;
      ++answered;
      p.heard = true;
      p.wait = due.delay;
    }
    // With a delay of 2 after a send in frame 10, the same Tick lowers the wait to 1, frame 11
    // lowers it to 0 and frame 12 sends; a delay of 0 sends in the same Tick.
    if (p.wait > 0) {
      --p.wait;
      break;
    }
    Entry& e = p.entries[p.next++];
    engine::NativeMessages::Send(std::move(e.object), std::move(e.name), std::move(e.text));
    ++sent;
    p.heard = false;
    if (p.next < p.entries.size()) p.wait = WaitOf(p.entries[p.next]);
  }
  return sent;
}

std::size_t SdkScenario::Remaining() { return P().entries.size() - P().next; }

// Keeps the hook, so a later Play adds no second one; until then Tick finds no entries and returns
// 0.
void SdkScenario::ResetForTests() {
  Player& p = P();
  p.entries.clear();
  p.next = 0;
  p.wait = 0;
  p.heard = false;
  p.answered.clear();
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::SdkScenario", engine::reset_rank::kWorld,
                                                        [] { SdkScenario::ResetForTests(); }};
}  // namespace

}  // namespace sdk
