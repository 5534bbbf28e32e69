#pragma once
// The UI root: the one access point to the objects every screen hangs from
// (the canvas object "UICanvas", the panel root "GUIRoot", the UI camera, a
// black background camera "SafeCamera" and the event system). GetInst finds
// them when the scene provides them and builds them when it does not, puts
// the UIManager component on the GUI root and keeps the canvas object across
// scene loads. When the component starts it works out how the screen relates
// to the 1334 x 750 reference; the camera reset publishes a perspective
// matrix matched to the UI camera's view ("_PerspCamProj") and the character
// light direction ("_GlobalCharLight").
//
// The component also holds the UI picture tables: in which bundle, under
// which asset name, each UI picture lies, by (table type, id) and by asset
// name. Scripts never see this class; the layers below reach it through the
// hooks that InstallUiRoot fills. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/ui_ab_config.h"
#include "config/language_service.h"
#include "engine/objects/component.h"

namespace engine {
class Camera;
class Canvas;
class CanvasScaler;
class EventSystem;
class GameObject;
}  // namespace engine

namespace ui {

// The UI picture tables by kind; a kind with a row id names one picture.
// One enumeration with the language service's localised images.
using UIConfigTypeEnum = config::UIConfigTypeEnum;

// "Head" ... "Num" for the kinds, the decimal number for any other value.
std::string UIConfigTypeName(std::int32_t type);

class UIManager : public engine::Behaviour {
 public:
  using Row = std::shared_ptr<const assets::UIABConfigClass>;
  using RowTable = std::unordered_map<std::int32_t, Row>;

  // Reference resolution of the UI canvas, in canvas units.
  static constexpr std::int32_t ManualWidth = 1334;
  static constexpr std::int32_t ManualHeight = 750;
  static constexpr int kUILayer = 5;
  static constexpr int kUICameraCullingMask = 0x120;  // layers 5 and 8

  UIManager();

  // The UI root component. While none is recorded, every call finds or
  // builds the hierarchy first; null when the scene provides "UICanvas" but
  // no object tagged "GUIRoot".
  static UIManager* GetInst();
  // The recorded UI camera (never searches).
  engine::Camera* UICamera() const;

  // Read the recorded state; null or 0 until GetInst / the component's start.
  static engine::GameObject* UICanvasObj();
  static engine::EventSystem* UIEventSystem();  // only when GetInst made it
  static float ScreenWidthScale();
  static float ScreenHeightScale();
  static engine::GameObject* GUIRoot();
  static engine::Canvas* UICanvas();
  static engine::CanvasScaler* ScreenScaler();

  // Publishes "_PerspCamProj" and "_GlobalCharLight" from the UI camera's
  // current view, then sets its orthographic size back to 375 / the scaler's
  // reference pixels per unit. Nothing without a root or a camera.
  static void ResetUICameraOrthographicSize();
  static void SetUICameraOrthographicSize(float size);
  // The drag threshold of an event system made for a screen of this many
  // dots per inch: truncated to an integer, then divided by 42 (0 below 42).
  static int PixelDragThresholdFor(float dpi) { return static_cast<int>(dpi) / 42; }
  // Kept for callers that ask for it; the event system needs no check.
  static void CheckEventSystem() {}
  // After a scene switch: forgets the instance and the camera, finds them
  // again (the same objects) and resets the camera.
  void Reset();

  // ---- UI picture tables ----
  // Rebuilds both lookups from the table files (the review table only in
  // review mode).
  void LoadUIConfig();
  // The row of an asset name (the first table and row that named it), or
  // null; logs nothing.
  Row GetUIConfig(const std::string& assetName) const;
  Row GetUIConfig(std::int32_t type, std::int32_t id) const;
  // The row, or null after an error line and the script call stack.
  Row GetUIConfig(UIConfigTypeEnum type, std::int32_t id) const;
  // The row's asset name, or "" (after the same logging) without a row.
  std::string GetUIConfigName(std::int32_t type, std::int32_t id) const;
  void Clear();

  // Table file names by type, "UI/ABFileConfigHead" ... "UI/ABFileConfigReview".
  static const std::array<std::string, 5>& ConfigFileNames();
  // Entries of the table list (a table that could not be read holds its
  // place as an empty entry) and whether the entry of a type holds a table.
  std::size_t ConfigTableCount() const { return configDicList_.size(); }
  bool HasConfigTable(std::int32_t type) const;

  void Start() override;

  // Forgets the recorded objects and scales (tests; the objects stay).
  static void ResetForTests();

 private:
  void InitScreenScale();
  void LoadUIConfigByName(const std::string& name);

  // One entry per table read, in the order of the file names; null for a
  // table that is missing or unreadable, so later types keep their place.
  std::vector<std::shared_ptr<const RowTable>> configDicList_;
  std::unordered_map<std::string, Row> configDicByAssetName_;
};

}  // namespace ui
