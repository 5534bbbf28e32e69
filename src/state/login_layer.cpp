/*
 * Forwards the login flow's requests to the one Player record and keeps no state of its own.
 */
#include "state/login_layer.h"

#include "state/player.h"

namespace state {

namespace {
class Layer final : public login::IStateLayer {
 public:
  void InitPlayer() override { Player::Self().Init(); }
  void LogoutPlayer() override {
    Player& p = Player::Self();
    p.OnLogout();
    p.Release();
  }
  // InitPlayer zeroes Id, so it has to run before this call, not after.
  void SetPlayerId(std::uint64_t roleId) override { Player::Self().Id = roleId; }
};
}  // namespace

login::IStateLayer& LoginLayer() {
  static Layer layer;
  return layer;
}

}  // namespace state
