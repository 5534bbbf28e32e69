// Files the booted client reads whole from its folders, each within a bound
// of its own: a file far larger than any real one (a damaged or planted
// file, a sparse one of a gigabyte) is refused with an error line naming it
// and its bound, no more of it than the bound is read, and the client goes on
// as it does when such a file cannot be read at all; a file of a real size
// reads as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client_test_support.h"
#include "config/language_service.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// `head` first, then blanks (or, sparse, zero bytes) up to `size` bytes.
void WriteFile(const fs::path& p, const std::string& head, std::uint64_t size, bool sparse) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << head;
  if (!sparse && size > head.size()) out << std::string(static_cast<std::size_t>(size - head.size()), ' ');
  out.close();
  if (sparse) fs::resize_file(p, size);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string kPrefs = R"({"format":1,"entries":{"Planted":{"type":"string","value":"kept"}}})";

// Where a file sits: the player's persistent folder, or the client's data
// folder (a copy of the shipped one made of links, the file itself planted).
enum class Folder { Persistent, Data };
// What shows that the file was read.
enum class Kind { Prefs, Texts };

struct Case {
  const char* name;
  Kind kind;
  Folder folder;
  const char* file;  // relative to its folder
  std::string head;  // the file's first bytes (a real file of its kind)
  std::uint64_t size;
  bool sparse;
  std::uint64_t bound;
  const char* what;  // what the error line says the bound is of
};

// A folder of links to `from`'s entries, with real folders on the way to
// `rel`, which is left for the caller to write.
void MirrorWith(const fs::path& from, const fs::path& to, const fs::path& rel) {
  fs::create_directories(to);
  const std::string first = rel.begin()->string();
  for (const auto& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (name != first) {
      fs::create_directory_symlink(e.path(), to / name);
    } else if (std::next(rel.begin()) != rel.end()) {
      MirrorWith(e.path(), to / name, rel.lexically_relative(first));
    }
  }
}

class FileReadBounds : public client_test::BootedClient {
 protected:
  fs::path PrefsFile() { return persist.path() / "p" / "prefs.json"; }
  static lua::State* Lua() {
    auto* lm = script::LuaManager::Find();
    return lm ? lm->state() : nullptr;
  }
  // The fixture's boot on a data folder of the test's choosing; false, with
  // the client's error, when the client refuses to start.
  bool BootOn(const std::string& dataDir, std::string& error) {
    client::BootSettings st;
    st.dataDir = dataDir;
    st.persistentDir = persist.str("p");
    st.bundleDir = std::string(ZQ_BINARY_DIR) + "/data";
    st.resourceUpdate = false;
    if (!client::ApplySettings(st, error)) return false;
    client::WireLayers();
    client::StartGame();
    EXPECT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);
    EXPECT_TRUE(core::GameManager::initialize);
    return true;
  }
};

TEST_F(FileReadBounds, AFileReadWholePastItsBoundIsRefusedNamingTheBoundAndOneOfARealSizeReads) {
  const fs::path shipped = fs::path(ZQ_SOURCE_DIR) / "data";
  const std::uint64_t prefsBound = 32 * kMiB;
  const char* prefsWhat = "a preferences file";
  const char* kHints = "config/string/StringConfig_Hint.json";
  const std::string hints = ReadAll(shipped / kHints);
  const std::uint64_t tableBound = 64 * kMiB;
  const char* tableWhat = "a table of the configuration";
  const Case cases[] = {
      // The player's preferences: refused, the file is moved aside as a
      // damaged one is and the client starts on empty preferences.
      {"prefs, real", Kind::Prefs, Folder::Persistent, "prefs.json", kPrefs, kPrefs.size(), false, prefsBound, prefsWhat},
      {"prefs, at the bound", Kind::Prefs, Folder::Persistent, "prefs.json", kPrefs, prefsBound, false, prefsBound,
       prefsWhat},
      {"prefs, a byte past it", Kind::Prefs, Folder::Persistent, "prefs.json", kPrefs, prefsBound + 1, true, prefsBound,
       prefsWhat},
      {"prefs, a sparse gigabyte", Kind::Prefs, Folder::Persistent, "prefs.json", kPrefs, kGiB, true, prefsBound,
       prefsWhat},
      // A table of texts from the data folder, read before the texts' bundle
      // is in: refused, it reads as a missing table does.
      {"text table, real", Kind::Texts, Folder::Data, kHints, hints, hints.size(), false, tableBound, tableWhat},
      {"text table, at the bound", Kind::Texts, Folder::Data, kHints, hints, tableBound, false, tableBound, tableWhat},
      {"text table, a byte past it", Kind::Texts, Folder::Data, kHints, hints, tableBound + 1, true, tableBound,
       tableWhat},
      {"text table, a sparse gigabyte", Kind::Texts, Folder::Data, kHints, hints, kGiB, true, tableBound, tableWhat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProcess();
    fs::remove_all(persist.path() / "p");
    fs::remove_all(persist.path() / "d");
    std::string dataDir = shipped.string();
    fs::path file = persist.path() / "p" / c.file;
    if (c.folder == Folder::Data) {
      MirrorWith(shipped, persist.path() / "d", c.file);
      dataDir = (persist.path() / "d").string();
      file = persist.path() / "d" / c.file;
    }
    WriteFile(file, c.head, c.size, c.sparse);
    const bool refused = c.size > c.bound;
    const std::string message = "is larger than " + std::to_string(c.bound) + " bytes, the most " + c.what + " may hold";
    engine::LogCapture log;
    std::string error;
    const bool booted = BootOn(dataDir, error);
    EXPECT_TRUE(booted) << error;
    EXPECT_EQ(log.Contains(engine::LogType::Error, message) || error.find(message) != std::string::npos, refused)
        << error;
    if (!booted) continue;
    switch (c.kind) {
      case Kind::Prefs:
        EXPECT_EQ(engine::PlayerPrefs::GetString("Planted"), refused ? "" : "kept");
        // A refused file is kept aside whole, as a damaged one is.
        EXPECT_EQ(fs::exists(file.string() + ".corrupt"), refused);
        if (refused) {
          std::error_code ec;
          EXPECT_EQ(fs::file_size(file.string() + ".corrupt", ec), c.size) << ec.message();
        }
        break;
      case Kind::Texts:
        // (The texts come in again from their bundle once it is loaded.)
        EXPECT_TRUE(config::LanguageService::Instance().GetFromFile(config::TextType::HINT, 1).has_value());
        EXPECT_EQ(log.Contains(engine::LogType::Error, "Localization Files Not Found :string/StringConfig_Hint"),
                  refused);
        break;
    }
  }
}

// The client never writes a preferences file its next start would refuse:
// a save past the bound is refused, logged, and the file keeps its last save.
TEST_F(FileReadBounds, PreferencesPastTheBoundAreNotSavedAndTheFileKeepsItsLastSave) {
  WriteFile(PrefsFile(), kPrefs, kPrefs.size(), false);
  engine::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_EQ(engine::PlayerPrefs::GetString("Planted"), "kept");
  lua::State* lua = Lua();
  ASSERT_NE(lua, nullptr);
  // Five values of 7 MiB each, every one within what a script may store.
  ASSERT_TRUE(lua->DoString("local big = string.rep('x', 7 * 1024 * 1024)\n"
                            "for i = 1, 5 do TypedPrefs.Set('Big' .. i, big) end",
                            "test"));
  ASSERT_EQ(engine::Engine::Get().Run(5, 1.0f / 60.0f), 0);
  engine::PlayerPrefs::Save();
  ASSERT_EQ(engine::Engine::Get().Run(5, 1.0f / 60.0f), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "PlayerPrefs: saving failed"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "more than 33554432 bytes, the most a preferences file may hold"));
  // The values stay for the run; the next start finds the last save.
  EXPECT_EQ(engine::PlayerPrefs::GetString("Big1").size(), 7 * kMiB + 2);
  ResetProcess();
  ASSERT_NO_FATAL_FAILURE(Boot());
  EXPECT_EQ(engine::PlayerPrefs::GetString("Planted"), "kept");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Big1"));
}

}  // namespace
