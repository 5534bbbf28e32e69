// BubbleInfo's table of templates: one per kind, loaded once for all
// bubbles (retried a few times after a failure), and released with the
// bubbles' UI objects.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/resources/resources.h"
#include "lua/types.h"
#include "script/util.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/bubble_info_shared.h"

namespace ui {

namespace bubble_detail {

void StartLoad(Kind kind) {
  const std::string name = S().templates[kind].Name;
  auto pending = std::make_shared<bool>(true);
  const int id = BubbleInfo::hooks().loadTemplate(name, [kind, pending](const std::shared_ptr<engine::Asset>& asset) {
    *pending = false;
    auto it = S().templates.find(kind);
    if (it == S().templates.end()) return;  // cleared while loading (its request was closed)
    BubbleInfo::BubbleTemplateInfo& e = it->second;
    e.loadId.reset();
    if (asset && dynamic_cast<const engine::TemplateAsset*>(asset.get())) {
      e.Obj = asset;
      return;
    }
    e.Obj.reset();
    // A failed template is asked for again a few times, then given up on
    // (until the table is cleared), so that bubbles do not wait unseen.
    ++e.failures;
    if (e.failures < BubbleInfo::kTemplateRetries) {
      const std::string name = e.Name;
      engine::Debug::LogWarning("[BubbleInfo] bubble template " + name + " did not load; trying again");
      StartLoad(kind);
      // The try takes a request (and a hold on the bundle) of its own, and
      // the table gives back one request per template: the failed one goes
      // now, after the try has taken its hold, so that a bundle that did
      // load stays for the try rather than being read in again.
      BubbleInfo::hooks().releaseTemplate(name);
    } else {
      engine::Debug::LogError("[BubbleInfo] bubble template " + e.Name + " did not load after " +
                              std::to_string(e.failures) + " tries; its bubbles stay hidden");
    }
  });
  // A load that answered inside the call has no request left to close.
  if (!*pending) return;
  if (auto it = S().templates.find(kind); it != S().templates.end()) it->second.loadId = id;
}

}  // namespace bubble_detail

using namespace bubble_detail;

const char* BubbleInfo::TemplateName(BubbbleTypeEnum type) {
  const KindInfo* k = Info(type);
  return k ? k->templateName : "";
}

const char* BubbleInfo::NameSuffix(BubbbleTypeEnum type) {
  const KindInfo* k = Info(type);
  return k ? k->suffix : "";
}

void BubbleInfo::PreLoadPrefab() {
  if (S().preLoaded) return;
  S().preLoaded = true;
  for (int i = 0; i < static_cast<int>(Kind::Num); ++i) {
    const auto kind = static_cast<Kind>(i);
    if (kind == Kind::BUBBLE_CUSTOM || S().templates.count(kind)) continue;
    S().templates[kind] = BubbleTemplateInfo{nullptr, TemplateName(kind), 0, std::nullopt};
    StartLoad(kind);
  }
}

void BubbleInfo::PrefabDicClear() {
  std::vector<Kind> kinds;
  for (const auto& [k, _] : S().templates) kinds.push_back(k);
  for (Kind k : kinds) {
    auto it = S().templates.find(k);
    if (it == S().templates.end()) continue;
    const std::string name = it->second.Name;
    const std::optional<int> loading = it->second.loadId;
    S().templates.erase(it);
    // A template still loading has not taken its hold yet: its request is
    // closed first, so that the load's end gives that hold back rather than
    // handing the template to a table without it.
    if (loading) hooks().cancelLoad(*loading);
    hooks().releaseTemplate(name);
  }
  S().templates.clear();
  S().preLoaded = false;
}

void BubbleInfo::ReleaseAllSubNode() {
  if (S().canvasObj) {
    script::Util::CallMethod("EventManager", "OnGlobalEvent", {lua::Value(std::string("OnReleaseAll3DUINode"))});
    if (engine::Canvas* c = S().canvas.get()) c->set_worldCamera(nullptr);
    std::vector<engine::Ref<BubbleInfo>> bubbles;
    for (const auto& [_, entry] : S().uiObjects) bubbles.push_back(entry.first);
    for (const engine::Ref<BubbleInfo>& b : bubbles)
      if (BubbleInfo* bubble = b.get()) bubble->Release3DUI(false);
    S().uiObjects.clear();
  }
  PrefabDicClear();
}

int BubbleInfo::LiveCount() {
  int n = 0;
  for (const auto& [_, entry] : S().uiObjects) n += entry.second ? 1 : 0;
  return n;
}

const BubbleInfo::BubbleTemplateInfo* BubbleInfo::TemplateOf(BubbbleTypeEnum type) {
  auto it = S().templates.find(type);
  return it == S().templates.end() ? nullptr : &it->second;
}

bool BubbleInfo::IsPreLoaded() { return S().preLoaded; }

}  // namespace ui
