// The client utilities as the scripts see them: the word filters and text
// folding, the expressions, the text stores and the FTP tool, whose upload
// reports to a script function on the main thread.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "script_fixture.h"
#include "support/ftps_server.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"
#include "util/ftp/ftp_tool.h"

namespace {

using script_test::ScriptFixture;

TEST_F(ScriptFixture, WordFiltersAndFoldingReachTheScripts) {
  engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  Start();
  ASSERT_TRUE(Run(R"lua(
    local f = Ravok.Util.FastFilter.New()
    f:AddKey("ab") f:AddKey("abc") f:AddKey("bd")
    FAST = table.concat(f:FindAll("abcxbd ABC"), ",") .. "|" .. f:Replace("abd", "#") .. "|" .. f.maxWordLength
    local ok, e = pcall(function() f:AddKey("abcdefghijklmnopq") end)
    LONG = tostring(ok) .. " " .. e
    local t = TrieFilter.New()
    t:AddKey("ab") t:AddKey("abcd")
    TRIE = table.concat(t:FindAll("abcde"), ",") .. "|" .. t:Replace("abcde", "*")
    local h = FilterTest.HashFilter.New()
    h:AddKey("b") h:AddKey("aa")
    HASH = h:FindOne("aab") .. "|" .. table.concat(h:FindAll("aaab"), ",")
    HELP = WordHelper.ToSenseIllegalWords("AbＣ國") .. "|" .. WordHelper.ToDBC(WordHelper.ToSBC("a b")) .. "|" ..
           tostring(WordHelper.HasNontext("a,b")) .. "|" .. Ravok.Util.Dict.SimplifiedToTraditional("国") .. "|" ..
           Ravok.Util.Dict.GetFirstPinYin("爱") .. "|" .. WordHelper.TransitionToNumberString("➂⑵㊂")
    POSTFIX = table.concat(ExpressionEvaluator.ToPostfix("2+3*4^2"), " ") .. "|" ..
              ExpressionEvaluator.ApplyOperator(-7, 2, "%") .. "|" .. tostring(ExpressionEvaluator.IsExpression("3*(2+1)"))
  )lua"));
  EXPECT_EQ(Str("FAST"), "abc,bd,ABC|##d|3");  // "ab" takes the "b" of "bd"
  EXPECT_EQ(Str("LONG"), "false 参数最大16个字符");
  EXPECT_EQ(Str("TRIE"), "ab,abcd|****e");
  EXPECT_EQ(Str("HASH"), "b|b,aa,aa");
  EXPECT_EQ(Str("HELP"), "abc国|a b|true|國|A|32㊂");
  EXPECT_EQ(Str("POSTFIX"), "2 3 4 2 ^ * +|-1|false");
}

// A mask is one character of the text, so one from outside the basic plane,
// which takes two, is refused rather than cut in half: its first half alone
// is no character, and the masked text came back with U+FFFD in its place.
TEST_F(ScriptFixture, AMaskFromOutsideTheBasicPlaneIsRefusedByEveryFilter) {
  Start();
  ASSERT_TRUE(Run(R"lua(
    local out = {}
    for _, make in ipairs({FastFilter.New, TrieFilter.New, FilterTest.HashFilter.New}) do
      local f = make()
      f:AddKey("ab")
      local ok, e = pcall(function() return f:Replace("xaby", "\u{1F600}") end)
      out[#out + 1] = tostring(ok) .. " " .. tostring(e) .. " " .. f:Replace("xaby", "\u{2764}")
    end
    MASKS = table.concat(out, "|")
  )lua"));
  const std::string refused = "false the mask \"\U0001F600\" is no character of the basic plane x\u2764\u2764y";
  EXPECT_EQ(Str("MASKS"), refused + "|" + refused + "|" + refused);
}

// A script's word list has no length limit in the trie: a word of some
// hundred thousand characters is a chain of as many nodes, which goes with
// the filter when the script lets go of it.
TEST_F(ScriptFixture, ATrieFilterOfOneHugeWordIsFreedWithItsScript) {
  Start();
  ASSERT_TRUE(Run(R"lua(
    local t = TrieFilter.New()
    local word = string.rep("a", 300000)
    t:AddKey(word)
    FOUND = tostring(t:HasBadWord("x" .. word)) .. " " .. tostring(t:HasBadWord(string.rep("a", 1000)))
    t = nil
    collectgarbage() collectgarbage()
    FREED = true
  )lua"));
  EXPECT_EQ(Str("FOUND"), "true false");
  EXPECT_TRUE(S().GetGlobal("FREED").AsBool());
}

// The brute-force filter tries only the lengths its words have: a chat
// text of fifty thousand characters with no word in it is a pass a length,
// not one for every length up to the text's own.
TEST_F(ScriptFixture, TheHashFilterSearchesALongTextOnlyAtItsWordsLengths) {
  Start();
  ASSERT_TRUE(Run(R"lua(
    local h = FilterTest.HashFilter.New()
    h:AddKey("ab") h:AddKey("cde")
    local text = string.rep("x", 50000)
    HASH = tostring(h:HasBadWord(text)) .. "|" .. #h:FindAll(text) .. "|" .. h:FindOne(text .. "cde ab") .. "|" ..
           table.concat(h:FindAll("cde" .. text .. "ab"), ",") .. "|" ..
           h:Replace("ab" .. text .. "cde", "*"):sub(1, 3) .. h:Replace(text .. "cde", "*"):sub(-4)
  )lua"));
  EXPECT_EQ(Str("HASH"), "false|0|ab|ab,cde|**xx***");
}

// Masking a chat text of many different words searched the rest of the
// text again for every word found: 20,000 words twelve times over (1.9 MB)
// held the main thread for many seconds, growing with the words times the
// text. Every word is still masked wherever it stands, the blanks between
// them kept; a word inside a word masked before stays as it was; and a word
// that holds the mask character is masked as before.
TEST_F(ScriptFixture, TheHashFilterMasksALongTextOfManyWordsAtOnce) {
  Start();
  {
    const test_support::Watchdog watchdog(std::chrono::seconds(10));
    ASSERT_TRUE(Run(R"lua(
      local h = FilterTest.HashFilter.New()
      local words = {}
      for i = 1, 20000 do
        words[i] = string.format("k%06d", i)
        h:AddKey(words[i])
      end
      h:AddKey("a*") h:AddKey("ab") h:AddKey("bc")
      local text = string.rep(table.concat(words, " ") .. " ", 12)
      WHOLE = tostring(h:Replace(text, "*") == string.rep("******* ", 20000 * 12)) .. "|" ..
              h:Replace("aa*a**b", "*") .. "|" .. h:Replace("ab xabc bc", "*")
    )lua"));
  }
  EXPECT_EQ(Str("WHOLE"), "true|a*****b|** x**c **");
}

// A decimal operand is read as the number nearest to it. One too small for
// any number but zero reads as zero, as the step that makes such a number
// does; one too large for any finite number is the error of a step that
// leaves the finite numbers. Either was refused as "not a number", and the
// error quoted the whole operand.
TEST_F(ScriptFixture, AnOperandBeyondTheNumbersReadsAsZeroOrHasNoFiniteValue) {
  Start();
  ASSERT_TRUE(Run(R"lua(
    local tiny = "0." .. string.rep("0", 400) .. "1"
    local huge = "1" .. string.rep("0", 400)
    local out = {}
    for _, text in ipairs({tiny .. "+2", "1-" .. tiny, "(" .. tiny .. ")*3", "000" .. tiny .. "+0.5",
                           "0." .. string.rep("0", 323) .. "3*2^1000*2^74", "1e-5", huge .. "/" .. huge,
                           "2-" .. huge .. "0.5", "7*" .. huge}) do
      local ok, v = pcall(ExpressionEvaluator.Evaluate, text)
      out[#out + 1] = tostring(ok) .. " " .. (ok and string.format("%.17g", v) or tostring(v))
    end
    VALUES = table.concat(out, "|")
  )lua"));
  const std::string noValue = "false a decimal of 401 characters has no finite value";
  EXPECT_EQ(Str("VALUES"), "true 2|true 1|true 0|true 0.5|true 1|false '1e' is not a number|" + noValue +
                               "|false a decimal of 404 characters has no finite value|" + noValue);
}

// A store's file is read whole, and a pipe standing at its path never ends:
// the first read of it held the main thread for good. Such a path is
// refused, for the chat store and the text cache alike, and a write puts a
// file in its place that reads back.
TEST_F(ScriptFixture, AStoreFileThatIsAPipeIsRefusedRatherThanReadForEver) {
  test_support::TempDir tmp;
  engine::Application::SetPersistentDataPath(tmp.str());
  Start();
  ASSERT_TRUE(Run(R"lua(
    CHAT = FriendChatTools.GetChatFileName("h", "s", "friend")
    LIST = FriendChatTools.GetListFileName("friend")
    CACHED = FileCacheManager.Instance:GetFilePath("notes", "n")
  )lua"));
  for (const char* name : {"CHAT", "LIST", "CACHED"}) {
    const std::string path = Str(name);
    ASSERT_TRUE(std::filesystem::remove(path)) << path;
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }
  {
    const test_support::Watchdog watchdog(std::chrono::seconds(20));
    ASSERT_TRUE(Run(R"lua(
      local out = {}
      for _, read in ipairs({function() return FriendChatTools.ReadChatHistory(CHAT) end,
                             function() return FriendChatTools.ReadChatHistory(FriendChatTools.GetListFileName("friend")) end,
                             function() return FileCacheManager.Instance:GetContent(CACHED) end}) do
        local ok, e = pcall(read)
        out[#out + 1] = tostring(ok) .. " " .. tostring(e)
      end
      READS = table.concat(out, "|")
      FriendChatTools.WriteChatHistory(CHAT, "back")
      FileCacheManager.Instance:WriteContent(CACHED, "again")
      AFTER = FriendChatTools.ReadChatHistory(CHAT) .. "|" .. FileCacheManager.Instance:GetContent(CACHED)
    )lua"));
  }
  const auto refused = [](const std::string& path) { return "false cannot read " + path + ": it is no regular file"; };
  EXPECT_EQ(Str("READS"), refused(Str("CHAT")) + "|" + refused(Str("LIST")) + "|" + refused(Str("CACHED")));
  EXPECT_EQ(Str("AFTER"), "back|again");
  EXPECT_TRUE(std::filesystem::is_regular_file(Str("CHAT")));
}

TEST_F(ScriptFixture, TextStoresReachTheScripts) {
  test_support::TempDir tmp;
  engine::Application::SetPersistentDataPath(tmp.str());
  Start();
  ASSERT_TRUE(Run(R"lua(
    local c = FileCacheManager.Instance
    local p = c:GetFilePath("notes", "n")
    c:WriteContent(p, "one\ntwo")
    CACHE = c:GetContent(p)
    NONE = tostring(c:GetChildFolders("missing"))
    EMPTY = #FileCacheManager.New():GetChildFolders("notes")
    local h = FriendChatTools.GetChatFileName("h", "s", "friend")
    FriendChatTools.WriteChatHistory(h, "hi\nthere")
    CHAT = FriendChatTools.ReadChatHistory(h) .. "|" .. table.concat(FriendChatTools.GetAllChatFolder(), ",") .. "|" ..
           tostring(FriendChatTools.IsEditor)
    local ok, e = pcall(FriendChatTools.DeleteFolderByName, "..")
    REFUSED = tostring(ok) .. " " .. e
    local go = GameObject.New("markers")
    for i = 1, 3 do GameObject.New("m" .. i).transform:SetParent(go.transform) end
    FriendChatTools.DeleteAllChilds(go)
    MARKERS = go
  )lua"));
  EXPECT_EQ(Str("CACHE"), "one\ntwo");
  EXPECT_EQ(Str("NONE"), "nil");
  EXPECT_EQ(Num("EMPTY"), 0);
  EXPECT_EQ(Str("CHAT"), "hi\nthere|friend|false");
  EXPECT_NE(Str("REFUSED").find("false the chat folder \"..\" would lead outside its folder"), std::string::npos);
  Step(0.016f);
  ASSERT_TRUE(Run("CHILDREN = MARKERS.transform.childCount"));
  EXPECT_EQ(Num("CHILDREN"), 0);
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "chatcache"));
}

// The upload's outcome reaches the script's function on the main thread, in
// the frame after the upload has ended.
TEST_F(ScriptFixture, AnUploadReportsItsOutcomeToTheScript) {
  test_support::FtpsServer server("zqftp", "pw");
  ASSERT_TRUE(server.running());
  Start();
  ASSERT_TRUE(Run("FTPTool.SetUsrPwd('zqftp', 'pw') FTPTool.SetCaFile('" + server.certificate() + "')\n"
                  "FTPTool.UploadStr('" + server.Url("a.txt") + "', 'from a script', function(ok, reply)\n"
                  "  DONE = tostring(ok) .. ' ' .. reply\n"
                  "end)\n"
                  "FTPTool.SetUsrPwd('zqftp', 'wrong')\n"
                  "FTPTool.UploadStr('" + server.Url("b.txt") + "', 'refused', function(ok, why)\n"
                  "  REFUSED = tostring(ok) .. ' ' .. why\n"
                  "end)\n"
                  "local ok, e = pcall(FTPTool.UploadStr, 'http://127.0.0.1/x', 'x')\n"
                  "NOT_FTP = tostring(ok)\n"));
  EXPECT_EQ(Str("NOT_FTP"), "false");
  engine::LogCapture log;
  util::FTPTool::WaitForUploads(std::chrono::minutes(5));
  EXPECT_TRUE(S().GetGlobal("DONE").IsNil());  // not on the worker thread
  Step(0.016f);
  EXPECT_EQ(Str("DONE").substr(0, 8), "true 226");
  EXPECT_EQ(Str("REFUSED").substr(0, 6), "false ");
  EXPECT_NE(Str("REFUSED").find("530"), std::string::npos);
  std::ifstream in(server.root() / "a.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "from a script");
  EXPECT_FALSE(log.Contains("from a script"));
}

// The threads of this process now.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
  return n;
}

// A script that asks for many uploads in one go (a line each, a loop gone
// wrong) gets every one of them to the server, a few connections at a time:
// the client never holds a thread and a connection for each of them at
// once, which a script could otherwise raise to thousands (past the
// server's connections, whose refusals lost uploads).
TEST_F(ScriptFixture, ManyUploadsAskedForAtOnceAllLandAFewAtATime) {
  test_support::FtpsServer server("zqftp", "pw");
  ASSERT_TRUE(server.running());
  Start();
  constexpr int kUploads = 40;
  test_support::Watchdog watchdog(std::chrono::seconds(240));
  const std::size_t before = ThreadCount();
  ASSERT_TRUE(Run("FTPTool.SetUsrPwd('zqftp', 'pw') FTPTool.SetCaFile('" + server.certificate() + "')\n"
                  "LANDED, FAILED = 0, 0\n"
                  "for i = 1, " + std::to_string(kUploads) + " do\n"
                  "  FTPTool.UploadStr('" + server.Url("line") + "' .. i .. '.txt', 'line ' .. i, function(ok, why)\n"
                  "    if ok then LANDED = LANDED + 1 else FAILED = FAILED + 1; WHY = why end\n"
                  "  end)\n"
                  "end\n"));
  std::size_t peak = ThreadCount();
  while (Num("LANDED") + Num("FAILED") < kUploads) {
    peak = std::max(peak, ThreadCount());
    Step(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(Num("LANDED"), kUploads) << Str("WHY");
  // A transfer takes a thread and at most one more for its data connection.
  EXPECT_LE(peak, before + 2 * 8) << "threads before: " << before;
  for (int i : {1, kUploads / 2, kUploads}) {
    std::ifstream in(server.root() / ("line" + std::to_string(i) + ".txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "line " + std::to_string(i));
  }
}

// An account is sent to the server as the USER and PASS lines, so one that
// holds a line break would carry commands of its own into the control
// connection (a password "pw\r\nDELE keep.txt" deleted the file once the
// login had passed). Such an account is refused with an error to the script
// and the account before it stays.
TEST_F(ScriptFixture, AnAccountWithControlCharactersIsRefusedAndCarriesNoCommand) {
  test_support::FtpsServer server("zqftp", "pw");
  ASSERT_TRUE(server.running());
  Start();
  ASSERT_TRUE(Run("FTPTool.SetUsrPwd('zqftp', 'pw') FTPTool.SetCaFile('" + server.certificate() + "')"));
  struct Case {
    const char* user;
    const char* password;
  };
  for (const Case& c : {Case{"'zqftp'", "'pw\\r\\nDELE keep.txt'"}, Case{"'zqftp'", "'pw\\nDELE keep.txt'"},
                        Case{"'zqftp\\r\\nDELE keep.txt'", "'pw'"}, Case{"'zqftp'", "'pw\\0'"},
                        Case{"'zqftp'", "'pw\\tx'"}}) {
    SCOPED_TRACE(std::string(c.user) + " " + c.password);
    std::ofstream(server.root() / "keep.txt") << "kept";
    ASSERT_TRUE(Run(std::string("SET_OK, SET_WHY = pcall(FTPTool.SetUsrPwd, ") + c.user + ", " + c.password + ")\n" +
                    "DONE = nil\n"
                    "FTPTool.UploadStr('" + server.Url("after.txt") + "', 'x', function(ok, reply)\n"
                    "  DONE = tostring(ok) .. ' ' .. reply\n"
                    "end)\n"));
    EXPECT_FALSE(S().GetGlobal("SET_OK").AsBool());
    EXPECT_NE(Str("SET_WHY").find("control characters"), std::string::npos) << Str("SET_WHY");
    util::FTPTool::WaitForUploads(std::chrono::minutes(5));
    Step(0.016f);
    // The account before it logged in and uploaded; nothing else ran.
    EXPECT_EQ(Str("DONE").substr(0, 8), "true 226");
    EXPECT_TRUE(std::filesystem::exists(server.root() / "keep.txt"));
  }
}

// A download runs beside the frames: the script's call returns at once and
// its function hears the text in a later frame. Against a server that takes
// the connection and never says a word, the frames go on and the function
// is not called; the reset gives the transfer up.
TEST_F(ScriptFixture, ADownloadNeverHoldsTheFrameAndItsTextReachesTheScriptLater) {
  test_support::FtpsServer server("zqftp", "pw");
  ASSERT_TRUE(server.running());
  std::ofstream(server.root() / "motd.txt") << "welcome back";
  // A listener whose connections the kernel completes and nobody answers.
  const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  ASSERT_EQ(::bind(stalled, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(stalled, 4), 0);
  ASSERT_EQ(::getsockname(stalled, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const std::string stalledUrl = "ftp://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/motd.txt";
  Start();
  ASSERT_TRUE(Run("FTPTool.SetUsrPwd('zqftp', 'pw') FTPTool.SetCaFile('" + server.certificate() + "')\n"
                  "FTPTool.Download('" + stalledUrl + "', function(ok, why) STALLED = tostring(ok) end)\n"
                  "FTPTool.Download('" + server.Url("motd.txt") + "', function(ok, text)\n"
                  "  MOTD = tostring(ok) .. ' ' .. text\n"
                  "end)\n"
                  "RETURNED = true\n"));
  EXPECT_TRUE(S().GetGlobal("RETURNED").AsBool());
  const int frame = engine::Time::frameCount();
  for (int i = 0; i < 600 && S().GetGlobal("MOTD").IsNil(); ++i) {
    Step(0.016f);
    ::usleep(5000);
  }
  EXPECT_EQ(Str("MOTD"), "true welcome back");
  EXPECT_GT(engine::Time::frameCount(), frame + 1);
  for (int i = 0; i < 3; ++i) Step(0.016f);
  EXPECT_TRUE(S().GetGlobal("STALLED").IsNil());
  manager_->Close();
  engine::ResetWorld();  // gives the stalled download up rather than wait for it
  ::close(stalled);
}

// A uint64 past 2^63 (a role id as a message decodes it) is a number of its
// own to the conversions: Long and Int find it too large, as they do the same
// number written as text, and Float keeps its size and sign.
TEST_F(ScriptFixture, AnUnsignedIntegerPastTheSignedRangeIsNeverReadAsNegative) {
  Start();
  ASSERT_TRUE(Run(R"lua(
    local pb = require "pb"
    assert(pb.loadstring('syntax = "proto3"; message Who { uint64 id = 1; }', "test/who.proto"))
    local function id(text) return pb.decode("Who", pb.encode("Who", { id = text })).id end
    local function try(f, v)
      local ok, r = pcall(f, v)
      if ok then return tostring(r) end
      return tostring(r):match("too large or too small") and "error range" or "error " .. tostring(r)
    end
    local U = ClientFramework.Util
    local out = {}
    for _, text in ipairs({ "18446744073709551615", "9223372036854775808", "9223372036854775807" }) do
      local v = id(text)
      out[#out + 1] = table.concat({ text, try(U.Long, v), try(U.Int, v), try(U.Float, v) }, " ")
    end
    RESULT = table.concat(out, "\n")
  )lua"));
  EXPECT_EQ(Str("RESULT"),
            "18446744073709551615 error range error range 1.844674407371e+19\n"
            "9223372036854775808 error range error range 9.2233720368548e+18\n"
            "9223372036854775807 9223372036854775807LL error range 9.2233720368548e+18");
}

// An id the scripts hold as a number (a role id, an order number up to
// 2^53, as the bindings hand them out) given where a text is taken keeps
// every digit; other numbers read as the scripts' own tostring writes them.
TEST_F(ScriptFixture, AWholeNumberGivenForATextKeepsAllItsDigits) {
  Start();
  ASSERT_TRUE(Run(R"lua(
    local U = ClientFramework.Util
    local out = {}
    for _, v in ipairs({ 1234567890123456, -123456789012345, 2^53, -2^53, 42, 0.5, 1e300, 2^60 }) do
      out[#out + 1] = U.Uid(v)
    end
    out[#out + 1] = tostring(U.md5(9007199254740991) == U.md5("9007199254740991"))
    RESULT = table.concat(out, " ")
  )lua"));
  EXPECT_EQ(Str("RESULT"),
            "1234567890123456 -123456789012345 9007199254740992 -9007199254740992 42 0.5 1e+300 "
            "1.1529215046068e+18 true");
}

}  // namespace
