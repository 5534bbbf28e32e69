#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "net/net.h"
#include "net/net_host.h"
#include "net_test_support.h"

namespace {

TEST(NetHost, TheNetObjectStepsTheSessionEachFrameAndClosesItWhenDestroyed) {
  engine::ResetWorld();
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServer server(nettest::QuietServer());
  ASSERT_TRUE(server.Start());
  net::Net::SetDeploymentConfig(test_support::ShippedNetConfig());

  auto* host = net::NetHost::Ensure();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->gameObject()->name(), "Net");
  EXPECT_EQ(net::NetHost::Ensure(), host);

  // A login step awaits the connection routine on the engine's routines.
  auto& session = net::Net::Instance();
  bool done = false;
  auto step = [&]() -> engine::Routine {
    co_await session.Open("127.0.0.1", server.port());
    done = true;
  };
  host->StartRoutine(step());
  ASSERT_TRUE(nettest::PollUntil([&] {
    engine::Engine::Get().Step(0.016f);
    return done;
  }));
  ASSERT_TRUE(session.Connected());
  int lost = 0;
  const int token = session.AddDisconnectHandler([&] { ++lost; });
  session.Disconnect();
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(lost, 1);

  engine::Object::DestroyImmediate(host->gameObject());
  EXPECT_EQ(session.tcpClient(), nullptr);
  session.RemoveDisconnectHandler(token);
  engine::ResetWorld();
}

class RoutineHost : public engine::Behaviour {};

// A script may destroy the "Net" object; the session it had is closed, and
// the next one makes the object again, so that its packets are handled.
TEST(NetHost, ASessionStartedAfterTheNetObjectWentMakesItAgain) {
  engine::ResetWorld();
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServer server(nettest::QuietServer());
  ASSERT_TRUE(server.Start());
  net::Net::SetDeploymentConfig(test_support::ShippedNetConfig());
  ASSERT_NE(net::NetHost::Ensure(), nullptr);
  engine::Object::Destroy(engine::GameObject::Find("Net"));  // as a script does
  engine::Engine::Get().Step(0.016f);
  ASSERT_EQ(engine::GameObject::Find("Net"), nullptr);

  auto& session = net::Net::Instance();
  bool done = false;
  auto step = [&]() -> engine::Routine {
    co_await session.Open("127.0.0.1", server.port());
    done = true;
  };
  engine::GameObject::Create("Runner")->AddComponent<RoutineHost>()->StartRoutine(step());
  ASSERT_TRUE(nettest::PollUntil([&] {
    engine::Engine::Get().Step(0.016f);
    return done;
  }));
  ASSERT_TRUE(session.Connected());
  engine::GameObject* again = engine::GameObject::Find("Net");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetComponent<net::NetHost>(), nullptr);
  // The new object steps the session: a lost connection is noticed.
  int lost = 0;
  const int token = session.AddDisconnectHandler([&] { ++lost; });
  session.Disconnect();
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(lost, 1);
  session.RemoveDisconnectHandler(token);
  engine::ResetWorld();
}

// A session of a process that never had the object makes none.
TEST(NetHost, NoObjectIsMadeWhereNoneWasWanted) {
  engine::ResetWorld();
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServer server(nettest::QuietServer());
  ASSERT_TRUE(server.Start());
  net::Net::SetDeploymentConfig(test_support::ShippedNetConfig());
  auto& session = net::Net::Instance();
  bool done = false;
  auto step = [&]() -> engine::Routine {
    co_await session.Open("127.0.0.1", server.port());
    done = true;
  };
  engine::GameObject::Create("Runner")->AddComponent<RoutineHost>()->StartRoutine(step());
  ASSERT_TRUE(nettest::PollUntil([&] {
    engine::Engine::Get().Step(0.016f);
    return done;
  }));
  EXPECT_EQ(engine::GameObject::Find("Net"), nullptr);
  session.Close();
  engine::ResetWorld();
}

}  // namespace
