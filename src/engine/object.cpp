/*
 * Objects take increasing ids from 1 and clear a shared alive flag on destruction.
 */
#include "engine/object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<std::int64_t> g_next_id{1};
}

Object::Object() : id_(g_next_id.fetch_add(1)), life_(std::make_shared<Lifetime>()) {}

Object::~Object() { life_->alive = false; }

}  // namespace engine
