#include "login/login_manager.h"

#include "assets/resource_manager.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/scene.h"
#include "launch/launch_manager.h"
#include "login.pb.h"
#include "login/upper_layers.h"
#include "net/net.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace login {

namespace {
core::GameManager* FindGameManager() {
  return core::AppFacade::Instance().FindManager<core::GameManager>(core::ManagerName::Game);
}
}  // namespace


LoginManager* LoginManager::Instance() {
  return core::AppFacade::Instance().FindManager<LoginManager>(core::ManagerName::LoginManager);
}

void LoginManager::Awake() {
  engine::Ref<LoginManager> self(this);
  sceneListener_ = engine::SceneManager::AddSceneLoaded([self](engine::Scene scene, engine::LoadSceneMode) {
    if (self) self->OnSceneLoaded(scene.name());
  });
}

void LoginManager::OnDestroy() {
  if (sceneListener_) engine::SceneManager::RemoveSceneLoaded(sceneListener_);
  sceneListener_ = 0;
}

void LoginManager::OnSceneLoaded(const std::string& name) {
  if (name == launch::kLauncherScene) {
    returning_ = false;
  } else if (name == launch::kLoginScene) {
    // Every arrival at the login scene prepares the game manager again.
    if (core::GameManager* gm = FindGameManager()) gm->Init();
  }
}

bool LoginManager::IsInGame() const {
  return inGame_ && !engine::SceneManager::GetSceneByName(launch::kLoginScene).isLoaded();
}

void LoginManager::Logout() {
  net::Net& n = net::Net::Instance();
  n.Send(kLogoutRequestId, Packet::LogoutReq{}, false);
  n.Disconnect();
  ReturnToLauncher();
}

void LoginManager::JumpToCheckUpdate() {
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->LogoutDoNotNeedRep();
  ReturnToLauncher();
}

void LoginManager::ReturnToLauncher() {
  if (returning_) return;
  returning_ = true;
  inGame_ = false;
  // The waiting overlay goes with the session; the next one is made when
  // the script layer starts again.
  if (ui::UI_Waiting_Panel_Manager::Exists()) ui::UI_Waiting_Panel_Manager::GetInstance().ClosedUI();
  net::Net::Instance().Close();
  if (IStateLayer* state = GetUpperLayers().state) state->LogoutPlayer();
  if (assets::ResourceManager* rm = assets::ResourceManager::GetInst()) {
    rm->SetResourceLoadOk(false);
    rm->SetResourceLoading(false);
  }
  if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
  StartRoutine(ReturnRoutine());
}

engine::Routine LoginManager::ReturnRoutine() {
  if (core::GameManager* gm = FindGameManager()) {
    engine::Routine reset = gm->Reset();
    co_await reset;
  }
  engine::SceneManager::LoadScene(launch::kLauncherScene);
}

}  // namespace login

namespace login {
void RegisterLoginScene() {
  engine::SceneManager::RegisterScene(launch::kLoginScene, [] { engine::GameObject::Create("LoginScene"); });
}
}  // namespace login
