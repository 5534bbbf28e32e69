#pragma once
// The actor record (id and name) and its script facade. An Actor creates its own
// LuaActor, which refers back to it (not owning it); a facade that a script
// makes with New belongs to the script state.
#include <memory>
#include <string>

namespace script {

class Actor;

class LuaActor {
 public:
  explicit LuaActor(Actor* actor) : actor_(actor) {}
  Actor* actor() const { return actor_; }

 private:
  Actor* actor_;
};

class Actor {
 public:
  Actor() : lua_(std::make_unique<LuaActor>(this)) {}
  Actor(int id, std::string name) : Id(id), Name(std::move(name)), lua_(std::make_unique<LuaActor>(this)) {}
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  int Id = 0;
  std::string Name;
  LuaActor* GetLua() const { return lua_.get(); }

 private:
  std::unique_ptr<LuaActor> lua_;
};

}  // namespace script
