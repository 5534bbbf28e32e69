// The first run of a package of archives and the packaged-file copy: real
// zip archives (libzip), real folders, the update screen's texts and bar as
// the module sets them frame by frame.
#include <zip.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "assets/update_packer.h"
#include "assets/zip_helper.h"
#include "core/app_const.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::ResourceUpdateModule;
namespace fs = std::filesystem;

// Writes a zip archive with the given entries (name, bytes) in that order;
// a name ending in "/" is a folder entry.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  fs::create_directories(path.parent_path());
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, bytes] : entries) {
    if (!name.empty() && name.back() == '/') {
      ASSERT_GE(zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
  }
  // The buffers above live until the archive is written here.
  ASSERT_EQ(zip_close(za), 0);
}

std::string Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

class FirstRun : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
  }
  std::string Packaged(const std::string& name) const { return "packed/Windows/" + name; }
  static std::string Local(const std::string& name) { return "persist/zqprj/assets/Windows/" + name; }
  void List(const std::string& text) { tmp.Write(Packaged("zipinfo.txt"), text); }
  // Runs the first-run routine on the host; answers whether it ended.
  bool RunFirstRun(std::vector<std::string>* percents = nullptr, std::vector<float>* bars = nullptr) {
    engine::RoutineHandle h = host->StartRoutine(ru->UnZipAllFilesToDPath());
    for (int i = 0; i < 4000 && h.running(); ++i) {
      if (percents && ru->UITexts().size() > 1 && (percents->empty() || percents->back() != ru->UITexts()[1]))
        percents->push_back(ru->UITexts()[1]);
      if (bars && (bars->empty() || bars->back() != ru->ProcessBarValue())) bars->push_back(ru->ProcessBarValue());
      Frame();
    }
    return !h.running();
  }
  bool Recorded() const {
    return engine::PlayerPrefs::HasKey(ResourceUpdateModule::kVersionCodeKey) && fs::exists(tmp.path() / Local("files_verify.txt"));
  }
};

TEST_F(FirstRun, TheArchiveListIsReadLineByLine) {
  struct Case {
    const char* what;
    std::string text;
    std::int32_t count, second;
    std::vector<std::string> names;
    const char* logged;
  } cases[] = {
      {"two archives", "\xEF\xBB\xBF 80 \r\n2\na.zip\r\nb.zip", 80, 2, {"a.zip", "b.zip"}, nullptr},
      {"carriage returns alone", "3\r+1\rx.zip\ry.zip\r", 3, 1, {"x.zip", "y.zip"}, nullptr},
      {"no archives: the names are not read", "0\n5\na.zip\n", 0, 0, {}, nullptr},
      {"line 1 not a number", "many\n5\na.zip\n", 0, 0, {}, "Read zipInfoFile Error 0"},
      {"line 2 not a number", "4\nsome\na.zip\n", 4, 0, {"a.zip"}, "Read zipInfoFile Error 1"},
      {"a name kept as it stands", "1\n1\n sub/c.zip \n", 1, 1, {" sub/c.zip "}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    std::istringstream in(c.text);
    std::int32_t count = -1, second = -1;
    std::vector<std::string> names;
    if (c.count == 0) second = 0;
    ResourceUpdateModule::ReadZipInfoFile(in, count, second, names);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(names, c.names);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
    }
  }
}

// The package form and the unpack read the archive list by the same rule:
// only a list whose first line is a whole non-zero number is an archive package.
TEST_F(FirstRun, ThePackageFormReadsTheArchiveListByTheSameRule) {
  struct Case {
    const char* what;
    std::string text;
    bool plain;
  } cases[] = {
      {"archives", "80\n1\nall.zip\n", false},
      {"a mark, blanks and carriage returns", "\xEF\xBB\xBF 3 \r\n1\ra.zip", false},
      {"no entries", "0\n0\n", true},
      {"an empty list", "", true},
      {"a count followed by words", "12 archives\n1\na.zip\n", true},
      {"a count past 32 bits", "4294967296\n1\na.zip\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    List(c.text);
    EXPECT_EQ(ResourceUpdateModule::CheckIsSPathABMode(), c.plain);
    std::istringstream in(c.text);
    std::int32_t count = 0, second = 0;
    std::vector<std::string> names;
    ResourceUpdateModule::ReadZipInfoFile(in, count, second, names);
    EXPECT_EQ(count == 0, c.plain);
  }
}

TEST_F(FirstRun, EightyEntriesReportTheirProgressInFourStepsAndArriveWhole) {
  // 80 entries: folder entries, "\" separators, an entry of exactly 4096
  // bytes, an empty one, large incompressible ones whose inflate stream
  // gives short reads, and names of the longest length a file may have.
  std::vector<std::pair<std::string, std::string>> entries;
  entries.push_back({"sub/", ""});
  entries.push_back({"exact.bin", std::string(4096, 'e')});
  entries.push_back({"empty.bin", ""});
  entries.push_back({"big.bin", Random(300000, 1)});
  entries.push_back({"sub\\deep\\back.bin", Random(9000, 2)});
  // Names as long as the file system takes, in the folder and below it.
  const auto longest = static_cast<std::size_t>(::pathconf(tmp.path().c_str(), _PC_NAME_MAX));
  ASSERT_GE(longest, 64u);
  entries.push_back({std::string(longest, 'n'), "long"});
  entries.push_back({"sub\\" + std::string(longest - 1, 'm') + "x", Random(5000, 3)});
  while (entries.size() < 80)
    entries.push_back({"f" + std::to_string(entries.size()), Random(1000 + entries.size() * 37, static_cast<unsigned>(entries.size()))});
  WriteZip(tmp.path() / Packaged("all.zip"), entries);
  List("80\n1\nall.zip\n");
  tmp.Write(Local("files.txt"), "listed|1|x\n");
  tmp.Write(Local("exact.bin"), "an older file is replaced");

  std::vector<std::string> percents;
  std::vector<float> bars;
  ASSERT_TRUE(RunFirstRun(&percents, &bars));
  EXPECT_EQ(ru->UIState(), launch::UIResUpdateStateEnum::FirstRunUnzip);
  EXPECT_EQ(percents, (std::vector<std::string>{"25.00%", "50.00%", "75.00%", "100.00%"}));
  EXPECT_EQ(bars, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(ru->UITexts()[0], Text(ResourceUpdateModule::kFirstRunUnzipTextId));
  EXPECT_EQ(ResourceUpdateModule::UnZippedEntryCount, 80);
  for (const auto& [name, bytes] : entries) {
    std::string rel = name;
    for (char& c : rel)
      if (c == '\\') c = '/';
    SCOPED_TRACE(rel);
    if (rel.back() == '/') {
      EXPECT_TRUE(fs::is_directory(tmp.path() / Local(rel)));
    } else {
      EXPECT_EQ(fs::file_size(tmp.path() / Local(rel)), bytes.size());
      EXPECT_TRUE(tmp.Read(Local(rel)) == bytes);
    }
  }
  // Recorded as done: the version code, the verification list from the
  // download folder's list, and the flag the screen waits on.
  EXPECT_TRUE(ru->UnZipABFilesOk());
  EXPECT_FALSE(ru->UnZipFailed());
  EXPECT_EQ(engine::PlayerPrefs::GetString(ResourceUpdateModule::kVersionCodeKey, ""), ru->NowVersionCodeOrBuildNumber());
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), "listed|1|x\n");
  EXPECT_FALSE(ru->IsMiniClient());
}

// A frame's slice is bounded by bytes too: an entry larger than a frame's
// budget goes on over the next frames, never standing half-written under its
// name, and the whole is recorded only once every byte is in place.
TEST_F(FirstRun, ALargeEntryIsUnpackedOverManyFrames) {
  const std::string big = Random(3u << 20, 7);
  WriteZip(tmp.path() / Packaged("all.zip"), {{"big.bin", big}, {"small.txt", "s"}});
  List("2\n1\nall.zip\n");
  tmp.Write(Local("files.txt"), "listed|1|x\n");
  ru->UnZipBytesPerFrame = 512u << 10;
  engine::RoutineHandle h = host->StartRoutine(ru->UnZipAllFilesToDPath());
  int frames = 0;
  for (; frames < 4000 && h.running(); ++frames) {
    if (ResourceUpdateModule::UnZippedEntryCount == 0) {
      EXPECT_FALSE(fs::exists(tmp.path() / Local("big.bin")));
      EXPECT_FALSE(Recorded());
    }
    Frame();
  }
  ASSERT_FALSE(h.running());
  EXPECT_GE(frames, 6);
  EXPECT_TRUE(ru->UnZipABFilesOk());
  EXPECT_TRUE(Recorded());
  EXPECT_TRUE(tmp.Read(Local("big.bin")) == big);
  EXPECT_EQ(tmp.Read(Local("small.txt")), "s");
  EXPECT_EQ(ResourceUpdateModule::UnZippedEntryCount, 2);
  // No temporary copy is left beside them.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(tmp.path() / "persist/zqprj/assets/Windows")) files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // the two entries, files.txt and files_verify.txt
}

TEST_F(FirstRun, EntriesThatWouldLeaveTheFolderAreSkippedAndLogged) {
  WriteZip(tmp.path() / Packaged("evil.zip"), {{"../outside.txt", "x"},
                                                {"..\\..\\outside2.txt", "x"},
                                                {"/abs.txt", "x"},
                                                {"good.txt", "kept"}});
  List("4\n1\nevil.zip\n");
  ASSERT_TRUE(RunFirstRun());
  EXPECT_TRUE(ru->UnZipABFilesOk());
  EXPECT_EQ(tmp.Read(Local("good.txt")), "kept");
  EXPECT_FALSE(fs::exists(tmp.path() / "persist/zqprj/assets/outside.txt"));
  EXPECT_FALSE(fs::exists(tmp.path() / "persist/zqprj/outside2.txt"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "skip entry outside the target folder:../outside.txt"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "skip entry outside the target folder:..\\..\\outside2.txt"));
  // Skipped entries count towards the progress like the others.
  EXPECT_EQ(ResourceUpdateModule::UnZippedEntryCount, 4);
}

// A file of the package that cannot be put in place, because something of
// the download folder stands in its way (a file or a link where its folder
// goes, a folder where it goes), is not unpacked: the first run stops with
// its box, naming the entry, and is not recorded as done, for the run would
// otherwise be taken as complete with that file missing. Nothing is written
// through the link.
TEST_F(FirstRun, AnEntryThatCannotBePutInPlaceFailsTheRunNotRecordedAsDone) {
  struct Case {
    const char* what;
    const char* entry;
    std::function<void()> obstruct;
  } cases[] = {
      {"a file where its folder goes", "blk/a.bin", [this] { tmp.Write(Local("blk"), "a leftover file"); }},
      {"a link where its folder goes", "lnk\\a.bin",
       [this] {
         fs::create_directories(tmp.path() / "elsewhere");
         fs::create_directories(tmp.path() / Local(""));
         fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / Local("lnk"));
       }},
      {"a folder where it goes", "dir.bin", [this] { tmp.Write(Local("dir.bin/inside"), "kept"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    fs::remove_all(tmp.path() / "persist");
    fs::remove_all(tmp.path() / "elsewhere");
    WriteZip(tmp.path() / Packaged("all.zip"), {{"first.txt", "1"}, {c.entry, "the packaged file"}, {"after.txt", "a"}});
    WriteZip(tmp.path() / Packaged("later.zip"), {{"later.txt", "l"}});
    List("4\n2\nall.zip\nlater.zip\n");
    tmp.Write(Local("files.txt"), "listed|1|x\n");
    c.obstruct();
    ASSERT_TRUE(RunFirstRun());
    EXPECT_TRUE(ru->UnZipFailed());
    EXPECT_FALSE(ru->UnZipABFilesOk());
    EXPECT_FALSE(Recorded());
    EXPECT_TRUE(ru->CheckIsFirstRun());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.entry));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is not recorded as done"));
    EXPECT_EQ(BoxText(), Text(ResourceUpdateModule::kLoadFileFailedTextId));
    EXPECT_FALSE(fs::exists(tmp.path() / Local("later.txt")));
    EXPECT_FALSE(fs::exists(tmp.path() / "elsewhere/a.bin"));
  }
}

TEST_F(FirstRun, AMissingOrEmptyListOrArchiveIsAnErrorNotRecordedAsDone) {
  struct Case {
    const char* what;
    std::optional<std::string> list;
    bool writeArchive;
    const char* logged;
  } cases[] = {
      {"no list", std::nullopt, true, "cannot be read"},
      {"an empty list", std::string(""), true, "names no archives"},
      {"entry count 0", std::string("0\n0\nhere.zip\n"), true, "names no archives"},
      {"a count but no names", std::string("5\n1\n"), true, "names no archives"},
      {"a missing archive", std::string("3\n2\nhere.zip\nmissing.zip\nlater.zip\n"), true, "missing.zip is missing"},
      {"not a zip", std::string("1\n1\nbroken.zip\n"), true, "does not open"},
      {"an archive name leaving the package", std::string("1\n1\n../here.zip\n"), true, "would leave the package folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    fs::remove_all(tmp.path() / "packed/Windows");
    if (c.list) List(*c.list);
    if (c.writeArchive) WriteZip(tmp.path() / Packaged("here.zip"), {{"a.txt", "a"}});
    WriteZip(tmp.path() / Packaged("later.zip"), {{"later.txt", "l"}});
    tmp.Write(Packaged("broken.zip"), "not a zip at all");
    tmp.Write(Local("files.txt"), "listed|1|x\n");
    ASSERT_TRUE(RunFirstRun());
    EXPECT_TRUE(ru->UnZipFailed());
    EXPECT_FALSE(ru->UnZipABFilesOk());
    EXPECT_FALSE(Recorded());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is not recorded as done"));
    EXPECT_EQ(BoxText(), Text(ResourceUpdateModule::kLoadFileFailedTextId));
    EXPECT_TRUE(ru->IsLoadingImagePaused());
    // No later archive is unpacked after a failing one.
    EXPECT_FALSE(fs::exists(tmp.path() / Local("later.txt")));
  }
}

// On Android a failed first run takes away the copies of the archives it
// made in the download folder (each as large as its archive): left there,
// they held the room of the package on a device that may have failed for
// want of it, and the next start copies them all again anyway.
TEST_F(FirstRun, OnAndroidAFailedRunLeavesNoArchiveCopyBehind) {
  struct Case {
    const char* what;
    std::string list;
    const char* logged;
  } cases[] = {
      {"an archive that does not open", "3\n3\nfirst.zip\nbroken.zip\nthird.zip\n", "does not open"},
      {"an archive missing from the package", "3\n3\nfirst.zip\nthird.zip\nmissing.zip\n", "cannot be read out of the package"},
      {"an entry that cannot be put in place", "3\n3\nfirst.zip\nblocked.zip\nthird.zip\n", "cannot be put in place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    fs::remove_all(tmp.path() / "persist");
    WriteZip(tmp.path() / Packaged("first.zip"), {{"first.txt", "1"}});
    WriteZip(tmp.path() / Packaged("third.zip"), {{"third.txt", "3"}});
    WriteZip(tmp.path() / Packaged("blocked.zip"), {{"blk/a.bin", "b"}});
    tmp.Write(Packaged("broken.zip"), "not a zip at all");
    List(c.list);
    tmp.Write(Local("files.txt"), "listed|1|x\n");
    tmp.Write(Local("blk"), "a leftover file");
    ASSERT_TRUE(RunFirstRun());
    EXPECT_TRUE(ru->UnZipFailed());
    EXPECT_FALSE(Recorded());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
    for (const auto& e : fs::recursive_directory_iterator(tmp.path() / Local("")))
      EXPECT_NE(e.path().extension(), ".zip") << "left behind: " << e.path();
    EXPECT_TRUE(ru->CheckIsFirstRun());
  }
}

// The files this process holds open below a folder, as /proc names them
// (an unlinked one ends in " (deleted)").
std::vector<std::string> OpenFilesBelow(const fs::path& folder) {
  std::vector<std::string> open;
  const std::string prefix = fs::canonical(folder).string() + "/";
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind(prefix, 0) == 0) open.push_back(target.string());
  }
  return open;
}

// An entry that fails half-way (its data damaged, or the unpack past its
// limit) stops the unpack with its box; the temporary file it was written to
// is removed and closed, so that neither a descriptor nor the room the
// unlinked file takes on the disk stays with the process after the failure.
TEST_F(FirstRun, AnEntryCutShortLeavesNoFileOpenBehind) {
  const std::string big = Random(400000, 7);
  WriteZip(tmp.path() / Packaged("damaged.zip"), {{"first.txt", "first"}, {"big.bin", big}});
  {
    // A byte in the middle of the big entry's stored data: its inflate or
    // its CRC fails after much of it is written.
    std::string bytes = tmp.Read(Packaged("damaged.zip"));
    const std::size_t at = bytes.find(big.substr(200000, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    tmp.Write(Packaged("damaged.zip"), bytes);
  }
  WriteZip(tmp.path() / Packaged("large.zip"), {{"first.txt", "first"}, {"zeros.bin", std::string(8u << 20, '\0')}});
  struct Case {
    const char* what;
    const char* archive;
    std::uint64_t limit;
    const char* logged;
  } cases[] = {
      {"a damaged entry", "damaged.zip", assets::ZipHelper::kDefaultMaxUnpackedBytes, "damaged entry big.bin"},
      {"past the limit", "large.zip", 2u << 20, "past the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    fs::remove_all(tmp.path() / Local(""));
    tmp.Write(Local("files.txt"), "listed|1|x\n");
    List(std::string("2\n1\n") + c.archive + "\n");
    assets::ZipHelper::SetMaxUnpackedBytes(c.limit);
    const bool ended = RunFirstRun();
    assets::ZipHelper::SetMaxUnpackedBytes(assets::ZipHelper::kDefaultMaxUnpackedBytes);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ru->UnZipFailed());
    EXPECT_FALSE(Recorded());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
    EXPECT_EQ(BoxText(), Text(ResourceUpdateModule::kLoadFileFailedTextId));
    EXPECT_EQ(tmp.Read(Local("first.txt")), "first");
    EXPECT_EQ(OpenFilesBelow(tmp.path() / Local("")), std::vector<std::string>{});
    for (const auto& e : fs::directory_iterator(tmp.path() / Local("")))
      EXPECT_TRUE(e.path().filename() == "first.txt" || e.path().filename() == "files.txt") << "left: " << e.path();
  }
}

TEST_F(FirstRun, OnAndroidTheArchivesAreCopiedOutUnpackedAndRemoved) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  WriteZip(tmp.path() / Packaged("one.zip"), {{"x.txt", "xx"}});
  WriteZip(tmp.path() / Packaged("two.zip"), {{"y/", ""}, {"y/z.txt", "zz"}});
  List("1\n2\none.zip\ntwo.zip\n");
  tmp.Write(Local("files.txt"), "listed|1|x\n");
  ASSERT_TRUE(RunFirstRun());
  EXPECT_TRUE(ru->UnZipABFilesOk());
  EXPECT_EQ(tmp.Read(Local("x.txt")), "xx");
  EXPECT_EQ(tmp.Read(Local("y/z.txt")), "zz");
  EXPECT_FALSE(fs::exists(tmp.path() / Local("one.zip")));
  EXPECT_FALSE(fs::exists(tmp.path() / Local("two.zip")));
  // An entry count of 1 marks a mini client.
  EXPECT_TRUE(ru->IsMiniClient());
  EXPECT_FALSE(ru->CheckIsFirstRun());
}

// The process's mapped memory now, in bytes.
std::uint64_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// On Android each archive is copied out of the package before it is
// unpacked. The copy streams: an archive larger than the memory left to the
// app (here an address-space limit of a child process, far below the
// archive's size) is copied and unpacked whole, never held in memory.
TEST_F(FirstRun, OnAndroidAnArchiveIsCopiedOutWithoutHoldingItInMemory) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  constexpr std::size_t kEntryBytes = 64u << 20;
  {
    const std::string big = Random(kEntryBytes, 11);
    fs::create_directories(tmp.path() / "packed/Windows");
    int err = 0;
    zip_t* za = zip_open(tmp.str(Packaged("big.zip")).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    zip_source_t* src = zip_source_buffer(za, big.data(), big.size(), 0);
    ASSERT_NE(src, nullptr);
    const zip_int64_t idx = zip_file_add(za, "big.bin", src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(idx, 0);
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
  }
  List("1\n1\nbig.zip\n");
  tmp.Write(Local("files.txt"), "listed|1|x\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlim_t room = static_cast<rlim_t>(MappedBytes() + (32u << 20));
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    if (!RunFirstRun()) ::_exit(3);
    if (ru->UnZipFailed() || !ru->UnZipABFilesOk()) ::_exit(4);
    if (fs::file_size(tmp.path() / Local("big.bin")) != kEntryBytes) ::_exit(5);
    if (fs::exists(tmp.path() / Local("big.zip"))) ::_exit(6);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Unpacked whole: the entry is the archive's.
  EXPECT_TRUE(tmp.Read(Local("big.bin")) == Random(kEntryBytes, 11));
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), "listed|1|x\n");
}

// An archive list that names one archive twice (a packaging slip): the
// archive is unpacked once, the progress never passes the whole, and the
// first run is recorded as done. On Android the copy of the archive goes
// once it is unpacked, so a second unpack of it found it missing and the
// first run failed at every start.
TEST_F(FirstRun, AnArchiveListedTwiceIsUnpackedOnceAndTheRunIsRecorded) {
  for (const engine::RuntimePlatform platform : {engine::RuntimePlatform::Android, engine::RuntimePlatform::WindowsPlayer}) {
    SCOPED_TRACE(platform == engine::RuntimePlatform::Android ? "Android" : "desktop");
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    engine::Application::SetPlatform(platform);
    fs::remove_all(tmp.path() / Local(""));
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 30; ++i) entries.push_back({"e" + std::to_string(i), "entry " + std::to_string(i)});
    WriteZip(tmp.path() / Packaged("one.zip"), entries);
    List("30\n1\none.zip\none.zip\n");
    tmp.Write(Local("files.txt"), "listed|1|x\n");
    std::vector<std::string> percents;
    std::vector<float> bars;
    ASSERT_TRUE(RunFirstRun(&percents, &bars));
    EXPECT_FALSE(ru->UnZipFailed());
    EXPECT_TRUE(ru->UnZipABFilesOk());
    EXPECT_TRUE(Recorded());
    EXPECT_FALSE(ru->CheckIsFirstRun());
    EXPECT_EQ(ResourceUpdateModule::UnZippedEntryCount, 30);
    for (const float bar : bars) EXPECT_LE(bar, 1.0f);
    EXPECT_EQ(percents.back(), "66.67%");
    for (const auto& [name, bytes] : entries) EXPECT_EQ(tmp.Read(Local(name)), bytes) << name;
    EXPECT_FALSE(fs::exists(tmp.path() / Local("one.zip")));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "one.zip"));
    EXPECT_EQ(BoxText(), "<no box>");
  }
}

// The archive list's count is the package's own word, not the archives': a
// count below what the archives hold never shows more than the whole.
TEST_F(FirstRun, AListThatUnderstatesTheEntriesNeverShowsMoreThanTheWhole) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 80; ++i) entries.push_back({"e" + std::to_string(i), "entry " + std::to_string(i)});
  WriteZip(tmp.path() / Packaged("all.zip"), entries);
  List("20\n1\nall.zip\n");
  tmp.Write(Local("files.txt"), "listed|1|x\n");
  std::vector<std::string> percents;
  std::vector<float> bars;
  ASSERT_TRUE(RunFirstRun(&percents, &bars));
  EXPECT_TRUE(Recorded());
  EXPECT_EQ(ResourceUpdateModule::UnZippedEntryCount, 80);
  ASSERT_FALSE(percents.empty());
  for (const std::string& percent : percents) EXPECT_EQ(percent, "100.00%");
  for (const float bar : bars) EXPECT_LE(bar, 1.0f);
  for (const auto& [name, bytes] : entries) EXPECT_EQ(tmp.Read(Local(name)), bytes) << name;
}

TEST_F(FirstRun, ThePackingToolsArchiveFormUnpacksIntoTheWholePackage) {
  assets::UpdatePackOptions o;
  o.platform = "Windows";
  o.shippedDir = o.newerDir = std::string(ZQ_SOURCE_DIR) + "/data";
  o.outDir = tmp.str("tool");
  o.privateKeyPem = SigningKey().privatePem;
  o.entriesPerArchive = 6;
  ASSERT_TRUE(assets::PackUpdate(o).ok);
  fs::remove_all(tmp.path() / "packed");
  fs::copy(tmp.path() / "tool/package_zip", tmp.path() / "packed", fs::copy_options::recursive);
  ru->UnZipFilesPerFrame = 4;
  EXPECT_FALSE(ResourceUpdateModule::CheckIsSPathABMode());
  // The client version bundle beside the archives gives the package's version
  // before anything is unpacked.
  ASSERT_TRUE(fs::exists(tmp.path() / Packaged("lua_config_client")));
  launch::ClientVersionRecord packagedVersion;
  ASSERT_TRUE(ResourceUpdateModule::LoadVersionFileFromLocalABFile(packagedVersion));
  EXPECT_EQ(packagedVersion.version, "1.0.0");

  // A full disk (here the file size limit of a child process, with the
  // signal that would end it ignored) stops the unpack with its box; the
  // work is not recorded, no file is left half-written, and the next start
  // unpacks again from the beginning.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{600, 600};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    if (!RunFirstRun()) ::_exit(3);
    if (!ru->UnZipFailed() || ru->UnZipABFilesOk()) ::_exit(4);
    if (Recorded()) ::_exit(5);
    if (BoxText() != Text(ResourceUpdateModule::kLoadFileFailedTextId)) ::_exit(6);
    if (!log.Contains(engine::LogType::Error, "first-run unpack")) ::_exit(7);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(Recorded());
  EXPECT_TRUE(ru->CheckIsFirstRun());
  for (const auto& e : fs::directory_iterator(tmp.path() / "tool/package/Windows")) {
    const std::string name = e.path().filename().string();
    if (fs::exists(tmp.path() / Local(name))) {
      EXPECT_EQ(tmp.Read(Local(name)), tmp.Read("tool/package/Windows/" + name)) << name;
    }
  }

  std::vector<std::string> percents;
  ASSERT_TRUE(RunFirstRun(&percents));
  EXPECT_TRUE(ru->UnZipABFilesOk());
  EXPECT_GE(percents.size(), 3u);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(tmp.path() / "tool/package/Windows")) {
    ++files;
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(tmp.Read(Local(name)) == tmp.Read("tool/package/Windows/" + name)) << name;
  }
  EXPECT_EQ(static_cast<std::size_t>(ResourceUpdateModule::UnZippedEntryCount), files);
  // The unpacked list is the verification list, and the unpacked copies pass it.
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), tmp.Read("tool/package/Windows/files.txt"));
  ASSERT_TRUE(ru->ParseFileTxt(""));
  EXPECT_TRUE(ResourceUpdateModule::CheckAssetBundleManifestFileMD5(false));
  EXPECT_FALSE(ru->CheckIsFirstRun());
  // The unpacked list comes with its digest and signature, so the next
  // start can prove it and take the download folder's client version.
  ru->CheckFileTxtMD5("");
  EXPECT_TRUE(ru->CheckFileTxtMD5Ok());
  EXPECT_TRUE(ru->CheckCachedFileListAndManifest());
}

// ---- the packaged-file copy ----

class PackagedCopy : public FirstRun {
 protected:
  static std::string Transformed(const std::string& bytes) {
    std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> out = script::Util::EncryptBuff(raw, script::Util::GetEncryptKey());
    return std::string(out.begin(), out.end());
  }
  static int Finished() { return engine::PlayerPrefs::GetInt(std::string(core::AppConst::DecryptKey), 0); }
};

TEST_F(PackagedCopy, TenFilesAreCopiedOnePerFrameWithTheirProgress) {
  for (int i = 0; i < 10; ++i) tmp.Write(Packaged("f" + std::to_string(i)), "content " + std::to_string(i));
  fs::create_directories(tmp.path() / Packaged("subfolder"));
  tmp.Write(Packaged("subfolder/not_copied"), "x");
  std::vector<float> bars;
  engine::RoutineHandle h = host->StartRoutine(ru->DecryptAllFilesToDPath());
  for (int i = 0; i < 100 && h.running(); ++i) {
    bars.push_back(ru->ProcessBarValue());
    Frame();
  }
  ASSERT_FALSE(h.running());
  EXPECT_EQ(bars.front(), 0.0f);
  EXPECT_EQ(bars.back(), 0.9f);
  EXPECT_EQ(ru->ProcessBarValue(), 1.0f);
  EXPECT_EQ(Finished(), 1);
  EXPECT_TRUE(ru->ProcessBarShown());
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(tmp.Read(Local("f" + std::to_string(i))), Transformed("content " + std::to_string(i)));
  EXPECT_FALSE(fs::exists(tmp.path() / Local("subfolder")));
}

TEST_F(PackagedCopy, ASameNamedFileIsKeptOnlyWhenItsContentIsTheCopys) {
  tmp.Write(Packaged("same"), "same bytes");
  tmp.Write(Packaged("differs"), "the packaged bytes");
  tmp.Write(Local("same"), Transformed("same bytes"));
  tmp.Write(Local("differs"), "stale bytes of an older build");
  const auto before = fs::last_write_time(tmp.path() / Local("same"));
  ASSERT_TRUE(RunToEnd(ru->DecryptAllFilesToDPath()));
  EXPECT_EQ(tmp.Read(Local("differs")), Transformed("the packaged bytes"));
  EXPECT_EQ(tmp.Read(Local("same")), Transformed("same bytes"));
  EXPECT_EQ(fs::last_write_time(tmp.path() / Local("same")), before);
  EXPECT_EQ(Finished(), 1);
}

// The copy streams: a packaged file far larger than the memory left to the
// app (here an address-space limit of a child process) is copied whole,
// whether a file of its size stands in the download folder to be compared
// (one that differs only at its last byte is replaced) or none does, and a
// same-sized file that already holds the copy is kept as it is.
TEST_F(PackagedCopy, AFileLargerThanTheMemoryLeftIsCopiedWithoutHoldingIt) {
  constexpr std::size_t kBytes = 48u << 20;
  {
    const std::string big = Random(kBytes, 21);
    tmp.Write(Packaged("big"), big);
    tmp.Write(Packaged("other"), big);
    tmp.Write(Packaged("same"), big.substr(0, 1u << 20));
    std::string stale = Transformed(big);
    stale.back() = static_cast<char>(stale.back() ^ 0x01);
    tmp.Write(Local("big"), stale);
    tmp.Write(Local("same"), Transformed(big.substr(0, 1u << 20)));
  }
  const auto before = fs::last_write_time(tmp.path() / Local("same"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlim_t room = static_cast<rlim_t>(MappedBytes() + (32u << 20));
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    if (!RunToEnd(ru->DecryptAllFilesToDPath())) ::_exit(3);
    if (Finished() != 1) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string expected = Transformed(Random(kBytes, 21));
  EXPECT_TRUE(tmp.Read(Local("big")) == expected);
  EXPECT_TRUE(tmp.Read(Local("other")) == expected);
  EXPECT_TRUE(tmp.Read(Local("same")) == expected.substr(0, 1u << 20));
  EXPECT_EQ(fs::last_write_time(tmp.path() / Local("same")), before);
}

TEST_F(PackagedCopy, AnUnreadableFileIsGivenUpAfterAFewTriesWithOneLogLine) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  tmp.Write(Packaged("a"), "aaa");
  tmp.Write(Packaged("c"), "ccc");
  // The package manifest names a bundle the package does not hold.
  ru->SPathABHashList = {{"a", {}}, {"b_unreadable", {}}, {"c", {}}};
  ASSERT_TRUE(RunToEnd(ru->DecryptAllFilesToDPath(), 50));
  EXPECT_EQ(tmp.Read(Local("a")), Transformed("aaa"));
  EXPECT_EQ(tmp.Read(Local("c")), Transformed("ccc"));
  EXPECT_FALSE(fs::exists(tmp.path() / Local("b_unreadable")));
  std::size_t lines = 0;
  for (const auto& l : log.lines()) lines += l.text.find("can't load [") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "given up after 3 tries"));
  // Not recorded as complete: the next run tries the missing file again.
  EXPECT_EQ(Finished(), 0);

  // Nothing listed: the routine ends at once and records nothing.
  ru->SPathABHashList.clear();
  ru->SetUIText("untouched", "", "");
  ASSERT_TRUE(RunToEnd(ru->DecryptAllFilesToDPath(), 2));
  EXPECT_EQ(ru->UITexts()[0], "untouched");
}

}  // namespace
}  // namespace launch_test
