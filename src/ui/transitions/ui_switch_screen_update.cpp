#include "ui/transitions/ui_switch_screen_update.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "assets/resource_manager.h"
#include "core/timers/timer.h"
#include "engine/animation/animation.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/system_info.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/resources/resources.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

namespace {

constexpr const char* kCutScreenClip = "Cut_Screen";
constexpr const char* kCaptureName = "UI_SwitchScreen_Capture";
// The longest side of a capture: more than the screens the game runs on,
// and within what every device renders into.
constexpr int kMaxCaptureSide = 4096;

struct ClassState {
  std::shared_ptr<const engine::TemplateAsset> cutScreenTemplate;
  std::shared_ptr<const engine::TemplateAsset> doorTemplate;
  engine::Ref<engine::GameObject> blackBG;
  engine::Ref<engine::GameObject> cutScreenObj;
  engine::Ref<engine::GameObject> doorObj;
  engine::Ref<engine::GameObject> hostObj;
  engine::Ref<UI_SwitchScreen_Update> instance;
  engine::Ref<engine::Camera> showCamera;
  std::string cutScreenTemplateName = "Cut_Screen";
  std::string doorTemplateName = "Door_201";
  core::TimerMgr timerMgr;
  std::shared_ptr<engine::RenderTexture> rt;
  bool cutScreenRequested = false, doorRequested = false;
  // The loads under way (their request ids, 0 for none) and the names they
  // were asked for: a template that arrived is held under that name, which
  // its release gives back (a script may name other templates meanwhile).
  int cutScreenLoadId = 0, doorLoadId = 0;
  std::string cutScreenLoadName, doorLoadName;
  int running = 0;  // transitions whose end step is pending
  std::uint64_t started = 0;  // transitions started, ever
};
ClassState& S() {
  static ClassState s;
  return s;
}

// The templates, loads and host of the screen switches belong to the world:
// a reset gives them back while the resource records they were taken from
// still stand (a higher layer goes first), and forgets them, so the next
// world's first release does not give back what it never took.
void ResetSwitchScreens() {
  UI_SwitchScreen_Update::ReleaseAll();
  ClassState& s = S();
  s.timerMgr.Clear();
  s.cutScreenTemplateName = "Cut_Screen";
  s.doorTemplateName = "Door_201";
  s.cutScreenLoadName.clear();
  s.doorLoadName.clear();
  s.running = 0;
}
[[maybe_unused]] const engine::ResetRegistration kSwitchScreensReset{"ui::UI_SwitchScreen_Update",
                                                                     engine::reset_rank::kUi, &ResetSwitchScreens};

int UiLayer() { return engine::LayerMask::NameToLayer("UI"); }

engine::RenderTextureFormat CaptureFormat() {
  return engine::SystemInfo::graphicsDeviceType() == engine::GraphicsDeviceType::OpenGLES3
             ? engine::RenderTextureFormat::ARGB1555
             : engine::RenderTextureFormat::ARGB32;
}

struct CaptureSize {
  int width = 0;
  int height = 0;
};

// The capture's size: `height` pixels high and as wide as the screen's
// aspect makes it (truncated). A height the scripts set below one pixel, or
// one that makes a side longer than the limit, is brought within them,
// keeping the screen's shape as far as whole pixels allow, and logged.
CaptureSize CaptureSizeFor(std::int32_t height, float aspect) {
  const float width = static_cast<float>(height) * aspect;
  if (height >= 1 && height <= kMaxCaptureSide && width >= 1.0f && width < kMaxCaptureSide + 1.0f)
    return {static_cast<int>(width), height};
  const double a = std::isfinite(aspect) && aspect > 0.0f ? static_cast<double>(aspect) : 1.0;
  double h = std::clamp(static_cast<double>(height), 1.0, static_cast<double>(kMaxCaptureSide));
  double w = h * a;
  if (w > kMaxCaptureSide) {
    w = kMaxCaptureSide;
    h = std::max(1.0, std::floor(kMaxCaptureSide / a));
  }
  const CaptureSize size{std::max(1, static_cast<int>(w)), static_cast<int>(h)};
  engine::Debug::LogError("[SwitchScreen] a capture " + std::to_string(height) + " pixels high is out of range (1 to " +
                          std::to_string(kMaxCaptureSide) + " a side); it is made " + std::to_string(size.width) +
                          "x" + std::to_string(size.height));
  return size;
}

// The template a load brought, or none; a load that brought none (no such
// bundle or asset, or an asset of another kind) gives its hold back at once,
// since no release would ever give it back, and a new host asks again.
std::shared_ptr<const engine::TemplateAsset> TemplateOf(const assets::AssetPtr& asset, const std::string& name,
                                                        const char* what) {
  auto tpl = std::dynamic_pointer_cast<const engine::TemplateAsset>(asset);
  if (tpl) return tpl;
  engine::Debug::LogWarning("[SwitchScreen] the " + std::string(what) + " template " + name +
                            " brought no object template; the switch plays without it");
  assets::ResourceManager::ReleaseResource(name);
  return nullptr;
}

void ReleaseRenderTexture() {
  if (!S().rt) return;
  engine::RenderTargets::Release(*S().rt);
  S().rt.reset();
}

// The black square behind the transition, hidden until asked for.
engine::GameObject* MakeBlackBG(engine::GameObject* host) {
  engine::GameObject* bg = engine::GameObject::Create("BlackBG");
  bg->SetLayer(UiLayer());
  bg->transform()->SetParent(host->transform(), false);
  bg->transform()->SetLocalScale({10.0f, 10.0f, 1.0f});
  bg->transform()->SetLocalPosition({0.0f, 0.0f, 100.0f});
  auto* sr = bg->AddComponent<engine::SpriteRenderer>();
  sr->sortingOrder = 90;
  auto sprite = std::make_shared<engine::Sprite>("BlackBG");
  const float side = static_cast<float>(engine::Screen::width());
  sprite->rect = {0.0f, 0.0f, side, side};
  sr->sprite = sprite;
  sr->color = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
  bg->SetActive(false);
  return bg;
}

}  // namespace

struct UI_SwitchScreen_Update::PlayContext {
  bool hideBlackBG;
  Callback onFinished;
};

UI_SwitchScreen_Update::UI_SwitchScreen_Update() { MeasureScreen(); }

void UI_SwitchScreen_Update::MeasureScreen() {
  const int w = engine::Screen::width(), h = engine::Screen::height();
  if (w > 0 && h > 0) m_ScreenAspect = static_cast<float>(w) / static_cast<float>(h);
}

void UI_SwitchScreen_Update::FitCutScreen() {
  engine::GameObject* obj = S().cutScreenObj.get();
  if (!obj) return;
  if (engine::GameObject* canvas = engine::GameObject::Find("UICanvas")) {
    if (auto* rect = dynamic_cast<engine::RectTransform*>(canvas->transform())) {
      const engine::Rect r = rect->rect();
      obj->transform()->SetLocalScale(
          {(r.width + m_SizeMargin) / 100.0f, (r.height + m_SizeMargin) / 100.0f, 1.0f});
    }
  }
}

UI_SwitchScreen_Update* UI_SwitchScreen_Update::Instance() {
  ClassState& s = S();
  if (UI_SwitchScreen_Update* inst = s.instance.get()) return inst;
  engine::GameObject* host = engine::GameObject::Find(kObjectName);
  if (!host) host = engine::GameObject::Create(kObjectName);
  s.hostObj = engine::Ref<engine::GameObject>(host);
  auto* inst = host->GetComponent<UI_SwitchScreen_Update>();
  if (!inst) {
    inst = host->AddComponent<UI_SwitchScreen_Update>();
    engine::Camera* uiCamera = UiRootAccess::Camera();
    if (uiCamera && uiCamera->transform()->parent()) host->transform()->SetParent(uiCamera->transform()->parent(), false);
    host->SetName(kObjectName);
    host->SetLayer(UiLayer());
    host->transform()->SetLocalPosition({0.0f, 0.0f, 60.0f});
    if (!s.blackBG) s.blackBG = engine::Ref<engine::GameObject>(MakeBlackBG(host));
  }
  s.instance = engine::Ref<UI_SwitchScreen_Update>(inst);
  return inst;
}

void UI_SwitchScreen_Update::SetPrefabName(const std::string& cutScreenName, const std::string& doorName) {
  S().cutScreenTemplateName = cutScreenName;
  S().doorTemplateName = doorName;
}
const std::string& UI_SwitchScreen_Update::FirstPrefabName() { return S().cutScreenTemplateName; }
const std::string& UI_SwitchScreen_Update::SecondPrefabName() { return S().doorTemplateName; }

void UI_SwitchScreen_Update::Start() {
  if (!S().showCamera) InitShowCamera();
  ClassState& s = S();
  if (!s.doorTemplate) {
    if (!s.doorRequested) {
      s.doorRequested = true;
      s.doorLoadName = s.doorTemplateName;
      const int id = assets::ResourceManager::LoadPrefabAsync(s.doorTemplateName, [](const assets::AssetPtr& asset) {
        S().doorRequested = false;
        S().doorLoadId = 0;
        S().doorTemplate = TemplateOf(asset, S().doorLoadName, "door");
        CreateDoorObj();
      });
      if (s.doorRequested) s.doorLoadId = id;
    }
  } else {
    CreateDoorObj();  // a new host of held templates makes its clones from them
  }
  if (!s.cutScreenTemplate) {
    if (!s.cutScreenRequested) {
      s.cutScreenRequested = true;
      s.cutScreenLoadName = s.cutScreenTemplateName;
      const int id =
          assets::ResourceManager::LoadPrefabAsync(s.cutScreenTemplateName, [](const assets::AssetPtr& asset) {
            S().cutScreenRequested = false;
            S().cutScreenLoadId = 0;
            S().cutScreenTemplate = TemplateOf(asset, S().cutScreenLoadName, "cut-screen");
            if (UI_SwitchScreen_Update* inst = S().instance.get()) inst->CreateCutScreenObj();
          });
      if (s.cutScreenRequested) s.cutScreenLoadId = id;
    }
  } else {
    CreateCutScreenObj();
  }
  transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
}

void UI_SwitchScreen_Update::InitShowCamera() {
  engine::Camera* cam = gameObject()->GetComponent<engine::Camera>();
  if (!cam) cam = gameObject()->AddComponent<engine::Camera>();
  S().showCamera = engine::Ref<engine::Camera>(cam);
  cam->orthographic = true;
  cam->nearClipPlane = -1.0f;
  cam->farClipPlane = 50.0f;
  cam->depth = std::numeric_limits<float>::max();
  cam->cullingMask = 0x20;
  cam->clearFlags = engine::CameraClearFlags::Depth;
  if (engine::Camera* ui = UiRootAccess::Camera()) cam->orthographicSize = ui->orthographicSize;
  cam->SetEnabled(false);
}

void UI_SwitchScreen_Update::CreateDoorObj() {
  ClassState& s = S();
  if (s.doorObj || !s.doorTemplate || !s.hostObj) return;
  engine::GameObject* door = engine::Object::Instantiate(s.doorTemplate->get(), s.hostObj->transform());
  if (!door) return;
  s.doorObj = engine::Ref<engine::GameObject>(door);
  door->SetLayer(UiLayer());
  door->transform()->SetLocalScale({1.1f, 1.1f, 1.1f});
  door->transform()->SetLocalPosition({1.0f, 0.0f, 0.0f});
  door->SetActive(false);
}

void UI_SwitchScreen_Update::CreateCutScreenObj() {
  ClassState& s = S();
  if (s.cutScreenObj) {
    engine::Object::Destroy(s.cutScreenObj.get());
    s.cutScreenObj.reset();
  }
  if (!s.cutScreenTemplate) return;
  engine::GameObject* obj = engine::Object::Instantiate(s.cutScreenTemplate->get(), transform());
  if (!obj) return;
  s.cutScreenObj = engine::Ref<engine::GameObject>(obj);
  obj->SetLayer(UiLayer());
  obj->SetActive(false);
  obj->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
  obj->transform()->SetLocalPosition({0.0f, 0.0f, 0.0f});
  m_CutScreenRenderer = engine::Ref(obj->GetComponentInChildren<engine::SkinnedMeshRenderer>(true));
  m_CutScreenAnim = engine::Ref(obj->GetComponentInChildren<engine::Animation>(true));
  m_CutScreenAnimLength = 0.0f;
  if (engine::Animation* anim = m_CutScreenAnim.get())
    if (engine::AnimationState* st = anim->GetState(kCutScreenClip)) m_CutScreenAnimLength = st->length();
  FitCutScreen();
}

void UI_SwitchScreen_Update::SetSwitchScreenParam(std::int32_t depth, std::int32_t height) {
  m_Depth = depth;
  m_Height = height;
}

void UI_SwitchScreen_Update::AddCamera(engine::Camera* cam) {
  // A listed camera that was destroyed is not this one, even when this one
  // stands at its address (engine objects' memory is reused).
  for (const auto& c : m_CamToRenderList)
    if (c.raw() == cam && c) return;
  m_CamToRenderList.emplace_back(cam);
}

void UI_SwitchScreen_Update::SetBlackBGShow(bool show) {
  if (engine::GameObject* bg = S().blackBG.get()) bg->SetActive(show);
}

bool UI_SwitchScreen_Update::BlackBGShown() const {
  engine::GameObject* bg = S().blackBG.get();
  return bg && bg->activeSelf();
}

bool UI_SwitchScreen_Update::Playing() const { return S().running > 0; }

std::vector<engine::Camera*> UI_SwitchScreen_Update::Cameras() const {
  std::vector<engine::Camera*> out;
  for (const auto& c : m_CamToRenderList)
    if (c) out.push_back(c.get());
  return out;
}

void UI_SwitchScreen_Update::DoCaptureAndPlay(float delay, float holdTime, bool hideBlackBG, Callback onFinished) {
  // A transition asked for before the host's first frame gets its camera now.
  if (!S().showCamera) InitShowCamera();
  engine::Camera* show = S().showCamera.get();
  engine::Camera* ui = UiRootAccess::Camera();
  if (ui && show->orthographicSize != ui->orthographicSize) show->orthographicSize = ui->orthographicSize;
  // A ReleaseUI took the cut-screen and the black background; the host,
  // holding its template, makes them again for the next switch it serves.
  if (!S().cutScreenObj && S().cutScreenTemplate) CreateCutScreenObj();
  if (!S().blackBG) S().blackBG = engine::Ref<engine::GameObject>(MakeBlackBG(gameObject()));
  // The capture is of the view: a transition still under way stands over
  // it with its black background and door as well (the listed UI camera
  // sees their layer), so they are hidden with the cut-screen; the
  // transition shows them again at once. A black background that a script
  // keeps shown with no transition under way is in the view and stays.
  if (engine::GameObject* cut = S().cutScreenObj.get()) cut->SetActive(false);
  if (engine::GameObject* door = S().doorObj.get()) door->SetActive(false);
  if (S().running > 0)
    if (engine::GameObject* bg = S().blackBG.get()) bg->SetActive(false);
  ReleaseRenderTexture();
  // The screen may have changed its shape since the host was made (a window
  // resized, a split screen): the capture takes the screen's shape now, and
  // the cut-screen the canvas's size now, so the cover shows the view in place.
  MeasureScreen();
  FitCutScreen();
  if (engine::SkinnedMeshRenderer* r = m_CutScreenRenderer.get()) {
    S().rt = CaptureToRenderTexture();
    r->material()->SetTexture("_MainTex", S().rt->name());
  }
  if (engine::Animation* anim = m_CutScreenAnim.get()) anim->Stop();
  PlaySwitch(delay, holdTime, hideBlackBG, std::move(onFinished));
}

std::shared_ptr<engine::RenderTexture> UI_SwitchScreen_Update::CaptureToRenderTexture() {
  const CaptureSize size = CaptureSizeFor(m_Height, m_ScreenAspect);
  auto rt =
      std::make_shared<engine::RenderTexture>(size.width, size.height, m_Depth, CaptureFormat(), kCaptureName);
  rt->filterMode = static_cast<engine::FilterMode>(m_FilterMode);
  rt->useMipMap = false;
  engine::RenderTargets::SetActive(rt);
  for (auto it = m_CamToRenderList.rbegin(); it != m_CamToRenderList.rend(); ++it) {
    engine::Camera* cam = it->get();
    if (!cam) continue;
    // A camera that draws into a texture of its own (a model shown in the
    // UI) draws there again after the capture, not to the screen.
    std::shared_ptr<engine::RenderTexture> own = cam->targetTexture();
    cam->set_targetTexture(rt);
    cam->Render();
    cam->set_targetTexture(std::move(own));
  }
  engine::RenderTargets::SetActive(nullptr);
  return rt;
}

void UI_SwitchScreen_Update::PlaySwitch(float delay, float holdTime, bool hideBlackBG, Callback onFinished) {
  auto ctx = std::make_shared<PlayContext>(PlayContext{hideBlackBG, std::move(onFinished)});
  ClassState& s = S();
  if (engine::Camera* show = s.showCamera.get()) show->SetEnabled(true);
  SetBlackBGShow(true);
  if (engine::GameObject* door = s.doorObj.get()) door->SetActive(true);
  if (engine::GameObject* cut = s.cutScreenObj.get()) cut->SetActive(true);
  const float d = delay == 0.0f ? 0.01f : delay;
  // Without a cut-screen clip the transition still ends after its delay
  // and hold time, and calls back.
  const float length = (s.cutScreenObj && m_CutScreenAnim) ? m_CutScreenAnimLength : 0.0f;
  ++s.running;
  ++s.started;
  Wait((d + length) + holdTime, [ctx] {
    ClassState& st = S();
    --st.running;
    // The cover is the transitions' together: one still under way (started
    // beside this one) keeps it up until its own end, the view under it
    // still being rebuilt; only the last end takes it down.
    const bool last = st.running <= 0;
    if (last) {
      if (engine::GameObject* cut = st.cutScreenObj.get()) cut->SetActive(false);
      if (ctx->hideBlackBG)
        if (engine::GameObject* bg = st.blackBG.get()) bg->SetActive(false);
      if (engine::GameObject* door = st.doorObj.get()) door->SetActive(false);
    }
    Callback done = std::move(ctx->onFinished);
    ctx->onFinished = nullptr;
    const std::uint64_t started = st.started;
    if (done) done();
    // A switch that the callback started draws through the show camera
    // until its own end.
    if (!last || S().started != started) return;
    if (engine::Camera* show = S().showCamera.get()) show->SetEnabled(false);
  });
  engine::Ref<UI_SwitchScreen_Update> self(this);
  Wait(d, [self] {
    if (self && self->m_CutScreenAnim) self->m_CutScreenAnim->Play();
  });
}

void UI_SwitchScreen_Update::DelayCallLuaFunction(float delay, Callback func) {
  if (!func) return;
  Wait(delay, std::move(func));
}

void UI_SwitchScreen_Update::Wait(float delay, Callback fn) { S().timerMgr.Wait(delay, std::move(fn)); }

// Game time: a time scale of 0 holds the transition.
void UI_SwitchScreen_Update::Update() { S().timerMgr.OnUpdate(engine::Time::deltaTime()); }

void UI_SwitchScreen_Update::ReleaseUI() {
  ClassState& s = S();
  if (s.cutScreenObj) {
    engine::Object::Destroy(s.cutScreenObj.get());
    s.cutScreenObj.reset();
  }
  if (s.blackBG) {
    engine::Object::Destroy(s.blackBG.get());
    s.blackBG.reset();
  }
  s.timerMgr.Clear();
  s.running = 0;
  ReleaseRenderTexture();
  // The end steps just dropped would have taken the rest of the cover down:
  // left up, the door would stand over the screen for the host's life.
  if (engine::GameObject* door = s.doorObj.get()) door->SetActive(false);
  if (engine::Camera* show = s.showCamera.get()) show->SetEnabled(false);
}

namespace {
// A template load still under way is given up: its template would come
// after the release (the game's reset has reset the bundles by then) and be
// kept for the next host, its reference never given back.
void GiveUpLoad(bool& requested, int& id, const std::string& name) {
  if (!requested) return;
  requested = false;
  if (id == 0) return;
  assets::ResourceManager::CloseCallBack(id);
  id = 0;
  assets::ResourceManager::ReleaseResource(name);
}
}  // namespace

void UI_SwitchScreen_Update::ReleaseAll() {
  ReleaseUI();
  ClassState& s = S();
  GiveUpLoad(s.doorRequested, s.doorLoadId, s.doorLoadName);
  GiveUpLoad(s.cutScreenRequested, s.cutScreenLoadId, s.cutScreenLoadName);
  if (s.doorTemplate) {
    assets::ResourceManager::ReleaseResource(s.doorLoadName);
    s.doorTemplate.reset();
    s.doorRequested = false;
  }
  if (s.cutScreenTemplate) {
    assets::ResourceManager::ReleaseResource(s.cutScreenLoadName);
    s.cutScreenTemplate.reset();
    s.cutScreenRequested = false;
  }
  // The host goes at once, uncovering the screen: its show camera and door
  // go with it, whether or not the templates had arrived.
  if (engine::GameObject* host = s.hostObj.get()) engine::Object::DestroyImmediate(host);
  s.hostObj.reset();
  s.instance.reset();
  s.doorObj.reset();
  s.showCamera.reset();
}

engine::Camera* UI_SwitchScreen_Update::ShowCamera() { return S().showCamera.get(); }
std::shared_ptr<engine::RenderTexture> UI_SwitchScreen_Update::CaptureTexture() { return S().rt; }
engine::GameObject* UI_SwitchScreen_Update::CutScreenObject() { return S().cutScreenObj.get(); }
engine::GameObject* UI_SwitchScreen_Update::DoorObject() { return S().doorObj.get(); }
engine::GameObject* UI_SwitchScreen_Update::BlackBG() { return S().blackBG.get(); }

std::shared_ptr<engine::Texture2D> UI_SwitchScreen_Update::CapturePicture() {
  const std::shared_ptr<engine::RenderTexture>& rt = S().rt;
  if (!rt) return nullptr;
  auto tex = std::make_shared<engine::Texture2D>(rt->width(), rt->height(), engine::TextureFormat::RGBA32, false,
                                                 kCaptureName);
  tex->ReadPixels(engine::RenderTargets::Of(*rt), engine::Rect{0.0f, 0.0f, static_cast<float>(rt->width()),
                                                                static_cast<float>(rt->height())},
                  0, 0);
  tex->Apply();
  return tex;
}

}  // namespace ui
