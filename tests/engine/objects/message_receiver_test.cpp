// Messages by name: one receiver interface takes both a message sent to an
// object (with an object, or nothing) and a native side's message queued
// from another thread and delivered at the start of the next frame with
// its text; a message nobody takes is logged, and a handler may send one.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/message_receiver.h"

namespace {

using engine::GameObject;
using engine::MessageArgument;

// Notes every message it takes ("Name:text", "Name:object NAME", "Name:").
struct Taker : engine::Behaviour, engine::MessageReceiver {
  std::vector<std::string> heard;
  std::string takes = "Ping";
  bool ReceiveMessage(std::string_view name, const MessageArgument& argument) override {
    if (name != takes && name != "Echo") return false;
    std::string line = std::string(name) + ":";
    if (const std::string_view* text = engine::MessageText(argument)) line += *text;
    if (auto* object = std::get_if<engine::Object*>(&argument))
      if (auto* go = dynamic_cast<GameObject*>(*object)) line += "object " + go->name();
    heard.push_back(line);
    // A handler that sends a message itself.
    if (name == "Echo") engine::SendMessage(*gameObject(), takes, std::string_view("from echo"));
    return true;
  }
};

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::NativeMessages::Install();
  }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(Messages, SentAndNativeMessagesReachTheSameReceivers) {
  GameObject* go = GameObject::Create("receiver");
  auto* a = go->AddComponent<Taker>();
  auto* b = go->AddComponent<Taker>();
  b->takes = "Other";
  GameObject* sender = GameObject::Create("sender");
  EXPECT_EQ(engine::SendMessage(*go, "Ping", sender), 1);
  EXPECT_EQ(engine::SendMessage(*go, "Ping"), 1);
  EXPECT_EQ(engine::SendMessage(*go, "Other", std::string_view("{}")), 1);
  EXPECT_EQ(engine::SendMessage(*go, "Nobody"), 0);
  EXPECT_EQ(a->heard, (std::vector<std::string>{"Ping:object sender", "Ping:"}));
  EXPECT_EQ(b->heard, (std::vector<std::string>{"Other:{}"}));

  // From another thread, delivered in order at the next frame's start.
  std::thread([] {
    engine::NativeMessages::Send("receiver", "Ping", R"({"result_code":100})");
    engine::NativeMessages::Send("receiver", "Echo", "first");
  }).join();
  EXPECT_EQ(engine::NativeMessages::Pending(), 2u);
  EXPECT_EQ(a->heard.size(), 2u);
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(engine::NativeMessages::Pending(), 0u);
  EXPECT_EQ(a->heard, (std::vector<std::string>{"Ping:object sender", "Ping:", R"(Ping:{"result_code":100})",
                                                "Echo:first", "Ping:from echo"}));
  EXPECT_EQ(b->heard, (std::vector<std::string>{"Other:{}", "Echo:first", "Other:from echo"}));
}

TEST_F(Messages, ANativeMessageNobodyTakesIsLoggedAndDropped) {
  GameObject::Create("receiver")->AddComponent<Taker>();
  engine::LogCapture log;
  engine::NativeMessages::Send("receiver", "Unknown", "x");
  engine::NativeMessages::Send("missing", "Ping", "x");
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_TRUE(log.Contains("'receiver' has no method Unknown"));
  EXPECT_TRUE(log.Contains("no object 'missing' for Ping"));
}

}  // namespace
