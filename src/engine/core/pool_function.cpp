#include "engine/core/pool_function.h"

namespace engine {
namespace {
// Kept for the process's life: a callback dropped by a static destructor
// still finds it.
BlockPool& Pool() {
  static BlockPool* pool = new BlockPool;
  return *pool;
}
}  // namespace

void* CallbackBlocks::Take(std::size_t bytes) { return Pool().Take(bytes); }
void CallbackBlocks::Give(void* block, std::size_t bytes) noexcept { Pool().Give(block, bytes); }
std::size_t CallbackBlocks::FreeBlocks() { return Pool().FreeBlocks(); }

}  // namespace engine
