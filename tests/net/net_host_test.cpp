#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "net/net.h"
#include "net/net_host.h"
#include "net_test_support.h"

namespace {

class RoutineHost : public engine::Behaviour {};

// The session front on the local game server, its routines stepped by the
// engine's frames.
class NetHost : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ASSERT_TRUE(server.Start());
    net::Net::SetDeploymentConfig(test_support::ShippedNetConfig());
  }
  void TearDown() override { engine::ResetWorld(); }

  // A login step awaits the connection routine on the engine's routines,
  // run by `runner`; true once it has connected.
  bool OpenFrom(engine::Behaviour* runner) {
    bool done = false;
    auto step = [&]() -> engine::Routine {
      co_await session().Open("127.0.0.1", server.port());
      done = true;
    };
    runner->StartRoutine(step());
    if (!nettest::PollUntil([&] {
          engine::Engine::Get().Step(0.016f);
          return done;
        }))
      return false;
    return session().Connected();
  }
  bool OpenFromARunner() { return OpenFrom(engine::GameObject::Create("Runner")->AddComponent<RoutineHost>()); }
  // How many times a lost connection is noticed in the frame after it.
  int LossesNoticed() {
    int lost = 0;
    const int token = session().AddDisconnectHandler([&] { ++lost; });
    session().Disconnect();
    engine::Engine::Get().Step(0.016f);
    session().RemoveDisconnectHandler(token);
    return lost;
  }
  static net::Net& session() { return net::Net::Instance(); }

  engine::ManualClock clock;
  engine::ScopedClock scoped{clock};
  nettest::SafeLog log;
  devtools::GameServer server{nettest::QuietServer()};
};

TEST_F(NetHost, TheNetObjectStepsTheSessionEachFrameAndClosesItWhenDestroyed) {
  auto* host = net::NetHost::Ensure();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->gameObject()->name(), "Net");
  EXPECT_EQ(net::NetHost::Ensure(), host);

  ASSERT_TRUE(OpenFrom(host));
  EXPECT_EQ(LossesNoticed(), 1);

  engine::Object::DestroyImmediate(host->gameObject());
  EXPECT_EQ(session().tcpClient(), nullptr);
}

// A script may destroy the "Net" object; the session it had is closed, and
// the next one makes the object again, so that its packets are handled.
TEST_F(NetHost, ASessionStartedAfterTheNetObjectWentMakesItAgain) {
  ASSERT_NE(net::NetHost::Ensure(), nullptr);
  engine::Object::Destroy(engine::GameObject::Find("Net"));  // as a script does
  engine::Engine::Get().Step(0.016f);
  ASSERT_EQ(engine::GameObject::Find("Net"), nullptr);

  ASSERT_TRUE(OpenFromARunner());
  engine::GameObject* again = engine::GameObject::Find("Net");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetComponent<net::NetHost>(), nullptr);
  // The new object steps the session: a lost connection is noticed.
  EXPECT_EQ(LossesNoticed(), 1);
}

// A session of a process that never had the object makes none.
TEST_F(NetHost, NoObjectIsMadeWhereNoneWasWanted) {
  ASSERT_TRUE(OpenFromARunner());
  EXPECT_EQ(engine::GameObject::Find("Net"), nullptr);
  session().Close();
}

}  // namespace
