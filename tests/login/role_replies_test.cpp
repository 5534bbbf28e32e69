// The role controller and the reply handlers of the road into the game, on
// the client's own path: the booted client's session receives the replies
// from the development game server, the message manager's handlers take
// them to the role controller, the login manager, the scripts (a real
// EnterGame.Enter) and the SDK stand-in, and the UI shows what the player
// sees. Each table row is one reply: its log lines, its box, the network
// waits left of one the request counted, and what the client did next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/client_config.h"
#include "config/language_service.h"
#include "login.pb.h"
#include "login/login_manager.h"
#include "login/login_record_store.h"
#include "login/role_controller.h"
#include "net/net.h"
#include "net/net_test_support.h"
#include "net/packet.h"
#include "net/packet_serializer.h"
#include "role.pb.h"
#include "sync.pb.h"
#include "packet_id.pb.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/vask_base_data.h"
#include "sdk/sdk_manager.h"
#include "state/player.h"
#include "support/booted_client.h"
#include "support/message_box.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

Bytes Body(const google::protobuf::Message& m) { return *net::PacketSerializer::Serialize(m); }
// A reply whose code field (number 1) holds a raw value, with more fields after it.
Bytes Code(int code, Bytes rest = {}) {
  Bytes b{0x08};
  auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(code));
  do {
    std::uint8_t byte = v & 0x7f;
    v >>= 7;
    if (v) byte |= 0x80;
    b.push_back(byte);
  } while (v);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

std::string Hint(int id) {
  return config::LanguageService::Instance().GetFromFile(config::TextType::HINT, id).value_or("<missing hint>");
}

// What a request the client sent looked like: "13 roleid: 5".
std::string Describe(const devtools::GameServer::Received& r) {
  std::unique_ptr<google::protobuf::Message> m;
  switch (r.id) {
    case 7: m = std::make_unique<Packet::ListRoleReq>(); break;
    case 9: m = std::make_unique<Packet::CreateRoleReq>(); break;
    case 11: m = std::make_unique<Packet::RemoveRoleReq>(); break;
    case 13: m = std::make_unique<Packet::EnterRoleReq>(); break;
    case 15: m = std::make_unique<Packet::LogoutReq>(); break;
    default: return std::to_string(r.id);
  }
  m->ParseFromArray(r.body.data(), static_cast<int>(r.body.size()));
  const std::string text = m->ShortDebugString();
  return text.empty() ? std::to_string(r.id) : std::to_string(r.id) + " " + text;
}

class RoleReplies : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    // The scripts' entry into the game, as the game's scripts define it.
    DoString(
        "EnterGame = { calls = 0 }\n"
        "function EnterGame.Enter(entered)\n"
        "  EnterGame.calls = EnterGame.calls + 1\n"
        "  Debug.Log('[EnterGame] Enter ' .. tostring(entered) .. ' args ' .. select('#', entered))\n"
        "end\n"
        "LoginManager.Instance.LoginVerifiedHandler = function(ok) Debug.Log('[Verified] ' .. tostring(ok)) end\n"
        "LoginManager.Instance.GameVerifiedHandler = function(ok) Debug.Log('[GameVerified] ' .. tostring(ok)) end\n");
    JoinGameServer();
    if (HasFatalFailure()) return;
    // Requests are recorded, not answered: each row's reply comes from the test.
    server->SetSilent(true);
  }

  // One reply through the session: framed by the server, received, dispatched.
  void Receive(std::uint16_t id, const Bytes& body) {
    Push(id, body);
    const std::uint16_t seq = seq_;
    ASSERT_TRUE(FramesOverLoopback([&] { return net::Net::Instance().recvSeq() == seq; }));
  }
  void Push(std::uint16_t id, const Bytes& body) {
    net::PacketHead head(id, ++seq_, 0);
    Bytes packet(net::PacketHead::Length + body.size());
    head.WriteTo(packet.data());
    std::copy(body.begin(), body.end(), packet.begin() + net::PacketHead::Length);
    ASSERT_TRUE(server->PushPacket(packet));
  }
  // The state every row starts from: no box, one network wait counted.
  void StartRow() {
    if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
    auto& w = ui::UI_Waiting_Panel_Manager::GetInstance();
    w.CheckAndHideFloatUI();
    w.ShowUI(ui::FloatType::NETCONNECTING, 0.0f);
    ASSERT_EQ(NetWaits(), 1);
    sdk::NativeSdkStandIn::ClearCalls();
    sdk::SDKManager::hasCallInitialize = false;
    sdk::SDKManager::hasCallSDKLogin = true;
    mark_ = Mark();  // whatever the client sent before the row is behind it
    log.Clear();
  }
  // The requests the client sent since the row started (or the last call):
  // the packets the server recorded between the last marker and a new one.
  Lines Requests() {
    const std::uint16_t previous = mark_;
    mark_ = Mark();
    const auto all = server->ReceivedPackets();
    const std::ptrdiff_t from = MarkAt(all, previous), to = MarkAt(all, mark_);
    EXPECT_GE(from, 0) << "the previous marker is no longer on the server's record";
    Lines out;
    for (std::ptrdiff_t i = from + 1; from >= 0 && i < to; ++i)
      out.push_back(Describe(all[static_cast<std::size_t>(i)]));
    return out;
  }
  // Sends a marker (a client ping, numbered like every packet) and waits
  // until the server has recorded it; its sequence number. Every packet the
  // client wrote before it is on the record before it: the client writes its
  // one connection through one queue in the order of the sends, and the
  // server reads that connection in order on its one thread. A count of
  // packets received would not do: requests still on their way when it is
  // taken would be counted as the marker.
  std::uint16_t Mark() {
    net::Net& n = net::Net::Instance();
    EXPECT_TRUE(n.Send(Packet::CLIENT_PING, Packet::ClientPing{}, false));
    const std::uint16_t seq = n.sendSeq();
    EXPECT_TRUE(nettest::PollUntil([&] { return MarkAt(server->ReceivedPackets(), seq) >= 0; }))
        << "the server never recorded the marker " << seq;
    return seq;
  }
  static std::ptrdiff_t MarkAt(const std::vector<devtools::GameServer::Received>& all, std::uint16_t seq) {
    for (std::size_t i = all.size(); i-- > 0;)
      if (all[i].id == Packet::CLIENT_PING && all[i].seq == seq) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }
  // The lines of the handlers, the controller, the SDK and this test's
  // scripts, in order (the demo's own scripts log beside them).
  Lines Logged() const {
    static const char* const kOthers[] = {"[EventManager]", "[UI_Demo_Panel]", "[Audio]", "[Game]", "[Main]",
                                          "[GameServer]", "==========>", "[State]"};
    Lines out;
    for (const auto& l : log.Lines()) {
      bool other = false;
      for (const char* p : kOthers) other = other || l.text.rfind(p, 0) == 0;
      if (!other) out.push_back(l.text);
    }
    return out;
  }
  // The log's lines that start with `prefix`, in order.
  Lines LinesFrom(const std::string& prefix) const {
    Lines out;
    for (const auto& l : log.Lines())
      if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
    return out;
  }
  // A name of line breaks as its log line shows it: its first 256 bytes,
  // each break written as the two characters \n, and the mark of the cut.
  static std::string ShownBreaks() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += "\\n";
    return s + "...";
  }

  nettest::SafeLog log;
  std::uint16_t seq_ = 1000;
  std::uint16_t mark_ = 0;  // the sequence number of the last marker
};

struct Row {
  const char* what;
  std::uint16_t id;
  Bytes body;
  Lines logs;       // every line written, in order
  int box;          // the HINT text on screen, 0 for none
  int waits;        // network waits left of the one counted
  Lines requests;   // the requests sent next
  Lines sdk;        // what the native SDK received (SdkReceived)
};

// What the native SDK received since the row started: a report as "report
// <data type> role <id> <name> level <level> created <creation time>", any
// other call by its method.
Lines SdkReceived() {
  Lines out;
  for (const std::string& call : sdk::NativeSdkStandIn::ActivityCalls()) {
    const std::string method = call.substr(0, call.find(' '));
    if (method != "SubmitGameData") {
      out.push_back(method);
      continue;
    }
    sdk::VaskBaseData d;
    d.StringToData(call.substr(method.size() + 1));
    out.push_back("report " + d.GetData("data_type") + " role " + d.GetData("role_id") + " " + d.GetData("role_name") +
                  " level " + d.GetData("role_level") + " created " + d.GetData("role_create_time"));
  }
  return out;
}

Bytes RoleList(std::initializer_list<std::uint64_t> ids) {
  Packet::ListRoleRep rep;
  for (auto id : ids) {
    auto* r = rep.add_rolelist();
    r->set_id(id);
    r->set_nickname("n" + std::to_string(id));
    r->set_role(3);
  }
  return Body(rep);
}
Bytes Created(std::uint64_t id, const std::string& nickname, std::uint64_t ct) {
  Packet::CreateRoleRep rep;
  rep.set_roleid(id);
  rep.set_nickname(nickname);
  rep.set_create_time(ct);
  return Body(rep);
}
Bytes Removed(int code, std::uint64_t id) {
  Bytes rest{0x10};
  rest.push_back(static_cast<std::uint8_t>(id));
  return Code(code, rest);
}

TEST_F(RoleReplies, EachReplyCodeGivesItsLineBoxWaitAndNextCall) {
  const Row rows[] = {
      // The role list (8).
      {"list of three", 8, RoleList({5, 7, 9}), {"列举角色成功", "登陆角色5..."}, 0, 1, {"13 roleid: 5"}, {}},
      {"empty list", 8, Body(Packet::ListRoleRep{}),
       {"列举角色成功", "[EnterGame] Enter false args 1"}, 0, 0, {}, {}},
      {"empty body: an empty list", 8, {}, {"列举角色成功", "[EnterGame] Enter false args 1"}, 0, 0, {}, {}},
      {"list refused, parameter", 8, Code(1), {"列举角色失败，参数错误"}, 38, 0, {}, {}},
      {"list refused, unknown", 8, Code(2), {"列举角色失败，未知错误"}, 38, 0, {}, {}},
      {"list code of no known kind", 8, Code(3), {"列举角色失败，未知错误"}, 38, 0, {}, {}},
      {"list whose first role is 0", 8, RoleList({0, 7}), {"列举角色成功", "登陆角色失败，角色ID为0"}, 38, 0, {}, {}},
      // Role creation (10).
      {"created", 10, Created(9, "ab", 55), {"创建角色成功", "登陆角色9...", "OnRoleCreate-->roleId:9roleLevel:1roleName:abroleCT:55roleLUT:"},
       0, 1, {"13 roleid: 9"}, {"report 2 role 9 ab level 1 created 55"}},
      {"creation refused, parameter", 10, Code(1), {"创建角色失败，参数错误"}, 42, 0, {}, {}},
      {"creation refused, unknown", 10, Code(2), {"创建角色失败，未知错误"}, 43, 0, {}, {}},
      {"creation code of no known kind", 10, Code(-1), {"创建角色失败，未知错误"}, 43, 0, {}, {}},
      {"created without a role: empty body", 10, {}, {"[消息处理]创建角色回复缺少角色ID", "创建角色失败，未知错误"}, 43, 0, {}, {}},
      // Role removal (12): nothing shown, no wait touched.
      {"removed", 12, Removed(0, 7), {"删除角色成功"}, 0, 1, {}, {}},
      {"removal refused, parameter", 12, Removed(1, 7), {"删除角色失败，参数错误"}, 0, 1, {}, {}},
      {"removal refused, unknown", 12, Removed(2, 7), {"删除角色失败，未知错误"}, 0, 1, {}, {}},
      {"removal code of no known kind", 12, Removed(3, 7), {}, 0, 1, {}, {}},
      // Role entry (14): the player record holds the role entered last (the
      // one created above), the SDK's record keeps that role's creation time.
      {"entered: empty body", 14, {}, {"进入游戏成功", "[EnterGame] Enter true args 1", "OnRoleLogin-->roleId:9roleLevel:0roleName:roleCT:55roleLUT:"},
       0, 1, {}, {"report 1 role 9  level 0 created 55"}},
      {"entry refused, parameter", 14, Code(1), {"进入游戏失败，参数错误"}, 38, 0, {}, {}},
      {"entry refused, unknown", 14, Code(2), {"进入游戏失败，未知错误"}, 38, 0, {}, {}},
      {"entry code of no known kind", 14, Code(3), {"进入游戏失败，未知错误"}, 38, 0, {}, {}},
      // The ping answer (1): nothing at all.
      {"ping answer", 1, {1, 2, 3}, {}, 0, 1, {}, {}},
      // A body that does not decode: the serializer's line, nothing more.
      {"entry reply cut off", 14, {0x08}, {"Protobuf deserialize error Packet.EnterRoleRep: malformed body of 1 bytes"},
       0, 1, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRow();
    Receive(row.id, row.body);
    EXPECT_EQ(Logged(), row.logs);
    EXPECT_EQ(test_support::BoxText(), row.box ? Hint(row.box) : "<no box>");
    EXPECT_EQ(NetWaits(), row.waits);
    EXPECT_EQ(Requests(), row.requests);
    EXPECT_EQ(SdkReceived(), row.sdk);
  }
}

// The player record takes the role's id from the server's answer to the
// entry, not from the request: a refused entry leaves the player as it was.
TEST_F(RoleReplies, TheRoleEnteredBecomesThePlayerOnlyWhenTheServerLetsItIn) {
  state::Player::Self().Id = 3;
  const struct {
    const char* what;
    std::uint16_t id;
    Bytes body;
    std::uint64_t playerId;  // the player record's id afterwards
  } rows[] = {
      {"a list: role 5 is asked for", 8, RoleList({5, 7}), 3},
      {"the entry refused", 14, Code(1), 3},
      {"an answer to no request changes nothing", 14, {}, 3},
      {"a created role: 9 is asked for", 10, Created(9, "ab", 55), 3},
      {"an entry reply that does not decode", 14, {0x08}, 3},
      {"the entry succeeds", 14, {}, 9},
      {"a second success answers nothing", 14, {}, 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    StartRow();
    Receive(row.id, row.body);
    EXPECT_EQ(state::Player::Self().Id, row.playerId);
  }
}

TEST_F(RoleReplies, LoginAndTokenLoginRepliesReachTheLoginFlow) {
  using V = login::LoginManager::ErrorCodeVerify;
  auto* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  struct LoginRow {
    const char* what;
    std::uint16_t id;
    Bytes body;
    Lines logs;
    V code;  // errorcode_verify after the reply, starting from VERIFY_ERROR_GAME_VERIFY (login) or LOGIN_PARAM (token)
  };
  Packet::LoginRep ok;
  ok.mutable_token()->set_accid(1ull << 63);
  ok.mutable_token()->set_expirytime(123);
  ok.set_username("name");
  ok.set_usertoken("secret-token");
  ok.set_userid("uid");
  const LoginRow rows[] = {
      {"login success", 4, Body(ok), {"登陆成功，accid = 9223372036854775808, expiretime = 123", "[Verified] true"},
       V::VERIFY_ERROR_GAME_VERIFY},
      {"parameter", 4, Code(1), {"登陆失败，参数错误", "[Verified] false"}, V::VERIFY_ERROR_LOGIN_PARAM},
      {"password", 4, Code(2), {"登陆失败，密码错误", "[Verified] false"}, V::VERIFY_ERROR_LOGIN_PASSWORD},
      {"first create", 4, Code(4), {"登陆失败，账号首创", "[Verified] false"}, V::VERIFY_ERROR_LOGIN_FIRSTCREATE},
      {"number limit: 6, not 5", 4, Code(5), {"登陆失败，数量限制", "[Verified] false"}, V::VERIFY_ERROR_GAME_OVERLOAD},
      {"unknown", 4, Code(6), {"登陆失败，未知错误", "[Verified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      {"7", 4, Code(7), {"登陆失败，未知错误", "[Verified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      {"-1", 4, Code(-1), {"登陆失败，未知错误", "[Verified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      {"success without a token: empty body", 4, {},
       {"[消息处理]登陆回复缺少令牌", "登陆失败，未知错误", "[Verified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      {"token login success", 6, {}, {"[GameVerified] true"}, V::VERIFY_ERROR_LOGIN_PARAM},
      {"token parameter", 6, Code(1), {"登陆失败，参数错误", "[GameVerified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      {"token verify", 6, Code(2), {"登陆失败，验证错误", "[GameVerified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      {"token over load", 6, Code(3), {"登陆失败，超过负载", "[GameVerified] false"}, V::VERIFY_ERROR_GAME_OVERLOAD},
      {"token unknown", 6, Code(4), {"登陆失败，未知错误", "[GameVerified] false"}, V::VERIFY_ERROR_GAME_VERIFY},
      // A code of no known kind refuses at once and keeps no reason.
      {"token 5", 6, Code(5), {"登陆失败，未知错误", "[GameVerified] false"}, V::VERIFY_ERROR_LOGIN_PARAM},
      {"token -1", 6, Code(-1), {"登陆失败，未知错误", "[GameVerified] false"}, V::VERIFY_ERROR_LOGIN_PARAM},
  };
  config::Client::SetZone(21);
  for (const LoginRow& row : rows) {
    SCOPED_TRACE(row.what);
    StartRow();
    lm->errorcode_verify = row.id == 4 ? V::VERIFY_ERROR_GAME_VERIFY : V::VERIFY_ERROR_LOGIN_PARAM;
    Receive(row.id, row.body);
    EXPECT_EQ(Logged(), row.logs);
    EXPECT_EQ(lm->errorcode_verify, row.code);
    EXPECT_EQ(test_support::BoxText(), "<no box>");
    EXPECT_EQ(NetWaits(), 1);
    if (row.id == 4) {
      // The token is the login flow's on success, cleared by any failure.
      const bool success = row.logs.size() == 2 && row.logs[1] == "[Verified] true";
      EXPECT_EQ(lm->Accid(), success ? std::optional<std::uint64_t>(1ull << 63) : std::nullopt);
      // The SDK hears the user (id, name, token in that order) on success
      // only, which ends the login screen's SDK sign-in.
      EXPECT_EQ(sdk::SDKManager::hasCallSDKLogin, !success);
      if (success) {
        EXPECT_EQ(sdk::SDKManager::Instance().userId(), "uid");
        EXPECT_EQ(sdk::SDKManager::Instance().userName(), "name");
      }
    }
  }
  EXPECT_EQ(sdk::SDKManager::Instance().userToken(), "secret-token");  // kept for the platform
  // Each token login success kept one record of the zone, at level 1.
  auto record = login::LoginRecordStore::Get(21);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->level, 1);
  // The user's token was kept for the platform and never written to the log.
  for (const auto& l : log.Lines()) EXPECT_EQ(l.text.find("secret-token"), std::string::npos) << l.text;
}

TEST_F(RoleReplies, TheControllerKeepsTheRepliedListAndForgetsRemovedRoles) {
  auto& rc = login::RoleController::Instance();
  StartRow();
  Receive(8, RoleList({5, 7, 7, 9}));
  const auto list = rc.roleList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rolelist_size(), 4);
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 5"}));
  // A removal success takes the first entry of the id only.
  StartRow();
  Receive(12, Removed(0, 7));
  ASSERT_EQ(list->rolelist_size(), 3);
  EXPECT_EQ(list->rolelist(0).id(), 5u);
  EXPECT_EQ(list->rolelist(1).id(), 7u);
  EXPECT_EQ(list->rolelist(2).id(), 9u);
  // A failure, or an id not in the list, changes nothing.
  Receive(12, Removed(1, 5));
  Receive(12, Removed(0, 42));
  EXPECT_EQ(list->rolelist_size(), 3);
  EXPECT_EQ(rc.roleList(), list);  // the reply itself, kept
}

// A reply of a few bytes an entry decodes into an object of tens of bytes
// each: 12 MiB of empty role entries made six million objects, some 400 MB.
// Such a reply is refused before anything is made, and the list the
// controller kept stays.
TEST_F(RoleReplies, AReplyThatWouldDecodeIntoHundredsOfMegabytesIsRefusedAndTheKeptListStays) {
  auto& rc = login::RoleController::Instance();
  StartRow();
  Receive(8, RoleList({5, 7}));
  const auto list = rc.roleList();
  ASSERT_NE(list, nullptr);
  const int field = Packet::ListRoleRep::descriptor()->FindFieldByName("rolelist")->number();
  Bytes hostile;
  hostile.reserve(12u << 20);
  while (hostile.size() < (12u << 20)) {
    hostile.push_back(static_cast<std::uint8_t>(field << 3 | 2));
    hostile.push_back(0);
  }
  StartRow();
  Receive(8, hostile);
  EXPECT_TRUE(log.Contains("Protobuf deserialize error Packet.ListRoleRep: a body of " +
                           std::to_string(hostile.size()) + " bytes would decode into more than 64 MiB"));
  EXPECT_EQ(rc.roleList(), list);
  EXPECT_EQ(list->rolelist_size(), 2);
  // A list as long as a frame carries still decodes.
  Packet::ListRoleRep many;
  for (std::uint64_t id = 1; id <= 5000; ++id) {
    auto* r = many.add_rolelist();
    r->set_id(id);
    r->set_nickname("role " + std::to_string(id));
  }
  StartRow();
  Receive(8, Body(many));
  ASSERT_NE(rc.roleList(), nullptr);
  EXPECT_EQ(rc.roleList()->rolelist_size(), 5000);
}

// A server that cuts a name at a byte count splits a character, and a name
// written by another client may hold any bytes: a reply whose role name is
// not UTF-8 still answers its request, the name read with U+FFFD in place of
// each bad sequence. Dropped, the list would leave the game entry behind the
// network wait for good, and the creation would refuse every later one.
TEST_F(RoleReplies, ARoleNameThatIsNotUtf8StillAnswersItsRequest) {
  const std::string broken = "ab\xE4\xB8";  // the first two bytes of a three-byte character
  const std::string repaired = "ab\xEF\xBF\xBD";
  const auto raw = [](const google::protobuf::Message& m) {
    std::string s;
    m.SerializeToString(&s);  // the generated writer keeps the bytes as they are
    return Bytes(s.begin(), s.end());
  };
  auto& rc = login::RoleController::Instance();

  Packet::ListRoleRep list;
  for (const std::uint64_t id : {5u, 7u}) {
    auto* r = list.add_rolelist();
    r->set_id(id);
    r->set_nickname(id == 5 ? broken : "n7");
  }
  StartRow();
  rc.ListRole();
  Requests();
  Receive(8, raw(list));
  EXPECT_TRUE(log.Contains("Protobuf deserialize warning Packet.ListRoleRep: a text that is not UTF-8 is read "
                           "with U+FFFD in place of its bad bytes"));
  EXPECT_TRUE(log.Contains("列举角色成功"));
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 5"}));
  EXPECT_FALSE(rc.ListAsked());
  ASSERT_NE(rc.roleList(), nullptr);
  ASSERT_EQ(rc.roleList()->rolelist_size(), 2);
  EXPECT_EQ(rc.roleList()->rolelist(0).nickname(), repaired);
  EXPECT_EQ(rc.roleList()->rolelist(1).nickname(), "n7");

  Packet::CreateRoleRep created;
  created.set_roleid(9);
  created.set_nickname(broken);
  created.set_create_time(55);
  StartRow();
  rc.CreateRole("ab", 3);
  EXPECT_TRUE(rc.CreateAsked());
  Requests();
  Receive(10, raw(created));
  EXPECT_TRUE(log.Contains("创建角色成功"));
  EXPECT_FALSE(rc.CreateAsked());
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 9"}));
  EXPECT_EQ(SdkReceived(), (Lines{"report 2 role 9 " + repaired + " level 1 created 55"}));
}

TEST_F(RoleReplies, ScriptsListCreateRemoveAndEnterThroughTheController) {
  StartRow();
  log.Clear();
  // The game module table holds the controller under its name.
  DoString(
      "local rc = RoleController.Instance\n"
      "local gm = ClientFramework.LuaHelper.GetGameManager()\n"
      "Debug.Log('[Script] module ' .. tostring(gm:GetGameModule('RoleController') ~= nil))\n"
      "rc:ListRole()\n"
      "rc:CreateRole('', 2.9)\n"
      "rc:RemoveRole(77)\n"
      "rc:OnCreateRoleResponse(4294967297)\n");
  EXPECT_EQ(Requests(), (Lines{"7", "9 role: 2", "11 roleid: 77", "13 roleid: 4294967297"}));
  const Lines logs = Logged();
  EXPECT_EQ(logs, (Lines{"[Script] module true", "列举角色列表...", "创建角色...", "删除角色77...", "登陆角色4294967297..."}));
  // The list's wait shows after the overlay's delay, the creation's at once:
  // two counted besides the row's own.
  EXPECT_EQ(NetWaits(), 3);

  // A script's own list: the first role is entered, an empty one ends a wait.
  StartRow();
  DoString("RoleController.Instance:OnListRoleResponse({{id = 12, nickname = 'a', role = 1}, {id = 13}})");
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 12"}));
  ASSERT_NE(login::RoleController::Instance().roleList(), nullptr);
  EXPECT_EQ(login::RoleController::Instance().roleList()->rolelist_size(), 2);
  DoString("RoleController.Instance:OnListRoleResponse({})");
  EXPECT_EQ(NetWaits(), 0);
  EXPECT_EQ(Logged().back(), "[EnterGame] Enter false args 1");
  // Role 0 is no role: never entered, the wait ends and the player is told.
  StartRow();
  DoString("RoleController.Instance:OnCreateRoleResponse(0)");
  EXPECT_EQ(Requests(), Lines{});
  EXPECT_EQ(NetWaits(), 0);
  EXPECT_EQ(test_support::BoxText(), Hint(38));
  EXPECT_EQ(Logged(), (Lines{"登陆角色失败，角色ID为0"}));
  // The controller reads as text to scripts.
  log.Clear();
  DoString("Debug.Log('[Script] ' .. tostring(RoleController.Instance))");
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("[Script] RoleController", 0), 0u) << Logged()[0];

  // Wrong arguments raise script errors and reach nothing.
  StartRow();
  DoString(
      "local rc = RoleController.Instance\n"
      "for _, f in ipairs({function() rc:CreateRole({}, 1) end, function() rc:RemoveRole('x') end,\n"
      "                    function() rc:OnListRoleResponse({5}) end, function() rc:ListRole(1) end,\n"
      "                    function() rc.EnterRole(rc, 5) end}) do\n"
      "  local ok, err = pcall(f)\n"
      "  Debug.Log('[Script] ' .. tostring(ok))\n"
      "end\n");
  EXPECT_EQ(Logged(), (Lines{"[Script] false", "[Script] false", "[Script] false", "[Script] false", "[Script] false"}));
  EXPECT_EQ(Requests(), Lines{});
  EXPECT_EQ(NetWaits(), 1);
}

// A second tap on the creation's button before the server has answered the
// first: one role is asked for, with one wait; once the server has answered
// (refused or created), the next creation is sent.
TEST_F(RoleReplies, ARoleCreatedTwiceBeforeTheFirstAnswerIsAskedForOnce) {
  StartRow();
  DoString(
      "local rc = RoleController.Instance\n"
      "rc:CreateRole('ab', 1)\n"
      "rc:CreateRole('ab', 1)\n");
  EXPECT_EQ(Requests(), (Lines{"9 nickname: \"ab\" role: 1"}));
  EXPECT_EQ(NetWaits(), 2);
  // The name is refused: its wait ends, and the player tries another.
  Receive(10, Code(1));
  EXPECT_EQ(NetWaits(), 1);
  ASSERT_EQ(test_support::BoxText(), Hint(42));
  test_support::PressOk();
  DoString("RoleController.Instance:CreateRole('cd', 1)");
  EXPECT_EQ(Requests(), (Lines{"9 nickname: \"cd\" role: 1"}));
  EXPECT_EQ(NetWaits(), 2);
  Receive(10, Created(9, "cd", 55));
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 9"}));
  EXPECT_EQ(NetWaits(), 2);
  DoString("RoleController.Instance:CreateRole('ef', 2)");
  EXPECT_EQ(Requests(), (Lines{"9 nickname: \"ef\" role: 2"}));
}

// A name too long for any frame (scripts hand on what the player typed or
// pasted): the request cannot go, so no answer will come. The player is
// told at once, the creation's wait ends, and the next creation is sent.
TEST_F(RoleReplies, ARoleNameNoFrameCarriesEndsItsWaitAndTheNextCreationGoes) {
  StartRow();
  DoString(
      "local t = {}\n"
      "for i = 1, 100000 do t[i] = string.char(math.random(33, 126)) end\n"
      "RoleController.Instance:CreateRole(table.concat(t), 1)\n");
  EXPECT_EQ(Requests(), Lines{});
  EXPECT_FALSE(login::RoleController::Instance().CreateAsked());
  EXPECT_EQ(NetWaits(), 1);
  EXPECT_EQ(test_support::BoxText(), Hint(42));
  EXPECT_TRUE(log.Contains("创建角色失败，参数错误"));
  test_support::PressOk();
  EXPECT_EQ(test_support::BoxText(), "<no box>");
  DoString("RoleController.Instance:CreateRole('cd', 1)");
  EXPECT_EQ(Requests(), (Lines{"9 nickname: \"cd\" role: 1"}));
  EXPECT_EQ(NetWaits(), 2);
}

// A role's name is what the player typed or pasted, handed on by the
// scripts: its request carries it whole, while the creation's log lines show
// it on their one line (a line break or a control byte escaped) and by its
// first 256 bytes (cut at the start of a character, "..." after a cut one),
// so that a name of megabytes writes no record that takes the run's log file
// to its bound and drops every later one.
TEST_F(RoleReplies, ARoleNameIsLoggedOnOneLineByItsFirst256Bytes) {
  struct NameRow {
    const char* what;
    const char* script;  // the name, as a script makes it
    std::string name;
    std::string shown;  // in the log lines
  };
  const std::string a256(256, 'a');
  const NameRow rows[] = {
      {"a short name: whole", "'ab'", "ab", "ab"},
      {"a line break", "'ab\\ncd'", "ab\ncd", "ab\\ncd"},
      {"control bytes", "'\\1x\\r'", "\1x\r", "\\x01x\\r"},
      {"257 bytes: cut", "string.rep('a', 256) .. 'b'", a256 + "b", a256 + "..."},
      {"a character across the cut goes whole", "string.rep('a', 255) .. '名' .. string.rep('b', 10)",
       std::string(255, 'a') + "名" + std::string(10, 'b'), std::string(255, 'a') + "..."},
      {"4 MiB of line breaks", "string.rep('\\n', 4 * 1024 * 1024)", std::string(4u << 20, '\n'), ShownBreaks()},
  };
  for (const NameRow& r : rows) {
    SCOPED_TRACE(r.what);
    StartRow();
    // Created twice before the answer (a double tap): the second is the warning's.
    DoString(std::string("local name = ") + r.script +
             "\nRoleController.Instance:CreateRole(name, 1)\nRoleController.Instance:CreateRole(name, 1)\n");
    Packet::CreateRoleReq sent;
    sent.set_nickname(r.name);
    sent.set_role(1);
    EXPECT_EQ(Requests(), (Lines{"9 " + sent.ShortDebugString()}));
    EXPECT_EQ(LinesFrom("创建角色"), (Lines{"创建角色" + r.shown + "...",
                                            "创建角色" + r.shown + "：上一个创建请求尚未回复，忽略"}));
    Receive(10, Code(1));
    test_support::PressOk();
    if (HasFatalFailure()) return;
  }
}

// A role's name in the game server's answers (the creation's reply, the
// player's base info) is the server's text of any length: the platform's
// record keeps it whole, while the lines the record is logged by (its
// creation, its entry into the game, the player's login time) show it on
// their one line and by its first 256 bytes, as the base info's own line
// does, so that a name of megabytes writes no record that takes the run's
// log file to its bound and drops every later one.
TEST_F(RoleReplies, ARoleNameFromTheServerIsLoggedOnOneLineByItsFirst256Bytes) {
  struct NameRow {
    const char* what;
    std::string name;
    std::string shown;  // in the log lines
  };
  const std::string a256(256, 'a');
  const NameRow rows[] = {
      {"a short name: whole", "ab", "ab"},
      {"a line break", "ab\nOnRoleLogin-->roleId:1", "ab\\nOnRoleLogin-->roleId:1"},
      {"257 bytes: cut", a256 + "b", a256 + "..."},
      {"a character across the cut goes whole", std::string(255, 'a') + "名" + std::string(10, 'b'),
       std::string(255, 'a') + "..."},
      {"1 MiB of line breaks", std::string(1u << 20, '\n'), ShownBreaks()},
  };
  std::uint64_t id = 20;
  for (const NameRow& r : rows) {
    SCOPED_TRACE(r.what);
    StartRow();
    ++id;
    const std::string ids = std::to_string(id);
    Receive(10, Created(id, r.name, 55));
    EXPECT_EQ(Requests(), (Lines{"13 roleid: " + ids}));
    EXPECT_EQ(sdk::SDKManager::Instance().roleAttribute()->roleName, r.name);
    Packet::PlayerBaseInfoSync base;
    base.set_id(id);
    base.set_nickname(r.name);
    base.set_createtime(66);
    Receive(102, Body(base));
    Receive(14, {});
    EXPECT_EQ(state::Player::Self().NickName, r.name);
    EXPECT_EQ(sdk::SDKManager::Instance().roleAttribute()->roleName, r.name);
    EXPECT_EQ(LinesFrom("OnRoleCreate-->"),
              (Lines{"OnRoleCreate-->roleId:" + ids + "roleLevel:1roleName:" + r.shown + "roleCT:55roleLUT:"}));
    EXPECT_EQ(LinesFrom("OnPlyerLogin-->"),
              (Lines{"OnPlyerLogin-->roleId:" + ids + "roleLevel:1roleName:" + r.shown + "roleCT:66roleLUT:"}));
    EXPECT_EQ(LinesFrom("OnRoleLogin-->"),
              (Lines{"OnRoleLogin-->roleId:" + ids + "roleLevel:0roleName:" + r.shown + "roleCT:66roleLUT:"}));
    if (HasFatalFailure()) return;
  }
}

// A second tap on a role's enter (the scripts enter the role of their choice
// again) or a role list that came twice, before the server has answered the
// entry: the role is asked for once, and the game is entered once. Once the
// server has answered, the next entry is a request of its own.
TEST_F(RoleReplies, ARoleEnteredTwiceBeforeTheFirstAnswerIsAskedForOnce) {
  StartRow();
  DoString(
      "local rc = RoleController.Instance\n"
      "rc:OnCreateRoleResponse(9)\n"
      "rc:OnCreateRoleResponse(9)\n");
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 9"}));
  Receive(14, {});
  EXPECT_EQ(log.Count("[EnterGame] Enter true args 1"), 1);
  EXPECT_EQ(Requests(), Lines{});
  // The role list twice, the first asked for: one entry, and the list's
  // wait is the entry's.
  StartRow();
  login::RoleController::Instance().ListRole();
  EXPECT_EQ(NetWaits(), 2);
  Receive(8, RoleList({5, 7}));
  Receive(8, RoleList({5, 7}));
  EXPECT_EQ(Requests(), (Lines{"7", "13 roleid: 5"}));
  EXPECT_EQ(NetWaits(), 2);
  // The entry refused: its wait ends, and the next entry goes out.
  Receive(14, Code(1));
  EXPECT_EQ(NetWaits(), 1);
  ASSERT_EQ(test_support::BoxText(), Hint(38));
  test_support::PressOk();
  DoString("RoleController.Instance:OnCreateRoleResponse(5)");
  EXPECT_EQ(Requests(), (Lines{"13 roleid: 5"}));
}

TEST_F(RoleReplies, OkOfAFailedEntrySignsOutOfThePlatformAfterTheBoxCloses) {
  StartRow();
  Receive(14, Code(1));
  ASSERT_EQ(test_support::BoxText(), Hint(38));
  // A second failure while the box is open adds no box, but ends its wait.
  ui::UI_Waiting_Panel_Manager::GetInstance().ShowUI(ui::FloatType::NETCONNECTING, 0.0f);
  Receive(14, Code(2));
  EXPECT_EQ(NetWaits(), 0);
  EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u);
  EXPECT_TRUE(sdk::NativeSdkStandIn::ActivityCalls().empty());
  test_support::PressOk();
  EXPECT_EQ(test_support::BoxText(), "<no box>");
  EXPECT_EQ(sdk::NativeSdkStandIn::ActivityCalls(), Lines{"Logout"});
  // The platform answers the sign-out; the game manager follows it next
  // frame and sets the SDK up again.
  EXPECT_TRUE(Frames([] { return sdk::SDKManager::hasCallInitialize; }, 5));
  EXPECT_FALSE(sdk::SDKManager::isLogoutSucc);
}

// The game-ready notice ends the game entry's wait, whose step then asks for
// the role list; a body that does not decode does the same.
TEST_F(RoleReplies, GameReadyAsksForTheRoleListEvenWhenItsBodyIsBroken) {
  auto* lm = login::LoginManager::Instance();
  for (const Bytes& body : {Bytes{}, Bytes{0x08}}) {
    StartRow();
    lm->StartGameEnter();  // as the login sequence does once verified
    Frames([] { return false; }, 3);
    EXPECT_EQ(Requests(), Lines{});
    Receive(20, body);
    EXPECT_EQ(Requests(), (Lines{"7"}));
    const Lines logs = Logged();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "列举角色列表..."), logs.end());
    lm->StopGameEnter();
  }
}

}  // namespace

namespace {

// The logout notification (16): its line, then the login manager's way back
// to the launcher, at once or after the box of the reason.
struct LogoutRow {
  const char* what;
  Bytes body;
  Lines logs;
  int box;  // 0: no box, the return starts at once
};

class LogoutNotice : public RoleReplies, public ::testing::WithParamInterface<LogoutRow> {};

TEST_P(LogoutNotice, LogsItsReasonAndGoesBackToTheLauncher) {
  const LogoutRow& row = GetParam();
  auto* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  StartRow();
  // The notice comes twice before the client reads it. Whatever the reason,
  // the session ends at the first: the second, read with it, goes with the
  // session, and a box reason shows one box.
  Push(16, row.body);
  Push(16, row.body);
  // Both are in the client's inbound queue before a frame handles the first;
  // otherwise whether the second is read before the socket closes is a race.
  ASSERT_TRUE(nettest::PollUntil([] {
    const net::TcpClient* c = net::Net::Instance().tcpClient();
    return c && c->QueuedPackets() >= 2;
  })) << "the two notices did not both reach the client";
  // The session ends with the notice, so its sequence number is gone: the
  // notice has been handled once the way back or the box is under way.
  ASSERT_TRUE(FramesOverLoopback([&] { return lm->IsReturning() || test_support::BoxText() != "<no box>"; }));
  EXPECT_EQ(Logged(), row.logs);
  EXPECT_FALSE(net::Net::Instance().Connected());
  EXPECT_EQ(test_support::BoxText(), row.box ? Hint(row.box) : "<no box>");
  EXPECT_EQ(lm->IsReturning(), row.box == 0);
  if (row.box) {
    EXPECT_EQ(ui::UI_MessageBox_Manager::SuspendedCount(), 0u);
    test_support::PressOk();
    EXPECT_TRUE(lm->IsReturning());
  }
  // The platform is signed out without a reply and the client goes back
  // through the launcher: no automatic re-login.
  EXPECT_EQ(sdk::NativeSdkStandIn::ActivityCalls(), Lines{"Logout"});
  EXPECT_FALSE(sdk::SDKManager::isLogoutSucc);
  EXPECT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }));
  EXPECT_FALSE(login::LoginManager::Instance()->ReloginRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, LogoutNotice,
    ::testing::Values(LogoutRow{"active", Code(0), {"退出游戏成功"}, 0},
                      LogoutRow{"empty body: active", {}, {"退出游戏成功"}, 0},
                      LogoutRow{"kicked out", Code(1), {"您已被踢出游戏，请重新登陆"}, 15},
                      LogoutRow{"replaced", Code(2), {"该账号已在其它地方登陆，请重新登陆"}, 11},
                      LogoutRow{"server closed", Code(3), {"服务器关闭"}, 32},
                      LogoutRow{"unknown", Code(4), {"退出游戏，未知原因"}, 0},
                      LogoutRow{"5: no line", Code(5), {}, 0},
                      LogoutRow{"-1: no line", Code(-1), {}, 0},
                      LogoutRow{"cut off: the serializer's line, then out", {0x08},
                                {"Protobuf deserialize error Packet.LogoutNtf: malformed body of 1 bytes"}, 0}));

}  // namespace
