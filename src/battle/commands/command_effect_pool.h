#pragma once
// The pool of a command's own effect template, shared by the commands that
// spawn effects (track, effect on a node, on a position, in the interface):
// made at preload from the template loaded out of the bundles by name (the
// command holds the template's bundle in its own name while the pool
// lives), found again by name at every use (the battle may have cleared
// the pool meanwhile), cleared with the command.
#include <string>

namespace core {
class GameObjectPool;
class PoolCtrl;
}

namespace battle {

class KyrelCmtBase;

class CommandEffectPool {
 public:
  // Loads the template and makes the command's pool; `kind` opens the
  // error lines ("[<kind>]no Template on ...", "[<kind>]no template ...").
  // Nothing when the pool is already there.
  void Preload(KyrelCmtBase& cmd, const char* kind, const std::string& templateName);
  // The pool, or none when it was never made or has been cleared.
  core::GameObjectPool* Get() const;
  // Clears the pool (its objects destroyed at once) and gives the bundle back.
  void Clear(KyrelCmtBase& cmd);

 private:
  std::string name_;
  std::string holder_;
  std::string heldBundle_;
};

// Gives a command's effect back to its pool once its fade of `seconds` has
// passed. A fade no clock runs out (below 0, infinite, or no number: the
// pooled object counts a delay down only while it is above 0, and an
// endless one never ends) gives it back at once, as a fade of 0 does: kept,
// the effect would stand out of its pool for good, and every play of the
// skill would take another one.
void ReleaseAfterFade(core::PoolCtrl& fx, float seconds);

}  // namespace battle
