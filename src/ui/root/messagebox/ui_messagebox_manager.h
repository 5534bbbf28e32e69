#pragma once
// The client's modal message boxes: errors, warnings and yes/no questions of
// the launcher, the resource update and the login flow. One box shows at a
// time, on the built-in template "UIPrefab/UI_MessageBox_Local" (so boxes
// show before any bundle exists). A new request replaces the shown box and,
// when asked to, suspends it until the new box is closed; a request whose
// text is already pending can be dropped, so that a failure that repeats
// does not pile up identical boxes. A box never closes itself: its buttons
// run the caller's callbacks and the caller calls CloseUI. Native code only;
// the service has no script binding. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <stack>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "ui/root/messagebox/ui_messagebox_update.h"

namespace ui {

using BoxCallback = std::function<void()>;

// One request: what to show and what each button runs.
class UI_MessageBox_Info {
 public:
  UI_MessageBox_Info() = default;
  UI_MessageBox_Info(std::string titleText, std::string contentText, BoxCallback okFunc, BoxCallback cancelFunc,
                     BoxCallback closeFunc, BoxCallback bgFunc, bool cancelBtnShow, std::string okBtnText,
                     std::string cancelBtnText, bool isShowOkBtnIcon, bool needUnique)
      : TitleText(std::move(titleText)),
        ContentText(std::move(contentText)),
        OkFunc(std::move(okFunc)),
        CancelFunc(std::move(cancelFunc)),
        CloseFunc(std::move(closeFunc)),
        BGFunc(std::move(bgFunc)),
        CancelBtnShow(cancelBtnShow),
        OkBtnText(std::move(okBtnText)),
        CancelBtnText(std::move(cancelBtnText)),
        IsShowOkBtnIcon(isShowOkBtnIcon),
        NeedUnique(needUnique) {}

  std::string TitleText;
  std::string ContentText;  // its 32-bit hash is the duplicate key
  BoxCallback OkFunc;
  BoxCallback CancelFunc;
  BoxCallback CloseFunc;
  BoxCallback BGFunc;
  bool CancelBtnShow = true;
  std::string OkBtnText;      // empty: the built-in label
  std::string CancelBtnText;  // empty: the built-in label
  bool IsShowOkBtnIcon = true;
  // Made with needUnique: closing the box releases its content hash.
  bool NeedUnique = false;
  // A tips box (only the background button works): reopening it after a
  // suspension brings that button state back.
  bool IsTips = false;
};

// The four callbacks that one request's caller passed; each Invoke does
// nothing when its callback is absent.
class BoxCallbacks {
 public:
  BoxCallbacks(BoxCallback ok, BoxCallback cancel, BoxCallback close, BoxCallback bg)
      : ok_(std::move(ok)), cancel_(std::move(cancel)), close_(std::move(close)), bg_(std::move(bg)) {}
  void InvokeOk() const { Call(ok_); }
  void InvokeCancel() const { Call(cancel_); }
  void InvokeClose() const { Call(close_); }
  void InvokeBG() const { Call(bg_); }

 private:
  static void Call(const BoxCallback& fn) {
    if (fn) fn();
  }
  BoxCallback ok_, cancel_, close_, bg_;
};

class UI_MessageBox_Manager : public std::enable_shared_from_this<UI_MessageBox_Manager> {
 public:
  static constexpr const char* kPanelPath = "UIPrefab/UI_MessageBox_Local";
  static constexpr int kOkTextId = 106;      // built-in "CONFIRM"
  static constexpr int kCancelTextId = 107;  // built-in "CANCEL"

  // The service, created on first use; the object is ignored. Callers keep
  // no service: it ends on the last CloseUI and on ClearAll, and the next
  // GetInst makes a fresh one (the shared handle keeps a service alive
  // through the call that ends it).
  static std::shared_ptr<UI_MessageBox_Manager> GetInst(engine::GameObject* ignored = nullptr);
  static bool Exists() { return m_Instance != nullptr; }

  // Each show answers whether its box is on screen. False when it was
  // dropped as a duplicate of a pending box, or when no box could be made
  // (its template missing or damaged: the request's callbacks are then let
  // go at once, and its content is no longer pending, as after a close);
  // either way none of the request's callbacks will ever run.
  bool ShowMessageBox_OKCancel(const std::string& title, const std::string& content, BoxCallback okFunc,
                               BoxCallback cancelFunc, BoxCallback closeFunc, BoxCallback bgFunc,
                               bool cancelBtnShow = true, const std::string& okBtnText = {},
                               const std::string& cancelBtnText = {}, bool isShowOkBtnIcon = true,
                               bool needUnique = true, bool needStack = true);
  // The OK button only (no cancel, close or background callbacks).
  bool ShowMessageBox_OK(const std::string& title, const std::string& content, BoxCallback okFunc,
                         const std::string& okBtnText = {}, const std::string& cancelBtnText = {},
                         bool isShowOkBtnIcon = true, bool needUnique = true, bool needStack = true);
  // A box whose only button is the background: a tap runs bgFunc.
  void ShowMessageBox_Tips(const std::string& content, BoxCallback bgFunc);
  // Whether a box of this content that was shown stands still, on screen or
  // suspended under another: a request of it now would be dropped as its
  // duplicate. False once it went (closed, cleared, or lost with its panel).
  bool Stands(std::string_view content) const;
  // Closes the shown box and reopens the newest suspended one, or ends the service.
  void CloseUI();
  // Closes the shown box and forgets every suspended request and content hash.
  void ClearAll();

  // ---- inspection (tests, diagnostics) ----
  UI_MessageBox_Update* BoxView() const { return m_BoxView.get(); }
  const UI_MessageBox_Info& CurInfo() const { return m_CurInfo; }
  const std::vector<std::int32_t>& UidList() const { return UID_List; }
  static std::size_t SuspendedCount() { return m_InfoStack.size(); }
  // The duplicate key of a content: 32-bit FNV-1a of its bytes.
  static std::int32_t ContentHash(std::string_view content);

 private:
  UI_MessageBox_Manager() = default;

  // Shows a request; false when it was dropped as a duplicate or no box came.
  bool ShowBox(const std::string& title, const std::string& content, BoxCallback okFunc, BoxCallback cancelFunc,
               BoxCallback closeFunc, BoxCallback bgFunc, bool cancelBtnShow, const std::string& okBtnText,
               const std::string& cancelBtnText, bool isShowOkBtnIcon, bool needUnique, bool needStack,
               bool isTips);
  void ShowTipsButtons();
  void OpenBoxPanel();
  void OnBoxPanelCreated(engine::GameObject* panel);
  void CloseShownBox();
  // The shown box's panel was destroyed without its closing (the game's
  // reset clears every panel): the box counts as closed, its content no
  // longer pending and its callbacks, which no button can run, let go.
  void ForgetLostBox();
  // The current request's content key leaves the list (made with needUnique).
  void ReleaseContentKey();

  // Suspended requests, newest on top; shared by every service object.
  static inline std::stack<UI_MessageBox_Info> m_InfoStack;
  static inline std::shared_ptr<UI_MessageBox_Manager> m_Instance;

  engine::Ref<UI_MessageBox_Update> m_BoxView;
  bool m_BoxShown = false;  // m_BoxView was given a box that was not closed since
  std::vector<std::int32_t> UID_List;
  UI_MessageBox_Info m_CurInfo;
};

}  // namespace ui
