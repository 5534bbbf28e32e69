// The native modules that the script state opens at start-up, used from Lua.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/debug.h"
#include "lua/state.h"

namespace {

// Runs a chunk that must set the global `ok` to true; reports `err` otherwise.
void ExpectScript(lua::State& s, const char* code) {
  engine::LogCapture log;
  ASSERT_TRUE(s.DoString(code, "test")) << (log.lines().empty() ? "" : log.lines().back().text);
  lua::Value ok = s.GetGlobal("ok");
  EXPECT_TRUE(ok.AsBool()) << s.GetGlobal("err").AsString();
}

TEST(LuaModules, EveryModuleIsRequirable) {
  lua::State s;
  for (const char* name : {"pb", "sproto.core", "protobuf.c", "lpeg", "bit", "socket.core", "cjson", "cjson.safe"}) {
    auto v = s.Require(name);
    ASSERT_TRUE(v.has_value()) << name;
    EXPECT_EQ(v->kind(), lua::Value::Kind::Table) << name;
  }
}

TEST(LuaModules, LpegBitSocket) {
  lua::State s;
  ExpectScript(s, R"(
    local lpeg = require "lpeg"
    local digits = lpeg.C(lpeg.R("09")^1)
    local bit = require "bit"
    local socket = require "socket.core"
    local t = socket.gettime()
    ok = digits:match("123abc") == "123" and digits:match("abc") == nil
         and bit.band(0xF0, 0x3C) == 0x30 and bit.lshift(1, 10) == 1024 and bit.bxor(5, 3) == 6
         and type(t) == "number" and t > 0
  )");
}

TEST(LuaModules, CjsonRoundTripAndSafeDecode) {
  lua::State s;
  ExpectScript(s, R"(
    local cjson = require "cjson"
    local safe = require "cjson.safe"
    local text = cjson.encode({ name = "zorvik", list = { 1, 2, 3 }, nested = { flag = true } })
    local back = cjson.decode(text)
    local v, e = safe.decode("{broken")
    local raised = not pcall(cjson.decode, "{broken")
    ok = back.name == "zorvik" and #back.list == 3 and back.list[3] == 3 and back.nested.flag == true
         and v == nil and type(e) == "string" and raised
  )");
}

TEST(LuaModules, StandInsRaiseNotAvailable) {
  lua::State s;
  engine::LogCapture log;
  EXPECT_FALSE(s.DoString("require('sproto.core').newproto('x')"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "sproto.core: not available in this build"));
  EXPECT_FALSE(s.DoString("require('protobuf.c').encode('x', {})"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "protobuf.c: not available in this build"));
}

const char* kProto = R"(
  syntax = "proto3";
  package test;
  enum Kind { KIND_NONE = 0; KIND_FIRE = 1; KIND_WATER = 2; }
  message Skill { int32 id = 1; string name = 2; }
  message Pet {
    int32 id = 1;
    string name = 2;
    Kind kind = 3;
    repeated int32 levels = 4;
    repeated Skill skills = 5;
    Skill main = 6;
    int64 uid = 7;
    uint64 big = 8;
    bool shiny = 9;
    double weight = 10;
    map<string, int32> stats = 11;
    bytes blob = 12;
  }
)";

TEST(LuaModules, PbEncodeDecodeRoundTrip) {
  lua::State s;
  s.SetGlobal("PROTO", std::string(kProto));
  ExpectScript(s, R"(
    local pb = require "pb"
    assert(pb.loadstring(PROTO, "test/pet.proto"))
    local uid = int64.new("9007199254740993")          -- 2^53 + 1
    local big = uint64.new("18446744073709551615")
    local bytes = pb.encode("test.Pet", {
      id = 7, name = "Ember", kind = "KIND_FIRE", levels = { 1, 2, 3 },
      skills = { { id = 1, name = "bite" }, { id = 2, name = "flame" } },
      main = { id = 9, name = "roar" }, uid = uid, big = big, shiny = true, weight = 2.5,
      stats = { atk = 10, def = 4 }, blob = "\0\1\2",
    })
    local p = pb.decode("test.Pet", bytes)
    pb.option("enum_as_value")
    local q = pb.decode("test.Pet", pb.encode("test.Pet", { kind = 2 }))
    local empty = pb.decode("test.Pet", "")
    local bad, berr = pb.decode("test.Pet", "\255\255\255")
    local raised, rerr = pcall(pb.encode, "test.Nope", {})
    local wrong, werr = pcall(pb.encode, "test.Pet", { id = "x" })
    ok = p.id == 7 and p.name == "Ember" and p.kind == "KIND_FIRE" and #p.levels == 3 and p.levels[2] == 2
         and #p.skills == 2 and p.skills[2].name == "flame" and p.main.id == 9
         and p.uid == uid and int64.tostring(p.uid) == "9007199254740993"
         and uint64.tostring(p.big) == "18446744073709551615"
         and p.shiny == true and p.weight == 2.5 and p.stats.atk == 10 and p.stats.def == 4 and p.blob == "\0\1\2"
         and q.kind == 2 and empty.id == 0 and empty.name == "" and #empty.levels == 0 and empty.main == nil
         and bad == nil and type(berr) == "string"
         and not raised and rerr:find("unknown message type", 1, true) ~= nil
         and not wrong and werr:find("test.Pet.id", 1, true) ~= nil
         and pb.type("test.Skill") == "test.Skill" and pb.type("test.Missing") == nil
    if not ok then
      local parts = {}
      for _, v in ipairs({ p.id, p.name, p.kind, #p.levels, #p.skills, p.main and p.main.id, int64.tostring(p.uid),
                           uint64.tostring(p.big), p.shiny, p.weight, p.stats.atk, q.kind, empty.id, empty.main == nil,
                           bad == nil, rerr, werr, pb.type("test.Skill") }) do
        parts[#parts + 1] = tostring(v)
      end
      err = table.concat(parts, " | ")
    end
  )");
}

// A message table nests at most as deep as its readers take (100 messages
// below the top one, libprotobuf's limit): deeper, or a table that holds
// itself through a field, a list or a map, is refused with the reason,
// where the walk used to run until the native stack ran out.
TEST(LuaModules, PbEncodeRefusesTablesNestedPastTheReadersLimit) {
  lua::State s;
  s.SetGlobal("PROTO", std::string("syntax = \"proto3\"; package t;"
                                   "message Node { Node next = 1; int32 v = 2; repeated Node kids = 3;"
                                   " map<string, Node> named = 4; }"));
  ExpectScript(s, R"(
    local pb = require "pb"
    assert(pb.loadstring(PROTO, "t/node.proto"))
    local function chain(n)
      local root = { v = 0 }
      local at = root
      for i = 1, n do at.next = { v = i } at = at.next end
      return root
    end
    local itself = { v = 1 } itself.next = itself
    local inList = { v = 2 } inList.kids = { { v = 3 }, inList }
    local inMap = { v = 4 } inMap.named = { me = inMap }
    local cases = { { chain(100), 100 }, { chain(101) }, { itself }, { inList }, { inMap } }
    ok, err = true, ""
    for i, c in ipairs(cases) do
      local done, bytes = pcall(pb.encode, "t.Node", c[1])
      local got
      if done then
        local d, n = pb.decode("t.Node", bytes), 0
        while d and d.next do d, n = d.next, n + 1 end
        got = d and n or "undecodable"
      elseif not bytes:find("t.Node: messages nested deeper than 100", 1, true) then
        got = bytes
      end
      if got ~= c[2] then ok, err = false, err .. "case " .. i .. ": " .. tostring(got) .. "; " end
    end
  )");
}

// A number an integer field cannot hold is refused with the field's name,
// never sent as another value (2^32 + 7 as 7, 1e20 as -1, a NaN as 0);
// the bit patterns of a field's width keep their old meaning (-1 in an
// unsigned field is all ones) and fractions still go toward zero. A float
// field refuses a number past a float's reach (never sent as an endless
// one); one that rounds to the float's limit is that limit, and endless
// numbers are a float's own.
TEST(LuaModules, PbEncodeRefusesNumbersAnIntegerOrFloatFieldCannotHold) {
  lua::State s;
  s.SetGlobal("PROTO", std::string(kProto) + "message Counts { uint32 u = 1; uint64 w = 2; float f = 3; }\n");
  ExpectScript(s, R"(
    local pb = require "pb"
    assert(pb.loadstring(PROTO, "test/pet.proto"))
    local cases = {  -- message, field, number, what decodes (nil: refused)
      { "test.Pet", "id", 7, 7 }, { "test.Pet", "id", -2147483648, -2147483648 }, { "test.Pet", "id", 3.9, 3 },
      { "test.Pet", "id", 2^31, -2147483648 }, { "test.Counts", "u", -1, 4294967295 },
      { "test.Pet", "id", 2^32 + 7 }, { "test.Pet", "id", 1e20 }, { "test.Pet", "id", 0/0 },
      { "test.Pet", "id", 1/0 }, { "test.Pet", "id", -2^31 - 1 }, { "test.Counts", "u", 2^32 },
      { "test.Pet", "uid", -2^63, "-9223372036854775808" }, { "test.Pet", "uid", 2^63 }, { "test.Pet", "uid", 0/0 },
      { "test.Counts", "w", 2^64 }, { "test.Counts", "w", -1/0 },
      { "test.Pet", "kind", 2, "KIND_WATER" }, { "test.Pet", "kind", 1e20 }, { "test.Pet", "kind", 0/0 },
      { "test.Counts", "f", 0.5, 0.5 }, { "test.Counts", "f", 3.4028234663852886e38, 3.4028234663852886e38 },
      { "test.Counts", "f", -3.40282347e38, -3.4028234663852886e38 }, { "test.Counts", "f", 1/0, 1/0 },
      { "test.Counts", "f", -1/0, -1/0 }, { "test.Counts", "f", 1e39 }, { "test.Counts", "f", -1e300 },
      { "test.Counts", "f", 3.4028235677973366e38 },
    }
    ok, err = true, ""
    for i, c in ipairs(cases) do
      local msg, field, number, want = c[1], c[2], c[3], c[4]
      local done, bytes = pcall(pb.encode, msg, { [field] = number })
      local got
      if done then
        got = pb.decode(msg, bytes)[field]
        if type(got) == "cdata" then got = int64.tostring(got) end
      elseif not bytes:find(msg .. "." .. field .. ": the number", 1, true) then
        got = "error: " .. bytes
      end
      if got ~= want then ok, err = false, err .. "case " .. i .. ": " .. tostring(got) .. "; " end
    end
  )");
}

// A text or a boxed integer an integer field cannot hold is refused as a
// number past it is, with the same error, never sent as another value
// ("5000000000" as 705032704, "-18446744073709551615" in an unsigned
// 64-bit field as 1); within the field's range it keeps the meaning a
// number of that value has (-1 in an unsigned field is all ones, 2^31 in a
// 32-bit signed one its lowest value). Every integer kind of field is read
// alike.
TEST(LuaModules, PbEncodeRefusesTextsAndBoxedIntegersAnIntegerFieldCannotHold) {
  lua::State s;
  s.SetGlobal("PROTO", std::string(kProto) +
                           "message Wide { uint32 u = 1; sint32 s = 2; fixed32 f = 3; sfixed32 sf = 4;"
                           " uint64 w = 5; sint64 s64 = 6; fixed64 f64 = 7; sfixed64 sf64 = 8; }\n");
  ExpectScript(s, R"(
    local pb = require "pb"
    assert(pb.loadstring(PROTO, "test/pet.proto"))
    local I, U = int64.new, uint64.new
    local cases = {  -- message, field, value, what decodes (nil: refused)
      { "test.Pet", "id", "2147483647", 2147483647 }, { "test.Pet", "id", " -2147483648", -2147483648 },
      { "test.Pet", "id", "2147483648", -2147483648 }, { "test.Pet", "id", "5000000000" },
      { "test.Pet", "id", "-2147483649" }, { "test.Pet", "id", "4294967296" },
      { "test.Pet", "id", "18446744073709551617" }, { "test.Pet", "id", "12abc" },
      { "test.Pet", "id", I("5000000000") }, { "test.Pet", "id", I(-7) , -7 }, { "test.Pet", "id", U("-1") },
      { "test.Wide", "u", "4294967295", 4294967295 }, { "test.Wide", "u", "-1", 4294967295 },
      { "test.Wide", "u", "4294967296" }, { "test.Wide", "u", U("4294967296") },
      { "test.Wide", "s", "-5", -5 }, { "test.Wide", "s", "5000000000" },
      { "test.Wide", "f", "4294967297" }, { "test.Wide", "sf", "-5000000000" },
      { "test.Pet", "uid", "-9223372036854775808", "-9223372036854775808" },
      { "test.Pet", "uid", "9223372036854775808" }, { "test.Pet", "uid", U("18446744073709551615") },
      { "test.Wide", "sf64", "9223372036854775808" }, { "test.Wide", "s64", "-9223372036854775809" },
      { "test.Wide", "w", "18446744073709551615", "18446744073709551615" },
      { "test.Wide", "w", "-1", "18446744073709551615" }, { "test.Wide", "w", I(-1), "18446744073709551615" },
      { "test.Wide", "w", "-18446744073709551615" }, { "test.Wide", "w", "-9223372036854775809" },
      { "test.Wide", "w", "18446744073709551616" }, { "test.Wide", "f64", "-18446744073709551615" },
    }
    ok, err = true, ""
    for i, c in ipairs(cases) do
      local msg, field, value, want = c[1], c[2], c[3], c[4]
      local done, bytes = pcall(pb.encode, msg, { [field] = value })
      local got
      if done then
        got = pb.decode(msg, bytes)[field]
        if type(got) == "cdata" then got = int64.tostring(got) end
      elseif type(value) == "string" and value:find("^%s*[-+]?%d+$") and
             not bytes:find(msg .. "." .. field .. ": the number " .. value:match("%S+") .. " does not fit a", 1, true) then
        got = "error: " .. bytes
      elseif type(value) == "cdata" and
             not bytes:find(msg .. "." .. field .. ": the number " .. int64.tostring(value) .. " does not fit a", 1, true) then
        got = "error: " .. bytes
      end
      if got ~= want then ok, err = false, err .. "case " .. i .. ": " .. tostring(got) .. "; " end
    end
  )");
}

// A map keyed by text takes number keys as their text, as a text field
// takes a number: every entry arrives, whatever the order the walk meets
// the number keys and the text keys in.
TEST(LuaModules, PbMapKeyedByTextTakesNumberKeys) {
  lua::State s;
  s.SetGlobal("PROTO", std::string(kProto));
  ExpectScript(s, R"(
    local pb = require "pb"
    assert(pb.loadstring(PROTO, "test/pet.proto"))
    local cases = {
      { stats = { [1] = 10, [2] = 4 }, want = "1=10,2=4" },
      { stats = { atk = 1, [7] = 2, def = 3 }, want = "7=2,atk=1,def=3" },
      { stats = { [3] = 1, x = 9, [10] = 2, [2.5] = 6 }, want = "10=2,2.5=6,3=1,x=9" },
    }
    ok, err = true, ""
    for i, c in ipairs(cases) do
      local done, bytes = pcall(pb.encode, "test.Pet", { stats = c.stats })
      local got = bytes
      if done then
        local parts = {}
        for k, v in pairs(pb.decode("test.Pet", bytes).stats) do parts[#parts + 1] = k .. "=" .. v end
        table.sort(parts)
        got = table.concat(parts, ",")
      end
      if got ~= c.want then ok, err = false, err .. "case " .. i .. ": " .. tostring(got) .. "; " end
    end
  )");
}

// A body a script decodes comes from outside: one whose entries are a few
// bytes each but whose decoded tables would take hundreds of megabytes is
// refused before any table is made, with the reason; a long body of real
// entries still decodes.
TEST(LuaModules, PbDecodeRefusesABodyThatWouldDecodeIntoHundredsOfMegabytes) {
  lua::State s;
  s.SetGlobal("PROTO", std::string(kProto));
  ExpectScript(s, R"(
    local pb = require "pb"
    assert(pb.loadstring(PROTO, "test/pet.proto"))
    local hostile = string.rep("\42\0", 6 * 1024 * 1024)  -- six million empty skills
    local p, perr = pb.decode("test.Pet", hostile)
    local skills = {}
    for i = 1, 20000 do skills[i] = { id = i, name = "skill " .. i } end
    local long = pb.decode("test.Pet", pb.encode("test.Pet", { skills = skills }))
    ok = p == nil and perr == "pb.decode: test.Pet: a body of 12582912 bytes would decode into more than 64 MiB"
         and #long.skills == 20000 and long.skills[20000].name == "skill 20000"
    if not ok then err = tostring(p) .. " | " .. tostring(perr) .. " | " .. tostring(long and #long.skills) end
  )");
}

TEST(LuaModules, PbLoadsDescriptorSetAndProtoFiles) {
  const std::string dir = std::string(ZQ_BINARY_DIR) + "/lua_pb_test";
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir + "/base.proto") << "syntax = \"proto3\"; package zq; message Id { int64 value = 1; }\n";
    std::ofstream(dir + "/user.proto")
        << "syntax = \"proto3\"; package zq; import \"base.proto\"; message User { Id id = 1; string nick = 2; }\n";
  }
  const std::string set_file = dir + "/set.pb";
  const std::string cmd = "protoc -I" + dir + " --include_imports -o" + set_file + " " + dir + "/user.proto";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(set_file, std::ios::binary);
  const std::string set((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  lua::State a;
  a.SetGlobal("SET", set);
  ExpectScript(a, R"(
    local pb = require "pb"
    assert(pb.load(SET))
    local u = pb.decode("zq.User", pb.encode("zq.User", { id = { value = 42 }, nick = "n" }))
    local bad, e = pb.load("not a descriptor set \255")
    ok = u.id.value == 42 and u.nick == "n" and bad == nil and type(e) == "string"
  )");

  lua::State b;
  b.SetGlobal("DIR", dir);
  ExpectScript(b, R"(
    local pb = require "pb"
    pb.addpath(DIR)
    assert(pb.loadfile("user.proto"))
    local u = pb.decode("zq.User", pb.encode("zq.User", { id = { value = -5 }, nick = "m" }))
    local missing, e = pb.loadfile("nope.proto")
    ok = u.id.value == -5 and missing == nil and type(e) == "string"
  )");
}

}  // namespace
