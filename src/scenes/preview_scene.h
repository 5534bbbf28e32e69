#pragma once
// What the developer preview scenes (adventure content, dialogues) share.
// Such a scene holds one preview component: it boots the game manager
// itself, waits for the script layer, plays once by itself on the first
// frame the scripts are ready, and then takes its developer controls: keypad
// keys read each frame and buttons drawn in the immediate-mode GUI pass
// (engine/render/gui.h). Its settings come with the scene data.
//
// PreviewRows walks a data table by row position for the pickers that step
// through units or tamers. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/render/gui.h"

namespace config {
class ConfigTable;
}

namespace scenes {

// One data table, loaded on first use and then held; a table that cannot be
// read (no bytes, or bytes that don't parse) is tried again at the next use.
class PreviewRows {
 public:
  explicit PreviewRows(std::string table);
  ~PreviewRows();
  PreviewRows(const PreviewRows&) = delete;
  PreviewRows& operator=(const PreviewRows&) = delete;

  const std::string& name() const { return name_; }
  // The table, or null while it cannot be read.
  config::ConfigTable* Table();
  // Whether the table has been read (no load attempt).
  bool loaded() const { return table_ != nullptr; }
  // The id of the row at the position: 0 outside the rows or without a table.
  std::int32_t IdAt(std::int32_t index);
  // The row count; 0 without a table.
  std::int32_t Count();

  // The current row position; the pickers leave it where their scans stopped.
  std::int32_t index = 0;
  // The "Pre" and "Next" buttons: one row back (not below 0), one row on.
  void Pre() { index = index >= 1 ? index - 1 : 0; }
  void Next() { ++index; }

  // The unit picker: from the current row, a forward scan over rows whose id
  // is below `min`, then a backward scan over rows whose id is at or above
  // `max`; returns the id it stops on. The forward scan ends at the table's
  // end (id 0, the position just past the last row) and the backward scan
  // before the first row (id 0, position -1), so neither runs on for ever
  // when no row fits or the table cannot be read; both cases are logged
  // with `owner` in front.
  std::int32_t PickId(std::int32_t min, std::int32_t max, std::string_view owner);
  // The log lines of the pickers: the table cannot be read; a backward scan
  // stopped before the first row.
  void ReportUnreadable(std::string_view owner) const;
  void ReportStoppedBeforeFirst(std::string_view owner, std::int32_t max) const;

 private:
  std::string name_;
  std::unique_ptr<config::ConfigTable> table_;
};

// An integer setting held in another form (an enumeration): its value as an
// integer, and the store, which refuses (false) a value it has no member for.
struct PreviewIntSetting {
  std::function<std::int32_t()> get;
  std::function<bool(std::int32_t)> set;
};

// A setting saved with the scene: its key in the scene data and the field.
struct PreviewSetting {
  using Field = std::variant<std::int32_t*, bool*, float*, std::string*, engine::Vector2*, engine::Vector3*,
                             PreviewIntSetting>;
  const char* key;
  Field field;
};

class PreviewScene : public engine::GuiBehaviour {
 public:
  // The boot: the facade's "GameManager" (registered when missing) is initialised.
  void Awake() override;
  // The one automatic play on the first frame with the scripts ready, then
  // the subclass's per-frame step.
  void Update() override;

  // The script layer has been started (GameManager.initialize).
  static bool ScriptsReady();
  bool AutoPlayed() const { return m_AutoPlayed; }

  // The settings saved with the scene, in declaration order.
  virtual std::vector<PreviewSetting> Settings() = 0;

  // Registers a preview component kind, so that scene data can hold it with
  // its settings (keys absent from the data keep the defaults).
  template <class T>
  static void RegisterKind(std::string name) {
    RegisterKind(std::move(name), typeid(T),
                 [](engine::GameObject& go) -> engine::Component* { return go.AddComponent<T>(); });
  }
  static void RegisterKind(std::string name, std::type_index type,
                           std::function<engine::Component*(engine::GameObject&)> create);

 protected:
  virtual const char* KindName() const = 0;
  virtual void AutoPlay() = 0;
  // Per frame, after the automatic play.
  virtual void Frame() {}

 private:
  bool m_AutoPlayed = false;
};

}  // namespace scenes
