/*
 * Answers the script helpers' question for a server's name by passing the id to the current
 * ServerListConfig, through one shared stateless object.
 */
#include "launch/config/script_layer.h"

#include "launch/config/server_list_config.h"

namespace launch {

namespace {
class Layer final : public script::ILaunchConfigLayer {
 public:
  std::optional<std::string> ServerNameById(int id) override {
    return ServerListConfig::Instance().GetServerNameByID(id);
  }
};
}  // namespace

script::ILaunchConfigLayer& LaunchConfigScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace launch
