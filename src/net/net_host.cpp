#include "net/net_host.h"

#include "engine/objects/gameobject.h"
#include "net/net.h"

namespace net {

NetHost* NetHost::Ensure() {
  if (auto* found = engine::GameObject::FindObjectOfType<NetHost>(true)) return found;
  auto* go = engine::GameObject::Create("Net");
  auto* host = go->AddComponent<NetHost>();
  engine::Object::DontDestroyOnLoad(go);
  return host;
}

void NetHost::Update() { Net::Instance().Update(); }

void NetHost::OnDestroy() { Net::Instance().Close(); }

}  // namespace net
