// The client executable: boots the engine with the boot scene and runs it.
#include "engine/debug.h"

int main() {
  engine::Debug::Log("client: engine not yet wired");
  return 0;
}
