// The one MD5 of the client: known digests, data fed in pieces, and files
// read in blocks.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "util/md5.h"

namespace {

// Checks one-shot, incremental and file hashing against each other and against a table of known
// digests. The table drives both the one-shot test and the test that feeds the same text in
// pieces, so each way of hashing must give the same hex text. The file tests write to a temporary
// folder and expect an empty optional where nothing can be read.
struct Known {
  const char* input;
  const char* digest;
};

// The test suite of the MD5 definition (RFC 1321, appendix A.5).
const Known kKnown[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, KnownDigestsOfText) {
  for (const Known& k : kKnown) EXPECT_EQ(util::Md5Hex(k.input), k.digest) << '"' << k.input << '"';
}

TEST(Md5, BytesAfterANulCount) {
  // The explicit length is needed, since building the string from the literal alone would stop at
  // the NUL and hash just "a".
  EXPECT_EQ(util::Md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
  EXPECT_NE(util::Md5Hex(std::string("a\0b", 3)), util::Md5Hex("a"));
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
  for (const Known& k : kKnown) {
    const std::string text = k.input;
    for (std::size_t piece : {1u, 3u, 64u}) {
      util::Md5 m;
      // substr shortens the last piece: 80 characters in pieces of 64 go in as 64 and 16. For the
      // empty text Update is not called at all.
      for (std::size_t at = 0; at < text.size(); at += piece) m.Update(std::string_view(text).substr(at, piece));
      EXPECT_EQ(m.HexDigest(), k.digest) << '"' << text << "\" in pieces of " << piece;
    }
  }
}

TEST(Md5, DigestStartsAfresh) {
  util::Md5 m;
  m.Update("abc");
  EXPECT_EQ(m.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
  // HexDigest also resets the state, so a second call gives the digest of empty input, and the "a"
  // added next is hashed alone, not as "abca".
  EXPECT_EQ(m.HexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
  m.Update("a");
  EXPECT_EQ(m.HexDigest(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(Md5, FilesAreReadInBlocks) {
  test_support::TempDir t("zq_util_md5_");
  t.Write("empty", "");
  t.Write("abc", "abc");
  // More than one read block, with a tail that does not fill the last one.
  const std::string big((3 << 20) + 7, 'a');
  t.Write("big", big);
  EXPECT_EQ(util::Md5OfFile(t.path() / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(util::Md5OfFile(t.path() / "abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The size is 3145735 bytes, and the in-memory digest serves as the reference. An empty optional
  // never equals a string, so a failed read fails here too.
  EXPECT_EQ(util::Md5OfFile(t.path() / "big"), util::Md5Hex(big));
}

TEST(Md5, UnreadableFilesHaveNoDigest) {
  test_support::TempDir t("zq_util_md5_");
  EXPECT_FALSE(util::Md5OfFile(t.path() / "missing").has_value());
  EXPECT_FALSE(util::Md5OfFile(t.path()).has_value());  // a folder
}

}  // namespace
