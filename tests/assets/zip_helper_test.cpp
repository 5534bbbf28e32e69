// Zip round trips on real archives and the DES string cipher.
#include "assets/zip_helper.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "assets/file_util.h"
#include "assets/test_util.h"
#include "engine/core/debug.h"
#include "util/md5.h"

using assets::ZipError;
using assets::ZipHelper;
using assets_test::TempDir;

namespace {

// Gives the entry names in the archive's own order. An archive that does not open gives an empty
// list, so the caller's comparison fails instead of the test crashing on a null handle.
std::vector<std::string> EntryNames(const std::string& zipPath) {
  int err = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
  std::vector<std::string> out;
  if (!za) return out;
  // The names are copied into strings here because libzip's pointers belong to the open archive
  // and die with it at zip_discard.
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) out.push_back(zip_get_name(za, i, 0));
  zip_discard(za);
  return out;
}

// An archive with the given raw entry names, written by libzip directly.
void WriteRawArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  // libzip neither copies nor frees these buffers (last argument 0) and reads them only in
  // zip_close. The loop must therefore bind by reference to the caller's strings; a copy per
  // iteration would be gone before it is read.
  for (const auto& [n, c] : entries) {
    zip_source_t* s = zip_source_buffer(za, c.data(), c.size(), 0);
    zip_file_add(za, n.c_str(), s, 0);
  }
  zip_close(za);
}

}  // namespace

// Packing stores "sub/deeper/b.bin" under a name with backslashes, and unpacking must turn those
// back into folders. Three files give exactly three entries, so the empty folder adds none and
// does not come back.
TEST(ZipHelperTest, FolderTreeRoundTripsWithBackslashEntriesAndNoEmptyFolders) {
  TempDir src, dst, out;
  src.Write("a.txt", "alpha");
  // The length is given because the text starts with a NUL: 3 control bytes and 6 letters make 9.
  // Without it the string would be empty.
  src.Write("sub/deeper/b.bin", std::string("\0\1\2binary", 9));
  src.Write("sub/c.txt", "");
  std::filesystem::create_directories(src.path() / "empty");
  ZipHelper::ZipFileDirectory(src.str(), out.str("tree.zip"));
  auto names = EntryNames(out.str("tree.zip"));
  EXPECT_NE(std::find(names.begin(), names.end(), "sub\\deeper\\b.bin"), names.end());
  EXPECT_EQ(names.size(), 3u);
  ZipHelper::UnZip(out.str("tree.zip"), dst.str(), true);
  EXPECT_EQ(dst.Read("a.txt"), "alpha");
  EXPECT_EQ(dst.Read("sub/deeper/b.bin"), std::string("\0\1\2binary", 9));
  // This file has no content to compare, so its presence is what shows that an entry of zero bytes
  // is still written out.
  EXPECT_TRUE(std::filesystem::exists(dst.path() / "sub/c.txt"));
  EXPECT_FALSE(std::filesystem::exists(dst.path() / "empty"));
}

// Unpacking does not undo the XOR, so the files read back show the changed bytes: with key 0xff,
// 0x0f becomes 0xf0 and 0x00 becomes 0xff. Key 0x7f00ff gives the same result, since its low byte
// is also 0xff.
TEST(ZipHelperTest, ZipFilesAppliesTheLowByteXorAndReportsProgress) {
  TempDir t;
  t.Write("one/x.dat", std::string("\x00\x0f\xf0\xff", 4));
  t.Write("two/y.dat", "y");
  struct Case {
    std::int32_t key;
    std::string expected;
  } cases[] = {{0, std::string("\x00\x0f\xf0\xff", 4)},
               {0xff, std::string("\xff\xf0\x0f\x00", 4)},
               {0x7f00ff, std::string("\xff\xf0\x0f\x00", 4)}};  // only the low 8 bits matter
  for (const auto& c : cases) {
    std::vector<int> progress;
    ZipHelper::ZipFiles({t.str("one/x.dat"), t.str("two/y.dat")}, t.str("flat.zip"),
                        [&](std::int32_t n) { progress.push_back(n); }, c.key);
    // The callback gets a running count that starts at 1, once per file packed.
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));
    // Each pass writes to the same flat.zip, so exactly two names also shows that the earlier
    // archive is replaced and not added to.
    EXPECT_EQ(EntryNames(t.str("flat.zip")), (std::vector<std::string>{"x.dat", "y.dat"}));
    TempDir d;
    ZipHelper::UnZip(t.str("flat.zip"), d.str(), true);
    EXPECT_EQ(d.Read("x.dat"), c.expected) << c.key;
  }
}

// Only a backslash counts as a separator when the entry is named. A path with forward slashes is
// stored whole, folders included, while one ending in "a\b\c.txt" is stored as "c.txt".
TEST(ZipHelperTest, ZipFileNamesTheEntryAfterTheLastBackslashOnly) {
  TempDir t;
  t.Write("a/b/c.txt", "c");
  std::string slashed = t.str("a/b/c.txt");
  ZipHelper::ZipFile(slashed, t.str("one.zip"));
  EXPECT_EQ(EntryNames(t.str("one.zip")), std::vector<std::string>{slashed});
  t.Write("a\\b\\c.txt", "c2");  // a file whose name holds backslashes
  ZipHelper::ZipFile(t.str("a\\b\\c.txt"), t.str("two.zip"), 9, 4096);
  EXPECT_EQ(EntryNames(t.str("two.zip")), std::vector<std::string>{"c.txt"});
  try {
    ZipHelper::ZipFile(t.str("nope.txt"), t.str("x.zip"));
    // Reached only if the missing source file raised nothing; the handler below then compares the
    // whole message, path included.
    FAIL();
  } catch (const ZipError& e) {
    EXPECT_EQ(std::string(e.what()), "指定要压缩的文件: " + t.str("nope.txt") + " 不存在!");
  }
}

TEST(ZipHelperTest, UnzipKeepsExistingFilesWithoutOverwriteAndUnpacksIntoTheWorkingFolder) {
  TempDir src, dst;
  src.Write("k.txt", "new");
  src.Write("m.txt", "missing before");
  // The archive is put beside the source folder, not in it, so it cannot become one of the files
  // being packed. It lies outside both temporary folders, which is why the test removes it by hand
  // at its end.
  ZipHelper::ZipFileDirectory(src.str(), src.str("../zq_keep.zip"));
  dst.Write("k.txt", "old");
  ZipHelper::UnZip(src.str("../zq_keep.zip"), dst.str(), false);
  EXPECT_EQ(dst.Read("k.txt"), "old");
  EXPECT_EQ(dst.Read("m.txt"), "missing before");
  ZipHelper::UnZip(src.str("../zq_keep.zip"), dst.str(), true);
  EXPECT_EQ(dst.Read("k.txt"), "new");

  TempDir cwd;
  // The working folder belongs to the whole process. It is saved here and put back right after the
  // unpack, before the temporary folder goes away and before other tests resolve relative paths.
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(cwd.path());
  auto bytes = assets::ReadFileBytes(src.str("../zq_keep.zip"));
  // An empty target means the current folder, so m.txt must turn up in cwd.
  ZipHelper::UnZipBytes(*bytes, "", true);
  std::filesystem::current_path(before);
  EXPECT_EQ(cwd.Read("m.txt"), "missing before");
  std::filesystem::remove(src.str("../zq_keep.zip"));
}

// Six entries, of which only "ok/fine.txt" stays inside. "ok/../../up.txt" enters ok, returns to
// the target and then climbs one above it, so looking at the first part of a name is not enough.
// Backslashes and a drive prefix count as well.
TEST(ZipHelperTest, UnzipSkipsAndLogsEntriesThatWouldLeaveTheTargetFolder) {
  TempDir t;
  std::filesystem::create_directories(t.path() / "target");
  WriteRawArchive(t.str("evil.zip"), {{"../escape.txt", "x"},
                                      {"..\\win.txt", "x"},
                                      {"/abs.txt", "x"},
                                      {"C:\\drive.txt", "x"},
                                      {"ok/fine.txt", "fine"},
                                      {"ok/../../up.txt", "x"}});
  engine::LogCapture log;
  ZipHelper::UnZip(t.str("evil.zip"), t.str("target"), true);
  EXPECT_EQ(t.Read("target/ok/fine.txt"), "fine");
  EXPECT_FALSE(std::filesystem::exists(t.path() / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(t.path() / "win.txt"));
  EXPECT_FALSE(std::filesystem::exists(t.path() / "up.txt"));
  EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
  // One error line for each refused entry. The good entry comes after four refused ones, so a
  // refusal skips that entry and does not end the unpack.
  EXPECT_EQ(log.Count(engine::LogType::Error), 5u);
  EXPECT_TRUE(log.Contains("[UnZip]skip entry outside the target folder:../escape.txt"));
}

// Two kinds of link are treated differently. An entry that would pass through a linked folder is
// skipped, whichever slash it uses; an entry whose own name is a link replaces that link with a
// regular file.
TEST(ZipHelperTest, UnzipNeverFollowsALinkBelowTheTargetFolder) {
  namespace fs = std::filesystem;
  TempDir t;
  fs::create_directories(t.path() / "target");
  fs::create_directories(t.path() / "outside");
  t.Write("outside/keep.txt", "untouched");
  // Links already inside the target: a folder link and a file link, both pointing out.
  fs::create_directory_symlink(t.path() / "outside", t.path() / "target" / "link");
  fs::create_symlink(t.path() / "outside" / "keep.txt", t.path() / "target" / "file.txt");
  WriteRawArchive(t.str("links.zip"), {{"link/x", "escaped"},
                                       {"link/keep.txt", "overwritten"},
                                       {"link\\y", "escaped"},
                                       {"file.txt", "replaces the link itself"},
                                       {"ok/fine.txt", "fine"}});
  engine::LogCapture log;
  ZipHelper::UnZip(t.str("links.zip"), t.str("target"), true);
  EXPECT_FALSE(fs::exists(t.path() / "outside" / "x"));
  EXPECT_FALSE(fs::exists(t.path() / "outside" / "y"));
  EXPECT_EQ(t.Read("outside/keep.txt"), "untouched");
  // Reading file.txt back would give the new text even if it had been written through the link.
  // This check and the untouched outside file are what rule that out.
  EXPECT_FALSE(fs::is_symlink(t.path() / "target" / "file.txt"));
  EXPECT_EQ(t.Read("target/file.txt"), "replaces the link itself");
  EXPECT_EQ(t.Read("target/ok/fine.txt"), "fine");
  // The three entries under "link" are the ones refused; replacing file.txt logs no error.
  EXPECT_EQ(log.Count(engine::LogType::Error), 3u);
  EXPECT_TRUE(log.Contains("[UnZip]skip entry whose folder is a link or cannot be made:link/x"));
}

TEST(ZipHelperTest, UnzipStreamsToDiskAndStopsAtTheTotalSizeLimit) {
  namespace fs = std::filesystem;
  TempDir t;
  // 16 MiB is 16777216 bytes, four times the 4 MiB limit set below, yet it packs to under 100 KiB.
  // The limit thus has to act on unpacked bytes, as the archive's own size gives no hint.
  const std::string big(16u << 20, '\0');  // 16 MiB of zeros: a few KiB packed
  WriteRawArchive(t.str("big.zip"), {{"small.txt", "small"}, {"big.bin", big}, {"after.txt", "after"}});
  ASSERT_LT(fs::file_size(t.str("big.zip")), 100u * 1024);
  // The limit is shared by the whole process, so the old value is kept to be restored, and the
  // check below relies on no earlier test having left it changed.
  const std::uint64_t before = ZipHelper::MaxUnpackedBytes();
  EXPECT_EQ(before, ZipHelper::kDefaultMaxUnpackedBytes);

  ZipHelper::SetMaxUnpackedBytes(4u << 20);
  // Entries finished before the limit is hit stay on disk, the one that hits it is removed, and
  // later ones are not begun.
  EXPECT_THROW(ZipHelper::UnZip(t.str("big.zip"), t.str("limited"), true), ZipError);
  EXPECT_EQ(t.Read("limited/small.txt"), "small");
  EXPECT_FALSE(fs::exists(t.path() / "limited" / "big.bin"));  // nothing half-written
  EXPECT_FALSE(fs::exists(t.path() / "limited" / "after.txt"));
  // Listing the folder also catches a partial file left under some other name, which the checks by
  // name would miss.
  for (const auto& e : fs::directory_iterator(t.path() / "limited"))
    EXPECT_EQ(e.path().filename(), "small.txt") << "left behind: " << e.path();

  ZipHelper::SetMaxUnpackedBytes(before);
  // The same archive unpacks whole under the restored limit, so the error above came from the
  // limit and not from the archive.
  ZipHelper::UnZip(t.str("big.zip"), t.str("whole"), true);
  EXPECT_EQ(fs::file_size(t.path() / "whole" / "big.bin"), big.size());
  EXPECT_EQ(t.Read("whole/after.txt"), "after");
}

// The first input has a local header's signature but no directory behind it; the second does not
// even have that. Both the path and the in-memory form must raise.
TEST(ZipHelperTest, DamagedArchiveRaisesAnError) {
  TempDir t;
  t.Write("bad.zip", "PK\x03\x04 this is not really a zip");
  EXPECT_THROW(ZipHelper::UnZip(t.str("bad.zip"), t.str("o"), true), ZipError);
  EXPECT_THROW(ZipHelper::UnZipBytes("garbage", t.str("o"), true), ZipError);
}

// One entry read out of an archive into memory, by its exact name.
TEST(ZipHelperTest, OneEntryIsReadByItsNameWithinItsLimit) {
  // The limit is inclusive: 300 bytes pass at 300 and raise at 299. An absent entry gives nullopt,
  // which callers can tell from an empty entry's empty string, while an archive that is damaged or
  // absent raises.
  TempDir t;
  WriteRawArchive(t.str("a.zip"), {{"first", "one"}, {"lua_config_client", std::string(300, 'c')}, {"empty", ""}});
  EXPECT_EQ(ZipHelper::ReadEntry(t.str("a.zip"), "lua_config_client", 300), std::string(300, 'c'));
  EXPECT_EQ(ZipHelper::ReadEntry(t.str("a.zip"), "empty", 300), std::string());
  EXPECT_EQ(ZipHelper::ReadEntry(t.str("a.zip"), "missing", 300), std::nullopt);
  // Names are matched with their case, so "FIRST" does not find "first".
  EXPECT_EQ(ZipHelper::ReadEntry(t.str("a.zip"), "FIRST", 300), std::nullopt);
  EXPECT_THROW(ZipHelper::ReadEntry(t.str("a.zip"), "lua_config_client", 299), ZipError);
  t.Write("bad.zip", "PK\x03\x04 this is not really a zip");
  EXPECT_THROW(ZipHelper::ReadEntry(t.str("bad.zip"), "first", 300), ZipError);
  EXPECT_THROW(ZipHelper::ReadEntry(t.str("none.zip"), "first", 300), ZipError);
}

// An entry whose bytes no longer match the CRC the archive records for it is
// damaged, however the damage came: its bytes are never handed out as good.
// A stored entry damaged at its first or its last byte, a deflated one whose
// recorded CRC (in its local and its central header) is damaged.
TEST(ZipHelperTest, AnEntryThatFailsItsCrcIsNeverHandedOut) {
  const std::string text = "version 1.0.0.1 of the client, as the package carries it";
  enum class Damage { FirstByte, LastByte, RecordedCrc };
  struct Case {
    const char* what;
    zip_int32_t method;
    Damage damage;
  } cases[] = {{"stored, first byte", ZIP_CM_STORE, Damage::FirstByte},
               {"stored, last byte", ZIP_CM_STORE, Damage::LastByte},
               {"deflated, recorded CRC", ZIP_CM_DEFLATE, Damage::RecordedCrc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    int err = 0;
    zip_t* za = zip_open(t.str("a.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    const zip_int64_t idx = zip_file_add(za, "lua_config_client", zip_source_buffer(za, text.data(), text.size(), 0), 0);
    ASSERT_GE(idx, 0);
    // The stored method keeps the text verbatim in the archive, which lets the search below find
    // the byte to damage. Deflated bytes would not contain it, so that case damages the recorded
    // CRC instead.
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), c.method, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
    // A good read first shows that the later error comes from the flipped bit alone.
    ASSERT_EQ(ZipHelper::ReadEntry(t.str("a.zip"), "lua_config_client", 300), text);
    std::string bytes = t.Read("a.zip");
    std::vector<std::size_t> at;
    if (c.damage == Damage::RecordedCrc) {
      // The CRC lies 14 bytes into the local header, 16 into the central one.
      const std::size_t local = bytes.find("PK\x03\x04"), central = bytes.find("PK\x01\x02");
      ASSERT_NE(local, std::string::npos);
      ASSERT_NE(central, std::string::npos);
      at = {local + 14, central + 16};
    } else {
      const std::size_t data = bytes.find(text);
      ASSERT_NE(data, std::string::npos);
      at = {c.damage == Damage::FirstByte ? data : data + text.size() - 1};
    }
    // Flipping the lowest bit changes the byte whatever its value, and leaves every size and
    // offset in the archive as it was.
    for (std::size_t i : at) bytes[i] = static_cast<char>(bytes[i] ^ 0x01);
    t.Write("a.zip", bytes);
    try {
      const std::optional<std::string> got = ZipHelper::ReadEntry(t.str("a.zip"), "lua_config_client", 300);
      // This failure does not end the test, so the remaining kinds of damage are still tried.
      ADD_FAILURE() << "the damaged entry was handed out: " << got.value_or("<none>");
    } catch (const ZipError& e) {
      EXPECT_NE(std::string(e.what()).find("lua_config_client"), std::string::npos) << e.what();
    }
  }
}

TEST(StringCipherTest, DesKnownAnswerVector) {
  // The classic CBC example: key 0123456789abcdef, IV 1234567890abcdef.
  const std::string key("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
  const std::string iv("\x12\x34\x56\x78\x90\xab\xcd\xef", 8);
  const std::string plain = "Now is the time for all ";
  const std::string expected(
      "\xe5\xc7\xcd\xde\x87\x2b\xf2\x7c\x43\xe9\x34\x00\x8c\x38\x9c\x0f\x68\x37\x88\x49\x9a\x7c\x05\xf6", 24);
  std::string c = ZipHelper::DesCbcEncrypt(key, iv, plain);
  // The 24 bytes of text fill three blocks exactly, so padding adds a fourth: 32 bytes. The known
  // vector covers only the first 24, hence the comparison of a prefix.
  ASSERT_EQ(c.size(), 32u);  // a whole padding block follows 24 bytes
  EXPECT_EQ(c.substr(0, 24), expected);
  EXPECT_EQ(ZipHelper::DesCbcDecrypt(key, iv, c), plain);
}

// Padding adds 1 to 8 bytes, so the size is 8 * (n / 8 + 1): 0 and 3 bytes give 8, 8 bytes give
// 16, 100 bytes give 104. For the non-ASCII text n counts bytes, not characters.
TEST(StringCipherTest, RoundTripsTextsAndSizesTheCipherTextByBlocks) {
  for (std::string text : {std::string(""), std::string("abc"), std::string("12345678"),
                           std::string("你好，世界 — ünïcode"), std::string(100, 'z')}) {
    std::string enc = ZipHelper::EncryptString(text);
    EXPECT_EQ(ZipHelper::Base64Decode(enc).size(), 8 * (text.size() / 8 + 1)) << text;
    EXPECT_EQ(ZipHelper::DecryptString(enc), text);
  }
}

TEST(StringCipherTest, KeyAndIvAreSettingsAndBadInputRaises) {
  std::string a = ZipHelper::EncryptString("secret");
  std::string oldKey = ZipHelper::KeyText();
  // The key is set as Base64 text, here of 8 bytes, the length of a DES key. It is shared by later
  // calls, so the old one must be restored below.
  ZipHelper::SetKeyText(ZipHelper::Base64Encode("otherkey"));
  EXPECT_NE(ZipHelper::EncryptString("secret"), a);
  // A wrong key is noticed only through the padding, and by chance about one wrong key in 256
  // leaves padding that looks valid. Changing "otherkey" or "secret" could therefore make this
  // line stop raising.
  EXPECT_THROW(ZipHelper::DecryptString(a), ZipError);  // wrong key: padding does not check out
  ZipHelper::SetKeyText(oldKey);
  EXPECT_EQ(ZipHelper::DecryptString(a), "secret");
  EXPECT_THROW(ZipHelper::DecryptString("not base64!"), ZipError);
  EXPECT_THROW(ZipHelper::DecryptString("AAAA"), ZipError);  // 3 bytes: not whole blocks
}

TEST(Md5Test, DigestTextAndFile) {
  // Despite its name the function hashes the text it is given: "abc" yields the digest of those
  // three letters, not of a file called abc.
  EXPECT_EQ(ZipHelper::GetMD5HashFromFile(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(ZipHelper::GetMD5HashFromFile("abc"), "900150983cd24fb0d6963f7d28e17f72");
  TempDir t;
  t.Write("big.bin", std::string(3 << 20, 'a'));
  // The digest of a 3 MiB file must equal that of the same bytes hashed from memory; a file that
  // cannot be found gives no value.
  EXPECT_EQ(*util::Md5OfFile(t.str("big.bin")), util::Md5Hex(std::string(3 << 20, 'a')));
  EXPECT_FALSE(util::Md5OfFile(t.str("none")).has_value());
}

// A name is refused when it is empty, absolute, or holds a backslash, a drive prefix, or a "." or
// ".." part anywhere, even "a/./b", which would stay inside. A doubled slash is accepted.
TEST(SafeNameTest, Table) {
  struct {
    const char* name;
    bool safe;
  } cases[] = {{"a.kyrel3d", true}, {"ui/login.big", true}, {"", false},      {"/etc/passwd", false},
               {"../x", false},     {"a/../../x", false},   {"a\\b", false},  {"C:x", false},
               {"c:/x", false},     {"a/./b", false},       {"a//b", true}};
  for (const auto& c : cases) EXPECT_EQ(assets::IsSafeRelativeName(c.name), c.safe) << c.name;
}
