// The script state's start-up, the preamble, the loader's refused names, and
// calls into the state by name.
#include "script/lua_manager.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "script/util.h"
#include "script_fixture.h"

namespace script_test {
namespace {

using script::LuaManager;
using script::PreambleSwitches;

// Most cases put Lua sources into files_, start the manager, push further chunks through Run and
// read the outcome back as Lua globals with S(), Num or Str. Main.lua has to be in place before
// the start, because the start runs it and then calls its Main. Each LogCapture is created just
// ahead of the steps it watches, so moving one changes which messages a check can see. Frames
// advance through Step, and a close or restart requested by a script waits for it. Cases that
// change data paths, the loose fallback or the random source put them back at their end.
TEST(LuaPreamble, EachCombinationOfSwitches) {
  // The result is compared as exact text, so the order of these lines and their spelling,
  // MULITYLANGUAGE and REIVEW included, are part of what is checked. Scripts look the globals up
  // under these very names.
  const char* head =
      "MODULE_GAMECLIENT = true\nENABLE_MULITYLANGUAGE = true\nENABLE_MULITYLANGUAGE_NEW = true\n"
      "USE_NEW_CHANNEL = true\nUSE_NEW_REIVEW_MODE = true\n";
  // gm holds the complete expected line, since that global is written in both states. pay and gift
  // only say whether an optional line is present at all.
  struct Case {
    PreambleSwitches s;
    const char* gm;
    bool pay, gift;
  } cases[] = {
      {{0, false, false}, "GM_GAMECLIENT = false\n", false, false},
      {{1, false, false}, "GM_GAMECLIENT = true\n", false, false},
      {{2, false, false}, "GM_GAMECLIENT = false\n", false, false},  // exactly 1 only
      {{0, true, false}, "GM_GAMECLIENT = false\n", true, false},
      {{0, false, true}, "GM_GAMECLIENT = false\n", false, true},
      {{1, true, true}, "GM_GAMECLIENT = true\n", true, true},
      {{1, true, false}, "GM_GAMECLIENT = true\n", true, false},
      {{-1, false, true}, "GM_GAMECLIENT = false\n", false, true},
  };
  for (const auto& c : cases) {
    // For {1, true, true} this gives the five head lines, GM_GAMECLIENT = true, INTERNAL_PAY, the
    // three fixed lines, GAMECENTER_OPEN and GAMECLIENT_WINDOWS, twelve in all. A switch that is
    // off drops its line instead of writing false.
    std::string expected = std::string(head) + c.gm + (c.pay ? "INTERNAL_PAY = true\n" : "") +
                           "GAMECLIENT_OVERSEA = true\nOVERSEA_NEW = true\nGAMECENTER_NEWCLIENTMARK = true\n" +
                           (c.gift ? "GAMECENTER_OPEN = true\n" : "") + "GAMECLIENT_WINDOWS = false\n";
    EXPECT_EQ(LuaManager::BuildPreamble(c.s), expected) << c.s.gmViewFlag << c.pay << c.gift;
  }
  // All switches off: ten lines, the sixth "GM_GAMECLIENT = false".
  std::string off = LuaManager::BuildPreamble({});
  EXPECT_EQ(std::count(off.begin(), off.end(), '\n'), 10);
}

TEST_F(ScriptFixture, StartDefinesTheGlobalsAndRunsMainOnce) {
  LuaManager::SetSwitchSource([] { return PreambleSwitches{1, false, true}; });
  // The SEEN_ copies are taken while the file itself loads, so they hold values only if the
  // preamble has run before Main.lua. The counter in Main would reach 2 if the start called it
  // twice.
  files_["Main.lua"] =
      "SEEN_PAY = INTERNAL_PAY; SEEN_GM = GM_GAMECLIENT; SEEN_GIFT = GAMECENTER_OPEN\n"
      "function Main() MAIN_RAN = (MAIN_RAN or 0) + 1 end";
  Start();
  // Nil, not false: with the pay switch off the preamble never mentions INTERNAL_PAY.
  EXPECT_TRUE(S().GetGlobal("SEEN_PAY").IsNil());
  EXPECT_TRUE(S().GetGlobal("SEEN_GM").AsBool());
  EXPECT_TRUE(S().GetGlobal("SEEN_GIFT").AsBool());
  EXPECT_TRUE(S().GetGlobal("USE_NEW_REIVEW_MODE").AsBool());
  EXPECT_EQ(Num("MAIN_RAN"), 1);
  EXPECT_TRUE(host_->GetComponent<script::LuaLooperComponent>()->running());
}

TEST_F(ScriptFixture, RefusedScriptNames) {
  // The rows show that the ending is matched without regard to case, that a trailing .lua is
  // ignored, and that the marker has to close the name: Battle_GS is refused, Battle_GSX is not.
  const std::pair<const char*, bool> names[] = {
      {"Logic/Battle_GS", true}, {"Logic/Battle_gc", true}, {"x_LS", true}, {"x_C2S", true},
      {"skill_s", true},         {"skill_S.lua", true},     {"Logic/Battle_GSX", false},
      {"Base/Game_C", false},    {"Main.lua", false},       {"plain", false},
  };
  for (const auto& [name, refused] : names) EXPECT_EQ(script::LuaLoader::IsRefusedName(name), refused) << name;

  // Both names have a source, so the failure of the first can only come from its name.
  files_["Logic/Battle_GS"] = "SERVER_CODE_RAN = true";
  files_["Logic/Battle_GSX"] = "OTHER_RAN = true";
  Start();
  engine::LogCapture log;
  EXPECT_FALSE(manager_->RunFile("Logic/Battle_GS"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "can't read Logic/Battle_GS: invalid client file"));
  EXPECT_TRUE(S().GetGlobal("SERVER_CODE_RAN").IsNil());
  log.Clear();
  // No source exists for skill_s, yet the message speaks of an invalid client file rather than a
  // missing script: the name is judged before any lookup, for require as for RunFile.
  EXPECT_FALSE(Run("require 'skill_s'"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "can't read skill_s: invalid client file"));
  EXPECT_TRUE(manager_->RunFile("Logic/Battle_GSX"));
  EXPECT_TRUE(S().GetGlobal("OTHER_RAN").AsBool());
}

// The search path names the writable data folder's "lua"; a file someone
// left there is not a script of the client's.
TEST_F(ScriptFixture, RequireReadsNoFileLeftInTheSearchPath) {
  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path persistent =
      std::filesystem::temp_directory_path() / ("zq_loose_require_" + std::to_string(::getpid()));
  // Set ahead of Start, after which the lua folder under Util::DataPath() has to be the last
  // search path.
  engine::Application::SetPersistentDataPath(persistent.string());
  files_["Bundled"] = "BUNDLED_RAN = true return 5";
  Start();
  const std::filesystem::path folder = script::Util::DataPath() + "lua";
  ASSERT_EQ(S().search_paths().back(), folder.string());
  // Three ways a stock Lua search could find a file: a plain module, a folder with init.lua, and a
  // name the bundle also holds. Each sets LOOSE_RAN, so one global tells whether any of them ran.
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "Loose.lua") << "LOOSE_RAN = true return 7";
  std::ofstream(folder / "sub" / "init.lua") << "LOOSE_RAN = true return 8";
  std::ofstream(folder / "Bundled.lua") << "LOOSE_RAN = true return 9";

  engine::LogCapture log;
  EXPECT_FALSE(Run("require 'Loose'"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no script 'Loose' from the file loader"));
  EXPECT_FALSE(Run("require 'sub'"));
  // Pointing the paths elsewhere from a script changes nothing.
  EXPECT_FALSE(Run("package.path = '" + folder.string() + "/?.lua' package.cpath = '" + folder.string() +
                   "/?.so' require 'Loose'"));
  EXPECT_TRUE(S().GetGlobal("LOOSE_RAN").IsNil());
  // The bundle's script wins over a loose file of its name, as before.
  EXPECT_TRUE(Run("BUNDLED_VALUE = require 'Bundled'"));
  // 5 is the bundled script's return value; the loose file of the same name would have given 9.
  EXPECT_EQ(Num("BUNDLED_VALUE"), 5);
  EXPECT_TRUE(S().GetGlobal("LOOSE_RAN").IsNil());

  std::filesystem::remove_all(persistent);
  engine::Application::ResetForTests();
}

TEST_F(ScriptFixture, LooseFallbackOnlyWhenAsked) {
  const std::string root = std::string(ZQ_SOURCE_DIR) + "/data";
  engine::Application::SetDataPath(root);
  script::LuaLoader loader;
  EXPECT_FALSE(loader.ReadFile("PreLoad"));  // the wired source does not hold it
  // The loader made before this call obeys it too, so the switch is consulted on each read and not
  // fixed when a loader is constructed.
  script::LuaLoader::SetLooseFallback(true);
  EXPECT_TRUE(loader.ReadFile("PreLoad"));
  // A script that isn't found gives an empty result, whereas a refused name throws, so callers
  // have two outcomes to handle.
  EXPECT_THROW(loader.ReadFile("Any_GS"), std::runtime_error);  // refused before any source
  script::LuaLoader::SetLooseFallback(false);
  engine::Application::ResetForTests();
}

TEST_F(ScriptFixture, LooseScriptNamesStayInsideTheFolder) {
  // One name climbs out with "..", the next is absolute, which a std::filesystem join would let
  // replace the folder altogether. On a usual Unix system both lead to an existing file, so the
  // empty result is owed to the name.
  EXPECT_FALSE(script::LuaLoader::ReadLooseFile("/tmp", "../etc/passwd"));
  EXPECT_FALSE(script::LuaLoader::ReadLooseFile("/tmp", "/etc/passwd"));
  EXPECT_FALSE(script::LuaLoader::ReadLooseFile("/tmp", "a/./b"));
}

TEST_F(ScriptFixture, CallFunctionBeforeStartIsQuiet) {
  engine::LogCapture log;
  // With no state yet, both ways of calling give an empty result and write no log line of any
  // type.
  EXPECT_FALSE(manager_->CallFunction("Game.OnInitOK", {}));
  EXPECT_FALSE(script::Util::CallMethod("Game", "OnInitOK"));
  EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(ScriptFixture, CallFunctionResultsErrorsAndNoReferenceLeak) {
  files_["Main.lua"] =
      "Game = {}\n"
      "function Game.Three(a, b) return a, b, a + b end\n"
      "function Game.Fail() error('boom in script') end\n"
      "function Main() end";
  Start();
  // The baseline is taken after Start, so references the start-up keeps don't count. If each call
  // kept its looked-up function, the fifty calls below would leave the count 50 higher.
  const int refs = S().RefCount();
  engine::LogCapture log;
  for (int i = 0; i < 50; ++i) {
    // Returning a, b and their sum checks the order of arguments and results as well as their
    // number: 2 and 5 come back as 2, 5, 7.
    auto r = manager_->CallFunction("Game.Three", {lua::Value(2), lua::Value(5)});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0].AsNumber(), 2);
    EXPECT_EQ((*r)[1].AsNumber(), 5);
    EXPECT_EQ((*r)[2].AsNumber(), 7);
  }
  EXPECT_EQ(S().RefCount(), refs);  // every looked-up function was released
  EXPECT_EQ(log.lines().size(), 0u);

  EXPECT_FALSE(manager_->CallFunction("Game.Fail", {}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "boom in script"));
  // The two lookups fail at different depths: Game exists without the field, while Nothing is
  // itself nil and can't be indexed. Both give an empty result, and the count below must be back
  // at its baseline after the script error too.
  EXPECT_FALSE(manager_->CallFunction("Game.Missing", {}));
  EXPECT_FALSE(manager_->CallFunction("Nothing.Here", {}));
  EXPECT_EQ(S().RefCount(), refs);
  // The state is still usable.
  auto again = script::Util::CallMethod("Game", "Three", {lua::Value(1), lua::Value(1)});
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)[2].AsNumber(), 2);
}

TEST_F(ScriptFixture, FailedStartIsClosedBeforeTheNextOne) {
  // KEEP is defined while the file loads, before Main raises its error, so the failed start leaves
  // behind a function that can be fetched.
  files_["Main.lua"] = "KEEP = function() end\nfunction Main() error('main failed') end";
  engine::LogCapture log;
  manager_->InitStart();
  EXPECT_FALSE(manager_->startOk());
  EXPECT_TRUE(log.Contains("main failed"));
  ASSERT_TRUE(manager_->state());  // the state stays created
  // This handle belongs to the first state, so its IsAlive tells whether that state was closed.
  // Comparing state pointers would not, as a new state may be given the old address.
  lua::LuaFunction old = manager_->state()->GetFunction("KEEP");
  ASSERT_TRUE(old.IsAlive());
  EXPECT_EQ(host_->GetComponent<script::LuaLooperComponent>(), nullptr);  // no looper attached

  files_["Main.lua"] = "function Main() end";
  Start();
  EXPECT_FALSE(old.IsAlive());  // the old state was closed first
  manager_->Close();
  manager_->Close();  // a second close finds nothing
  EXPECT_FALSE(manager_->state());
  EXPECT_FALSE(manager_->CallFunction("Main", {}));
}

TEST_F(ScriptFixture, MissingMainEndsTheStart) {
  // The file loads without an error but defines no Main, which is enough to fail the start.
  files_["Main.lua"] = "X = 1";
  engine::LogCapture log;
  manager_->InitStart();
  EXPECT_FALSE(manager_->startOk());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Main"));
}

TEST_F(ScriptFixture, ScriptsReachTheManagerAndCloseSafely) {
  files_["Main.lua"] =
      "function Main() end\n"
      "function Hello(x) return 'hi ' .. x end";
  Start();
  // The argument table becomes the argument list, and the results return as a table counted from
  // 1. Close is called by a chunk the state is still running, so the state has to outlive it:
  // STILL_HERE is set afterwards and state() stays non-null until the Step below ends the frame.
  EXPECT_TRUE(Run(
      "local m = ClientFramework.LuaHelper.GetLuaManager()\n"
      "local r = m:CallFunction('Hello', {'there'})\n"
      "GOT = r[1]\n"
      "m:DoString('FROM_DOSTRING = 3')\n"
      "m:Close()  -- takes effect at the end of the frame\n"
      "STILL_HERE = true"));
  EXPECT_EQ(Str("GOT"), "hi there");
  EXPECT_EQ(Num("FROM_DOSTRING"), 3);
  EXPECT_TRUE(manager_->state());
  Step(0.016f);
  EXPECT_FALSE(manager_->state());
}

// The scripts' own Update may close or restart the state it runs in: the
// rest of that frame still goes to the state (its routines resume after
// Update), and the state is closed, or started anew, at the end of the frame.
TEST_F(ScriptFixture, UpdateClosingOrRestartingItsOwnStateEndsItAtTheEndOfTheFrame) {
  // call is the manager method spliced into the Lua source; restarts selects which set of
  // expectations applies afterwards.
  struct Case {
    const char* call;
    bool restarts;
  };
  const Case cases[] = {{"Close", false}, {"InitStart", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // GoogleTest calls SetUp once before this body and TearDown once after it. Tearing down first
    // and setting up again gives each row a fresh fixture and keeps the pairs balanced.
    TearDown();
    SetUp();
    // ASK is cleared before the manager is called, so one request is made, not one per frame.
    files_["Main.lua"] = std::string(
                             "function Main() Debug.Log('main ran') end\n"
                             "function Update(dt, unscaled)\n"
                             "  UPDATES = (UPDATES or 0) + 1\n"
                             "  if ASK then\n"
                             "    ASK = false\n"
                             "    ClientFramework.LuaHelper.GetLuaManager():") +
                         c.call +
                         "()\n"
                         "    Debug.Log('update went on')\n"
                         "  end\n"
                         "end";
    Start();
    // Opened after Start, so a "main ran" found in it later can only come from the restart.
    engine::LogCapture log;
    ASSERT_TRUE(Run("coroutine.start(function() coroutine.step() Debug.Log('routine resumed') end)"));
    Step(0.016f);  // the routine now waits for the next frame
    ASSERT_TRUE(Run("ASK = true; MARK = 'old state'"));
    const lua::State* before = manager_->state();
    ASSERT_NE(before, nullptr);
    Step(0.016f);
    EXPECT_TRUE(log.Contains("update went on"));
    EXPECT_TRUE(log.Contains("routine resumed"));  // the same frame, after Update
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    if (!c.restarts) {
      EXPECT_EQ(manager_->state(), nullptr);
      EXPECT_FALSE(manager_->startOk());
      // Frames without a state must pass quietly and must not bring it back.
      for (int i = 0; i < 3; ++i) Step(0.016f);
      EXPECT_EQ(manager_->state(), nullptr);
      continue;
    }
    ASSERT_NE(manager_->state(), nullptr);
    EXPECT_TRUE(manager_->startOk());
    EXPECT_TRUE(log.Contains("main ran"));
    EXPECT_TRUE(S().GetGlobal("MARK").IsNil());  // a new state
    EXPECT_TRUE(S().GetGlobal("UPDATES").IsNil());
    // UPDATES is nil until the new state's first frame and then exactly 1; a looper left from the
    // old state that also drove the new one would make it 2.
    Step(0.016f);
    EXPECT_EQ(Num("UPDATES"), 1);  // the new state's own looper
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  }
}

TEST_F(ScriptFixture, DoFileFromAScriptRunsTheFileOrRaisesForTheCaller) {
  files_["Lib/Good"] = "GOOD_RAN = (GOOD_RAN or 0) + 1";
  // The global set ahead of the error shows that what a file did before failing stays done.
  files_["Lib/Broken"] = "BROKEN_BEFORE = true\nerror('broken on purpose')";
  Start();
  // pcall takes the function and its arguments separately, so m is passed by hand as self. AFTER
  // proves that the chunk goes on past both caught failures.
  ASSERT_TRUE(Run(
      "local m = ClientFramework.LuaHelper.GetLuaManager()\n"
      "m:DoFile('Lib/Good')\n"
      "OK_MISSING, ERR_MISSING = pcall(m.DoFile, m, 'Lib/Nowhere')\n"
      "OK_BROKEN, ERR_BROKEN = pcall(m.DoFile, m, 'Lib/Broken')\n"
      "AFTER = true"));
  EXPECT_EQ(Num("GOOD_RAN"), 1);
  EXPECT_FALSE(S().GetGlobal("OK_MISSING").AsBool());
  EXPECT_NE(Str("ERR_MISSING").find("Lib/Nowhere"), std::string::npos);
  EXPECT_FALSE(S().GetGlobal("OK_BROKEN").AsBool());
  // The script's own text, "broken on purpose", would not satisfy this: the error has to name the
  // file.
  EXPECT_NE(Str("ERR_BROKEN").find("Lib/Broken"), std::string::npos);
  EXPECT_TRUE(S().GetGlobal("BROKEN_BEFORE").AsBool());
  EXPECT_TRUE(S().GetGlobal("AFTER").AsBool());
  // Unprotected, the failure ends the calling chunk.
  engine::LogCapture log;
  EXPECT_FALSE(Run("ClientFramework.LuaHelper.GetLuaManager():DoFile('Lib/Nowhere'); NOT_REACHED = true"));
  EXPECT_TRUE(S().GetGlobal("NOT_REACHED").IsNil());
}

TEST_F(ScriptFixture, ProfilerStartsOnceAndAgainAfterDetach) {
  Start();
  // Count the runtime profiler's starts by wrapping its start function.
  ASSERT_TRUE(Run(
      "local P = require('profiler'); STARTS = 0\n"
      "local start = P.start; P.start = function(self) STARTS = STARTS + 1; return start(self) end"));
  manager_->AttachProfiler();
  // Attaching while attached starts nothing, so the count stays at 1; only the attach after a
  // detach brings it to 2.
  manager_->AttachProfiler();
  EXPECT_EQ(Num("STARTS"), 1);
  ASSERT_TRUE(Run("RUNNING = require('profiler').running"));
  EXPECT_TRUE(S().GetGlobal("RUNNING").AsBool());
  manager_->DetachProfiler();
  ASSERT_TRUE(Run("RUNNING = require('profiler').running"));
  EXPECT_FALSE(S().GetGlobal("RUNNING").AsBool());
  manager_->AttachProfiler();
  EXPECT_EQ(Num("STARTS"), 2);
  manager_->DetachProfiler();
}

TEST_F(ScriptFixture, ScriptErrorsInFileOperationsAreScriptErrors) {
  Start();
  engine::LogCapture log;
  EXPECT_FALSE(Run("ClientFramework.Util.GetFileText('/no/such/file.txt')"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "/no/such/file.txt"));
  // The comparison keeps only pcall's first result, so OK is true exactly when md5file raised an
  // error.
  EXPECT_TRUE(Run("OK = pcall(ClientFramework.Util.md5file, '/no/such') == false"));
  EXPECT_TRUE(S().GetGlobal("OK").AsBool());
  // The parts are compared as numbers: 10 is above 9 in the second place, giving 1. A comparison
  // as text would order them the other way.
  EXPECT_TRUE(Run("V = ClientFramework.Util.VersionCompare('1.10.0', '1.9.9', 3)"));
  EXPECT_EQ(Num("V"), 1);
}

// A path that names a folder is no text file: GetFileText refuses it as a
// script error naming the path, as it refuses a missing file, where the
// script was handed an empty text as if it had read an empty file.
TEST_F(ScriptFixture, GetFileTextOfAFolderIsAScriptErrorNotAnEmptyText) {
  namespace fs = std::filesystem;
  Start();
  const fs::path dir = fs::temp_directory_path() / ("zq_file_text_folder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  // One folder has an entry and the other is empty, and both must be refused.
  for (const fs::path& folder : {dir, dir / "sub"}) {
    engine::LogCapture log;
    // ERR is the error message when the call fails, but the returned text when it succeeds, which
    // is why the failure output below prints it as text.
    ASSERT_TRUE(Run("OK, ERR = pcall(ClientFramework.Util.GetFileText, '" + folder.string() + "')"));
    EXPECT_FALSE(S().GetGlobal("OK").AsBool()) << folder << " read as the text \"" << Str("ERR") << "\"";
    EXPECT_NE(Str("ERR").find(folder.string()), std::string::npos) << Str("ERR");
  }
  fs::remove_all(dir);
}

// A UTF-16 text file cut short or damaged (half of a character pair, an odd
// last byte) is read as a UTF-16 reader reads it, each broken piece as
// U+FFFD: the script gets the rest of the text, not an error for the whole.
TEST_F(ScriptFixture, GetFileTextReadsABrokenUtf16FileWithReplacementCharacters) {
  namespace fs = std::filesystem;
  Start();
  const fs::path dir = fs::temp_directory_path() / ("zq_file_text_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string kBad = "\xEF\xBF\xBD";
  // Each file opens with its byte order mark, FF FE for low byte first and FE FF for high byte
  // first. In "lone-lead" the 'i' after the broken half must survive: only the half becomes kBad,
  // and the next character isn't swallowed with it.
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string text;
  } kFiles[] = {
      {"whole-le", {0xFF, 0xFE, 'h', 0, 'i', 0, 0x3D, 0xD8, 0x00, 0xDE}, "hi\xF0\x9F\x98\x80"},
      {"whole-be", {0xFE, 0xFF, 0, 'h', 0xD8, 0x3D, 0xDE, 0x00}, "h\xF0\x9F\x98\x80"},
      {"lone-lead", {0xFF, 0xFE, 'h', 0, 0x3D, 0xD8, 'i', 0}, "h" + kBad + "i"},
      {"lone-trail", {0xFF, 0xFE, 0x00, 0xDE, 'i', 0}, kBad + "i"},
      {"cut-pair", {0xFF, 0xFE, 'h', 0, 'i', 0, 0x3D, 0xD8}, "hi" + kBad},
      {"odd-byte", {0xFF, 0xFE, 'h', 0, 'i', 0, 'x'}, "hi" + kBad},
      {"odd-byte-be", {0xFE, 0xFF, 0, 'h', 0}, "h" + kBad},
  };
  for (const auto& f : kFiles) {
    const fs::path file = dir / f.name;
    // Binary mode keeps the bytes unchanged, and the count is given because they include zeros.
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()),
                                                static_cast<std::streamsize>(f.bytes.size()));
    ASSERT_TRUE(Run("T = ClientFramework.Util.GetFileText('" + file.string() + "')")) << f.name;
    EXPECT_EQ(S().GetGlobal("T").AsString(), f.text) << f.name;
  }
  fs::remove_all(dir);
}

// A script's numbers carry no type: Random draws a whole number (max
// excluded) for two whole numbers and a float (max included) otherwise.
TEST_F(ScriptFixture, RandomDrawsAFractionWhenEitherEndIsOne) {
  Start();
  double u = 0.5;
  // The source reads u by reference, so assigning u picks the next draw.
  script::Util::SetRandomSource([&u] { return u; });
  // Random(3, 7) shows the excluded end: just under 1 it gives 6, while Random(0.5, 3) comes up to
  // 3. The 1e10 row uses whole numbers beyond 32 bits.
  const struct {
    const char* call;
    double low, high;  // the result at u = 0 and just under 1
  } rows[] = {
      {"Random(1, 1.5)", 1.0, 1.5}, {"Random(0.5, 3)", 0.5, 3.0}, {"Random(-2.5, -1)", -2.5, -1.0},
      {"Random(3, 7)", 3, 6},       {"Random(2, 2)", 2, 2},       {"Random(1e10, 2e10)", 1e10, 2e10},
  };
  for (const auto& r : rows) {
    for (const auto& [at, want] : {std::pair{0.0, r.low}, std::pair{0.9999999999, r.high}}) {
      u = at;
      ASSERT_TRUE(Run(std::string("R = ClientFramework.Util.") + r.call)) << r.call;
      // The tolerance scales with the expected value: about 0.000006 for 6, so a 7 would fail, and
      // 20000 for 2e10.
      EXPECT_NEAR(Num("R"), want, std::abs(want) * 1e-6) << r.call << " at " << at;
    }
  }
  u = 0.5;
  ASSERT_TRUE(Run("R = ClientFramework.Util.Random(1, 1.5)"));
  // 1 + 0.5 * 0.5 = 1.25; a whole-number draw could not produce it.
  EXPECT_NEAR(Num("R"), 1.25, 1e-6);
  EXPECT_FALSE(Run("ClientFramework.Util.Random('a', 2)"));
  // The source refers to the local u, so it has to be dropped before this function returns.
  script::Util::SetRandomSource(nullptr);
}

TEST_F(ScriptFixture, ScriptsSeeTheFileHalfOfUtilButNotTheClientCode) {
  Start();
  // The names are only looked up, not called, as some of them delete files or need arguments.
  for (const char* name : {"DataPath", "AppContentPath", "GetRelativePath", "CheckRuntimeFile", "md5", "md5file",
                           "VersionCompare", "GetVersionCodeOrBuildNumber", "GetFileText", "GetFileExtName",
                           "CheckAndDeleteAllFilesInDir", "EncryptBuff", "GetEncryptKey"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Run(std::string("SEEN = ClientFramework.Util.") + name + " ~= nil"));
    EXPECT_TRUE(S().GetGlobal("SEEN").AsBool());
  }
  ASSERT_TRUE(Run("SEEN = ClientFramework.Util.ClientCode ~= nil"));
  EXPECT_FALSE(S().GetGlobal("SEEN").AsBool());
}

}  // namespace
}  // namespace script_test
