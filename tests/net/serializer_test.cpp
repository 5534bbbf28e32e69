/*
 * Fixes the exact bytes that protocol messages encode to, and what the serializer accepts or
 * refuses when decoding. Messages are built through their setters and compared with hand-written
 * wire bytes, while the decoding tests start from such bytes and look at the fields. Both
 * directions return an optional, and a refusal shows as an empty one together with a log line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/debug.h"
#include "login.pb.h"
#include "net/packet_serializer.h"
#include "role.pb.h"
#include "sync.pb.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using net::PacketSerializer;

// A failed encode is reported here and then handed back as empty bytes; without the check it would
// look the same as a message that has nothing to write.
Bytes Encode(const google::protobuf::Message& m) {
  auto b = PacketSerializer::Serialize(m);
  EXPECT_TRUE(b.has_value());
  return b.value_or(Bytes{});
}

TEST(PacketSerializer, ByteVectorsOfTheProtocolsMessages) {
  // A negative int32 is sign-extended to 64 bits before it is written as a varint, hence ten bytes
  // after the tag for -1.
  Packet::LoginReq negative;
  negative.set_zone(-1);
  Packet::LoginReq account;
  account.set_account("abc");
  Packet::LoginReq reg;
  reg.set_mode(Packet::LoginReq::MODE_LOGIN_REGISTER);
  Packet::LoginReq only;
  only.set_zone(2);
  only.set_mode(Packet::LoginReq::MODE_LOGIN_ONLY);
  Packet::CreateRoleReq create;
  create.set_nickname("abc");
  create.set_role(2);
  Packet::CreateRoleReq create_neg;
  create_neg.set_role(-1);
  // These fields do not record that they were set, so writing their default values leaves the
  // encoding empty, just as if they had not been touched.
  Packet::CreateRoleReq create_default;
  create_default.set_nickname("");
  create_default.set_role(0);
  Packet::EnterRoleReq enter1;
  enter1.set_roleid(1);
  Packet::EnterRoleReq enter0;
  Packet::RemoveRoleReq remove1;
  remove1.set_roleid(1);
  // Each entry gets its own tag and length: 0A 02 08 01 for key 1 with no value, then 0A 04 08 02
  // 10 03 for key 2 with value 3.
  Packet::PlayerValuesSync two;
  two.add_values()->set_key(1);
  auto* v = two.add_values();
  v->set_key(2);
  v->set_value(3);
  Packet::TokenLoginReq empty_token;
  // Asking for the mutable token is enough to make it present, so a tag and a zero length are
  // written.
  empty_token.mutable_token();
  Packet::ScriptCallNtf empty_buff;
  // Unlike the nickname above, this field tracks presence: set to empty it writes 0A 00, while the
  // untouched absent_buff below writes nothing.
  empty_buff.set_buff("");

  struct Case {
    const char* name;
    const google::protobuf::Message* msg;
    Bytes bytes;
  } cases[] = {
      {"int32 -1 takes ten bytes", &negative, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"string field 3", &account, {0x1A, 0x03, 0x61, 0x62, 0x63}},
      {"register mode", &reg, {0x30, 0x01}},
      {"login-only mode is the default", &only, {0x08, 0x02}},
      {"CreateRoleReq", &create, {0x0A, 0x03, 0x61, 0x62, 0x63, 0x10, 0x02}},
      {"CreateRoleReq role -1", &create_neg, {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"defaults set explicitly", &create_default, {}},
      {"EnterRoleReq 1", &enter1, {0x08, 0x01}},
      {"EnterRoleReq 0", &enter0, {}},
      {"RemoveRoleReq 1", &remove1, {0x08, 0x01}},
      {"list entries, not packed", &two, {0x0A, 0x02, 0x08, 0x01, 0x0A, 0x04, 0x08, 0x02, 0x10, 0x03}},
      {"present empty nested message", &empty_token, {0x0A, 0x00}},
      {"present empty bytes", &empty_buff, {0x0A, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(*c.msg), c.bytes) << c.name;

  const Packet::ClientPing ping;
  const Packet::ListRoleReq list;
  const Packet::LogoutReq logout;
  const Packet::QueueInfoReq queue;
  const Packet::ScriptCallNtf absent_buff;
  for (const google::protobuf::Message* m :
       std::initializer_list<const google::protobuf::Message*>{&ping, &list, &logout, &queue, &absent_buff})
    EXPECT_TRUE(Encode(*m).empty()) << m->GetTypeName();
}

TEST(PacketSerializer, DecodesTheRoleListExampleAndEmptyBodies) {
  // 12 08 opens a role entry of eight bytes: 08 05 is the id, 12 02 61 62 the nickname "ab" and 18
  // 03 the role. No errcode is sent, so it reads as its default, SUCCESS.
  const Bytes body{0x12, 0x08, 0x08, 0x05, 0x12, 0x02, 0x61, 0x62, 0x18, 0x03};
  auto rep = PacketSerializer::Deserialize<Packet::ListRoleRep>(body);
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->errcode(), Packet::ListRoleRep::SUCCESS);
  ASSERT_EQ(rep->rolelist_size(), 1);
  EXPECT_EQ(rep->rolelist(0).id(), 5u);
  EXPECT_EQ(rep->rolelist(0).nickname(), "ab");
  EXPECT_EQ(rep->rolelist(0).role(), 3);

  // An empty body is a valid message with every field at its default, which differs from the empty
  // optional of a failed decode.
  auto empty = PacketSerializer::Deserialize<Packet::LoginRep>(Bytes{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->errcode(), Packet::LoginRep::SUCCESS);
  EXPECT_FALSE(empty->has_token());
  EXPECT_TRUE(PacketSerializer::Deserialize<Packet::GameReadyNtf>(Bytes{}));
}

TEST(PacketSerializer, UnknownFieldsComeBackAfterTheDeclaredOnes) {
  // A token with signature "s", accid 9 and an undeclared field 7 (varint 42).
  const Bytes token_bytes{0x0A, 0x01, 0x73, 0x38, 0x2A, 0x10, 0x09};
  auto token = PacketSerializer::Deserialize<Packet::Token>(token_bytes);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->accid(), 9u);

  Packet::TokenLoginReq req;
  *req.mutable_token() = *token;
  req.set_isfirst(true);
  // The nested token is 7 bytes long: the signature, then accid (10 09), then the undeclared field
  // (38 2A), which came before accid in the input. The closing 10 01 is isfirst.
  EXPECT_EQ(Encode(req), (Bytes{0x0A, 0x07, 0x0A, 0x01, 0x73, 0x10, 0x09, 0x38, 0x2A, 0x10, 0x01}));
  req.set_isfirst(false);  // a re-verification holds only the token
  EXPECT_EQ(Encode(req), (Bytes{0x0A, 0x07, 0x0A, 0x01, 0x73, 0x10, 0x09, 0x38, 0x2A}));
}

TEST(PacketSerializer, BodiesThatDoNotDecodeGiveNoMessageAndALogLine) {
  struct Case {
    const char* name;
    Bytes body;
    // Deserialize takes the message type as a template argument, so each case wraps its own call
    // in a plain function pointer.
    bool (*decode)(const Bytes&);
  } cases[] = {
      {"cut off inside a field", {0x1A, 0x05, 0x61}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::LoginReq>(b); }},
      {"errcode 3 of a role list", {0x08, 0x03}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::ListRoleRep>(b); }},
      {"errcode 99 of a login reply", {0x08, 0x63}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::LoginRep>(b); }},
      {"errcode 7 of a login reply", {0x08, 0x07}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::LoginRep>(b); }},
      {"logout reason 9", {0x08, 0x09}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::LogoutNtf>(b); }},
      {"declared field with the wrong wire type", {0x0A, 0x00}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::LoginRep>(b); }},
      {"garbage", {0xFF, 0xFF, 0xFF}, [](const Bytes& b) { return !!PacketSerializer::Deserialize<Packet::PlayerValuesSync>(b); }},
  };
  // The enum cases are well-formed on the wire and are refused for their value alone. In the
  // garbage case every byte has its continuation bit set, so the first tag never ends.
  for (const auto& c : cases) {
    // A fresh capture for each case keeps the count of one line from including earlier cases.
    engine::LogCapture log;
    EXPECT_FALSE(c.decode(c.body)) << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(log.lines()[0].text.rfind("Protobuf deserialize error ", 0), 0u) << c.name;
  }
}

TEST(PacketSerializer, EnumValueOutsideItsEnumerationDoesNotEncode) {
  Packet::LoginReq req;
  // The cast is needed to get a value into the field that the enumeration does not name.
  req.set_mode(static_cast<Packet::LoginReq::Mode>(7));
  engine::LogCapture log;
  EXPECT_FALSE(PacketSerializer::Serialize(req));
  EXPECT_TRUE(log.Contains("Protobuf serialize error "));
}

}  // namespace
