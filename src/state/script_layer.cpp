#include "state/script_layer.h"

#include "state/server_time.h"

namespace state {

namespace {
class Layer final : public script::IStateLayer {
 public:
  std::uint64_t ServerTimeMs() override { return ServerTime::GetCurTime(); }
  std::uint64_t ServerLocalTimeMs() override { return ServerTime::GetCurLocalTime(); }
};
}  // namespace

script::IStateLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace state
