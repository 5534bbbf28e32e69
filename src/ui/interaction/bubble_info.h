#pragma once
// The head-up bubble of a scene object (as a rule a character): an info
// bubble, a name plate, a speech line, a title plate with a grey state, a
// card-draw bubble, or a UI object from a template the caller names. Each
// bubble owns at most one UI object, made from its kind's template (loaded
// once for all bubbles) under the one shared world-space canvas, which is
// made on first use and kept across scene loads. Each frame the bubble
// places the UI object at its anchor (its own object, a transform it is
// given, or its character's head mark), turns it with the camera or with the
// anchor, scales it with depth, and hides it when it is switched off or out
// of the camera's view. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/language_service.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/asset.h"

namespace engine {
class Camera;
class Canvas;
class Image;
class Outline;
class Shadow;
class Text;
class Transform;
}  // namespace engine

namespace ui {

class BubbleInfo : public engine::Behaviour {
 public:
  enum class BubbbleTypeEnum {
    BUBBLE_INFO = 0,
    BUBBLE_PLAYERNAME = 1,
    BUBBLE_WORD = 2,
    BUBBLE_ORBELTTITLE = 3,
    BUBBLE_CUSTOM = 4,
    BUBBLE_DRAWCARD = 5,
    Num = 6
  };

  // One kind's template, shared by every bubble of that kind.
  struct BubbleTemplateInfo {
    std::shared_ptr<engine::Asset> Obj;  // the loaded object template; null while loading or after a failure
    std::string Name;
    int failures = 0;  // failed loads so far (retried up to kTemplateRetries)
    std::optional<int> loadId;  // the request of the load under way, if one is
  };
  using UIObjCallback = std::function<void(engine::GameObject*)>;

  // What the bubbles need of the layers above, filled at start-up.
  struct Hooks {
    // Starts loading an object template; calls back with it or null (the
    // resource manager's template load by default). Returns the request id.
    std::function<int(const std::string&, std::function<void(const std::shared_ptr<engine::Asset>&)>)> loadTemplate;
    std::function<void(int)> cancelLoad;                 // the resource manager's CloseCallBack by default
    std::function<void(const std::string&)> releaseTemplate;  // its ReleaseResource by default
    // The camera the bubbles are seen through (the camera module's); null
    // when there is no game manager or camera module: nothing is placed.
    std::function<engine::Camera*()> currentCamera;
    // The head-mark node of the character on the object (its doll's actor's
    // ROOT_BUFF node, else NAME_01); null when it has none (yet).
    std::function<engine::Transform*(engine::GameObject*)> headMark;
    // Whether the character on the object is still waiting for its model,
    // where its head mark is looked for (false when there is none to wait
    // for); a head-mark request waits while it is.
    std::function<bool(engine::GameObject*)> headMarkComing;
    // Greys an image or takes the grey back (the UI helper library's).
    std::function<void(engine::Image*, bool)> setGrayImage;
  };
  static Hooks& hooks();

  // Failed loads of one template before it is given up (until PrefabDicClear).
  static constexpr int kTemplateRetries = 3;

  // ---- settings (client code and templates) ----
  BubbbleTypeEnum EBubbleType = BubbbleTypeEnum::BUBBLE_INFO;
  bool RotateSameCamera = false;
  bool IsAutoSize = false;
  engine::Vector3 UIOffset{0.0f};
  engine::Vector3 UIRotation{0.0f};
  engine::Vector3 UIScale{1.0f};
  config::TextType m_TitleIDType = config::TextType::INTERFACE;
  int m_TitleID = 0;
  std::string m_Title = "Title";
  config::TextType m_MessageIDType = config::TextType::INTERFACE;
  int m_MessageID = 0;
  std::string m_Message = "Message";
  bool m_NeedOverlayShader = false;
  float CheckCameraCanViewLength = 0.0f;
  float CheckCameraCanViewBound = 0.1f;
  float AutoSizeFactor = 0.05f;
  bool isShowDebugLine = false;
  UIObjCallback LoadUIObjCompleteCall;

  // ---- elements of the UI object ----
  engine::Ref<engine::Text> TextTitle;
  engine::Ref<engine::Text> TextTitleGray;
  engine::Ref<engine::Outline> TitleOutline;
  engine::Ref<engine::Shadow> TitleShadow;
  engine::Ref<engine::Text> TextMessage;
  engine::Ref<engine::Text> TextMessageGray;
  engine::Ref<engine::Image> ImageBG;
  engine::Ref<engine::Image> ImageBGGray;
  bool IsLoadOk = false;

  // Stores the title element and finds its outline and shadow effects.
  void SetTextTitle(engine::Text* text);

  // ---- operations ----
  void SetText(const std::string& title, const std::string& message);
  void SetTextID(int titleId, int messageId);
  // Switches the grey state (applied at once, or when the UI object is made).
  void SetTitleGray(bool gray);
  // Makes the UI object from a template the caller names; a UI object or a
  // load the bubble already has is released first.
  void Create3DUIByCustomPrefab(const std::string& objName, const std::string& templatePath, bool needOverlay,
                                UIObjCallback onLoaded);
  // Destroys the UI object at once, or 1.0 s later (still placed until
  // then), and drops the texts; the component stays.
  void Release3DUI(bool delay);
  void RunUIObjLoadCompleteCallback();
  // The anchor to follow (null: the bubble's own transform).
  void SetCustomTrans(engine::Transform* t);
  // true: the next placement step anchors the bubble at its character's
  // head mark; false: back to the bubble's own transform.
  void SetTransToHeadMarkPos(bool on);
  // Switches the bubble on or off (applied to the UI object at once).
  void Set3DUIShowState(bool show);
  // The view test: within CheckCameraCanViewLength of the camera, in front
  // of it and at least partly inside its view (always true without a limit).
  void CheckMainCameraCanView();
  // The per-frame placement (also run once when a custom UI object is made).
  void Place3DUI();

  // ---- reading ----
  engine::GameObject* UIRootObj() const { return ui_.get(); }
  engine::GameObject* uiObject() const { return ui_.get(); }
  const std::string& title() const { return m_Title; }
  const std::string& message() const { return m_Message; }
  bool showState() const { return ShowState; }
  bool canViewByCamera() const { return CanViewByCamera; }
  bool isTitleGray() const { return IsTitleGray; }
  // Whether the bubble follows (or is about to follow) its head mark.
  bool followsHeadMark() const { return HeadMarkPending || headMarkAnchor_; }
  engine::Transform* anchor() const;
  // The kind the present UI object was made for (Num: none made).
  BubbbleTypeEnum builtType() const { return builtType_; }

  // ---- class-wide ----
  // The shared canvas object, made on first use.
  static engine::GameObject* UICanvas_3D_Obj();
  // The shared canvas object if it exists (null: none yet).
  static engine::GameObject* UICanvas3DObj();
  // Takes an existing object as the shared canvas (tests, and a UI root
  // that brings its own); the recorded show state is applied to it.
  static void SetUICanvas3DObj(engine::GameObject* canvasObj);
  static void SetUICanvas3DObjShow(bool show);
  static bool UICanvas3DObjShow();
  static void PreLoadPrefab();
  static void PrefabDicClear();
  // Releases every bubble's UI object and the template table, telling the
  // scripts first ("OnReleaseAll3DUINode") when the canvas exists.
  static void ReleaseAllSubNode();
  // Bubbles holding a UI object now.
  static int LiveCount();
  static const BubbleTemplateInfo* TemplateOf(BubbbleTypeEnum type);
  static bool IsPreLoaded();
  // The template name and the UI object name suffix of a kind ("" for none).
  static const char* TemplateName(BubbbleTypeEnum type);
  static const char* NameSuffix(BubbbleTypeEnum type);

  // Forgets the canvas, the tables and the hooks (tests).
  static void ResetForTests();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void TryCreate3DUI();
  void Create3DUIByTemplate(const engine::Asset& tpl, const std::string& name);
  void OnCustomTemplateLoaded(const std::shared_ptr<engine::Asset>& asset, const std::string& objName,
                              const UIObjCallback& onLoaded);
  void FinishUIObject(engine::GameObject* go);
  void BindElements(engine::GameObject* go);
  void RefreshContent();
  void ResolveHeadMark();

  bool ShowState = true;
  bool IsTitleGray = false;
  bool TitleGrayApplied = false;
  bool HeadMarkPending = false;
  bool CanViewByCamera = false;
  bool CustomTemplateReleased = true;
  std::string CustomObjName;
  std::string CustomTemplatePath;
  UIObjCallback CustomLoadCallback;
  std::optional<int> CustomLoadRequestId;
  engine::Ref<engine::Transform> AnchorTrans;
  bool headMarkAnchor_ = false;
  // The head mark followed was found gone or unseen and looked for again;
  // cleared when the mark followed is seen again.
  bool headMarkRechecked_ = false;
  engine::Ref<engine::GameObject> ui_;
  BubbbleTypeEnum builtType_ = BubbbleTypeEnum::Num;
};

}  // namespace ui
