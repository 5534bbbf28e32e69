// The login screen's server list: the offered servers, the recommended and
// the selected one, the pages with their option toggles, the my-servers view
// and the pooled items a page refills.
#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_set>

#include "assets/resource_manager.h"
#include "config/language_service.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "engine/objects/transform.h"
#include "launch/resource_update_module.h"
#include "login/login_record_store.h"
#include "login/screens/ui_login_panel_update.h"
#include "login/screens/ui_login_server_option.h"
#include "script/lua_behaviour.h"
#include "ui/root/tools/ui_tools.h"

namespace login {

namespace {

using config::LanguageService;
using config::TextType;
using engine::PlayerPrefs;
using State = launch::ServerListConfig::ServerState;

constexpr int kReviewSpriteSet = 4;
constexpr int kNormalSpriteSet = 3;

template <class T>
engine::GameObject* ObjectOf(const engine::UiRef<T>& ref, const engine::Component* owner) {
  T* t = ref.get(owner);
  return t ? t->gameObject() : nullptr;
}

std::string Format(std::int32_t id, std::vector<config::Value> args) {
  return LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, id, args);
}

engine::Component* ChildComponent(engine::GameObject* item, const char* child, bool text) {
  engine::Transform* t = item ? item->transform()->Find(child) : nullptr;
  if (!t) return nullptr;
  if (text) return t->gameObject()->GetComponent<engine::Text>();
  return t->gameObject()->GetComponent<engine::Image>();
}

std::string Decimal(std::int32_t id) { return std::to_string(id); }

}  // namespace

bool UI_Login_Panel_Update::BuildServerList() {
  m_ServerList.clear();
  if (auto servers = launch::ServerListConfig::Instance().GetServerList()) {
    // A server is its id: a list that names an id again (a second entry,
    // maybe of another name) offers it once, as its first entry, which is
    // the one a selection and a label find; shown again, it would stand
    // twice in its page and in the my-servers view.
    std::unordered_set<std::int32_t> ids;
    for (const Server& s : *servers) {
      if (s.state == static_cast<std::int32_t>(State::HIDE)) continue;
      if (!ids.insert(s.id).second) {
        engine::Debug::LogWarning("[Login] the server list names server " + std::to_string(s.id) +
                                  " again; only its first entry is offered");
        continue;
      }
      m_ServerList.push_back(s);
    }
  }
  if (m_ServerOptionMax < 1) {
    engine::Debug::LogWarning("[Login] servers per page " + std::to_string(m_ServerOptionMax) + ", using 1");
    m_ServerOptionMax = 1;
  }
  // Labels and titles are made once: paging only copies them.
  m_Labels.clear();
  for (const Server& s : m_ServerList) ServerLabel(s.id, s.name.value_or(std::string()));
  LanguageService& texts = LanguageService::Instance();
  const std::int32_t titleIds[4] = {m_MyServerTitleTextId, m_RoleServerTitleTextId, m_RecommendTitleTextId,
                                    m_ServerListTitleTextId};
  for (int i = 0; i < 4; ++i)
    m_Titles[i] = texts.GetFromFile(TextType::INTERFACE, titleIds[i]).value_or(std::string());
  return !m_ServerList.empty();
}

const std::string& UI_Login_Panel_Update::ServerLabel(std::int32_t id, const std::string& name) {
  auto it = m_Labels.find(id);
  if (it == m_Labels.end()) it = m_Labels.emplace(id, Format(m_ServerNameTextId, {id, name})).first;
  return it->second;
}

void UI_Login_Panel_Update::CreateServerItems() {
  engine::GameObject* prototype = ObjectOf(Button_ServerItem, this);
  engine::GameObject* grid = ObjectOf(Grid_ServerContainer, this);
  if (!prototype || !grid) return;
  for (std::int32_t i = 0; i < m_ServerOptionMax; ++i) {
    engine::GameObject* item = engine::Object::Instantiate(prototype, grid->transform());
    item->SetName("ServerItem" + std::to_string(i));
    item->transform()->SetLocalPosition(engine::Vector3(0.0f));
    item->transform()->SetLocalScale(engine::Vector3(1.0f));
    item->SetActive(false);
    BindServerItem(item);
    m_ServerItems.emplace_back(item);
  }
}

void UI_Login_Panel_Update::BindServerItem(engine::GameObject* item) {
  auto* behaviour = gameObject()->GetComponent<script::LuaBehaviour>();
  if (!behaviour) return;
  engine::Ref<UI_Login_Panel_Update> self(this);
  behaviour->AddClick(item, [self](engine::GameObject* clicked) {
    if (!self || self->m_Closed) return;
    // The item records its server first; the screen then selects it.
    if (auto* view = clicked ? clicked->GetComponent<UIServerItem>() : nullptr) view->OnToggleServerItemClick();
    self->OnServerItemButtonClick();
  });
}

void UI_Login_Panel_Update::PickRecommendServer() {
  std::vector<std::int32_t> candidates;
  for (const Server& s : m_ServerList)
    if (s.state == static_cast<std::int32_t>(State::NEW)) candidates.push_back(s.id);
  if (candidates.empty())
    for (const Server& s : m_ServerList) candidates.push_back(s.id);
  if (candidates.empty()) return;
  std::mt19937 rng(static_cast<std::uint32_t>(engine::Clock::Get().WallMillis()));
  std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
  m_RecommendServerId = candidates[pick(rng)];
}

const UI_Login_Panel_Update::Server* UI_Login_Panel_Update::GetServerById(std::int32_t id) const {
  auto all = launch::ServerListConfig::Instance().GetServerList();
  if (!all || all->empty()) return nullptr;
  for (const Server& s : m_ServerList)
    if (s.id == id) return &s;
  return nullptr;
}

void UI_Login_Panel_Update::SelectDefaultServer() {
  const Server* server = GetServerById(PlayerPrefs::GetInt(kLastServerKey, 0));
  if (!server) {
    PlayerPrefs::SetInt(kLastServerKey, 0);
    server = GetServerById(m_RecommendServerId);
    if (!server) return;
  }
  m_SelectServerId = server->id;
  engine::Debug::Log(std::to_string(m_SelectServerId) + "," + std::to_string(m_RecommendServerId));
  const std::string& label = ServerLabel(server->id, server->name.value_or(std::string()));
  if (engine::Text* t = Text_FixServerItemName.get(this)) t->AssignText(label);
  if (engine::Text* t = Text_SelectServerName.get(this)) t->AssignText(label);
  if (engine::GameObject* fix = ObjectOf(Button_FixServerItem, this)) fix->SetName(Decimal(server->id));
  if (engine::GameObject* hl = ObjectOf(Image_ServerItemHighlight, this)) hl->SetActive(false);
  ShowStateMark(Image_FixServerItemState.get(this), server->state);
}

void UI_Login_Panel_Update::CreateServerOptions() {
  engine::Ref<UI_Login_Panel_Update> self(this);
  auto showOnTurnOn = [self](bool on) {
    if (on && self && !self->m_Closed) self->DisplayServerList();
  };
  // The option's view hears its toggle first (also while the list is hidden,
  // as at set-up); the screen shows the chosen option after it.
  auto bindOption = [](engine::Toggle* toggle) {
    auto* view = toggle->gameObject()->GetComponent<UILoginServerOption>();
    if (!view) return;
    engine::Ref<UILoginServerOption> ref(view);
    toggle->onValueChanged.AddListener([ref](bool on) {
      if (ref) ref->OnServerOptionToggleClick(on);
    });
  };
  engine::Toggle* mine = Toggle_MyServerOption.get(this);
  engine::ToggleGroup* group = ToggleGroup_ServerOptionParent.get(this);
  if (mine) {
    if (group) mine->set_group(group);
    bindOption(mine);
    mine->gameObject()->SetName("0");
    m_ServerOptions.emplace_back(mine->gameObject());
  }

  const std::int32_t m = m_ServerOptionMax;
  for (const Server& s : m_ServerList) {
    const std::int32_t page = static_cast<std::int32_t>(std::ceil(static_cast<double>(s.id) / m));
    auto it = std::find_if(m_ServerPages.begin(), m_ServerPages.end(), [page](const auto& p) { return p.first == page; });
    if (it == m_ServerPages.end()) {
      m_ServerPages.emplace_back(page, std::vector<ServerListEntry>{});
      it = m_ServerPages.end() - 1;
    }
    it->second.emplace_back(s.id, s.name.value_or(std::string()), s.state);
  }

  const bool noLastServer = PlayerPrefs::GetInt(kLastServerKey, 0) == 0;
  const std::int32_t recommendedPage =
      static_cast<std::int32_t>(std::ceil(static_cast<double>(m_RecommendServerId) / m));
  engine::GameObject* prototype = ObjectOf(Toggle_ServerOption, this);
  engine::GameObject* parent = group ? group->gameObject() : nullptr;
  if (prototype && parent) {
    for (const auto& [k, entries] : m_ServerPages) {
      engine::GameObject* option = engine::Object::Instantiate(prototype, parent->transform());
      option->SetActive(true);
      option->transform()->SetLocalPosition(engine::Vector3(0.0f));
      option->transform()->SetLocalScale(engine::Vector3(1.0f));
      // The ids of the page, in 64 bits: for a page at an end of the id
      // range they lie past the 32-bit range.
      const std::int64_t first = std::int64_t{m} * (std::int64_t{k} - 1) + 1;
      const std::int64_t last = std::int64_t{m} * k;
      if (auto* label = static_cast<engine::Text*>(ChildComponent(option, "Text_ServerOptionName", true)))
        label->set_text(Format(m_ServerOptionTextId, {first, last}));
      m_ServerOptions.insert(m_ServerOptions.begin() + (m_ServerOptions.empty() ? 0 : 1),
                             engine::Ref<engine::GameObject>(option));
      option->SetName(Decimal(k));
      option->transform()->SetSiblingIndex(2);
      auto* toggle = option->GetComponent<engine::Toggle>();
      if (toggle) {
        toggle->set_group(group);
        bindOption(toggle);
      }
      if (toggle && noLastServer && k == recommendedPage) toggle->set_isOn(true);
      if (toggle) toggle->onValueChanged.AddListener(showOnTurnOn);
    }
  }
  if (mine) mine->onValueChanged.AddListener(showOnTurnOn);

  if (noLastServer) {
    if (mine) mine->gameObject()->SetActive(false);
    ShowServerOptionPage();
  }
  ResizeOptionScrollView(m_ServerOptions.size());
}

void UI_Login_Panel_Update::ResizeOptionScrollView(std::size_t count) {
  const int h = 75 * static_cast<int>(count) - 15;
  const bool scrolls = h >= 451;
  if (engine::RectTransform* content = Content_OptionScrollView.get(this))
    content->SetSizeDelta(engine::Vector2(0.0f, scrolls ? static_cast<float>(h) : 480.0f));
  if (engine::ScrollRect* view = ScrollView_Option.get(this)) view->SetEnabled(scrolls);
}

void UI_Login_Panel_Update::CreateRoleServerItems() {
  m_LoginRecords.clear();
  for (const auto& r : LoginRecordStore::GetAll())
    if (r) m_LoginRecords.push_back(LoginRecord{r->zone, r->level});
  engine::GameObject* prototype = ObjectOf(Button_ServerItem, this);
  engine::GameObject* grid = ObjectOf(Grid_RoleServerContainer, this);
  if (!prototype || !grid) return;
  for (const Server& s : m_ServerList) {
    // One item for a server played on, however many records name its zone
    // (a stored list the client did not write may repeat one).
    const bool played = std::any_of(m_LoginRecords.begin(), m_LoginRecords.end(),
                                    [&s](const LoginRecord& r) { return r.zone == s.id; });
    if (!played) continue;
    engine::GameObject* item = engine::Object::Instantiate(prototype, grid->transform());
    item->SetName(Decimal(s.id));
    item->transform()->SetLocalPosition(engine::Vector3(0.0f));
    item->transform()->SetLocalScale(engine::Vector3(1.0f));
    if (auto* label = static_cast<engine::Text*>(ChildComponent(item, "Text_ServerItemName", true)))
      label->AssignText(ServerLabel(s.id, s.name.value_or(std::string())));
    ShowStateMark(static_cast<engine::Image*>(ChildComponent(item, "Image_ServerItemState", false)), s.state);
    BindServerItem(item);
  }
}

bool UI_Login_Panel_Update::PageZeroChosen() const {
  // Ids up to 0 fall on page 0, whose option bears the my-servers option's
  // number: which of the two is chosen is told by its toggle.
  const engine::Toggle* mine = Toggle_MyServerOption.get(this);
  const engine::GameObject* mineObject = mine ? mine->gameObject() : nullptr;
  for (const auto& option : m_ServerOptions) {
    engine::GameObject* o = option.get();
    if (!o || o == mineObject || o->name() != "0") continue;
    const auto* toggle = o->GetComponent<engine::Toggle>();
    return toggle && toggle->isOn();
  }
  return false;
}

void UI_Login_Panel_Update::DisplayServerList() {
  if (UILoginServerOption::serverOptionId != 0 || PageZeroChosen()) {
    ShowServerOptionPage();
    return;
  }
  SelectDefaultServer();
  ShowMyServerTitles();
  for (const auto& item : m_ServerItems)
    if (item) item->SetActive(false);
  SetRoleServerListActive(true);
}

void UI_Login_Panel_Update::ShowMyServerTitles() {
  if (engine::Text* t = Text_TitleRecommedServerName.get(this)) t->AssignText(m_Titles[0]);
  if (engine::Text* t = Text_TitleRoleServerName.get(this)) t->AssignText(m_Titles[1]);
}

void UI_Login_Panel_Update::ShowServerOptionPage() {
  const std::int32_t k = UILoginServerOption::serverOptionId;
  SetRoleServerListActive(false);
  if (engine::Text* t = Text_TitleRecommedServerName.get(this)) t->AssignText(m_Titles[2]);
  if (engine::Text* t = Text_TitleRoleServerName.get(this)) t->AssignText(m_Titles[3]);
  for (const Server& s : m_ServerList) {
    if (s.id != m_RecommendServerId) continue;
    if (engine::Text* t = Text_FixServerItemName.get(this))
      t->AssignText(ServerLabel(s.id, s.name.value_or(std::string())));
    ShowStateMark(Image_FixServerItemState.get(this), s.state);
    if (engine::GameObject* hl = ObjectOf(Image_ServerItemHighlight, this)) hl->SetActive(true);
    if (engine::GameObject* fix = ObjectOf(Button_FixServerItem, this)) fix->SetName(Decimal(s.id));
    break;
  }
  // An option kept from an earlier screen may name a page this list does not
  // have: the page then shows no server.
  const std::vector<ServerListEntry>* page = nullptr;
  for (const auto& [number, entries] : m_ServerPages)
    if (number == k) page = &entries;
  for (std::size_t i = 0; i < m_ServerItems.size(); ++i) {
    engine::GameObject* item = m_ServerItems[i].get();
    if (!item) continue;
    if (page && page->size() > i) {
      item->SetActive(true);
      item->SetName(Decimal((*page)[i].serverId()));
      FillServerItem((*page)[i], i);
    } else {
      item->SetActive(false);
    }
  }
}

void UI_Login_Panel_Update::FillServerItem(const ServerListEntry& entry, std::size_t index) {
  if (index >= m_ServerItems.size()) return;
  engine::GameObject* item = m_ServerItems[index].get();
  if (auto* label = static_cast<engine::Text*>(ChildComponent(item, "Text_ServerItemName", true)))
    label->AssignText(ServerLabel(entry.serverId(), entry.serverName()));
  ShowStateMark(static_cast<engine::Image*>(ChildComponent(item, "Image_ServerItemState", false)),
                entry.serverState());
}

void UI_Login_Panel_Update::OnServerItemButtonClick() {
  const Server* server = GetServerById(UIServerItem::serverItemId);
  // An id this list does not hold selects nothing.
  if (!server) return;
  const std::string& label = ServerLabel(server->id, server->name.value_or(std::string()));
  if (engine::Text* t = Text_SelectServerName.get(this)) {
    t->AssignText(label);
    t->gameObject()->SetName(Decimal(server->id));
  }
  ShowStateMark(Image_FixServerItemState.get(this), server->state);
  m_SelectServerId = server->id;
}

void UI_Login_Panel_Update::ShowStateMark(engine::Image* image, std::int32_t state) {
  if (!image) return;
  if (state >= static_cast<std::int32_t>(State::NEW) && state <= static_cast<std::int32_t>(State::HIDE)) {
    image->SetEnabled(true);
    ShowMark(image, m_ServerStateSpriteBase + state);
    return;
  }
  // A state the client has no mark for (a list newer than the client, or a
  // damaged one): no sprite would load, and the image would go on showing
  // the mark of the server it showed before (a pooled item of another page,
  // the fixed item's earlier choice). It shows no mark, and the next known
  // state asks for its sprite again.
  image->SetEnabled(false);
  const std::int64_t key = image->GetInstanceID();
  m_PendingSprites.erase(key);
  std::erase_if(m_Marks, [key](const auto& m) { return m.first == key; });
}

void UI_Login_Panel_Update::ShowMark(engine::Image* image, std::int32_t spriteId) {
  if (!image) return;
  const std::int64_t key = image->GetInstanceID();
  auto it = std::find_if(m_Marks.begin(), m_Marks.end(), [key](const auto& m) { return m.first == key; });
  if (it != m_Marks.end() && it->second == spriteId) return;
  if (it == m_Marks.end()) {
    m_Marks.emplace_back(key, spriteId);
  } else {
    it->second = spriteId;
  }
  SetStateSprite(image, spriteId);
}

void UI_Login_Panel_Update::SetStateSprite(engine::Image* image, std::int32_t spriteId) {
  if (!image) return;
  // The screen may open before the framework has loaded its resources (the
  // picture tables among them): such a picture waits for them (Update).
  const assets::ResourceManager* resources = assets::ResourceManager::GetInst();
  if (!resources || !resources->ResourceLoadOk()) {
    m_PendingSprites[image->GetInstanceID()] = {engine::Ref<engine::Image>(image), spriteId};
    return;
  }
  m_PendingSprites.erase(image->GetInstanceID());
  const int set = launch::ResourceUpdateModule::IsIOSSPMode ? kReviewSpriteSet : kNormalSpriteSet;
  ui::UITools::SetImageSprite(image, set, spriteId, 0);
}

void UI_Login_Panel_Update::SetRoleServerListActive(bool active) {
  if (engine::GameObject* grid = ObjectOf(Grid_RoleServerContainer, this)) grid->SetActive(active);
}

}  // namespace login
