#include "net/net_host.h"

#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "net/net.h"

namespace net {

namespace {
// Whether the client has a host at all (set by the first Ensure, cleared
// between tests), and the one it has.
bool wanted = false;
engine::Ref<NetHost> current;

[[maybe_unused]] const engine::ResetRegistration kReset{"net::NetHost", engine::reset_rank::kNet, [] {
  wanted = false;
  current = {};
}};
}  // namespace

NetHost* NetHost::Ensure() {
  wanted = true;
  if (NetHost* held = current.get()) return held;
  if (auto* found = engine::GameObject::FindObjectOfType<NetHost>(true)) {
    current = engine::Ref<NetHost>(found);
    return found;
  }
  auto* go = engine::GameObject::Create("Net");
  auto* host = go->AddComponent<NetHost>();
  engine::Object::DontDestroyOnLoad(go);
  current = engine::Ref<NetHost>(host);
  return host;
}

void NetHost::EnsureAgain() {
  if (wanted && !current.get()) Ensure();
}

void NetHost::Update() { Net::Instance().Update(); }

void NetHost::OnDestroy() { Net::Instance().Close(); }

}  // namespace net
