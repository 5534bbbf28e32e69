#include "ui/root/tools/ui_tools.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <typeindex>

#include "assets/asset_bundle_module.h"
#include "assets/file_util.h"
#include "engine/core/application.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"
#include "script/util.h"
#include "util/debug_log.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGrayMaterialPath = "Material/DefaultGray";
constexpr const char* kImageNull = "ChangeImageSprite error: image is null";

struct ToolsState {
  UITools::RequestTable<std::int64_t> imageRequests;
  UITools::RequestTable<UITools::ButtonKey> buttonSpriteRequests;
  std::shared_ptr<engine::Material> grayMaterial;
  std::function<engine::EventSystem*()> eventSystem;
};

ToolsState& S() {
  static ToolsState s;
  return s;
}

bool Alive(const engine::Object* o) { return o && o->IsAlive(); }

// Records (type, id) as the latest request of the key's image or button.
// The entries of objects destroyed since go first: a request without a
// table row never completes, and its entry would stay for the session.
template <class Map, class Key>
void Record(Map& map, const Key& key, int type, int id, engine::Object* owner) {
  std::erase_if(map, [](const auto& entry) { return !entry.second.owner; });
  if (auto it = map.find(key); it != map.end()) {
    it->second.type = type;
    it->second.id = id;
  } else {
    auto added = map.emplace(key, UITools::ImageData(type, id)).first;
    added->second.owner = engine::Ref<engine::Object>(owner);
  }
}

// The object itself for an empty path, else its child at the path.
engine::GameObject* Target(engine::GameObject* go, std::string_view childPath) {
  if (!Alive(go)) return nullptr;
  if (childPath.empty()) return go;
  engine::Transform* t = go->transform()->Find(childPath);
  return t ? t->gameObject() : nullptr;
}

engine::Component* ComponentOfType(engine::GameObject* go, std::string_view typeName) {
  if (typeName == "Transform" || typeName == "RectTransform") {
    if (typeName == "RectTransform") return go->rectTransform();
    return go->transform();
  }
  const engine::ComponentType* type = engine::ComponentRegistry::Find(typeName);
  if (!type) return nullptr;
  for (std::size_t i = 0; i < go->componentCount(); ++i) {
    engine::Component* c = go->GetComponentAt(i);
    if (c && std::type_index(typeid(*c)) == type->type) return c;
  }
  return nullptr;
}

engine::Component* FirstInChildren(engine::GameObject* go, std::string_view typeName) {
  if (!go->activeInHierarchy()) return nullptr;
  if (engine::Component* c = ComponentOfType(go, typeName)) return c;
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::Component* c = FirstInChildren(t->GetChild(i)->gameObject(), typeName)) return c;
  return nullptr;
}

// Encodes the texture straight into the capture file, written atomically,
// so that a reader never sees half a picture nor a failure an old one.
void WriteCapture(const engine::Texture2D& tex) {
  const fs::path file = UITools::ScreenShotPath();
  std::string why;
  if (!assets::TryWritePngAtomic(file, [&](const engine::PngSink& sink) { return tex.WriteToPNG(sink); }, why,
                                 /*makeFolders=*/false))
    throw std::runtime_error("CaptureScreen: cannot write the " + std::to_string(tex.width()) + "x" +
                             std::to_string(tex.height()) + " capture: " + why);
}

// The widest and tallest capture: past it no texture of the device holds one.
constexpr float kMaxCaptureSide = 8192.0f;

// Past an int's reach on either axis no target has a pixel: a corner there
// (or of no number) could only give a black capture over the last one.
constexpr float kMaxCaptureCorner = 2147483648.0f;

// A rect whose size is no number, below 0 or past the largest capture, or
// whose corner is no number or out of any target's reach, is refused
// before any texture is made of it.
void CheckCaptureRect(const engine::Rect& rect) {
  if (!(std::fabs(rect.x) < kMaxCaptureCorner && std::fabs(rect.y) < kMaxCaptureCorner))
    throw std::invalid_argument("UITools.CaptureScreen: no capture at (" + std::to_string(rect.x) + ", " +
                                std::to_string(rect.y) + ") (each of x and y a number within an int's reach)");
  if (!(rect.width >= 0.0f && rect.width <= kMaxCaptureSide && rect.height >= 0.0f &&
        rect.height <= kMaxCaptureSide))
    throw std::invalid_argument("UITools.CaptureScreen: no capture of a " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + " rect (each side 0 to " +
                                std::to_string(static_cast<int>(kMaxCaptureSide)) + ")");
}

std::unique_ptr<engine::Texture2D> ReadCapture(const engine::Rect& rect) {
  auto tex = std::make_unique<engine::Texture2D>(static_cast<int>(rect.width), static_cast<int>(rect.height),
                                                 engine::TextureFormat::RGB24, false);
  tex->ReadPixels(rect, 0, 0);
  tex->Apply();
  return tex;
}

}  // namespace

void UIButtonHelper::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  if (auto* o = dynamic_cast<const UIButtonHelper*>(&other)) {
    normal = o->normal;
    gray = o->gray;
  }
}

// ---- sprites by table type and id ---------------------------------------------

bool UITools::ChangeImageSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!Alive(image)) {
    util::DebugLog::LogErrorFormat(kImageNull);
    return false;
  }
  image->set_sprite(sprite);  // the native size is left as it is
  return true;
}

void UITools::ImageSpriteRequest::OnSpriteLoaded(const std::shared_ptr<engine::Sprite>& sprite) const {
  auto& map = S().imageRequests;
  auto it = map.find(key);
  // Replaced by a later request, or served by an earlier one with the same numbers.
  if (it == map.end() || it->second.type != type || it->second.id != id) return;
  engine::Image* img = image.get();
  if (!img || !sprite) {
    map.erase(it);  // a destroyed image or a failed load leaves nothing behind
    return;
  }
  ChangeImageSprite(img, sprite);
  map.erase(it);
  // Removed before the callback, which may well ask for the next sprite.
  if (callback) callback();
}

void UITools::SetImageSpriteWithCallback(engine::Image* image, int type, int id, std::function<void()> callback) {
  if (!Alive(image)) {
    util::DebugLog::LogErrorFormat(kImageNull);
    return;
  }
  ImageSpriteRequest req{engine::Ref<engine::Image>(image), type, id, std::move(callback), image->GetInstanceID()};
  // Written before the load starts: a completion that comes back within the
  // call is judged against it.
  Record(S().imageRequests, req.key, type, id, image);
  LoadSpriteAsync(
      type, id, [req = std::move(req)](std::shared_ptr<engine::Sprite> s) { req.OnSpriteLoaded(s); }, true);
}

void UITools::SetImageSprite(engine::Image* image, int type, int id) {
  SetImageSpriteWithCallback(image, type, id, nullptr);
}

void UITools::SetImageSprite(engine::Image* image, int type, int id, int /*unused*/) {
  SetImageSpriteWithCallback(image, type, id, nullptr);
}

void UITools::SetImageSpriteGo(engine::GameObject* go, int type, int id, int /*unused*/, std::string_view childPath) {
  engine::GameObject* target = Target(go, childPath);
  SetImageSpriteWithCallback(target ? target->GetComponent<engine::Image>() : nullptr, type, id, nullptr);
}

void UITools::LoadSpriteAsync(int type, int id, SpriteCallback cb, bool unloadObjects) {
  assets::AssetBundleModule* module = assets::AssetBundleModule::GetInst();
  if (!module) {
    engine::Debug::LogError("UITools.LoadSpriteAsync: the bundle module does not exist yet");
    return;
  }
  module->LoadSprite(
      type, id,
      [cb = std::move(cb)](const assets::AssetPtr& a) {
        if (cb) cb(std::dynamic_pointer_cast<engine::Sprite>(a));
      },
      unloadObjects);
}

void UITools::ButtonSpriteRequest::OnSpriteLoaded(const std::shared_ptr<engine::Sprite>& sprite) const {
  auto& map = S().buttonSpriteRequests;
  auto it = map.find(key);
  if (it == map.end() || it->second.id != id || it->second.type != type) return;  // replaced
  if (!sprite) {
    map.erase(it);  // a failed load leaves nothing behind, as for an image
    return;
  }
  if (engine::Button* b = button.get()) {
    auto st = b->spriteState();
    switch (state) {
      case static_cast<int>(ButtonSpriteState::Highlighted): st.highlightedSprite = sprite; break;
      case static_cast<int>(ButtonSpriteState::Pressed): st.pressedSprite = sprite; break;
      case static_cast<int>(ButtonSpriteState::Disabled): st.disabledSprite = sprite; break;
      default: break;  // no slot for other states
    }
    b->set_spriteState(st);
  }
  map.erase(it);  // also when the button is gone
}

void UITools::SetButtonSpriteState(engine::GameObject* go, int type, int id, int state) {
  ButtonSpriteRequest req;
  req.id = id;
  req.type = type;
  req.state = state;
  if (!Alive(go)) {
    util::DebugLog::LogErrorFormat("SetButtonSpriteState error: button gameobject is null");
    return;
  }
  engine::Button* button = go->GetComponent<engine::Button>();
  if (!button || button->transition != engine::Selectable::Transition::SpriteSwap) {
    util::DebugLog::LogErrorFormat("SetButtonSpriteState error: button component is null or transition error");
    return;
  }
  req.button = engine::Ref<engine::Button>(button);
  req.key = ButtonKey(button->GetInstanceID(), state);
  Record(S().buttonSpriteRequests, req.key, type, id, button);
  assets::AssetBundleModule* module = assets::AssetBundleModule::GetInst();
  if (!module) {
    engine::Debug::LogError("UITools.SetButtonSpriteState: the bundle module does not exist yet");
    return;
  }
  module->LoadSprite(
      type, id,
      [req = std::move(req)](const assets::AssetPtr& a) {
        req.OnSpriteLoaded(std::dynamic_pointer_cast<engine::Sprite>(a));
      },
      true);
}

// ---- grey looks -------------------------------------------------------------------

void UITools::SetButtonGray(engine::GameObject* go, bool gray) {
  if (!Alive(go)) return;
  engine::Image* image = go->GetComponent<engine::Image>();
  engine::Button* button = go->GetComponent<engine::Button>();
  if (!image || !button) return;
  UIButtonHelper* helper = go->GetComponent<UIButtonHelper>();
  if (!helper) helper = go->AddComponent<UIButtonHelper>();
  // Until a call finds both sprites the pair is open: each call reads the
  // button again (its disabled sprite may still be loading), and while one
  // is missing the picture stays as it is rather than going blank.
  if (!helper->normal || !helper->gray) {
    auto current = helper->normal ? helper->normal : image->sprite();
    auto disabled = helper->gray ? helper->gray : button->spriteState().disabledSprite;
    if (!current) {
      engine::Debug::LogError("Please Set Source Image for " + go->name());
      return;
    }
    if (!disabled) {
      engine::Debug::LogError("Please Set Disabled Sprite for " + go->name());
      return;
    }
    helper->normal = std::move(current);
    helper->gray = std::move(disabled);
  }
  image->set_sprite(gray ? helper->gray : helper->normal);
}

bool UITools::SetGrayImageType(engine::Image* image, bool gray) {
  if (!Alive(image)) return false;
  if (!gray) {
    // Back to the default UI material; a material it had before is not restored.
    image->set_material(nullptr);
    return false;
  }
  auto& mat = S().grayMaterial;
  if (!mat) mat = engine::Resources::Load<engine::Material>(kGrayMaterialPath);
  if (!mat) return false;  // tried again next time
  image->set_material(mat);
  return true;
}

void UITools::SetGrayImageGo(engine::GameObject* go, bool gray, std::string_view childPath) {
  if (!Alive(go)) {
    engine::Debug::LogError("Go为空");
    return;
  }
  engine::GameObject* target = Target(go, childPath);
  SetGrayImageType(target ? target->GetComponent<engine::Image>() : nullptr, gray);
}

// ---- colours, sizes, lookups ----------------------------------------------------

void UITools::SetImagesColorInChildren(engine::GameObject* go, float r, float g, float b, float a) {
  if (!Alive(go)) return;
  const engine::Color c(r, g, b, a);
  for (engine::Image* img : go->GetComponentsInChildren<engine::Image>()) img->color = c;
}

void UITools::SetRectSize(engine::GameObject* go, float width, float height) {
  if (!Alive(go)) return;
  engine::RectTransform* rt = go->rectTransform();
  if (!rt) return;
  rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
  rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
}

engine::Component* UITools::GetComponentInChildren(engine::GameObject* go, std::string_view typeName) {
  if (!Alive(go)) return nullptr;
  return FirstInChildren(go, typeName);
}

engine::GameObject* UITools::GetObjByFindChild(engine::GameObject* parent, std::string_view name) {
  if (!Alive(parent)) return engine::GameObject::Find(name);
  engine::Transform* t = parent->transform()->Find(name);
  return t ? t->gameObject() : nullptr;
}

engine::GameObject* UITools::GetObjByFindChild(engine::GameObject* parent, std::string_view name, bool active) {
  engine::GameObject* go = GetObjByFindChild(parent, name);
  if (go) go->SetActive(active);
  return go;
}

engine::Component* UITools::GetComponentByFindChild(engine::GameObject* parent, std::string_view name,
                                                    std::string_view typeName) {
  engine::GameObject* go = GetObjByFindChild(parent, name);
  return go ? ComponentOfType(go, typeName) : nullptr;
}

// ---- the whole UI -------------------------------------------------------------------

void UITools::HideAllUI(bool hide) {
  engine::Camera* cam = script::Util::GetUICamera();
  if (!Alive(cam)) return;
  cam->SetEnabled(!hide);
  EnableUIEvent(!hide);
}

void UITools::EnableUIEvent(bool enabled) {
  engine::EventSystem* es = S().eventSystem ? S().eventSystem() : nullptr;
  if (Alive(es)) es->SetEnabled(enabled);
}

void UITools::SetEventSystemSource(std::function<engine::EventSystem*()> source) {
  S().eventSystem = std::move(source);
}

// ---- captures ---------------------------------------------------------------------------

// In the persistent folder, as everything the client writes: the data folder
// is what the client ships and is read only.
std::string UITools::ScreenShotPath() { return engine::Application::persistentDataPath() + "/ScreenShot.png"; }

std::unique_ptr<engine::Texture2D> UITools::CaptureScreen(const engine::Rect& rect) {
  CheckCaptureRect(rect);
  auto tex = ReadCapture(rect);
  WriteCapture(*tex);
  return tex;
}

std::unique_ptr<engine::Texture2D> UITools::CaptureScreen(engine::Camera* camera, const engine::Rect& rect) {
  if (!Alive(camera)) {
    engine::Debug::LogError("UITools.CaptureScreen: the camera is null");
    return nullptr;
  }
  CheckCaptureRect(rect);
  auto rt = std::make_shared<engine::RenderTexture>(static_cast<int>(rect.width), static_cast<int>(rect.height), 0);
  // A camera that draws into a texture of its own (a model shown in the UI)
  // draws there again after the capture, not to the screen.
  std::shared_ptr<engine::RenderTexture> own = camera->targetTexture();
  camera->set_targetTexture(rt);
  engine::RenderCamera(*camera);
  engine::RenderTargets::SetActive(rt);
  auto tex = ReadCapture(rect);
  camera->set_targetTexture(std::move(own));
  engine::RenderTargets::SetActive(nullptr);
  engine::RenderTargets::Release(*rt);
  rt.reset();
  WriteCapture(*tex);
  return tex;
}

// ---- inspection -----------------------------------------------------------------------------

const UITools::RequestTable<std::int64_t>& UITools::imageRequests() { return S().imageRequests; }
const UITools::RequestTable<UITools::ButtonKey>& UITools::buttonSpriteRequests() {
  return S().buttonSpriteRequests;
}
const std::shared_ptr<engine::Material>& UITools::grayMaterial() { return S().grayMaterial; }

void UITools::ResetForTests() {
  S() = ToolsState{};
  IsPassedEvent = false;
}

namespace {
// The tools' state.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "ui::UITools", engine::reset_rank::kUi, [] { UITools::ResetForTests(); }};
}  // namespace

}  // namespace ui
