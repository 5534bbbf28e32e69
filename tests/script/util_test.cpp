// The file-system and text half of the utility library: versions, duration
// texts, digests, the byte transform and the small file functions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "script/util.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "util/config/encrypt_key_config.h"

namespace fs = std::filesystem;
using script::Util;

namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int parts;
  int expected;
};

TEST(UtilVersion, ComparesTheFirstPartsAsNumbers) {
  const VersionCase cases[] = {
      {"1.2", "1.2", 3, 0},          // both run out of parts together
      {"1.2", "1.2.0", 3, -1},       // fewer parts is older
      {"1.2.0", "1.2", 3, 1},
      {"1.10.0", "1.9.9", 3, 1},     // numbers, not text
      {"2.0.0", "1.99.99", 1, 1},
      {"1.5.0", "1.4.0", 1, 0},      // only the first part counts
      {"1.2.3.9", "1.2.3.1", 3, 0},  // a fourth part is ignored
      {"1.2.3", "1.2.4", 3, -1},
      {"0.0.1", "0.0.1", 3, 0},
      {"1.0.0", "1.0.0", 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::VersionCompare(c.a, c.b, c.parts), c.expected) << c.a << " vs " << c.b << " over " << c.parts;
}

TEST(UtilVersion, MalformedPartIsAFormatError) {
  EXPECT_THROW(Util::VersionCompare("1..2", "1.0.2", 3), std::invalid_argument);
  EXPECT_THROW(Util::VersionCompare("1.a.2", "1.0.2", 3), std::invalid_argument);
  // A malformed part beyond the compared ones is never read.
  EXPECT_EQ(Util::VersionCompare("1.2.x", "1.2.y", 2), 0);
}

TEST(UtilTime, DurationTextShowsTheTwoLargestUnits) {
  const std::pair<int, const char*> cases[] = {
      {59, "59S"},        {60, "01M00S"},      {3599, "59M59S"},    {3600, "01H00M"},
      {86399, "23H59M"},  {90061, "01D01H"},   {100 * 86400, "100D00H"}, {1, "01S"},
      {0, "00:00:00"},    {-5, "-00:00:05"},   {-90061, "-1.01:01:01"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(Util::ConvertSecondToString(secs, false), text) << secs;
}

TEST(UtilTime, LocalisedUnitsComeFromTheTextSource) {
  Util::SetLocalisedTextSource([](int id) { return "<" + std::to_string(id) + ">"; });
  EXPECT_EQ(Util::ConvertSecondToString(90061, true), "01<19>01<18>");
  EXPECT_EQ(Util::ConvertSecondToString(61, true), "01<17>01<16>");
  Util::SetLocalisedTextSource({});
}

TEST(UtilTime, TimeOfDayFormat) {
  EXPECT_EQ(Util::ConvertSecondToFormatString("{0:HH:mm:ss}", 3725), "01:02:05");
  EXPECT_EQ(Util::ConvertSecondToFormatString("{0:HH:mm:ss}", 86400), "00:00:00");  // midnight again
  EXPECT_EQ(Util::ConvertSecondToFormatString("{0:HH:mm:ss}", 0), "00:00:00");
  EXPECT_EQ(Util::ConvertSecondToFormatString("at {0:H}h{0:mm}", 7 * 3600 + 5 * 60), "at 7h05");
  EXPECT_THROW(Util::ConvertSecondToFormatString("{0:HH}", -1), std::invalid_argument);
}

TEST(UtilDigest, Md5OfTextAndFile) {
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  const fs::path dir = fs::temp_directory_path() / "zq_util_md5";
  fs::create_directories(dir);
  const fs::path f = dir / "a.bin";
  std::ofstream(f, std::ios::binary) << "abc";
  std::int64_t size = -1;
  EXPECT_EQ(Util::md5file(f.string(), &size), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(size, 3);
  try {
    Util::md5file((dir / "missing").string());
    FAIL() << "no error for a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
  }
  fs::remove_all(dir);
}

TEST(UtilDigest, EncryptBuffUsesTheLowByteAndIsItsOwnInverse) {
  const std::vector<std::uint8_t> in{0x00, 0x0f, 0xf0, 0xff, 0x5a};
  EXPECT_EQ(Util::EncryptBuff(in, 0x100), in);  // low 8 bits zero: a copy
  auto inverted = Util::EncryptBuff(in, 0x7ff);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(inverted[i], static_cast<std::uint8_t>(~in[i]));
  EXPECT_EQ(Util::EncryptBuff(Util::EncryptBuff(in, 0x3c), 0x3c), in);
  EXPECT_EQ(Util::EncryptBuff(in, 0x13c), Util::EncryptBuff(in, 0x3c));
}

// The key is the encrypt-key configuration's: the asset's number derived
// as (n rem 10000) + (n quot 10000) * 104729. A text that is no number is an
// error each time it is read, never a key of 0 kept for the process, so the
// mended asset is read at the next call.
TEST(UtilDigest, EncryptKeyIsTheConfigurationsAndAnUnreadableAssetIsNeverKeptAsZero) {
  engine::ResetWorld();
  const fs::path dir = fs::temp_directory_path() / ("zq_util_key_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Resources");
  engine::Application::SetDataPath(dir.string());
  auto asset = [&](const char* text) {
    std::ofstream(dir / "Resources" / "encrypt_key.txt", std::ios::trunc) << text;
    engine::Resources::ClearCache();
  };
  asset("12 345");
  EXPECT_THROW(Util::GetEncryptKey(), std::runtime_error);
  EXPECT_THROW(Util::GetEncryptKey(), std::runtime_error);
  asset(" 12345\n");
  EXPECT_EQ(Util::GetEncryptKey(), 2345 + 104729);
  EXPECT_EQ(Util::GetEncryptKey(), util::EncryptKeyConfig::Instance().GetKey());
  engine::ResetWorld();
  fs::remove_all(dir);
}

TEST(UtilFiles, ExtensionAndTextAndFolderCleanup) {
  EXPECT_EQ(Util::GetFileExtName("archive.tar.gz"), "gz");
  EXPECT_EQ(Util::GetFileExtName("noext"), "");
  EXPECT_EQ(Util::GetFileExtName("dir.v2/file"), "v2/file");  // only the last point counts

  const fs::path dir = fs::temp_directory_path() / "zq_util_files";
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.txt") << "\xEF\xBB\xBFhello";
  std::ofstream(dir / "b") << "x";
  std::ofstream(dir / "sub" / "keep.txt") << "y";
  EXPECT_EQ(Util::GetFileText((dir / "a.txt").string()), "hello");  // BOM dropped
  {
    std::ofstream u16(dir / "u16.txt", std::ios::binary);
    const unsigned char bytes[] = {0xFF, 0xFE, 'h', 0, 'i', 0};
    u16.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  EXPECT_EQ(Util::GetFileText((dir / "u16.txt").string()), "hi");
  EXPECT_THROW(Util::GetFileText((dir / "missing.txt").string()), std::runtime_error);

  Util::CheckAndDeleteAllFilesInDir(dir.string());
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_FALSE(fs::exists(dir / "b"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "keep.txt"));  // sub-folders stay
  Util::CheckAndDeleteAllFilesInDir((dir / "nowhere").string());  // no folder: nothing
  fs::remove_all(dir);
}

TEST(UtilFiles, ListToJsonFileWritesTheArray) {
  const fs::path f = fs::temp_directory_path() / "zq_list.json";
  Util::ListToJsonFile(std::vector<int>{1, 2}, f.string());
  std::ifstream in(f);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::array({1, 2}));
  EXPECT_EQ(text.front(), ' ');  // the character before "[" is kept
  fs::remove(f);
}

// A list the disk has no room for: the write fails as a failure, the file
// already there keeps its list whole, and nothing is left beside it that a
// second write of the same file would share.
TEST(UtilFiles, ListToJsonFileThatTheDiskCannotTakeKeepsTheFileAndLeavesNothing) {
  test_support::TempDir dir("zq_list_full_");
  const fs::path f = dir.path() / "list.json";
  Util::ListToJsonFile(std::vector<int>{1, 2}, f.string());
  auto read = [&f] {
    std::ifstream in(f);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string before = read();
  auto names = [&dir] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    return out;
  };
  {
    const test_support::FileSizeLimit disk(1000);
    EXPECT_THROW(Util::ListToJsonFile(std::vector<int>(2000, 7), f.string()), std::runtime_error);
  }
  EXPECT_EQ(read(), before);
  EXPECT_EQ(names(), std::vector<std::string>{"list.json"});
  // The next write that fits replaces the list.
  Util::ListToJsonFile(std::vector<int>{3}, f.string());
  EXPECT_EQ(nlohmann::json::parse(read()), nlohmann::json::array({3}));
  EXPECT_EQ(names(), std::vector<std::string>{"list.json"});
}

TEST(UtilValues, ConversionsAndUid) {
  using V = script::UtilValue;
  EXPECT_EQ(Util::Int(V{2.5}), 2);   // halves to even
  EXPECT_EQ(Util::Int(V{3.5}), 4);
  EXPECT_EQ(Util::Int(V{std::string("42")}), 42);
  EXPECT_EQ(Util::Int(V{true}), 1);
  EXPECT_EQ(Util::Int(V{}), 0);
  EXPECT_THROW(Util::Int(V{std::string("4x")}), std::invalid_argument);
  EXPECT_THROW(Util::Int(V{3e10}), std::out_of_range);
  EXPECT_EQ(Util::Long(V{std::string("9007199254740993")}), 9007199254740993LL);
  EXPECT_FLOAT_EQ(Util::Float(V{1.005}), 1.0f);
  EXPECT_FLOAT_EQ(Util::Float(V{std::string("2.346")}), 2.35f);
  EXPECT_EQ(Util::Uid("item_12"), "12");
  EXPECT_EQ(Util::Uid("plain"), "plain");
  EXPECT_EQ(Util::Uid("tail_"), "");
}

TEST(UtilValues, RandomRanges) {
  Util::SetRandomSource([] { return 0.0; });
  EXPECT_EQ(Util::Random(3, 7), 3);
  EXPECT_FLOAT_EQ(Util::Random(1.0f, 2.0f), 1.0f);
  Util::SetRandomSource([] { return 0.9999999999; });
  EXPECT_EQ(Util::Random(3, 7), 6);  // max is excluded
  EXPECT_FLOAT_EQ(Util::Random(1.0f, 2.0f), 2.0f);  // max is included
  Util::SetRandomSource({});
}

TEST(UtilPaths, DataPathPerPlatform) {
  engine::Application::SetPersistentDataPath("/p");
  engine::Application::SetDataPath("/proj/Assets");
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_EQ(Util::DataPath(), "/p/zqprj/");
  engine::Application::SetPlatform(engine::RuntimePlatform::OSXEditor);
  EXPECT_EQ(Util::DataPath(), "/proj/zqprj/");
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsEditor);
  EXPECT_EQ(Util::DataPath(), "c:/zqprj/");
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_EQ(Util::AppContentPath(), "jar:file:///proj/Assets!/assets/");
  engine::Application::ResetForTests();
}

}  // namespace

#include "engine/core/engine.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace {

TEST(UtilScene, SearchPathsLayersAndComponents) {
  engine::Engine::Reset();
  using engine::GameObject;
  GameObject* root = Util::GetOrCreateObjByPath("Root/A/Deep");
  ASSERT_TRUE(root);
  EXPECT_EQ(Util::GetGameObjectNodePath(root), "Root/A/Deep");
  const auto before = GameObject::AllObjects().size();
  EXPECT_EQ(Util::GetOrCreateObjByPath("Root/A/Deep"), root);  // all exist: nothing made
  EXPECT_EQ(GameObject::AllObjects().size(), before);

  // Depth first: a grandchild under the first child wins over a later child.
  GameObject* top = GameObject::Find("Root");
  GameObject* b = GameObject::Create("Deep");
  b->transform()->SetParent(top->transform(), false);
  EXPECT_EQ(Util::FindObjectInChildren(top->transform(), "Deep"), root);
  EXPECT_EQ(Util::FindInChildren(nullptr, "Deep"), nullptr);
  EXPECT_EQ(Util::Peer(b, "A"), GameObject::Find("Root/A"));
  EXPECT_EQ(Util::Peer(top, "A"), nullptr);  // a root has no peers

  Util::SetLayer(top, 5);
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(Util::Get<engine::Button>(top, "Missing"), nullptr);
  EXPECT_EQ(Util::Get<engine::Button>(top->transform(), "Missing"), nullptr);
  auto* btn = Util::GetOrAddComponent<engine::Button>(b);
  EXPECT_EQ(Util::GetOrAddComponent<engine::Button>(b), btn);
  EXPECT_EQ(Util::Get<engine::Button>(top, "Deep"), btn);  // the direct child of that name
  Util::SetAllSubNodeComponentsState<engine::Button>(top, false);
  EXPECT_FALSE(btn->enabled());
  Util::ClearChild(top->transform());
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(top->transform()->childCount(), 0);
  engine::Engine::Reset();
}

}  // namespace
