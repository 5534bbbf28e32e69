// The server's script calls (101) reach "Rpc.OnCallScript" of a real script
// state whole, in their order; the scripts' own calls go out the same way.
#include <string>
#include <vector>

#include "net/net.h"
#include "login/upper_layers.h"
#include "net/tcp_client.h"
#include "role.pb.h"
#include "state_fixture.h"

namespace state_test {
namespace {

// Each call noted as its length and its bytes in hex, with a mark at its
// start and end so that interleaving would show.
constexpr const char* kRpc = R"(
CALLS = {}
Rpc = { OnCallScript = function(b)
  local hex = {}
  for i = 1, #b do hex[#hex + 1] = string.format('%02x', b:byte(i)) end
  CALLS[#CALLS + 1] = 'begin ' .. #b .. ':' .. table.concat(hex)
  CALLS[#CALLS + 1] = 'end'
end }
)";

Packet::ScriptCallNtf Call(const std::string& bytes) {
  Packet::ScriptCallNtf m;
  m.set_buff(bytes);
  return m;
}

using ScriptCall = StateFixture;
using V = std::vector<std::string>;

TEST_F(ScriptCall, BytesWithZerosReachTheScriptWholeAndAnEmptyBufferAsAnEmptyString) {
  StartScripts(kRpc);
  Deliver(101, Call(std::string("a\0b\0\0c", 6)));
  Deliver(101, Call(""));
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  Deliver(101, Call(all));
  const V calls = Strings("CALLS");
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], "begin 6:610062000063");
  EXPECT_EQ(calls[2], "begin 0:");
  EXPECT_EQ(calls[4].substr(0, 20), "begin 256:0001020304");
  EXPECT_EQ(calls[4].size(), std::string("begin 256:").size() + 512);
  EXPECT_EQ(calls[4].substr(calls[4].size() - 4), "feff");
}

TEST_F(ScriptCall, ThreeCallsInOneFrameRunInArrivalOrderEachToItsEnd) {
  StartScripts(kRpc);
  Push(101, Call("1"));
  Push(101, Call("2"));
  Push(101, Call("3"));
  // All three wait in the session's queue; one frame dispatches them.
  ASSERT_TRUE(nettest::PollUntil([] { return net::Net::Instance().tcpClient()->QueuedPackets() == 3; }));
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(Strings("CALLS"), (V{"begin 1:31", "end", "begin 1:32", "end", "begin 1:33", "end"}));
}

TEST_F(ScriptCall, ACallWithoutItsBufferIsLoggedAndDropped) {
  StartScripts(kRpc);
  nettest::SafeLog log;
  Deliver(101, Packet::ScriptCallNtf());
  EXPECT_TRUE(log.Contains("[ScriptCallNtf] a script call without its buffer was dropped"));
  EXPECT_TRUE(Strings("CALLS").empty());
  Deliver(101, Call("x"));
  EXPECT_EQ(Strings("CALLS"), (V{"begin 1:78", "end"}));
}

TEST_F(ScriptCall, AMissingOrFailingScriptFunctionDropsTheCallByNameAndTheSessionGoesOn) {
  StartScripts("");
  nettest::SafeLog log;
  Deliver(101, Call("lost"));
  Deliver(101, Call("lost too"));
  // Each dropped call is logged, with the function's name.
  EXPECT_EQ(log.Count("[State] the scripts have no function Rpc.OnCallScript: the server's script call was dropped"),
            2);
  ASSERT_TRUE(Run("Rpc = { OnCallScript = function(b) error('cannot decode ' .. #b) end }"));
  Deliver(101, Call("bad"));
  EXPECT_TRUE(log.Contains("cannot decode 3"));
  ASSERT_TRUE(Run(kRpc));
  Deliver(101, Call("ok"));
  EXPECT_EQ(Strings("CALLS"), (V{"begin 2:6f6b", "end"}));
  EXPECT_TRUE(net::Net::Instance().Connected());
}

TEST_F(ScriptCall, TheScriptsCallTheServerWithTheirBytesWholeAndKeepTheCallForResending) {
  StartScripts(kRpc);
  const std::size_t before = server_.ReceivedCount();
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetMe():CallServerScript('q\\0r\\0')"));
  ASSERT_TRUE(server_.WaitForReceived(before + 1));
  const auto got = server_.ReceivedPackets().back();
  EXPECT_EQ(got.id, 101);
  Packet::ScriptCallNtf sent;
  ASSERT_TRUE(sent.ParseFromArray(got.body.data(), static_cast<int>(got.body.size())));
  EXPECT_EQ(sent.buff(), std::string("q\0r\0", 4));
  // The server answers with the same call: it comes back to the scripts.
  ++pushed_;
  Deliver();
  EXPECT_EQ(Strings("CALLS"), (V{"begin 4:71007200", "end"}));
  EXPECT_EQ(net::Net::Instance().UnackedCount(), 0u);  // kept until the answer acknowledged it
}

// The buffer of each call the server received, in order.
std::vector<std::string> ReceivedCalls(const devtools::GameServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.ReceivedPackets()) {
    Packet::ScriptCallNtf m;
    if (r.id == 101 && m.ParseFromArray(r.body.data(), static_cast<int>(r.body.size()))) out.push_back(m.buff());
  }
  return out;
}

// A call the scripts make once the session has closed (their answer to the
// logout, which comes right after the connection closed) has no session to
// go with. The next login's session starts at the first number with none of
// it kept, and its resend after a reconnection carries its own calls only,
// never the one the account before it made.
TEST_F(ScriptCall, ACallMadeAfterTheSessionClosedGoesWithNoLaterSession) {
  StartScripts("Player = { OnLogout = function(me) me:CallServerScript('bye') end }");
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetMe():CallServerScript('one')"));
  ASSERT_TRUE(server_.WaitForReceived(1));
  // The return to the launcher: the session closes, then the player logs out.
  net::Net::Instance().Close();
  login::GetUpperLayers().state->LogoutPlayer();
  // The next login opens a session of its own.
  ASSERT_TRUE(nettest::RunRoutine(net::Net::Instance().Open("127.0.0.1", server_.port())));
  ASSERT_TRUE(net::Net::Instance().Connected());
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetMe():CallServerScript('two')"));
  ASSERT_TRUE(server_.WaitForReceived(2));
  EXPECT_EQ(server_.ReceivedPackets().back().seq, 1);
  EXPECT_EQ(net::Net::Instance().UnackedSeqs(), (std::vector<std::uint16_t>{1}));
  ASSERT_TRUE(net::Net::Instance().RetransCmd());
  ASSERT_TRUE(server_.WaitForReceived(3));
  EXPECT_FALSE(server_.WaitForReceived(4, std::chrono::milliseconds(200)));
  EXPECT_EQ(ReceivedCalls(server_), (V{"one", "two", "two"}));
}

// A call too large for a frame even compressed (random bytes do not
// shrink) cannot go: it is refused with its line, takes no number and is not
// kept for resending, and the next call follows the one before it.
TEST_F(ScriptCall, ACallTooLargeForAFrameTakesNoNumberAndIsNotKept) {
  StartScripts(kRpc);
  nettest::SafeLog log;
  const std::size_t before = server_.ReceivedCount();
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetMe():CallServerScript('a')"));
  ASSERT_TRUE(server_.WaitForReceived(before + 1));
  const std::uint16_t first = server_.ReceivedPackets().back().seq;
  ASSERT_TRUE(Run(R"(
    local t = {}
    for i = 1, 70000 do t[i] = string.char(math.random(0, 255)) end
    ClientFramework.LuaHelper.GetMe():CallServerScript(table.concat(t)))"));
  EXPECT_TRUE(log.Contains("more than a frame can carry (65535)"));
  EXPECT_EQ(net::Net::Instance().sendSeq(), first);
  ASSERT_TRUE(Run("ClientFramework.LuaHelper.GetMe():CallServerScript('b')"));
  ASSERT_TRUE(server_.WaitForReceived(before + 2));
  const auto got = server_.ReceivedPackets();
  EXPECT_EQ(got.size(), before + 2);
  EXPECT_EQ(got.back().seq, static_cast<std::uint16_t>(first + 1));
  // Only the two calls that went wait for the server's acknowledgement.
  EXPECT_EQ(net::Net::Instance().UnackedSeqs(),
            (std::vector<std::uint16_t>{first, static_cast<std::uint16_t>(first + 1)}));
}

}  // namespace
}  // namespace state_test
