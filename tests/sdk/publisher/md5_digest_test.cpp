// The MD5 digest against RFC 1321's test suite and digests computed apart
// (Python's hashlib) at the padding's edges: the upper-case text form, the
// text forms over UTF-8 and other encodings, the missing-argument errors
// (also through scripts), and the two building blocks at odd offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lua/state.h"
#include "sdk/publisher/lua_bindings.h"
#include "sdk/publisher/md5_digest.h"
#include "util/md5.h"

namespace {

using sdk::Md5Digest;
using sdk::Md5State;

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 251);
  return v;
}

struct DigestRow {
  const char* name;
  std::string input;
  const char* digest;
};

class Rfc1321Suite : public ::testing::TestWithParam<DigestRow> {};

TEST_P(Rfc1321Suite, GivesTheStandardsDigestInUpperCase) {
  const DigestRow& r = GetParam();
  EXPECT_EQ(Md5Digest::GetHashString(r.input), r.digest);
  EXPECT_EQ(Md5Digest::GetHashString(r.input, "UTF-8"), r.digest);
}

INSTANTIATE_TEST_SUITE_P(
    A5, Rfc1321Suite,
    ::testing::Values(
        DigestRow{"Empty", "", "D41D8CD98F00B204E9800998ECF8427E"},
        DigestRow{"A", "a", "0CC175B9C0F1B6A831C399E269772661"},
        DigestRow{"Abc", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        DigestRow{"MessageDigest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        DigestRow{"Alphabet", "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        DigestRow{"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                  "D174AB98D277D9F5A5611C2C9F419D9F"},
        DigestRow{"Digits",
                  "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                  "57EDF4A22BE3C955AC49DA2E2107B67A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthRow {
  std::size_t length;
  const char* digest;
};

class PaddingEdges : public ::testing::TestWithParam<LengthRow> {};

TEST_P(PaddingEdges, OneOrTwoFinalBlocksGiveTheReferenceDigest) {
  const auto bytes = Pattern(GetParam().length);
  EXPECT_EQ(Md5Digest::GetHashString(bytes), GetParam().digest);
  // nettle, through the lower-case helper the download lists use, agrees.
  std::string lower = GetParam().digest;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(util::Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())), lower);
}

INSTANTIATE_TEST_SUITE_P(Rows, PaddingEdges,
                         ::testing::Values(LengthRow{55, "6912EE65FFF2D9F9CE2508CDDF8BCDA0"},
                                           LengthRow{56, "51FDD1ACDA72405DFDFA03FCB85896D7"},
                                           LengthRow{63, "48A6295221902E8E0938F773A7185E72"},
                                           LengthRow{64, "B2D3F56BC197FD985D5965079B5E7148"},
                                           LengthRow{65, "8BD7053801C768420FAF816FADBA971C"},
                                           LengthRow{128, "37EFF01866BA3F538421B30B7CBEFCAC"}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.length); });

TEST(Md5DigestTest, TextFormsHashTheEncodedBytes) {
  // UTF-8 with no byte-order mark, and the encodings named.
  EXPECT_EQ(Md5Digest::GetHashString("中文"), "A7BAC2239FCDCB3A067903D8077C4A07");
  EXPECT_EQ(Md5Digest::GetHashString("中文", "GB18030"), "BCCE109775E8E1972E9F5FCDA3E12895");
  EXPECT_EQ(Md5Digest::GetHashString("abc", "UTF-16LE"), "CE1473CF80C6B3FDA8E3DFC006ADC315");
  EXPECT_THROW(Md5Digest::GetHashString("abc", "NO-SUCH-ENCODING"), std::invalid_argument);
}

TEST(Md5DigestTest, MissingArgumentsNameTheParameterInputFirst) {
  try {
    Md5Digest::CheckedGetHashString(std::nullopt, std::nullopt);
    FAIL();
  } catch (const sdk::ArgumentNullError& e) {
    EXPECT_EQ(e.paramName(), "input");
    EXPECT_NE(std::string(e.what()).find("Unable to calculate hash over null input data"), std::string::npos);
  }
  try {
    Md5Digest::CheckedGetHash(std::string("abc"), std::nullopt);
    FAIL();
  } catch (const sdk::ArgumentNullError& e) {
    EXPECT_EQ(e.paramName(), "encoding");
    EXPECT_NE(std::string(e.what()).find("Consider using the GetHash(string) overload"), std::string::npos);
  }
  try {
    Md5Digest::CheckedGetHashString(std::string("abc"), std::nullopt);
    FAIL();
  } catch (const sdk::ArgumentNullError& e) {
    EXPECT_NE(std::string(e.what()).find("Consider using the GetHashString(string) overload"), std::string::npos);
  }
}

// Through scripts the forms are chosen by argument count: one argument is
// UTF-8, and an explicit nil encoding is the missing-encoding error.
TEST(Md5DigestTest, ScriptsPassANilEncodingOnAndGetTheEncodingError) {
  lua::State s;
  sdk::BindPublisherSdk(s);
  struct Row {
    const char* call;
    const char* result;  // the text form, or the start of the error's parameter
    bool fails;
  };
  const Row rows[] = {
      {"Md5Digest.GetHashString('abc')", "900150983CD24FB0D6963F7D28E17F72", false},
      {"Md5Digest.GetHashString('abc', 'UTF-16LE')", "CE1473CF80C6B3FDA8E3DFC006ADC315", false},
      {"Md5Digest.GetHashString('abc', nil)", "(Parameter 'encoding')", true},
      {"Md5Digest.GetHash('abc', nil)", "(Parameter 'encoding')", true},
      {"Md5Digest.GetHashString(nil, nil)", "(Parameter 'input')", true},
      {"Md5Digest.GetHash(nil)", "(Parameter 'input')", true},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(s.DoString(std::string("OK, OUT = pcall(function() return ") + r.call + " end)")) << r.call;
    EXPECT_EQ(s.GetGlobal("OK").AsBool(), !r.fails) << r.call;
    const std::string out = s.GetGlobal("OUT").AsString();
    if (r.fails) {
      EXPECT_NE(out.find(r.result), std::string::npos) << r.call << ": " << out;
    } else {
      EXPECT_EQ(out, r.result) << r.call;
    }
  }
  ASSERT_TRUE(s.DoString("OK, OUT = pcall(function() return Md5Digest.GetHash('abc', nil) end)"));
  EXPECT_NE(s.GetGlobal("OUT").AsString().find("Consider using the GetHash(string) overload"), std::string::npos);
  ASSERT_TRUE(s.DoString("D = Md5Digest.GetHash('abc')"));
  EXPECT_EQ(s.GetGlobal("D").AsString().size(), 16u);
}

// A stateful encoding's text ends in its initial state: the digest covers
// the bits it held back and its shift back (the references are Python's
// encoders' bytes through hashlib).
TEST(Md5DigestTest, ScriptsHashAStatefulEncodingsWholeText) {
  lua::State s;
  sdk::BindPublisherSdk(s);
  const std::pair<const char*, const char*> rows[] = {
      {"Md5Digest.GetHashString('é', 'UTF-7')", "D2F201CD272E60619266223710B00A84"},          // "+AOk-"
      {"Md5Digest.GetHashString('a€b', 'UTF-7')", "E129741459B28DEC394BF11ED7543818"},    // "a+IKw-b"
      {"Md5Digest.GetHashString('日本', 'ISO-2022-JP')", "70D786DB7714FFAF3B78E83257ED35ED"},
  };
  for (const auto& [call, digest] : rows) {
    ASSERT_TRUE(s.DoString(std::string("OUT = ") + call)) << call;
    EXPECT_EQ(s.GetGlobal("OUT").AsString(), digest) << call;
  }
}

TEST(Md5DigestTest, ProcessBlockReadsFromAnyOffsetAndRefusesAShortBlock) {
  // 64 bytes at offset 3 of a longer array are the message "abc...": the
  // digest of those 64 bytes alone.
  const auto whole = Pattern(70);
  const std::vector<std::uint8_t> block(whole.begin() + 3, whole.begin() + 67);
  Md5State atOffset = Md5State::Initial();
  Md5Digest::ProcessBlock(whole, atOffset, 3);
  Md5State alone = Md5State::Initial();
  Md5Digest::ProcessBlock(block, alone, 0);
  EXPECT_EQ(atOffset, alone);
  const auto bytes = Md5Digest::FinishDigest(block, 64, 0, atOffset, 64 * 8);
  EXPECT_EQ(Md5Digest::ToHexText(bytes), Md5Digest::GetHashString(block));

  Md5State before = Md5State::Initial();
  Md5State s = before;
  EXPECT_THROW(Md5Digest::ProcessBlock(whole, s, 7), std::out_of_range);
  EXPECT_THROW(Md5Digest::ProcessBlock(whole, s, -1), std::out_of_range);
  EXPECT_EQ(s, before);
}

TEST(Md5DigestTest, FinishDigestLeavesTheStateAndRefusesAWholeBlockAsTail) {
  const auto bytes = Pattern(60);
  const Md5State s = Md5State::Initial();
  const auto first = Md5Digest::FinishDigest(bytes, 0, 60, s, 60 * 8);
  const auto again = Md5Digest::FinishDigest(bytes, 0, 60, s, 60 * 8);
  EXPECT_EQ(first, again);
  EXPECT_EQ(s, Md5State::Initial());
  EXPECT_EQ(Md5Digest::ToHexText(first), Md5Digest::GetHashString(bytes));
  const auto big = Pattern(64);
  EXPECT_THROW(Md5Digest::FinishDigest(big, 0, 64, s, 512), std::invalid_argument);
}

// A script's bit length is a number: one past a 64-bit count reaches the
// final step held to the count's ends (no number as 0), as every bound
// 64-bit argument does, never converted out of range.
TEST(Md5DigestTest, ScriptsFinishADigestWithTheirBitLengthHeldToA64BitCount) {
  lua::State s;
  sdk::BindPublisherSdk(s);
  const std::pair<const char*, std::int64_t> rows[] = {
      {"3 * 8", 24},
      {"2^62", std::int64_t{1} << 62},
      {"2^63", std::numeric_limits<std::int64_t>::max()},
      {"1e300", std::numeric_limits<std::int64_t>::max()},
      {"math.huge", std::numeric_limits<std::int64_t>::max()},
      {"-1e300", std::numeric_limits<std::int64_t>::min()},
      {"0/0", 0},
  };
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  for (const auto& [length, held] : rows) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(s.DoString(std::string("D = Md5Digest.FinishDigest('abc', 0, 3, Md5State.Initial(), ") + length + ")"));
    const auto want = Md5Digest::FinishDigest(abc, 0, 3, Md5State::Initial(), held);
    EXPECT_EQ(s.GetGlobal("D").AsString(), std::string(reinterpret_cast<const char*>(want.data()), want.size()));
  }
}

TEST(Md5DigestTest, TheTextFormIsAlways32UpperCaseDigits) {
  for (std::size_t n = 0; n < 200; n += 7) {
    const std::string t = Md5Digest::GetHashString(Pattern(n));
    ASSERT_EQ(t.size(), 32u);
    for (char c : t) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << t;
  }
}

}  // namespace
