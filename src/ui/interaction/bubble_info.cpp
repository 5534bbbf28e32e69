/*
 * Makes, binds and releases the UI object behind a bubble. Update retries creation until IsLoadOk
 * is set and runs the placement step every frame. Built-in kinds take their template from a shared
 * table, while a custom kind starts its own load and finishes in the callback. Both paths meet in
 * FinishUIObject, which enters the object in the shared registry under the bubble's instance id;
 * Release3DUI takes it out. Disabling clears IsLoadOk, so a bubble enabled again builds a new
 * object.
 */
#include "ui/interaction/bubble_info.h"

#include <array>

#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"
#include "ui/interaction/add_gui_overlay_shader.h"
#include "ui/interaction/bubble_info_shared.h"
#include "ui/tween/tween.h"

namespace ui {

namespace bubble_detail {

namespace {

// Rows are looked up by the enum's value, so their order must follow it. The blank fifth row is
// BUBBLE_CUSTOM (4), whose template the caller names.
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

}  // namespace

const KindInfo* Info(Kind k) {
  // A negative value turns into a huge size_t, so the single comparison below rejects it along
  // with Num (6).
  const auto i = static_cast<std::size_t>(k);
  return i < kKinds.size() ? &kKinds[i] : nullptr;
}

Shared& S() {
  static Shared s;
  return s;
}

}  // namespace bubble_detail

using namespace bubble_detail;

namespace {

void GiveOwnCanvas(GameObject* go) {
  if (go->GetComponent<engine::Canvas>()) return;
  go->AddComponent<engine::Canvas>()->overrideSorting = true;
  if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
}

}  // namespace

BubbleInfo::Hooks& BubbleInfo::hooks() {
  Hooks& h = S().hooks;
  // Only empty hooks are filled, on every call, so one installed earlier is kept.
  if (!h.loadTemplate)
    h.loadTemplate = [](const std::string& name, std::function<void(const std::shared_ptr<engine::Asset>&)> cb) {
      return assets::ResourceManager::LoadPrefabAsync(name, std::move(cb));
    };
  if (!h.cancelLoad) h.cancelLoad = [](int id) { assets::ResourceManager::CloseCallBack(id); };
  if (!h.releaseTemplate) h.releaseTemplate = [](const std::string& name) { assets::ResourceManager::ReleaseResource(name); };
  return h;
}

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
    // The flag is true until a template is asked for and again after it is given back. While it is
    // false a request or its result is held, which keeps Update from asking anew each frame.
    if (CustomTemplateReleased) {
      CustomTemplateReleased = false;
      Create3DUIByCustomPrefab(CustomObjName, CustomTemplatePath, m_NeedOverlayShader, CustomLoadCallback);
    }
    return;
  }
  auto it = S().templates.find(EBubbleType);
  if (it == S().templates.end()) {
    // With no entry for this kind yet, the shared preload is started and a later Update looks
    // again.
    PreLoadPrefab();
    return;
  }
  // Looked at every frame while the template loads or after it was given
  // up on: the UI object's name is made only once there is a template.
  if (!it->second.Obj) return;  // loading, or given up
  // This copy keeps the template alive through the calls below, even if the table is cleared
  // meanwhile.
  const std::shared_ptr<engine::Asset> tpl = it->second.Obj;
  // Set before the object is made: if instantiation fails, Update does not try again until the
  // flag is cleared, as OnDisable does.
  IsLoadOk = true;
  const KindInfo* kind = Info(EBubbleType);
  // A BUBBLE_WORD bubble on an object named "Guard" gets a UI object named "Guard_BubbleWord".
  Create3DUIByTemplate(*tpl, kind && kind->suffix[0] ? gameObject()->name() + NameSuffix(EBubbleType) : std::string());
  RunUIObjLoadCompleteCallback();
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
  // A kind only switches these flags on. Where its row says false, a value set on the bubble
  // beforehand stays.
  if (k->autoSize) IsAutoSize = true;
  if (k->overlay) m_NeedOverlayShader = true;
  if (k->rotateSameCamera) RotateSameCamera = true;
}

void BubbleInfo::FinishUIObject(GameObject* go) {
  // BindElements may just have set m_NeedOverlayShader, so on the template path it must run before
  // this.
  if (m_NeedOverlayShader && !go->GetComponent<AddGUIOverlayShader>()) go->AddComponent<AddGUIOverlayShader>();
  GiveOwnCanvas(go);
  // The object starts hidden, and it is left to the placement step to show it.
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
  // This must follow the release above, which still reads the old path and leaves the flag true.
  // From here on the bubble owes one releaseTemplate for the new path.
  CustomTemplateReleased = false;
  CustomObjName = objName;
  CustomTemplatePath = templatePath;
  CustomLoadCallback = onLoaded;
  EBubbleType = Kind::BUBBLE_CUSTOM;
  RotateSameCamera = true;
  IsAutoSize = true;
  m_NeedOverlayShader = needOverlay;
  const engine::Ref<BubbleInfo> self(this);
  // Shared with the callback, which may run before loadTemplate returns. Storing the id after that
  // would undo the reset in OnCustomTemplateLoaded and make the next release cancel a finished
  // request.
  auto pending = std::make_shared<bool>(true);
  const int id = hooks().loadTemplate(
      templatePath, [self, objName, onLoaded, pending](const std::shared_ptr<engine::Asset>& asset) {
        *pending = false;
        // The bubble can be destroyed while the template loads; the reference then gives null and
        // the result is dropped.
        if (BubbleInfo* b = self.get()) b->OnCustomTemplateLoaded(asset, objName, onLoaded);
      });
  // A load that completed inside the call has no request left to cancel.
  if (*pending) CustomLoadRequestId = id;
}

void BubbleInfo::OnCustomTemplateLoaded(const std::shared_ptr<engine::Asset>& asset, const std::string& objName,
                                        const UIObjCallback& onLoaded) {
  CustomLoadRequestId.reset();
  // Set even when the asset turns out unusable, so that Update stops calling TryCreate3DUI after a
  // failed load.
  IsLoadOk = true;
  // The cast gives null for a missing asset as well as for one of another type, so both end in the
  // error below.
  const auto* tpl = dynamic_cast<const engine::TemplateAsset*>(asset.get());
  GameObject* go = tpl ? assets::BundleLoadManager::InstantiateObject(tpl, objName, UICanvas_3D_Obj()->transform())
                       : nullptr;
  if (!go) {
    engine::Debug::LogError("[BubbleInfo] custom bubble template " + CustomTemplatePath + " is not an object template");
    return;
  }
  builtType_ = Kind::BUBBLE_CUSTOM;
  // Here the canvas comes before the overlay, the reverse of the template path. The second call,
  // inside FinishUIObject, finds the canvas and changes nothing.
  GiveOwnCanvas(go);
  FinishUIObject(go);
  // Placed at once, so the callback below receives an object that has been through a placement
  // step instead of waiting for the next Update.
  Place3DUI();
  if (onLoaded) onLoaded(go);
}

void BubbleInfo::RunUIObjLoadCompleteCallback() {
  if (GameObject* go = ui_.get(); go && LoadUIObjCompleteCall) LoadUIObjCompleteCall(go);
}

// ---- release ----

void BubbleInfo::Release3DUI(bool delay) {
  // The pending load is cancelled first, so that it does not come back later and build an object
  // for a bubble already released.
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
      // The bubble keeps ui_ during this second, so TryCreate3DUI returns early and makes no
      // second object beside the one about to go.
      Tweens::DelayedCall(1.0f, [doomed, self] {
        // An immediate release within the second, such as from OnDisable, may have destroyed the
        // object already.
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
  // OnDisable and OnDestroy can both come through here for one bubble; the flag makes sure the
  // template is given back once per request.
  if (!CustomTemplatePath.empty() && !CustomTemplateReleased) {
    hooks().releaseTemplate(CustomTemplatePath);
    CustomTemplateReleased = true;
  }
  TextTitle.reset();
  TextMessage.reset();
  ImageBG.reset();
  S().uiObjects.erase(GetInstanceID());
}

// Replacing the whole state drops the hooks too. The next hooks() call refills the three loading
// defaults, while the others stay empty until they are set again.
void BubbleInfo::ResetForTests() { S() = Shared{}; }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::BubbleInfo", engine::reset_rank::kUi,
                                                        [] { BubbleInfo::ResetForTests(); }};
}  // namespace

}  // namespace ui
