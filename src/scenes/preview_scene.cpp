/*
 * Steps through the rows of a data table for the preview pickers, and drives a preview component
 * from boot through its one automatic play to its per-frame step. The table is read lazily, and
 * the row position stays in the object between picks. Saving and loading both go through the field
 * pointers that Settings() returns: registration installs two callbacks that walk this list and
 * convert each field to or from JSON by its type.
 */
#include "scenes/preview_scene.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "assets/resource_manager.h"
#include "config/config_table.h"
#include "config/json_manager.h"
#include "config/value.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"

namespace scenes {

// ---- PreviewRows ------------------------------------------------------------------

PreviewRows::PreviewRows(std::string table) : name_(std::move(table)) {}
// Defined here because the header only declares ConfigTable, and the unique_ptr member needs the
// complete type to delete it.
PreviewRows::~PreviewRows() = default;

config::ConfigTable* PreviewRows::Table() {
  if (!table_) {
    std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes(name_);
    // Empty bytes count as unreadable and never reach the parser; after either failure table_
    // stays null, which is what makes the next call try again.
    if (bytes && !bytes->empty()) table_ = config::JsonManager::Parse2Table(*bytes);
  }
  return table_.get();
}

std::int32_t PreviewRows::IdAt(std::int32_t i) {
  config::ConfigTable* t = Table();
  return t ? t->GetId(i) : 0;
}

std::int32_t PreviewRows::Count() {
  config::ConfigTable* t = Table();
  return t ? t->Count() : 0;
}

// With ids 5, 12, 30 and bounds 10 and 20, a pick from position 0 skips 5 and returns 12 at
// position 1. From position 2 the forward scan stops at once on 30 and the backward scan steps
// down to the same 12.
std::int32_t PreviewRows::PickId(std::int32_t min, std::int32_t max, std::string_view owner) {
  // One load attempt per pick: an unreadable table is reported once, not at every row.
  config::ConfigTable* t = Table();
  auto id = [t](std::int32_t i) { return t ? t->GetId(i) : 0; };
  const std::int32_t count = t ? t->Count() : 0;
  // The scans move the member index itself, so the next pick, Pre or Next goes on from where this
  // one stopped.
  std::int32_t v = id(index);
  while (v < min && index < count) v = id(++index);
  // Tested before the range check: without a table the id reads as 0 too, and would otherwise be
  // reported as a table in which no row fits.
  if (!t) ReportUnreadable(owner);
  else if (v < min)
    engine::Debug::LogWarning(std::string(owner) + ": no row of \"" + name_ + "\" up to its end has an id of at least " +
                              std::to_string(min) + "; id 0 is sent");
  while (v >= max && index >= 0) v = id(--index);
  if (v >= max) ReportStoppedBeforeFirst(owner, max);
  return v;
}

void PreviewRows::ReportUnreadable(std::string_view owner) const {
  engine::Debug::LogError(std::string(owner) + ": the data table \"" + name_ + "\" cannot be read; id 0 is sent");
}

void PreviewRows::ReportStoppedBeforeFirst(std::string_view owner, std::int32_t max) const {
  engine::Debug::LogWarning(std::string(owner) + ": every row of \"" + name_ + "\" before the position has an id of at least " +
                            std::to_string(max) + "; the scan stopped before the first row");
}

// ---- PreviewScene -----------------------------------------------------------------

void PreviewScene::Awake() { core::AppFacade::Instance().AddManager<core::GameManager>("GameManager")->Init(); }

void PreviewScene::Update() {
  if (ScriptsReady() && !m_AutoPlayed) {
    // Set before the call, so that AutoPlay cannot be entered a second time even if it leaves
    // early.
    m_AutoPlayed = true;
    AutoPlay();
  }
  // Runs on frames before the scripts are ready too, so an override that needs them has to ask
  // ScriptsReady() itself.
  Frame();
}

bool PreviewScene::ScriptsReady() { return core::GameManager::initialize; }

namespace {

using json = nlohmann::json;

json ToJson(const PreviewSetting::Field& f) {
  return std::visit(
      [](const auto& p) -> json {
        using T = std::remove_pointer_t<std::decay_t<decltype(p)>>;
        // An enumeration setting is held by value with its accessors, while the other alternatives
        // are pointers to the field; hence the separate read through get().
        if constexpr (std::is_same_v<T, PreviewIntSetting>) return p.get();
        else if constexpr (std::is_same_v<T, engine::Vector2>) return json::array({p->x, p->y});
        else if constexpr (std::is_same_v<T, engine::Vector3>) return json::array({p->x, p->y, p->z});
        else return *p;
      },
      f);
}

// A value of the wrong kind keeps the default, with a warning naming the key.
void FromJson(const json& j, const PreviewSetting& s, const char* kind) {
  const bool ok = std::visit(
      [&j](const auto& p) -> bool {
        using T = std::remove_pointer_t<std::decay_t<decltype(p)>>;
        if constexpr (std::is_same_v<T, PreviewIntSetting>) {
          const std::optional<std::int32_t> v = config::TryStoredInt32(j);
          // A failed conversion and a number the setter refuses both end as false, and so in the
          // same warning.
          return v && p.set(*v);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          const std::optional<std::int32_t> v = config::TryStoredInt32(j);
          if (v) *p = *v;
          return v.has_value();
        } else if constexpr (std::is_same_v<T, engine::Vector2> || std::is_same_v<T, engine::Vector3>) {
          constexpr int n = std::is_same_v<T, engine::Vector2> ? 2 : 3;
          if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
          // All elements are checked before the first is written: [1, "a", 3] leaves the whole
          // vector at its default, not just its second element.
          for (int i = 0; i < n; ++i)
            if (!j[i].is_number()) return false;
          for (int i = 0; i < n; ++i) (*p)[i] = j[i].get<float>();
          return true;
        } else if constexpr (std::is_same_v<T, bool>) {
          if (!j.is_boolean()) return false;
          *p = j.get<bool>();
          return true;
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (!j.is_string()) return false;
          *p = j.get<std::string>();
          return true;
        } else {
          // Only float is left here. Whole numbers are accepted as well, so a stored 2 reads as
          // 2.0f.
          if (!j.is_number()) return false;
          *p = j.get<float>();
          return true;
        }
      },
      s.field);
  if (!ok)
    engine::Debug::LogWarning(std::string(kind) + ": the setting \"" + s.key +
                              "\" has a value of the wrong kind; the default stays");
}

}  // namespace

// The type must derive from PreviewScene, since both callbacks downcast the component without a
// check.
void PreviewScene::RegisterKind(std::string name, std::type_index type,
                                std::function<engine::Component*(engine::GameObject&)> create) {
  engine::ComponentType t;
  t.name = std::move(name);
  t.type = type;
  t.create = std::move(create);
  // Settings() only hands out the fields; reading them changes nothing.
  t.read = [](const engine::Component& c, json& j) {
    for (const PreviewSetting& s : const_cast<PreviewScene&>(static_cast<const PreviewScene&>(c)).Settings())
      j[s.key] = ToJson(s.field);
  };
  t.write = [](engine::Component& c, const json& j) {
    auto& scene = static_cast<PreviewScene&>(c);
    // Walks the settings, not the data: keys in the data that no setting bears are ignored, and
    // one bad value does not keep the later settings from being read.
    for (const PreviewSetting& s : scene.Settings())
      if (auto it = j.find(s.key); it != j.end()) FromJson(*it, s, scene.KindName());
  };
  engine::ComponentRegistry::Add(std::move(t));
}

}  // namespace scenes
