#pragma once
// The view of one message box: the component on the root of the box
// template. The template sets its twelve references (objects as the path of
// their transform below the root, texts and the icon as the path of their
// object); the service fills the texts and the four button callbacks. The
// view never closes itself on a click: a button runs its callback, and the
// caller closes the box through the service.
#include <functional>
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace ui {

class UI_MessageBox_Update : public engine::Behaviour {
 public:
  using Callback = std::function<void()>;
  // A scene object, held through its transform so that a template can
  // point into its own subtree and a copy finds the copied object.
  using ObjectRef = engine::UiRef<engine::Transform>;

  // ---- set in the template ----
  ObjectRef node_dialog;  // the dialog frame (not used by the view itself)
  ObjectRef btn_bg;       // background button: tips boxes only
  ObjectRef btn_close;    // hidden when the view is created
  ObjectRef btn_ok;
  engine::UiRef<engine::Text> text_btn_ok;
  ObjectRef image_btn_icon_obj;  // the icon on the OK button
  engine::UiRef<engine::Image> image_btn_icon;
  ObjectRef btn_cancel;
  engine::UiRef<engine::Text> text_btn_cancel;
  ObjectRef text_title_obj;  // holder of the title; hidden when the view is created
  engine::UiRef<engine::Text> text_title;
  engine::UiRef<engine::Text> text_content;

  // ---- run by the buttons (the service writes them directly) ----
  Callback m_OkFunc;
  Callback m_CancelFunc;
  Callback m_CloseFunc;
  Callback m_BGFunc;

  // Hides the close button and the title holder and binds the four buttons.
  void Awake() override;

  void SetTitleText(const std::string& text);
  void SetContentText(const std::string& text);
  void SetOkButtonText(const std::string& text);
  void SetCancelButtonText(const std::string& text);
  // Touches the icon object only when its own active state differs.
  void SetOkBtnIconShowState(bool show);
  void SetBtnShowState(bool okShow, bool cancelShow, bool bgShow);
  void SetButtonOkFunc(Callback fn) { m_OkFunc = std::move(fn); }
  void SetButtonCancelFunc(Callback fn) { m_CancelFunc = std::move(fn); }
  void SetButtonCloseFunc(Callback fn) { m_CloseFunc = std::move(fn); }
  void SetButtonBGFunc(Callback fn) { m_BGFunc = std::move(fn); }
  // Closes the view's own panel, keeping the template loaded for the next box.
  // A closed box answers no further click (its panel stays until the end of
  // the frame, and a second finger on the same button lifts in it too).
  void CloseUI();

  // The object a reference names, or null when it is unset or gone.
  engine::GameObject* Resolve(const ObjectRef& ref) const;

 private:
  void OnButtonClick(engine::GameObject* clicked);

  bool closed_ = false;
};

// Registers the view by name ("UI_MessageBox_Update") with its references,
// so that a template carries it and Instantiate copies it. Idempotent.
void RegisterMessageBoxComponents();

}  // namespace ui
