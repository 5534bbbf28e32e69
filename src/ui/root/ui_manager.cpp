/*
 * Finds the UI root in the scene or builds it, and serves the UI picture tables. GetInst returns
 * the recorded manager, or takes over a scene "UICanvas", or builds canvas, cameras and GUI root
 * in code; either way it then makes sure of an event system and keeps the canvas across scene
 * loads. Handles to these objects and the screen scales sit in one static state, which the static
 * getters read without building anything. The picture tables belong to the manager object:
 * LoadUIConfig fills a list indexed by table type and a map by asset name, and must run before the
 * GetUIConfig lookups can find a row.
 */
#include "ui/root/ui_manager.h"

#include <cmath>
#include <exception>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/resource_manager.h"
#include "config/json_manager.h"
#include "core/component_ctrl.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input_module.h"
#include "engine/core/resets.h"
#include "engine/render/shader.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/lua_helper.h"
#include "script/lua_manager.h"
#include "ui/interaction/bubble_info.h"
#include "util/debug_log.h"

namespace ui {

using engine::Camera;
using engine::Canvas;
using engine::CanvasScaler;
using engine::EventSystem;
using engine::GameObject;
using engine::Ref;

namespace {

// Half the reference height: the UI camera's orthographic size is this
// divided by the scaler's reference pixels per unit.
constexpr float kHalfManualHeight = 375.0f;
// 360 / pi: the full vertical angle in degrees from the half angle in radians.
constexpr float kFullAngleDegreesPerRadian = 114.59156f;
// Direction of the characters' light: the forward axis turned by these
// Euler angles (degrees, engine order).
constexpr float kCharLightX = -147.02f;
constexpr float kCharLightY = 13.7f;
constexpr float kCharLightZ = 0.0f;
constexpr const char* kTracebackChunk = "Debug.LogWarning(debug.traceback())";

// A handle tests false once its object is destroyed, which is how GetInst and FindHierarchy notice
// that something must be looked up again. Both scales stay 0 until InitScreenScale has found a
// scaler with a usable reference resolution.
struct RootState {
  Ref<UIManager> instance;
  Ref<Canvas> canvas;
  Ref<CanvasScaler> scaler;
  Ref<GameObject> canvasObj;
  Ref<Camera> camera;
  float widthScale = 0.0f;
  float heightScale = 0.0f;
  Ref<EventSystem> eventSystem;
  Ref<GameObject> guiRoot;
};

RootState& S() {
  static RootState s;
  return s;
}

// The logging library's formatted error line for a text without arguments.
void LogErrorFormat(std::string_view text) { util::DebugLog::LogErrorFormat(text); }

// Writes the script call stack as a warning, when a script state runs.
void LogScriptStack() {
  if (script::LuaManager* lua = script::LuaManager::Find()) lua->DoString(kTracebackChunk);
}

// Both the found and the built root end here. This is the one place that records a manager as the
// instance, the field GetInst tests first.
void AttachToGuiRoot(GameObject* guiRoot) {
  UIManager* m = core::MyComponentCtrl::Attach<UIManager>("_UIManager", false, guiRoot, true, false);
  S().instance = Ref<UIManager>(m);
  guiRoot->transform()->SetLocalPosition(engine::vec::zero);
}

// The scene provides "UICanvas": take its GUI root, camera and canvas.
void FindHierarchy(GameObject* canvasObj) {
  RootState& s = S();
  s.guiRoot = Ref<GameObject>(GameObject::FindWithTag("GUIRoot"));
  if (GameObject* root = s.guiRoot.get()) {
    AttachToGuiRoot(root);
  } else {
    // The instance stays unset, so GetInst returns null and its next call goes through the whole
    // search again.
    LogErrorFormat("Can't find GUIRoot!!!");
  }
  // A camera that is still alive is kept; UIManager::Reset clears the handle to force this search.
  if (!s.camera) {
    GameObject* camObj = GameObject::FindWithTag("GuiCamera");
    if (!camObj) camObj = GameObject::Find("UICamera");
    if (!camObj) {
      LogErrorFormat("Can't find UICamera");
    } else {
      // A camera found only by its name gets the tag, so the next search finds it by tag.
      camObj->SetTag("GuiCamera");
      s.camera = Ref<Camera>(camObj->GetComponent<Camera>());
    }
  }
  if (!s.canvas) {
    s.canvas = Ref<Canvas>(canvasObj->GetComponent<Canvas>());
    if (!s.canvas) LogErrorFormat("UICanvas <Canvas> is not exist!!!");
  }
}

// The scene has no "UICanvas": build the canvas, the UI camera, the safe
// camera and the GUI root, in that order.
void BuildHierarchy() {
  // The canvas object comes first because everything else is parented to it, and the scaler
  // precedes the camera because the camera's size is computed from the scaler's pixels per unit.
  RootState& s = S();
  GameObject* canvasObj = GameObject::Create("UICanvas", true);
  canvasObj->SetLayer(UIManager::kUILayer);
  canvasObj->transform()->SetLocalPosition(engine::vec::zero);
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  canvas->planeDistance = 10.0f;
  auto* scaler = canvasObj->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {static_cast<float>(UIManager::ManualWidth),
                                 static_cast<float>(UIManager::ManualHeight)};
  scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
  // 1 lets the height alone set the scale; InitScreenScale later chooses between 1 and 0 from the
  // real screen.
  scaler->matchWidthOrHeight = 1.0f;
  scaler->referencePixelsPerUnit = 100.0f;
  canvasObj->AddComponent<engine::GraphicRaycaster>();
  s.canvasObj = Ref<GameObject>(canvasObj);
  s.canvas = Ref<Canvas>(canvas);
  s.scaler = Ref<CanvasScaler>(scaler);

  GameObject* camObj = GameObject::Create("UICamera");
  camObj->SetLayer(UIManager::kUILayer);
  camObj->transform()->SetParent(canvasObj->transform(), false);
  camObj->transform()->SetLocalPosition({0.0f, 0.0f, -1000.0f});
  camObj->SetTag("GuiCamera");
  auto* cam = camObj->AddComponent<Camera>();
  // Only depth is cleared, so the picture of the cameras drawn before this one stays visible
  // behind the UI.
  cam->clearFlags = engine::CameraClearFlags::Depth;
  cam->backgroundColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
  cam->cullingMask = 1 << UIManager::kUILayer;
  // Adds bit 8 to the mask, so the camera draws layer 8 as well as the UI layer.
  cam->cullingMask |= 0x100;
  cam->orthographic = true;
  // 375 / 100 gives 3.75 units, half the height of the view. ResetUICameraOrthographicSize returns
  // to the same value.
  cam->orthographicSize = kHalfManualHeight / scaler->referencePixelsPerUnit;
  cam->depth = 10.0f;
  canvas->set_worldCamera(cam);
  s.camera = Ref<Camera>(cam);

  // Paints every screen area that no other camera covers black.
  GameObject* safeObj = GameObject::Create("SafeCamera");
  safeObj->transform()->SetParent(canvasObj->transform(), false);
  auto* safe = safeObj->AddComponent<Camera>();
  // An empty mask draws no object: this camera only clears to opaque black, and its depth of -50
  // puts it before the UI camera's 10.
  safe->cullingMask = 0;
  safe->clearFlags = engine::CameraClearFlags::SolidColor;
  safe->backgroundColor = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
  safe->depth = -50.0f;

  GameObject* root = GameObject::Create("GUIRoot", true);
  root->transform()->SetParent(canvasObj->transform(), false);
  root->transform()->SetLocalPosition(engine::vec::zero);
  root->transform()->SetLocalScale(engine::vec::one);
  root->SetTag("GUIRoot");
  root->SetLayer(UIManager::kUILayer);
  // Anchors at the two opposite corners with zero offsets stretch the root over the whole canvas.
  // The anchors are set first because the offsets are measured from them.
  engine::RectTransform* rt = root->rectTransform();
  rt->SetAnchorMin({0.0f, 0.0f});
  rt->SetAnchorMax({1.0f, 1.0f});
  rt->SetAnchoredPosition3D(engine::vec::zero);
  rt->SetOffsetMin({0.0f, 0.0f});
  rt->SetOffsetMax({0.0f, 0.0f});
  s.guiRoot = Ref<GameObject>(root);
  // Attached last, when the root already has the canvas as its parent: InitScreenScale starts from
  // that parent.
  AttachToGuiRoot(root);
}

// An event system beneath the canvas object when the scene has none.
void EnsureEventSystem() {
  // Only an event system created here becomes the one UIEventSystem returns.
  if (GameObject::FindObjectOfType<EventSystem>()) return;
  GameObject* canvasObj = S().canvasObj.get();
  GameObject* go = GameObject::Create("EventSystem");
  if (canvasObj) go->transform()->SetParent(canvasObj->transform(), false);
  auto* es = go->AddComponent<EventSystem>();
  es->pixelDragThreshold = UIManager::PixelDragThresholdFor(engine::Screen::dpi());
  go->AddComponent<engine::StandaloneInputModule>();
  S().eventSystem = Ref<EventSystem>(es);
}

}  // namespace

// Used for the lookup error texts; a number without a name is printed as digits, so 7 gives "7".
std::string UIConfigTypeName(std::int32_t type) {
  switch (type) {
    case 0: return "Head";
    case 1: return "Icon";
    case 2: return "Skill";
    case 3: return "UIOther";
    case 4: return "Review";
    case 5: return "Num";
    default: return std::to_string(type);
  }
}

UIManager::UIManager() = default;

// The position of a name is its table type: "UI/ABFileConfigSkill" at index 2 serves type 2.
// Reordering or inserting names would redirect the lookups by type. The review table is last, so
// leaving it out moves no other table.
const std::array<std::string, 5>& UIManager::ConfigFileNames() {
  static const std::array<std::string, 5> names = {"UI/ABFileConfigHead", "UI/ABFileConfigIcon",
                                                   "UI/ABFileConfigSkill", "UI/ABFileConfigUI",
                                                   "UI/ABFileConfigReview"};
  return names;
}

// ---- the root ----

UIManager* UIManager::GetInst() {
  // Needs no set-up call: the first use creates the root, and a use after the manager was
  // destroyed finds or builds it again. The result is null when the scene's canvas comes without a
  // GUI root.
  RootState& s = S();
  if (s.instance) return s.instance.get();
  BubbleInfo::SetUICanvas3DObjShow(true);
  GameObject* canvasObj = GameObject::Find("UICanvas");
  // Stored even when null; BuildHierarchy then fills it, since the event system and the call that
  // keeps the canvas across scenes both read it.
  s.canvasObj = Ref<GameObject>(canvasObj);
  if (canvasObj) {
    FindHierarchy(canvasObj);
  } else {
    BuildHierarchy();
  }
  EnsureEventSystem();
  // Its children (cameras, GUI root, event system) survive with it.
  engine::Object::DontDestroyOnLoad(s.canvasObj.get());
  return s.instance.get();
}

engine::Camera* UIManager::UICamera() const { return S().camera.get(); }
engine::GameObject* UIManager::UICanvasObj() { return S().canvasObj.get(); }
engine::EventSystem* UIManager::UIEventSystem() { return S().eventSystem.get(); }
float UIManager::ScreenWidthScale() { return S().widthScale; }
float UIManager::ScreenHeightScale() { return S().heightScale; }
engine::GameObject* UIManager::GUIRoot() { return S().guiRoot.get(); }
engine::Canvas* UIManager::UICanvas() { return S().canvas.get(); }
engine::CanvasScaler* UIManager::ScreenScaler() { return S().scaler.get(); }

void UIManager::Start() { InitScreenScale(); }

// The manager sits on the GUI root, so its parent is the canvas object. Without a parent, a scaler
// or a positive reference size the scales keep their earlier values.
void UIManager::InitScreenScale() {
  engine::Transform* parent = transform()->parent();
  if (!parent) return;
  RootState& s = S();
  GameObject* above = parent->gameObject();
  // Replaces what was recorded when the root was found or built. For a canvas from the scene this
  // is the only place where the scaler gets recorded.
  s.canvas = Ref<Canvas>(above->GetComponentInChildren<Canvas>());
  s.scaler = Ref<CanvasScaler>(above->GetComponentInChildren<CanvasScaler>());
  CanvasScaler* scaler = s.scaler.get();
  if (!scaler) return;
  const engine::Vector2 ref = scaler->referenceResolution;
  // Written as a negated comparison so that a reference size that is not a number is turned away
  // too, before it is used as a divisor.
  if (!(ref.x > 0.0f) || !(ref.y > 0.0f)) return;
  // A screen 1500 high over a reference height of 750 gives a height scale of 2. With scales of 2
  // (width) and 1 (height) the match below becomes 1, so the height governs.
  s.widthScale = static_cast<float>(engine::Screen::width()) / ref.x;
  // Happens when the screen reports no width; 1 stands in so that readers of the scale never get 0
  // from here.
  if (s.widthScale == 0.0f) {
    LogErrorFormat("m_ScreenWidthScale = 0!!");
    s.widthScale = 1.0f;
  }
  s.heightScale = static_cast<float>(engine::Screen::height()) / ref.y;
  if (s.heightScale == 0.0f) {
    LogErrorFormat("m_ScreenHeightScale = 0!!");
    s.heightScale = 1.0f;
  }
  // The axis with the smaller scale governs, so the whole reference area fits.
  scaler->matchWidthOrHeight = s.widthScale >= s.heightScale ? 1.0f : 0.0f;
}

void UIManager::ResetUICameraOrthographicSize() {
  if (!GetInst()) return;
  Camera* cam = S().camera.get();
  if (!cam) return;
  // Read before the size is reset further down, so the projection matches the view height the
  // camera has on entry.
  const float h = cam->orthographicSize;
  const float z = cam->transform()->position().z;
  // The perspective view that, at the camera's distance from the plane z = 0,
  // is exactly as high as the orthographic view.
  const float angle = std::atan2(h, std::fabs(z));
  // For a size of 3.75 at distance 10, atan2 gives about 0.359 radians, and the full angle is
  // about 41.1 degrees.
  const float fov = angle * kFullAngleDegreesPerRadian;
  const engine::Matrix4x4 proj =
      glm::perspective(glm::radians(fov), cam->aspect(), cam->nearClipPlane, cam->farClipPlane);
  engine::Shader::SetGlobalMatrix("_PerspCamProj", engine::GL::GetGPUProjectionMatrix(proj, false));
  const engine::Vector3 light = engine::Euler(kCharLightX, kCharLightY, kCharLightZ) * engine::vec::forward;
  engine::Shader::SetGlobalFloatArray("_GlobalCharLight", {light.x, light.y, light.z});
  if (CanvasScaler* scaler = S().scaler.get()) {
    // Guards the division: 0 or a negative value would give the camera an infinite or negative
    // size.
    if (scaler->referencePixelsPerUnit > 0.0f) {
      cam->orthographicSize = kHalfManualHeight / scaler->referencePixelsPerUnit;
    } else {
      engine::Debug::LogError("[UIManager] reference pixels per unit " +
                              std::to_string(scaler->referencePixelsPerUnit) +
                              " is not above 0; the UI camera keeps its size");
    }
  }
}

// Changes the size alone; the shader projection stays as it was, and the size lasts until the next
// ResetUICameraOrthographicSize with a usable scaler.
void UIManager::SetUICameraOrthographicSize(float size) {
  if (!GetInst()) return;
  if (Camera* cam = S().camera.get()) cam->orthographicSize = size;
}

// The instance is dropped so that GetInst does not return early, and the camera so that it is
// searched anew. The size is reset last because it needs the new camera.
void UIManager::Reset() {
  S().instance.reset();
  S().camera.reset();
  GetInst();
  ResetUICameraOrthographicSize();
}

// Drops the handles and scales only; the scene objects themselves are not destroyed.
void UIManager::ResetForTests() { S() = RootState{}; }

// ---- UI picture tables ----

void UIManager::LoadUIConfig() {
  // Both containers are emptied first: tables are appended, so a second load on top of the old
  // list would put them at the wrong types.
  configDicByAssetName_.clear();
  configDicList_.clear();
  for (const std::string& name : ConfigFileNames()) {
    // The review switch is asked for each table, as it is read while loading.
    if (script::LuaHelper::IsReviewMode() || name.find("Review") == std::string::npos) LoadUIConfigByName(name);
  }
}

// Appends exactly one list entry on each way out, a table or null, because the entry's position is
// the table's type.
void UIManager::LoadUIConfigByName(const std::string& name) {
  std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes(name);
  if (!bytes || bytes->empty()) {
    engine::Debug::LogError("LoadUIConfigByName error,[" + name + "] Can't find !");
    // Holds the table's place so that the tables after it keep their types.
    configDicList_.push_back(nullptr);
    return;
  }
  auto table = std::make_shared<RowTable>();
  std::int32_t index = 0;
  try {
    for (const config::ConfigRow& row : config::JsonManager::ParseConfigRows(std::move(*bytes))) {
      // Counted before the row is read, so skipped rows count too: the third row is reported as
      // row 2.
      const std::int32_t rowIndex = index++;
      std::int32_t id = 0;
      std::optional<std::string> bundle, asset;
      // A bad row costs only itself; the outer handler is for errors that end the reading of the
      // table.
      try {
        id = row.GetInt("id");
        bundle = row.GetString("ab_name");
        asset = row.GetString("asset_name");
      } catch (const std::exception& e) {
        engine::Debug::LogError("LoadUIConfigByName error,[" + name + "] row " + std::to_string(rowIndex) +
                                " skipped: " + e.what());
        continue;
      }
      // A missing name becomes an empty string. The same record goes into both maps, so a lookup
      // by id and one by name share one object.
      auto rec = std::make_shared<const assets::UIABConfigClass>(id, bundle.value_or(std::string()),
                                                                   asset.value_or(std::string()));
      if (!table->emplace(id, rec).second) {
        engine::Debug::LogError("LoadUIConfigByName error,[" + name + "] duplicate id " + std::to_string(id) +
                                ", the first row is kept");
        // Leaves before the name map, so the rejected row cannot be found by its asset name
        // either.
        continue;
      }
      // A row without a name is found by its id only.
      if (asset && !asset->empty()) configDicByAssetName_.emplace(*asset, rec);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError("LoadUIConfigByName error,[" + name + "] " + e.what());
    // The table filled so far is discarded, and null keeps the later types in place.
    configDicList_.push_back(nullptr);
    return;
  }
  configDicList_.push_back(std::move(table));
}

UIManager::Row UIManager::GetUIConfig(const std::string& assetName) const {
  // One map serves all tables, and the first row loaded under a name wins, so a Head row hides an
  // Icon row of the same name. An unknown name gives null without an error line, unlike the lookup
  // by type and id.
  auto it = configDicByAssetName_.find(assetName);
  return it == configDicByAssetName_.end() ? nullptr : it->second;
}

// The cast keeps numbers outside the enum as they are; the overload below reports them.
UIManager::Row UIManager::GetUIConfig(std::int32_t type, std::int32_t id) const {
  return GetUIConfig(static_cast<UIConfigTypeEnum>(type), id);
}

UIManager::Row UIManager::GetUIConfig(UIConfigTypeEnum type, std::int32_t id) const {
  const auto t = static_cast<std::int32_t>(type);
  const std::int32_t num = static_cast<std::int32_t>(UIConfigTypeEnum::Num);
  std::string failure;
  // Each test makes the next one possible: the range before the cast to an index, the list size
  // before the element, the null check before the search. With four tables loaded, type 4 stops at
  // the size test. Success returns from within the chain, so whatever gets past it is a failure.
  if (t >= num) {
    failure = "GetUIConfig error: type [" + UIConfigTypeName(t) + "] < UIConfigTypeEnum.Num[" +
              UIConfigTypeName(num) + "]";
  } else if (t < 0) {
    failure = "GetUIConfig error: type [" + UIConfigTypeName(t) + "] is negative";
  } else if (static_cast<std::size_t>(t) >= configDicList_.size()) {
    failure = "GetUIConfig error: type [" + UIConfigTypeName(t) + "] < configDicList.Count[" +
              std::to_string(configDicList_.size()) + "]";
  } else if (const RowTable* table = configDicList_[static_cast<std::size_t>(t)].get(); !table) {
    failure = "configDicList[(int)type[" + UIConfigTypeName(t) + "]] == null";
  } else if (auto it = table->find(id); it != table->end()) {
    return it->second;
  } else {
    failure = "dic not ContainsKey type[" + UIConfigTypeName(t) + "],id[" + std::to_string(id) + "]";
  }
  engine::Debug::LogError(failure);
  // Shows which script call asked for the missing row.
  LogScriptStack();
  return nullptr;
}

// An empty result means either no such row, which GetUIConfig has reported, or a row without an
// asset name.
std::string UIManager::GetUIConfigName(std::int32_t type, std::int32_t id) const {
  Row row = GetUIConfig(type, id);
  return row ? row->AssetName() : std::string();
}

// Rows already handed out stay valid through their shared ownership; lookups by type and id fail
// with an error until the tables are loaded again.
void UIManager::Clear() {
  configDicByAssetName_.clear();
  configDicList_.clear();
}

// Asks quietly what GetUIConfig would report as an error. False for a type out of range, not
// loaded, or whose table failed to load; a table that loaded with no rows counts as present.
bool UIManager::HasConfigTable(std::int32_t type) const {
  return type >= 0 && static_cast<std::size_t>(type) < configDicList_.size() &&
         configDicList_[static_cast<std::size_t>(type)] != nullptr;
}

namespace {
// The UI root.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "ui::UIManager", engine::reset_rank::kUi, [] { UIManager::ResetForTests(); }};
}  // namespace

}  // namespace ui
