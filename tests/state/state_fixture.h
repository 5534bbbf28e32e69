#pragma once
// The client's own road for the state messages: the local game server pushes
// them over the loopback to the one session, the session's frame host hands
// them to the handlers the message manager made, and the handlers write the
// player and guild records, which call into a real script state. The scripts
// are served from memory; each test starts from a clean world.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/facade.h"
#include "devtools/gameserver/game_server.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "net/message_manager.h"
#include "net/net.h"
#include "net/net_host.h"
#include "net/net_test_support.h"
#include "net/packet_handler.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "state/install_state.h"

namespace state_test {

class StateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    script::LuaLoader::SetSource([this](const std::string& name) -> std::optional<std::string> {
      std::string key = name;
      if (key.size() > 4 && key.ends_with(".lua")) key.resize(key.size() - 4);
      auto it = files_.find(key);
      if (it == files_.end()) return std::nullopt;
      return it->second;
    });
    files_["Main"] = "function Main() end";
    host_ = engine::GameObject::Create("GameManager");
    lua_ = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    luaRef_ = engine::Ref<script::LuaManager>(lua_);
    state::InstallState();
    net::PacketHandlerFactory::Clear();
    net::MessageManager::Instance().OnStart();
    ASSERT_TRUE(server_.Start());
    net::Net::SetDeploymentConfig(test_support::ShippedNetConfig());
    ASSERT_TRUE(nettest::RunRoutine(net::Net::Instance().Open("127.0.0.1", server_.port())));
    ASSERT_TRUE(net::Net::Instance().Connected());
    ASSERT_TRUE(server_.WaitForOpenConnections(1));
    net::NetHost::Ensure();
  }
  void TearDown() override {
    net::Net::DestroyInstance();
    server_.Stop();
    if (luaRef_) luaRef_->Close();
    net::PacketHandlerFactory::Clear();
    engine::ResetWorld();
  }

  // Starts the script state with Main.lua and the given script around it.
  void StartScripts(const std::string& script) {
    files_["Main"] = script + "\nfunction Main() end";
    ASSERT_TRUE(lua_->InitStart());
  }
  lua::State& S() { return *lua_->state(); }
  bool Run(const std::string& code) { return S().DoString(code, "test"); }
  // The strings of a script list, in order.
  std::vector<std::string> Strings(const std::string& global) {
    std::vector<std::string> out;
    lua::LuaTable t = S().GetTable(global);
    for (int i = 1;; ++i) {
      lua::Value v = t.Get(i);
      if (v.kind() != lua::Value::Kind::String) break;
      out.push_back(v.AsString());
    }
    return out;
  }
  std::string Str(const std::string& expr) {
    EXPECT_TRUE(Run("__R = tostring(" + expr + ")")) << expr;
    return S().GetGlobal("__R").AsString();
  }

  // Sends one message from the server; Deliver waits until the client has
  // dispatched everything pushed so far, stepping frames.
  void Push(std::uint16_t id, const google::protobuf::Message& m) {
    ASSERT_TRUE(server_.Push(id, m));
    ++pushed_;
  }
  void Deliver() {
    ASSERT_TRUE(nettest::PollUntil([&] {
      engine::Engine::Get().Step(0.016f);
      return net::Net::Instance().recvSeq() == pushed_;
    })) << "the client received " << net::Net::Instance().recvSeq() << " of " << pushed_ << " messages";
  }
  void Deliver(std::uint16_t id, const google::protobuf::Message& m) {
    Push(id, m);
    Deliver();
  }

  devtools::GameServer server_{nettest::QuietServer()};
  std::map<std::string, std::string> files_;
  engine::GameObject* host_ = nullptr;
  script::LuaManager* lua_ = nullptr;
  engine::Ref<script::LuaManager> luaRef_;
  std::uint16_t pushed_ = 0;
};

}  // namespace state_test
