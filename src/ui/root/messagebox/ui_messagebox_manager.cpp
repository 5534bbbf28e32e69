#include "ui/root/messagebox/ui_messagebox_manager.h"

#include <algorithm>

#include "config/string_const.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "script/panel_manager.h"

namespace ui {

namespace {

const std::string& BuiltInText(int id) {
  static const std::string kNone;
  const std::string* t = config::StringConst::GetText(id);
  return t ? *t : kNone;
}

}  // namespace

std::shared_ptr<UI_MessageBox_Manager> UI_MessageBox_Manager::GetInst(engine::GameObject* /*ignored*/) {
  if (!m_Instance) {
    RegisterMessageBoxComponents();
    m_Instance = std::shared_ptr<UI_MessageBox_Manager>(new UI_MessageBox_Manager());
  }
  return m_Instance;
}

std::int32_t UI_MessageBox_Manager::ContentHash(std::string_view content) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : content) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

bool UI_MessageBox_Manager::ShowMessageBox_OKCancel(const std::string& title, const std::string& content,
                                                    BoxCallback okFunc, BoxCallback cancelFunc,
                                                    BoxCallback closeFunc, BoxCallback bgFunc, bool cancelBtnShow,
                                                    const std::string& okBtnText, const std::string& cancelBtnText,
                                                    bool isShowOkBtnIcon, bool needUnique, bool needStack) {
  return ShowBox(title, content, std::move(okFunc), std::move(cancelFunc), std::move(closeFunc), std::move(bgFunc),
          cancelBtnShow, okBtnText, cancelBtnText, isShowOkBtnIcon, needUnique, needStack, false);
}

bool UI_MessageBox_Manager::ShowMessageBox_OK(const std::string& title, const std::string& content,
                                              BoxCallback okFunc, const std::string& okBtnText,
                                              const std::string& cancelBtnText, bool isShowOkBtnIcon,
                                              bool needUnique, bool needStack) {
  return ShowMessageBox_OKCancel(title, content, std::move(okFunc), nullptr, nullptr, nullptr, false, okBtnText,
                          cancelBtnText, isShowOkBtnIcon, needUnique, needStack);
}

void UI_MessageBox_Manager::ShowMessageBox_Tips(const std::string& content, BoxCallback bgFunc) {
  auto keep = shared_from_this();
  // A dropped duplicate leaves the shown box (and its buttons) as it is.
  if (ShowBox(std::string(), content, nullptr, nullptr, nullptr, std::move(bgFunc), true, std::string(),
              std::string(), true, true, true, true))
    ShowTipsButtons();
}

bool UI_MessageBox_Manager::ShowBox(const std::string& title, const std::string& content, BoxCallback okFunc,
                                    BoxCallback cancelFunc, BoxCallback closeFunc, BoxCallback bgFunc,
                                    bool cancelBtnShow, const std::string& okBtnText,
                                    const std::string& cancelBtnText, bool isShowOkBtnIcon, bool needUnique,
                                    bool needStack, bool isTips) {
  auto holder = std::make_shared<BoxCallbacks>(std::move(okFunc), std::move(cancelFunc), std::move(closeFunc),
                                               std::move(bgFunc));
  ForgetLostBox();
  if (needUnique && needStack) {
    const std::int32_t hash = ContentHash(content);
    if (std::find(UID_List.begin(), UID_List.end(), hash) != UID_List.end()) return false;
    UID_List.push_back(hash);
  }
  // The records hold the holder's operations, never the caller's callbacks.
  BoxCallback boundOk = [holder] { holder->InvokeOk(); };
  BoxCallback boundCancel = [holder] { holder->InvokeCancel(); };
  BoxCallback boundClose = [holder] { holder->InvokeClose(); };
  BoxCallback boundBG = [holder] { holder->InvokeBG(); };

  // The shown box makes way; its content hash stays listed (a suspended box
  // keeps it until it is reopened and closed).
  if (UI_MessageBox_Update* shown = m_BoxView.get()) {
    if (needStack) m_InfoStack.push(m_CurInfo);
    shown->CloseUI();
    m_BoxView.reset();
    m_BoxShown = false;
  }

  m_CurInfo = UI_MessageBox_Info(title, content, std::move(boundOk), std::move(boundCancel), std::move(boundClose),
                                 std::move(boundBG), cancelBtnShow, okBtnText, cancelBtnText, isShowOkBtnIcon,
                                 needUnique);
  m_CurInfo.IsTips = isTips;
  OpenBoxPanel();
  if (m_BoxView) return true;
  // No box came (its template is missing or damaged; the panel manager has
  // said so): no button will ever answer this request. Its callbacks go now,
  // so that a caller that keeps its question in them hears that no answer
  // comes (the downloader's question then counts as given up) instead of
  // waiting for good on a box nobody sees. The request's texts stay; its
  // content's key goes as a closed box's does, so that a later request of
  // the same text, once a box can be made again, is not dropped as a
  // duplicate of this one.
  m_CurInfo.OkFunc = nullptr;
  m_CurInfo.CancelFunc = nullptr;
  m_CurInfo.CloseFunc = nullptr;
  m_CurInfo.BGFunc = nullptr;
  ReleaseContentKey();
  return false;
}

bool UI_MessageBox_Manager::Stands(std::string_view content) const {
  // A shown box whose panel went without a close is no longer standing; the
  // next show forgets it.
  if (m_BoxShown && !m_BoxView) return false;
  return std::find(UID_List.begin(), UID_List.end(), ContentHash(content)) != UID_List.end();
}

void UI_MessageBox_Manager::ShowTipsButtons() {
  if (UI_MessageBox_Update* view = m_BoxView.get()) view->SetBtnShowState(false, false, true);
}

void UI_MessageBox_Manager::OpenBoxPanel() {
  RegisterMessageBoxComponents();
  // A built-in template: the panel is created (and OnBoxPanelCreated has
  // run) before CreatePanel returns.
  std::weak_ptr<UI_MessageBox_Manager> self = weak_from_this();
  script::PanelManager::CreatePanel(
      kPanelPath,
      [self](engine::GameObject* panel) {
        if (auto s = self.lock()) s->OnBoxPanelCreated(panel);
      },
      true, {},
      // A box nobody could close would block the screen: it is not shown.
      script::PanelManager::NeedsView<UI_MessageBox_Update>("UI_MessageBox_Update"));
}

void UI_MessageBox_Manager::OnBoxPanelCreated(engine::GameObject* panel) {
  UI_MessageBox_Update* view = panel->GetComponent<UI_MessageBox_Update>();
  m_BoxView = engine::Ref<UI_MessageBox_Update>(view);
  m_BoxShown = static_cast<bool>(m_BoxView);
  view->SetTitleText(m_CurInfo.TitleText);
  view->SetContentText(m_CurInfo.ContentText);
  view->m_OkFunc = m_CurInfo.OkFunc;
  view->m_CancelFunc = m_CurInfo.CancelFunc;
  view->m_CloseFunc = m_CurInfo.CloseFunc;
  view->m_BGFunc = m_CurInfo.BGFunc;
  view->SetBtnShowState(true, m_CurInfo.CancelBtnShow, false);
  view->SetOkButtonText(m_CurInfo.OkBtnText.empty() ? BuiltInText(kOkTextId) : m_CurInfo.OkBtnText);
  view->SetCancelButtonText(m_CurInfo.CancelBtnText.empty() ? BuiltInText(kCancelTextId) : m_CurInfo.CancelBtnText);
  view->SetOkBtnIconShowState(m_CurInfo.IsShowOkBtnIcon);
}

void UI_MessageBox_Manager::CloseShownBox() {
  ForgetLostBox();
  UI_MessageBox_Update* view = m_BoxView.get();
  if (!view) return;
  view->CloseUI();
  m_BoxView.reset();
  m_BoxShown = false;
  ReleaseContentKey();
}

void UI_MessageBox_Manager::ForgetLostBox() {
  if (!m_BoxShown || m_BoxView) return;
  m_BoxShown = false;
  m_CurInfo.OkFunc = nullptr;
  m_CurInfo.CancelFunc = nullptr;
  m_CurInfo.CloseFunc = nullptr;
  m_CurInfo.BGFunc = nullptr;
  ReleaseContentKey();
}

void UI_MessageBox_Manager::ReleaseContentKey() {
  if (!m_CurInfo.NeedUnique) return;
  auto it = std::find(UID_List.begin(), UID_List.end(), ContentHash(m_CurInfo.ContentText));
  if (it != UID_List.end()) UID_List.erase(it);
}

void UI_MessageBox_Manager::CloseUI() {
  auto keep = shared_from_this();
  const std::size_t suspended = m_InfoStack.size();
  CloseShownBox();
  if (suspended >= 1) {
    UI_MessageBox_Info info = std::move(m_InfoStack.top());
    m_InfoStack.pop();
    // Reopened as it was first shown: no duplicate test, nothing pushed; its
    // hash is still listed from its first showing.
    ShowBox(info.TitleText, info.ContentText, std::move(info.OkFunc), std::move(info.CancelFunc),
            std::move(info.CloseFunc), std::move(info.BGFunc), info.CancelBtnShow, info.OkBtnText,
            info.CancelBtnText, info.IsShowOkBtnIcon, info.NeedUnique, false, info.IsTips);
    if (info.IsTips) ShowTipsButtons();
    return;
  }
  if (m_Instance.get() == this) m_Instance.reset();
}

void UI_MessageBox_Manager::ClearAll() {
  auto keep = shared_from_this();
  CloseShownBox();
  if (m_Instance.get() == this) m_Instance.reset();
  UID_List.clear();
  while (!m_InfoStack.empty()) m_InfoStack.pop();
}

namespace {
// The boxes shown and waiting, before the UI root goes.
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::UI_MessageBox_Manager", engine::reset_rank::kUi + 1, [] {
  if (UI_MessageBox_Manager::Exists()) UI_MessageBox_Manager::GetInst()->ClearAll();
}};
}  // namespace

}  // namespace ui
