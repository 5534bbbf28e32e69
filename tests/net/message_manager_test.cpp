// The handlers that the message manager registers, fed real bodies through
// the registry, with a recorder registered as the layers above the session.
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "login.pb.h"
#include "net/message_manager.h"
#include "net/packet_handler.h"
#include "net/packet_serializer.h"
#include "net/upper_layers.h"
#include "role.pb.h"
#include "sync.pb.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One recorder stands in for every layer above the session, so the calls of
// a message are seen across layers in their order.
class Recorder : public net::ILoginLayer,
                 public net::IStateLayer,
                 public net::IScriptLayer,
                 public net::ISdkLayer,
                 public net::IUiLayer {
 public:
  // Every layer appends to this one list, so comparing it whole checks both which calls were made
  // and their order between layers. Feed empties it before each message.
  std::vector<std::string> calls;
  // The OK callback of the latest message box. Feed leaves it in place, so a test can press the
  // button after Feed has returned.
  std::function<void()> ok;
  std::shared_ptr<Packet::Token> token;
  std::shared_ptr<Packet::ListRoleRep> roles;
  Bytes script;

  // The suffix " token" marks a non-null pointer, so a reply passed on without its token reads
  // differently from one that carries it. The pointer is kept, null included, for the test to
  // inspect.
  void OnLoginVerifyRep(bool s, std::shared_ptr<Packet::Token> t) override {
    token = t;
    calls.push_back(std::string("LoginVerify ") + (s ? "ok" : "fail") + (t ? " token" : ""));
  }
  void OnGameVerifyRep(bool s) override { calls.push_back(std::string("GameVerify ") + (s ? "ok" : "fail")); }
  void SetVerifyErrorCode(int c) override { calls.push_back("errorcode " + std::to_string(c)); }
  void AddLoginRecord(int level) override { calls.push_back("record " + std::to_string(level)); }
  void OnLogout(Packet::LogoutNtf::Reason r) override { calls.push_back("logout " + std::to_string(r)); }
  void QueueToEnterGame(std::int32_t n) override { calls.push_back("queue " + std::to_string(n)); }
  void ReadyToEnterGame() override { calls.push_back("ready"); }
  // The list is read without a null check, so the handler must not call this for a reply that
  // carries no usable list.
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> r) override {
    roles = r;
    calls.push_back("roles " + std::to_string(r->rolelist_size()));
  }
  // Answers true without any condition, so the tests follow the path on which the role layer takes
  // the new role.
  bool OnCreateRoleAccepted(std::uint64_t id) override {
    calls.push_back("created " + std::to_string(id));
    return true;
  }
  void OnRemoveRoleResponse(std::uint64_t id) override { calls.push_back("removed " + std::to_string(id)); }
  bool OnEnterRoleAccepted() override {
    calls.push_back("entered");
    return true;
  }
  bool OnEnterRoleRefused() override {
    calls.push_back("not entered");
    return true;
  }
  void SetPlayerAccid(std::uint64_t a) override { calls.push_back("accid " + std::to_string(a)); }
  void SetPlayerBaseInfo(std::uint64_t id, std::uint32_t role, const std::string& n, const std::string& a) override {
    calls.push_back("player " + std::to_string(id) + " " + std::to_string(role) + " [" + n + "] [" + a + "]");
  }
  void OnPlayerValuesSync(const Packet::PlayerValuesSync& m) override {
    calls.push_back("values " + std::to_string(m.values_size()) + " source " + std::to_string(m.source()));
  }
  void OnPlayerVarSync(std::uint64_t k, std::int64_t v) override {
    calls.push_back("var " + std::to_string(k) + "=" + std::to_string(v));
  }
  void OnPlayerLogin() override { calls.push_back("Player.OnLogin"); }
  // The bytes are copied because a span owns nothing and the body behind it may be gone once the
  // handler returns.
  void OnRemoteScriptCall(std::span<const std::uint8_t> b) override {
    script.assign(b.begin(), b.end());
    calls.push_back("script " + std::to_string(b.size()));
  }
  void SetGuildBaseInfo(const Packet::GuildBaseInfoSync& m) override { calls.push_back("guild " + m.name()); }
  // Adds nothing to calls, so a handler may ask for the level without changing the expected
  // sequence.
  std::int32_t GuildLevel() override { return 3; }
  void OnGuildValuesSync(const Packet::GuildValuesSync& m) override {
    calls.push_back("guild values " + std::to_string(m.values_size()));
  }
  void OnGuildVarSync(std::uint64_t k, std::int64_t v) override {
    calls.push_back("guild var " + std::to_string(k) + "=" + std::to_string(v));
  }
  // The casts drop the fraction and keep std::to_string from printing decimals: 1000.0 is recorded
  // as "1000", not "1000.000000".
  void InitServerTime(double s, double l) override {
    calls.push_back("time " + std::to_string(static_cast<long long>(s)) + " " + std::to_string(static_cast<long long>(l)));
  }
  void CallEnterGame(bool e) override { calls.push_back(std::string("EnterGame.Enter ") + (e ? "true" : "false")); }
  void OnSDKLoginGame(const std::string& id, const std::string& name, const std::string& tok) override {
    calls.push_back("sdk login " + id + " " + name + " " + tok);
  }
  void OnRoleCreate(std::uint64_t id, const std::string& n, std::uint64_t ct) override {
    calls.push_back("sdk create " + std::to_string(id) + " " + n + " " + std::to_string(ct));
  }
  void OnRoleLogin() override { calls.push_back("sdk role login"); }
  void OnPlayerLoginTime(std::uint64_t ct) override { calls.push_back("sdk player login " + std::to_string(ct)); }
  void SdkLogout() override { calls.push_back("sdk logout"); }
  // Stores the callback without running it, as a box that is still waiting for the player. What OK
  // does is recorded once a test calls ok itself.
  void ShowHintMessageBox(int hint, std::function<void()> on_ok) override {
    ok = on_ok;
    calls.push_back("box " + std::to_string(hint));
  }
  void HideNetWait() override { calls.push_back("hide wait"); }
};

// Dereferences the serializer's result unchecked, so it suits messages that encode. Bodies that
// are malformed or hold values outside an enumeration are written as raw bytes in the tests.
Bytes Body(const google::protobuf::Message& m) { return *net::PacketSerializer::Serialize(m); }

class MessageManagerTest : public ::testing::Test {
 protected:
  // The handler registry and the upper layers are shared by the whole process, so each test
  // empties the first and points the second at its own recorder before the handlers are
  // registered. The one recorder fills all five slots.
  void SetUp() override {
    net::PacketHandlerFactory::Clear();
    net::GetUpperLayers() = net::UpperLayers{&hooks, &hooks, &hooks, &hooks, &hooks};
    net::MessageManager::Instance().OnStart();
  }
  // The recorder is a member of the fixture and dies after this step, so the global layer pointers
  // are reset here while it still exists. Otherwise they would dangle into the next test.
  void TearDown() override {
    net::GetUpperLayers() = net::UpperLayers{};
    net::PacketHandlerFactory::Clear();
  }
  // Clears the call list but not token, roles, script or ok, which keep what an earlier message
  // left there. The returned list is a copy, so a later Feed does not change it.
  std::vector<std::string> Feed(std::uint16_t id, const Bytes& body) {
    hooks.calls.clear();
    net::PacketHandlerFactory::Process(id, body);
    return hooks.calls;
  }
  using V = std::vector<std::string>;
  Recorder hooks;
};

TEST_F(MessageManagerTest, StartRegistersEighteenHandlersAndAgainReplacesThem) {
  EXPECT_EQ(net::PacketHandlerFactory::Count(), 18u);
  // These are 18 distinct ids. Together with the count above, finding each of them proves that no
  // other id is registered.
  for (std::uint16_t id : {1, 4, 6, 8, 10, 12, 14, 16, 19, 20, 22, 101, 102, 103, 104, 105, 106, 107})
    EXPECT_NE(net::PacketHandlerFactory::Find(id), nullptr) << id;
  // Kept for its address alone: the second start replaces this handler, so the pointer must not be
  // dereferenced afterwards.
  auto* before = net::PacketHandlerFactory::Find(4);
  net::MessageManager::Instance().OnStart();
  EXPECT_EQ(net::PacketHandlerFactory::Count(), 18u);
  EXPECT_NE(net::PacketHandlerFactory::Find(4), before);

  engine::LogCapture log;
  net::PacketHandlerFactory::Process(1, Bytes{1, 2});  // the ping reply: silent
  EXPECT_TRUE(log.lines().empty());
  // None of these ids has a handler. Each is passed straight to Process and adds one line to a
  // capture that was empty until now, hence four lines.
  for (std::uint16_t id : {0, 3, 100, 500}) net::PacketHandlerFactory::Process(id, {});
  EXPECT_EQ(log.lines().size(), 4u);
  EXPECT_TRUE(log.Contains("[消息处理]消息未处理，消息ID = 500"));
}

TEST_F(MessageManagerTest, LoginRepliesReachTheLoginFlow) {
  // No errcode is set, so the reply reads as a success by its default value.
  Packet::LoginRep ok;
  auto* t = ok.mutable_token();
  t->set_accid(77);
  t->set_expirytime(123);
  ok.set_userid("u");
  ok.set_username("n");
  ok.set_usertoken("k");
  engine::LogCapture log;
  // The order matters: the account id is set before the login flow hears of the result, and the
  // SDK is told last.
  EXPECT_EQ(Feed(4, Body(ok)), (V{"accid 77", "LoginVerify ok token", "sdk login u n k"}));
  EXPECT_TRUE(log.Contains("登陆成功，accid = 77, expiretime = 123"));
  EXPECT_EQ(hooks.token->accid(), 77u);

  // Each row pairs a refusal with its log text and calls. UNKNOWN_ERROR reports the failure but
  // sets no error code, unlike the rows above it.
  struct Case {
    Packet::LoginRep::ErrorCode code;
    const char* text;
    V calls;
  } cases[] = {
      {Packet::LoginRep::PARAM_ERROR, "登陆失败，参数错误", {"LoginVerify fail", "errorcode 1"}},
      {Packet::LoginRep::PASSWORD_ERROR, "登陆失败，密码错误", {"LoginVerify fail", "errorcode 2"}},
      {Packet::LoginRep::FIRSTCREATE_ERROR, "登陆失败，账号首创", {"LoginVerify fail", "errorcode 4"}},
      {Packet::LoginRep::NUMLIMIT_ERROR, "登陆失败，数量限制", {"LoginVerify fail", "errorcode 6"}},
      {Packet::LoginRep::UNKNOWN_ERROR, "登陆失败，未知错误", {"LoginVerify fail"}},
  };
  for (const auto& c : cases) {
    Packet::LoginRep rep;
    rep.set_errcode(c.code);
    // Cleared for each row, so the text found below was logged by this reply and not by an earlier
    // one.
    log.Clear();
    EXPECT_EQ(Feed(4, Body(rep)), c.calls) << c.text;
    EXPECT_TRUE(log.Contains(c.text));
  }
  // errcode 7 is no member of the enumeration: the reply of no known kind.
  EXPECT_EQ(Feed(4, Bytes{0x08, 0x07}), (V{"LoginVerify fail"}));
  // A success without a token cannot be used for the game server.
  EXPECT_EQ(Feed(4, Bytes{}), (V{"LoginVerify fail"}));

  // For the game server's answer several refusals share a code: PARAM_ERROR, VERIFY_ERROR and
  // UNKNOWN_ERROR all give 5, and LOAD_ERROR alone gives 6. A success also adds a login record.
  struct TokenCase {
    Packet::TokenLoginRep::ErrorCode code;
    V calls;
  } token_cases[] = {
      {Packet::TokenLoginRep::SUCCESS, {"GameVerify ok", "record 1"}},
      {Packet::TokenLoginRep::PARAM_ERROR, {"GameVerify fail", "errorcode 5"}},
      {Packet::TokenLoginRep::VERIFY_ERROR, {"GameVerify fail", "errorcode 5"}},
      {Packet::TokenLoginRep::LOAD_ERROR, {"GameVerify fail", "errorcode 6"}},
      {Packet::TokenLoginRep::UNKNOWN_ERROR, {"GameVerify fail", "errorcode 5"}},
  };
  for (const auto& c : token_cases) {
    Packet::TokenLoginRep rep;
    rep.set_errcode(c.code);
    EXPECT_EQ(Feed(6, Body(rep)), c.calls);
  }
}

TEST_F(MessageManagerTest, SessionNoticesQueueAndTime) {
  engine::LogCapture log;
  // An empty body is a valid message with every field at its default, so the reason is 0 and the
  // notice counts as an ordinary logout.
  EXPECT_EQ(Feed(16, Bytes{}), (V{"logout 0"}));
  EXPECT_TRUE(log.Contains("退出游戏成功"));
  Packet::LogoutNtf kick;
  kick.set_reason(Packet::LogoutNtf::LOGOUT_REPLACE);
  EXPECT_EQ(Feed(16, Body(kick)), (V{"logout 2"}));
  EXPECT_TRUE(log.Contains("该账号已在其它地方登陆，请重新登陆"));
  EXPECT_EQ(Feed(20, Bytes{}), (V{"ready"}));
  EXPECT_EQ(Feed(22, Bytes{}), (V{"queue 0"}));
  Packet::ServerTimeSync time;
  time.set_time(1000);
  EXPECT_EQ(Feed(19, Body(time)), (V{"time 1000 0"}));
  // 0x08 announces field 1 as a varint, but the body ends before the value. Parsing fails and no
  // layer is called, whereas an empty body would parse.
  EXPECT_TRUE(Feed(19, Bytes{0x08}).empty());  // cut off
}

TEST_F(MessageManagerTest, RoleRepliesReachTheRoleControllerSdkAndUi) {
  // 0x12 0x08 opens field 2 with 8 bytes, one role entry: 0x08 0x05 is id 5, 0x12 0x02 0x61 0x62
  // is the string "ab", and 0x18 0x03 sets field 3 to 3. Field 1 is absent, so it keeps its
  // default.
  const Bytes list{0x12, 0x08, 0x08, 0x05, 0x12, 0x02, 0x61, 0x62, 0x18, 0x03};
  EXPECT_EQ(Feed(8, list), (V{"roles 1"}));
  EXPECT_EQ(hooks.roles->rolelist(0).id(), 5u);
  // Without a list the entry cannot go on: its wait ends, the player is told.
  EXPECT_EQ(Feed(8, Bytes{0x08, 0x03}), (V{"hide wait", "box 38"}));
  // Field 1 is 1 here and 3 in the check above; both values end the same way.
  EXPECT_EQ(Feed(8, Bytes{0x08, 0x01}), (V{"hide wait", "box 38"}));

  Packet::CreateRoleRep created;
  created.set_roleid(9);
  created.set_nickname("ab");
  created.set_create_time(55);
  EXPECT_EQ(Feed(10, Body(created)), (V{"created 9", "sdk create 9 ab 55"}));
  Packet::CreateRoleRep refused;
  refused.set_errcode(Packet::CreateRoleRep::UNKNOWN_ERROR);
  // On a refused creation the box comes before the wait is hidden, the reverse of the refused list
  // and the refused entry.
  EXPECT_EQ(Feed(10, Body(refused)), (V{"box 43", "hide wait"}));

  Packet::RemoveRoleRep removed;
  removed.set_roleid(5);
  EXPECT_EQ(Feed(12, Body(removed)), (V{"removed 5"}));

  // The role entered becomes the player's before anyone hears of the entry.
  EXPECT_EQ(Feed(14, Bytes{}), (V{"entered", "EnterGame.Enter true", "Player.OnLogin", "sdk role login"}));
  Packet::EnterRoleRep failed;
  failed.set_errcode(Packet::EnterRoleRep::PARAM_ERROR);
  EXPECT_EQ(Feed(14, Body(failed)), (V{"not entered", "hide wait", "box 38"}));
  // The callback runs outside Feed, so the list is cleared by hand. ok still holds the callback of
  // the box that the refused entry has just shown.
  hooks.calls.clear();
  hooks.ok();  // the OK button signs out of the platform SDK
  EXPECT_EQ(hooks.calls, (V{"sdk logout"}));
}

TEST_F(MessageManagerTest, ScriptCallsAndPlayerAndGuildSyncs) {
  Packet::ScriptCallNtf call;
  // 300 bytes exceed the 127 that a one-byte length can express, so the length is encoded as 0xAC
  // 0x02. The script layer must receive the content without that prefix.
  call.set_buff(std::string(300, '\x07'));
  EXPECT_EQ(Feed(101, Body(call)), (V{"script 300"}));
  EXPECT_EQ(hooks.script, Bytes(300, 7));
  EXPECT_TRUE(Feed(101, Bytes{}).empty());  // no buff, no script call

  Packet::PlayerBaseInfoSync only_id;
  // Only the id and the creation time are set, so the role reaches the player as 0 and both
  // strings as empty. The sync is still passed on.
  only_id.set_id(4);
  only_id.set_createtime(99);
  engine::LogCapture log;
  EXPECT_EQ(Feed(102, Body(only_id)), (V{"player 4 0 [] []", "sdk player login 99"}));
  EXPECT_TRUE(log.Contains("【玩家】基础信息同步，角色ID = 4，职业 = 0, 昵称 = ，创建时间 = 99"));

  Packet::PlayerValuesSync values;
  values.set_source(-1);
  // The value is left unset, yet the entry still counts as one.
  values.add_values()->set_key(5);
  EXPECT_EQ(Feed(103, Body(values)), (V{"values 1 source -1"}));

  Packet::PlayerVarsSync vars;
  auto* v1 = vars.add_vars();
  // The key is 4294967298, one that needs more than 32 bits: cut to 32 it would arrive as 2. The
  // negative value checks that the sign survives as well.
  v1->set_key((1ull << 32) + 2);
  v1->set_value(-3);
  vars.add_vars()->set_key(1);
  // One call is made for each variable, in the order of the message. The second has no value set
  // and arrives as 0.
  EXPECT_EQ(Feed(104, Body(vars)), (V{"var 4294967298=-3", "var 1=0"}));

  Packet::GuildBaseInfoSync guild;
  guild.set_id(8);
  guild.set_name("g");
  guild.set_flag(3);
  EXPECT_EQ(Feed(105, Body(guild)), (V{"guild g"}));
  EXPECT_TRUE(log.Contains("【公会】基础信息同步，公会ID = 8，等级 = 3, 昵称 = g"));
  // An empty value sync still makes its one call, with a count of 0. The variable sync below calls
  // once per entry, so an empty one calls nothing.
  EXPECT_EQ(Feed(106, Bytes{}), (V{"guild values 0"}));
  EXPECT_TRUE(Feed(107, Bytes{}).empty());
}

}  // namespace
