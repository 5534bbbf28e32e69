#include "ui/interaction/bubble_info.h"

#include <array>
#include <cmath>
#include <vector>

#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/object.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text_effects.h"
#include "script/util.h"
#include "ui/interaction/add_gui_overlay_shader.h"
#include "ui/tween/tween.h"

namespace ui {

namespace {

using Kind = BubbleInfo::BubbbleTypeEnum;
using engine::GameObject;

// Where a kind's elements lie below its UI object ("" for none).
struct KindInfo {
  const char* templateName;
  const char* suffix;
  const char* title;
  const char* titleGray;
  const char* message;
  const char* messageGray;
  const char* imageBG;
  const char* imageBGGray;
  bool titleEffects;
  bool autoSize;
  bool overlay;
  bool rotateSameCamera;
};

constexpr std::array<KindInfo, 6> kKinds{{
    {"UI_BubbleInfo_Item", "_BubbleInfo", "Node_Bubble/Image_BubbleBG/Text_Title", "",
     "Node_Bubble/Image_BubbleBG/Text_Message", "", "Node_Bubble/Image_BubbleBG", "", true, false, false, false},
    {"UI_BubblePlayerName_Item", "_BubblePlayerName", "Node_Bubble/Text_UserName", "", "", "", "", "", false, true,
     true, false},
    {"UI_BubbleWord_Item", "_BubbleWord", "Node_Bubble/Image_BG/Text_Word", "", "", "", "", "", false, true, false,
     false},
    {"UI_BubbleOrbeltTitle_Item", "_BubbleOrbeltTitle", "Node_Bubble/Node_BubbleBG/Text_Title",
     "Node_Bubble/Node_BubbleBGGray/Text_Title", "Node_Bubble/Node_BubbleBG/Image_BubbleBG/Text_Desc",
     "Node_Bubble/Node_BubbleBGGray/Image_BubbleBGGray/Text_Unlock_Level", "Node_Bubble/Node_BubbleBG/Image_BubbleBG",
     "Node_Bubble/Node_BubbleBGGray/Image_BubbleBGGray", true, false, true, true},
    {"", "", "", "", "", "", "", "", false, false, false, false},
    {"UI_BubbleDrawEquip_Item", "_BubbleDrawCard", "Node_Bubble/Image_OneBG/Text_Message", "",
     "Node_Bubble/Image_TenBG/Text_Message", "", "", "", false, false, false, false},
}};

const KindInfo* Info(Kind k) {
  const auto i = static_cast<std::size_t>(k);
  return i < kKinds.size() ? &kKinds[i] : nullptr;
}

struct Shared {
  engine::Ref<GameObject> canvasObj;
  engine::Ref<engine::Canvas> canvas;
  bool canvasShow = true;
  bool preLoaded = false;
  std::map<Kind, BubbleInfo::BubbleTemplateInfo> templates;
  // Bubbles holding a UI object, by instance id (a bubble leaves before it goes).
  std::map<int, std::pair<engine::Ref<BubbleInfo>, engine::Ref<GameObject>>> uiObjects;
  BubbleInfo::Hooks hooks;
};

Shared& S() {
  static Shared s;
  return s;
}

template <class T>
T* At(GameObject* root, const char* path) {
  if (!path || !*path) return nullptr;
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetActive(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

void SetParentActive(engine::Component* c, bool on) {
  if (!c) return;
  if (engine::Transform* p = c->transform()->parent()) p->gameObject()->SetActive(on);
}

void GiveOwnCanvas(GameObject* go) {
  if (go->GetComponent<engine::Canvas>()) return;
  go->AddComponent<engine::Canvas>()->overrideSorting = true;
  if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
}

void StartLoad(Kind kind) {
  BubbleInfo::BubbleTemplateInfo& entry = S().templates[kind];
  BubbleInfo::hooks().loadTemplate(entry.Name, [kind](const std::shared_ptr<engine::Asset>& asset) {
    auto it = S().templates.find(kind);
    if (it == S().templates.end()) return;  // cleared while loading
    BubbleInfo::BubbleTemplateInfo& e = it->second;
    if (asset && dynamic_cast<const engine::TemplateAsset*>(asset.get())) {
      e.Obj = asset;
      return;
    }
    e.Obj.reset();
    // A failed template is asked for again a few times, then given up on
    // (until the table is cleared), so that bubbles do not wait unseen.
    ++e.failures;
    if (e.failures < BubbleInfo::kTemplateRetries) {
      engine::Debug::LogWarning("[BubbleInfo] bubble template " + e.Name + " did not load; trying again");
      StartLoad(kind);
    } else {
      engine::Debug::LogError("[BubbleInfo] bubble template " + e.Name + " did not load after " +
                              std::to_string(e.failures) + " tries; its bubbles stay hidden");
    }
  });
}

}  // namespace

BubbleInfo::Hooks& BubbleInfo::hooks() {
  Hooks& h = S().hooks;
  if (!h.loadTemplate)
    h.loadTemplate = [](const std::string& name, std::function<void(const std::shared_ptr<engine::Asset>&)> cb) {
      return assets::ResourceManager::LoadPrefabAsync(name, std::move(cb));
    };
  if (!h.cancelLoad) h.cancelLoad = [](int id) { assets::ResourceManager::CloseCallBack(id); };
  if (!h.releaseTemplate) h.releaseTemplate = [](const std::string& name) { assets::ResourceManager::ReleaseResource(name); };
  return h;
}

const char* BubbleInfo::TemplateName(BubbbleTypeEnum type) {
  const KindInfo* k = Info(type);
  return k ? k->templateName : "";
}

const char* BubbleInfo::NameSuffix(BubbbleTypeEnum type) {
  const KindInfo* k = Info(type);
  return k ? k->suffix : "";
}

// ---- the shared canvas ----

GameObject* BubbleInfo::UICanvas_3D_Obj() {
  if (GameObject* existing = S().canvasObj.get()) return existing;
  GameObject* root = GameObject::Create("3DGUINodeRoot");
  GameObject* go = GameObject::Create("3DGUIRoot", true);
  go->transform()->SetParent(root->transform(), false);
  const int layer = engine::LayerMask::NameToLayer("Bubble3DUI");
  if (layer >= 0) go->SetLayer(layer);
  auto* canvas = go->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  canvas->set_worldCamera(nullptr);
  // Placed after the canvas is world-space: a screen canvas places itself.
  go->transform()->SetLocalPosition(engine::Vector3(0.0f));
  go->transform()->SetLocalScale(engine::Vector3(0.02f));
  auto* scaler = go->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = engine::Vector2(1334.0f, 750.0f);
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
  scaler->matchWidthOrHeight = 1.0f;
  scaler->referencePixelsPerUnit = 100.0f;
  go->AddComponent<engine::GraphicRaycaster>();
  engine::Object::DontDestroyOnLoad(root);
  S().canvasObj = engine::Ref<GameObject>(go);
  S().canvas = engine::Ref<engine::Canvas>(canvas);
  return go;
}

GameObject* BubbleInfo::UICanvas3DObj() { return S().canvasObj.get(); }

void BubbleInfo::SetUICanvas3DObj(GameObject* canvasObj) {
  S().canvasObj = engine::Ref<GameObject>(canvasObj);
  S().canvas = engine::Ref<engine::Canvas>(canvasObj ? canvasObj->GetComponent<engine::Canvas>() : nullptr);
  if (canvasObj) canvasObj->SetActive(S().canvasShow);
}

void BubbleInfo::SetUICanvas3DObjShow(bool show) {
  S().canvasShow = show;
  if (GameObject* go = S().canvasObj.get()) go->SetActive(show);
}

bool BubbleInfo::UICanvas3DObjShow() { return S().canvasShow; }

// ---- templates ----

void BubbleInfo::PreLoadPrefab() {
  if (S().preLoaded) return;
  S().preLoaded = true;
  for (int i = 0; i < static_cast<int>(Kind::Num); ++i) {
    const auto kind = static_cast<Kind>(i);
    if (kind == Kind::BUBBLE_CUSTOM || S().templates.count(kind)) continue;
    S().templates[kind] = BubbleTemplateInfo{nullptr, TemplateName(kind), 0};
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
    S().templates.erase(it);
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

// ---- making the UI object ----

void BubbleInfo::Start() { TryCreate3DUI(); }

void BubbleInfo::Update() {
  if (!IsLoadOk) TryCreate3DUI();
  Place3DUI();
}

void BubbleInfo::OnDisable() {
  Release3DUI(false);
  IsLoadOk = false;
  TitleGrayApplied = false;
}

void BubbleInfo::OnDestroy() {
  // The UI object belongs to the bubble and goes with it.
  Release3DUI(false);
}

void BubbleInfo::TryCreate3DUI() {
  if (ui_) return;
  if (EBubbleType == Kind::BUBBLE_CUSTOM) {
    if (CustomTemplateReleased) {
      CustomTemplateReleased = false;
      Create3DUIByCustomPrefab(CustomObjName, CustomTemplatePath, m_NeedOverlayShader, CustomLoadCallback);
    }
    return;
  }
  const std::string name = gameObject()->name() + NameSuffix(EBubbleType);
  auto it = S().templates.find(EBubbleType);
  if (it == S().templates.end()) {
    PreLoadPrefab();
    return;
  }
  if (!it->second.Obj) return;  // loading, or given up
  const std::shared_ptr<engine::Asset> tpl = it->second.Obj;
  IsLoadOk = true;
  Create3DUIByTemplate(*tpl, Info(EBubbleType) && Info(EBubbleType)->suffix[0] ? name : std::string());
  RunUIObjLoadCompleteCallback();
}

void BubbleInfo::SetTextTitle(engine::Text* text) {
  TextTitle = engine::Ref<engine::Text>(text);
  if (!text) {
    TitleOutline.reset();
    return;
  }
  auto* outline = text->gameObject()->GetComponent<engine::Outline>();
  TitleOutline = engine::Ref<engine::Outline>(outline);
  for (engine::Shadow* s : text->gameObject()->GetComponents<engine::Shadow>()) {
    if (s == outline) continue;
    TitleShadow = engine::Ref<engine::Shadow>(s);
    break;
  }
}

void BubbleInfo::BindElements(GameObject* go) {
  const KindInfo* k = Info(EBubbleType);
  if (!k) return;
  engine::Text* title = At<engine::Text>(go, k->title);
  if (k->titleEffects) SetTextTitle(title);
  else TextTitle = engine::Ref<engine::Text>(title);
  TextTitleGray = engine::Ref<engine::Text>(At<engine::Text>(go, k->titleGray));
  TextMessage = engine::Ref<engine::Text>(At<engine::Text>(go, k->message));
  TextMessageGray = engine::Ref<engine::Text>(At<engine::Text>(go, k->messageGray));
  ImageBG = engine::Ref<engine::Image>(At<engine::Image>(go, k->imageBG));
  ImageBGGray = engine::Ref<engine::Image>(At<engine::Image>(go, k->imageBGGray));
  if (EBubbleType == Kind::BUBBLE_ORBELTTITLE) SetParentActive(ImageBGGray.get(), false);
  if (k->autoSize) IsAutoSize = true;
  if (k->overlay) m_NeedOverlayShader = true;
  if (k->rotateSameCamera) RotateSameCamera = true;
}

void BubbleInfo::FinishUIObject(GameObject* go) {
  if (m_NeedOverlayShader && !go->GetComponent<AddGUIOverlayShader>()) go->AddComponent<AddGUIOverlayShader>();
  GiveOwnCanvas(go);
  go->SetActive(false);
  ui_ = engine::Ref<GameObject>(go);
  S().uiObjects[GetInstanceID()] = {engine::Ref<BubbleInfo>(this), ui_};
}

void BubbleInfo::Create3DUIByTemplate(const engine::Asset& tpl, const std::string& name) {
  GameObject* go = assets::BundleLoadManager::InstantiateObject(&tpl, name, UICanvas_3D_Obj()->transform());
  if (!go) return;
  builtType_ = EBubbleType;
  BindElements(go);
  // The overlay is added before the object's own canvas, as the templates expect.
  FinishUIObject(go);
  RefreshContent();
}

void BubbleInfo::Create3DUIByCustomPrefab(const std::string& objName, const std::string& templatePath,
                                          bool needOverlay, UIObjCallback onLoaded) {
  // A repeated request replaces the earlier one: its UI object and its
  // pending load are let go first, so neither is left behind unowned.
  if (ui_ || CustomLoadRequestId) Release3DUI(false);
  CustomTemplateReleased = false;
  CustomObjName = objName;
  CustomTemplatePath = templatePath;
  CustomLoadCallback = onLoaded;
  EBubbleType = Kind::BUBBLE_CUSTOM;
  RotateSameCamera = true;
  IsAutoSize = true;
  m_NeedOverlayShader = needOverlay;
  const engine::Ref<BubbleInfo> self(this);
  auto pending = std::make_shared<bool>(true);
  const int id = hooks().loadTemplate(
      templatePath, [self, objName, onLoaded, pending](const std::shared_ptr<engine::Asset>& asset) {
        *pending = false;
        if (BubbleInfo* b = self.get()) b->OnCustomTemplateLoaded(asset, objName, onLoaded);
      });
  // A load that completed inside the call has no request left to cancel.
  if (*pending) CustomLoadRequestId = id;
}

void BubbleInfo::OnCustomTemplateLoaded(const std::shared_ptr<engine::Asset>& asset, const std::string& objName,
                                        const UIObjCallback& onLoaded) {
  CustomLoadRequestId.reset();
  IsLoadOk = true;
  const auto* tpl = dynamic_cast<const engine::TemplateAsset*>(asset.get());
  GameObject* go = tpl ? assets::BundleLoadManager::InstantiateObject(tpl, objName, UICanvas_3D_Obj()->transform())
                       : nullptr;
  if (!go) {
    engine::Debug::LogError("[BubbleInfo] custom bubble template " + CustomTemplatePath + " is not an object template");
    return;
  }
  builtType_ = Kind::BUBBLE_CUSTOM;
  GiveOwnCanvas(go);
  FinishUIObject(go);
  Place3DUI();
  if (onLoaded) onLoaded(go);
}

void BubbleInfo::RunUIObjLoadCompleteCallback() {
  if (GameObject* go = ui_.get(); go && LoadUIObjCompleteCall) LoadUIObjCompleteCall(go);
}

// ---- texts and the grey state ----

void BubbleInfo::SetText(const std::string& title, const std::string& message) {
  m_Title = title;
  m_Message = message;
  RefreshContent();
}

void BubbleInfo::SetTextID(int titleId, int messageId) {
  m_TitleID = titleId;
  m_MessageID = messageId;
  RefreshContent();
}

void BubbleInfo::SetTitleGray(bool gray) {
  if (gray == IsTitleGray) return;
  IsTitleGray = gray;
  RefreshContent();
}

void BubbleInfo::RefreshContent() {
  if (!ui_) return;
  const bool grey = IsTitleGray;
  if (IsTitleGray != TitleGrayApplied) {
    TitleGrayApplied = IsTitleGray;
    if (ImageBG && ImageBGGray) {
      if (EBubbleType == Kind::BUBBLE_ORBELTTITLE) {
        SetParentActive(ImageBG.get(), !grey);
        SetParentActive(ImageBGGray.get(), grey);
      } else {
        SetActive(ImageBG.get(), !grey);
        SetActive(ImageBGGray.get(), grey);
      }
    } else if (ImageBG) {
      if (hooks().setGrayImage) hooks().setGrayImage(ImageBG.get(), grey);
    }
    if (TitleOutline && TitleShadow) {
      TitleOutline->SetEnabled(!grey);
      TitleShadow->SetEnabled(!grey);
    }
  }
  if (engine::Text* target = grey && TextTitleGray ? TextTitleGray.get() : TextTitle.get()) {
    if (m_TitleID >= 1)
      m_Title = config::LanguageService::Instance().GetFromFile(m_TitleIDType, m_TitleID).value_or(std::string());
    if (m_Title.empty()) {
      SetActive(target, false);
      SetActive(ImageBG.get(), false);
    } else {
      SetActive(target, true);
      target->set_text(m_Title);
      // The background that an empty title hid comes back with a title (the
      // texts of an info bubble lie inside it). A grey plate keeps its own.
      if (ImageBG && !(grey && ImageBGGray)) SetActive(ImageBG.get(), true);
    }
  }
  engine::Text* msg = grey && TextMessageGray ? TextMessageGray.get() : TextMessage.get();
  if (!msg) return;
  // Each message element looks its id up in its own text category.
  if (m_MessageID >= 1)
    m_Message = config::LanguageService::Instance().GetFromFile(m_MessageIDType, m_MessageID).value_or(std::string());
  if (m_Message.empty()) {
    SetActive(msg, false);
  } else {
    SetActive(msg, true);
    msg->set_text(m_Message);
  }
}

// ---- release ----

void BubbleInfo::Release3DUI(bool delay) {
  if (CustomLoadRequestId) {
    hooks().cancelLoad(*CustomLoadRequestId);
    CustomLoadRequestId.reset();
  }
  if (delay) {
    // The object of this release, not whatever the bubble holds a second
    // later: a UI object made anew meanwhile stays.
    if (ui_) {
      const engine::Ref<GameObject> doomed = ui_;
      const engine::Ref<BubbleInfo> self(this);
      Tweens::DelayedCall(1.0f, [doomed, self] {
        GameObject* go = doomed.get();
        if (!go) return;
        if (BubbleInfo* b = self.get(); b && b->ui_.get() == go) b->ui_.reset();
        engine::Object::Destroy(go);
      });
    }
  } else if (GameObject* go = ui_.get()) {
    engine::Object::Destroy(go);
    ui_.reset();
  }
  if (!CustomTemplatePath.empty() && !CustomTemplateReleased) {
    hooks().releaseTemplate(CustomTemplatePath);
    CustomTemplateReleased = true;
  }
  TextTitle.reset();
  TextMessage.reset();
  ImageBG.reset();
  S().uiObjects.erase(GetInstanceID());
}

// ---- placement ----

engine::Transform* BubbleInfo::anchor() const {
  engine::Transform* a = AnchorTrans.get();
  return a ? a : transform();
}

void BubbleInfo::SetCustomTrans(engine::Transform* t) {
  AnchorTrans = engine::Ref<engine::Transform>(t);
  headMarkAnchor_ = false;
}

void BubbleInfo::SetTransToHeadMarkPos(bool on) {
  if (on) {
    HeadMarkPending = true;
    return;
  }
  HeadMarkPending = false;
  AnchorTrans.reset();
  headMarkAnchor_ = false;
}

void BubbleInfo::Set3DUIShowState(bool show) {
  ShowState = show;
  if (GameObject* go = ui_.get()) go->SetActive(show);
}

void BubbleInfo::ResolveHeadMark() {
  if (!HeadMarkPending) return;
  HeadMarkPending = false;
  if (!hooks().headMark) return;
  if (engine::Transform* node = hooks().headMark(gameObject())) {
    AnchorTrans = engine::Ref<engine::Transform>(node);
    headMarkAnchor_ = true;
  }
}

void BubbleInfo::CheckMainCameraCanView() {
  if (CheckCameraCanViewLength <= 0.0f) {
    CanViewByCamera = true;
    return;
  }
  engine::Camera* cam = hooks().currentCamera ? hooks().currentCamera() : nullptr;
  if (!cam) cam = engine::Camera::main();
  if (!cam) return;
  // The bubble is tested where it is drawn: at its anchor (a head mark
  // included), raised by the offset.
  const engine::Vector3 p = anchor()->position() + UIOffset;
  const engine::Transform* ct = cam->transform();
  const engine::Vector3 r = ct->right();
  const engine::Vector3 l = cam->WorldToViewportPoint(p - r * CheckCameraCanViewBound);
  const engine::Vector3 rr = cam->WorldToViewportPoint(p + r * CheckCameraCanViewBound);
  const engine::Vector3 toP = p - ct->position();
  const float len = glm::length(toP);
  CanViewByCamera = false;
  if (!(len > 0.0f)) return;
  if (glm::dot(ct->forward(), toP / len) <= 0.0f) return;
  const auto inside = [](const engine::Vector3& v) { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; };
  if (!inside(l) && !inside(rr)) return;
  if (len > CheckCameraCanViewLength) return;
  CanViewByCamera = true;
}

void BubbleInfo::Place3DUI() {
  GameObject* go = ui_.get();
  if (!go) return;
  engine::Camera* cam = hooks().currentCamera ? hooks().currentCamera() : nullptr;
  if (!cam || !engine::Camera::main()) return;
  ResolveHeadMark();
  engine::Transform* at = anchor();
  CheckMainCameraCanView();
  engine::Transform* t = go->transform();
  const bool seen = ShowState && CanViewByCamera;
  if (seen && !go->activeInHierarchy()) {
    if (S().canvasShow)
      if (GameObject* c = S().canvasObj.get()) c->SetActive(true);
    go->SetActive(true);
  } else if (!seen && go->activeInHierarchy()) {
    go->SetActive(false);
  }
  if (engine::Canvas* canvas = S().canvas.get(); canvas && S().canvasObj) {
    engine::Camera* held = canvas->worldCamera();
    if (!held || !held->gameObject()->activeSelf()) canvas->set_worldCamera(cam);
  }
  t->SetPosition(at->position() + UIOffset);
  if (!RotateSameCamera) {
    t->SetLocalScale(UIScale);
    t->SetLocalEulerAngles(at->localEulerAngles() + UIRotation);
    return;
  }
  const engine::Transform* ct = cam->transform();
  t->SetRotation(ct->rotation());
  if (!IsAutoSize) {
    t->SetLocalScale(UIScale);
    return;
  }
  const engine::Vector3 n = glm::normalize(ct->forward());
  const float d = std::fabs(glm::dot(n, t->position() - ct->position()));
  t->SetLocalScale(UIScale * (d * AutoSizeFactor));
}

void BubbleInfo::ResetForTests() { S() = Shared{}; }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::BubbleInfo", engine::reset_rank::kUi,
                                                        [] { BubbleInfo::ResetForTests(); }};
}  // namespace

}  // namespace ui
