// The scripts' text stores: the text-file cache and the chat history, on a
// persistent folder of the test's own.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "util/files/file_cache_manager.h"
#include "util/files/friend_chat_tools.h"

namespace {

namespace fs = std::filesystem;
using util::FileCacheManager;
using util::FriendChatTools;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file under a folder, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
  return out;
}

class TextStores : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("zq_util_stores_" + std::to_string(rd()));
    P = dir / "persist";
    fs::create_directories(P);
    engine::Application::SetPersistentDataPath(P.string());
    engine::Application::SetDataPath((dir / "data").string());
  }
  void TearDown() override {
    engine::ResetWorld();
    fs::remove_all(dir);
  }
  fs::path dir, P;
  FileCacheManager& cache = FileCacheManager::Instance();
};

TEST_F(TextStores, CachePathsAreMadeOnTheWayAndKeepTheirContent) {
  const std::string path = cache.GetFilePath("notes", "today");
  EXPECT_EQ(path, (P / "notes" / "today.txt").string());
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(cache.GetContent(path), "");
  cache.WriteContent(path, "kept");
  EXPECT_EQ(cache.GetFilePath("notes", "today"), path);
  EXPECT_EQ(cache.GetContent(path), "kept");
  // A nested folder is made level by level.
  const std::string nested = cache.GetFilePath("a/b/c", "n");
  EXPECT_EQ(nested, (P / "a/b/c/n.txt").string());
  EXPECT_TRUE(fs::is_regular_file(nested));
  // A name with an inner folder needs that folder.
  EXPECT_THROW(cache.GetFilePath("notes", "missing/x"), std::exception);
}

// Line breaks of every kind and characters beyond ASCII come back as they
// were written; a shorter text leaves no trace of a longer one, and no
// byte-order mark is written.
TEST_F(TextStores, ContentRoundTripsWithItsLineBreaks) {
  const std::string path = cache.GetFilePath("notes", "lines");
  const char* texts[] = {"ab\ncd", "one\r\ntwo\rthree\n", "你好，世界\n😀", "", "\n\n"};
  for (const char* text : texts) {
    cache.WriteContent(path, text);
    EXPECT_EQ(cache.GetContent(path), text);
    EXPECT_EQ(Slurp(path), text);
  }
  cache.WriteContent(path, "a much longer text than the next one");
  cache.WriteContent(path, "short");
  EXPECT_EQ(Slurp(path), "short");
  // A byte-order mark written by someone else is not part of the text.
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFwith mark";
  EXPECT_EQ(cache.GetContent(path), "with mark");
  EXPECT_THROW(cache.GetContent((P / "notes" / "nothing.txt").string()), std::exception);
  EXPECT_THROW(cache.WriteContent((P / "nofolder" / "x.txt").string(), "x"), std::exception);
}

TEST_F(TextStores, CacheDeletesAndListsFolders) {
  cache.GetFilePath("top/sub1", "f");
  cache.GetFilePath("top/sub2/deeper", "g");
  cache.GetFilePath("top", "file");
  auto children = cache.GetChildFolders("top");
  ASSERT_TRUE(children.has_value());
  EXPECT_EQ(std::set<std::string>(children->begin(), children->end()), (std::set<std::string>{"sub1", "sub2"}));
  EXPECT_FALSE(cache.GetChildFolders("none").has_value());
  ASSERT_TRUE(cache.GetChildFolders("top/sub1").has_value());
  EXPECT_TRUE(cache.GetChildFolders("top/sub1")->empty());  // only a file
  cache.DeleteFile("top", "file");
  EXPECT_FALSE(fs::exists(P / "top/file.txt"));
  cache.DeleteFile("top", "file");  // missing: nothing
  cache.DeleteFolder("none");
  cache.DeleteFolder("top");
  EXPECT_FALSE(fs::exists(P / "top"));
  EXPECT_TRUE(fs::exists(P));
}

// Names that would lead outside the folder are refused, and nothing is
// written or deleted outside it.
TEST_F(TextStores, NamesAndPathsOutsideTheFolderAreRefused) {
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "keep.txt") << "keep";
  std::ofstream(dir / "secret.txt") << "secret";
  const std::pair<const char*, const char*> names[] = {
      {"..", "x"}, {"../outside", "x"}, {"a/../../outside", "x"}, {"notes", "../../secret"}, {"notes", "../x"},
      {"/tmp", "x"}, {"", "x"}, {"notes", ""}, {"a//b", "x"}, {".", "x"},
  };
  for (const auto& [folder, name] : names) {
    EXPECT_THROW(cache.GetFilePath(folder, name), std::invalid_argument) << folder << " " << name;
    EXPECT_THROW(cache.DeleteFile(folder, name), std::invalid_argument) << folder << " " << name;
  }
  EXPECT_THROW(cache.DeleteFolder(".."), std::invalid_argument);
  EXPECT_THROW(cache.GetChildFolders("../outside"), std::invalid_argument);
  const std::string outsidePaths[] = {(dir / "secret.txt").string(), (P / ".." / "secret.txt").string(),
                                      P.string(), "/etc/passwd"};
  for (const auto& p : outsidePaths) {
    EXPECT_THROW(cache.WriteContent(p, "overwritten"), std::invalid_argument) << p;
    EXPECT_THROW(cache.GetContent(p), std::invalid_argument) << p;
  }
  EXPECT_EQ(Slurp(dir / "secret.txt"), "secret");
  EXPECT_EQ(Slurp(dir / "outside" / "keep.txt"), "keep");
  EXPECT_EQ(Tree(dir), (std::set<std::string>{"outside", "outside/keep.txt", "persist", "secret.txt"}));
}

// The persistent folder also holds the client's own files, beside the
// cache's folders. Only a folder the cache handed out is read or written,
// and a symbolic link (to a file, to a folder, or dangling) never leads a
// read, a write or a made file out of it.
TEST_F(TextStores, OnlyTheFoldersHandedOutAreReachedAndLinksAreFollowedFirst) {
  const std::pair<const char*, const char*> own[] = {
      {"prefs.json", "{\"prefs\":1}"}, {"credentials.json", "{\"values\":{}}"}, {"store_orders.json", "[]"}};
  for (const auto& [name, text] : own) std::ofstream(P / name) << text;
  fs::create_directories(P / "log");
  std::ofstream(P / "log" / "client.log") << "log";
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "keep.txt") << "keep";
  auto refused = [&](const fs::path& p) {
    EXPECT_THROW(cache.GetContent(p.string()), std::invalid_argument) << p;
    EXPECT_THROW(cache.WriteContent(p.string(), "overwritten"), std::invalid_argument) << p;
  };
  // Nothing handed out yet: nothing under the folder is reached.
  for (const auto& [name, text] : own) refused(P / name);
  const std::string notes = cache.GetFilePath("notes", "today");
  cache.WriteContent(notes, "mine");
  EXPECT_EQ(cache.GetContent(notes), "mine");
  for (const auto& [name, text] : own) {
    refused(P / name);
    refused(P / "notes" / ".." / name);
  }
  refused(P / "log" / "client.log");
  // Links inside a handed-out folder, to the client's files and outside.
  fs::create_symlink(P / "prefs.json", P / "notes" / "prefs.txt");
  fs::create_symlink(dir / "outside", P / "notes" / "out");
  fs::create_symlink(dir / "outside", P / "escape");
  refused(P / "notes" / "prefs.txt");
  refused(P / "notes" / "out" / "keep.txt");
  refused(P / "notes" / "out" / "new.txt");
  EXPECT_THROW(cache.GetFilePath("notes", "prefs"), std::invalid_argument);
  EXPECT_THROW(cache.GetFilePath("notes", "out/made"), std::invalid_argument);
  EXPECT_THROW(cache.GetFilePath("escape", "made"), std::invalid_argument);
  EXPECT_THROW(cache.GetFilePath("escape/deeper", "made"), std::invalid_argument);
  EXPECT_THROW(cache.DeleteFile("escape", "keep"), std::invalid_argument);
  EXPECT_THROW(cache.DeleteFolder("escape/inner"), std::invalid_argument);
  EXPECT_THROW(cache.GetChildFolders("escape"), std::invalid_argument);
  // A dangling link: the cache's file takes its place, nothing is made
  // where it pointed.
  fs::create_symlink(dir / "outside" / "planted.txt", P / "notes" / "dangling.txt");
  const std::string dangling = cache.GetFilePath("notes", "dangling");
  cache.WriteContent(dangling, "stays inside");
  EXPECT_EQ(cache.GetContent(dangling), "stays inside");
  EXPECT_FALSE(fs::exists(dir / "outside" / "planted.txt"));
  for (const auto& [name, text] : own) EXPECT_EQ(Slurp(P / name), text) << name;
  EXPECT_EQ(Slurp(P / "log" / "client.log"), "log");
  EXPECT_EQ(Tree(dir / "outside"), (std::set<std::string>{"keep.txt"}));
  EXPECT_EQ(Slurp(dir / "outside" / "keep.txt"), "keep");
}

// Runs `body` in a child process whose persistent folder is a small file
// system of its own (a tmpfs in a private mount namespace), so that it can
// be filled up; the child's report ("" when all went well) comes back.
// Where the machine gives no mount namespace the report says so (the test
// fails: it cannot show what it checks).
std::string OnASmallFileSystem(const fs::path& at, const std::function<std::string()>& body) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") != 0)
      ::_exit(77);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("threw: ") + e.what();
    }
    (void)!::write(pipe_fd[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fd[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "no tmpfs in a mount namespace of its own here";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally";
  return report;
}

// A full disk in the middle of a save: the cache's text and the chat
// history keep their old content whole (a write that truncated first would
// leave them cut or empty), no temporary file is left, and once there is
// room again the save goes through.
TEST_F(TextStores, AFullDiskKeepsTheOldTextOfTheCacheAndTheChatHistory) {
  const std::string report = OnASmallFileSystem(P, [this]() -> std::string {
    std::string old;
    for (int i = 0; i < 200; ++i) old += "line " + std::to_string(i) + " of the old history\n";
    const std::string longer(96 * 1024, 'n');
    const std::string cached = cache.GetFilePath("chat", "history");
    const std::string chat = FriendChatTools::GetChatFileName("h", "s", "friend");
    cache.WriteContent(cached, old);
    FriendChatTools::WriteChatHistory(chat, old);
    // Fill what is left.
    {
      const std::string block(4096, 'f');
      std::FILE* filler = std::fopen((P / "filler").c_str(), "wb");
      if (!filler) return "no filler";
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    }
    std::string why;
    const std::pair<std::string, std::function<void(const std::string&)>> saves[] = {
        {cached, [this, &cached](const std::string& t) { cache.WriteContent(cached, t); }},
        {chat, [&chat](const std::string& t) { FriendChatTools::WriteChatHistory(chat, t); }},
    };
    for (const auto& [path, save] : saves) {
      try {
        save(longer);
        why += path + ": written on a full disk; ";
      } catch (const std::system_error& e) {
        if (e.code().value() != ENOSPC) why += path + ": " + e.what() + "; ";
      }
      if (Slurp(path) != old) why += path + ": the old text is gone; ";
      for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (e.path() != fs::path(path)) why += "left behind: " + e.path().string() + "; ";
    }
    fs::remove(P / "filler");
    for (const auto& [path, save] : saves) {
      save(longer);
      if (Slurp(path) != longer) why += path + ": not saved once there was room; ";
    }
    return why;
  });
  EXPECT_EQ(report, "");
}

TEST_F(TextStores, ChatPathsAreMadeUnderTheChatRoot) {
  EXPECT_FALSE(FriendChatTools::GetAllChatFolder().has_value());
  const std::string h = FriendChatTools::GetChatFileName("h", "s", "c2");
  EXPECT_EQ(h, (P / "chatcache/c2/s/h").string());
  EXPECT_TRUE(fs::is_regular_file(h));
  const std::string list = FriendChatTools::GetListFileName("c1");
  EXPECT_EQ(list, (P / "chatcache/c1/listcache.txt").string());
  FriendChatTools::WriteChatHistory(list, "friend 1\nfriend 2\n");
  EXPECT_EQ(FriendChatTools::GetListFileName("c1"), list);
  EXPECT_EQ(FriendChatTools::ReadChatHistory(list), "friend 1\nfriend 2\n");
  auto folders = FriendChatTools::GetAllChatFolder();
  ASSERT_TRUE(folders.has_value());
  EXPECT_EQ(std::set<std::string>(folders->begin(), folders->end()), (std::set<std::string>{"c1", "c2"}));
}

TEST_F(TextStores, ChatHistoryRoundTripsMultiLineText) {
  const std::string path = FriendChatTools::GetChatFileName("20260101", "history", "friend42");
  EXPECT_EQ(FriendChatTools::ReadChatHistory(path), "");
  const char* texts[] = {"hi\nhow are you?\r\nfine 😀", "第一行\n第二行", "x"};
  for (const char* text : texts) {
    FriendChatTools::WriteChatHistory(path, text);
    EXPECT_EQ(FriendChatTools::ReadChatHistory(path), text);
  }
  FriendChatTools::WriteChatHistory(path, "a long line of chat that goes on");
  FriendChatTools::WriteChatHistory(path, "short");
  EXPECT_EQ(Slurp(path), "short");
}

TEST_F(TextStores, ChatFoldersAreDeletedByNameOrAll) {
  FriendChatTools::GetListFileName("c1");
  FriendChatTools::GetListFileName("All");
  FriendChatTools::GetChatFileName("h", "s", "c2");
  FriendChatTools::DeleteFolderByName("All");  // a folder of that name only
  EXPECT_FALSE(fs::exists(P / "chatcache/All"));
  EXPECT_TRUE(fs::exists(P / "chatcache/c1"));
  FriendChatTools::DeleteFolderByName("nobody");
  FriendChatTools::DeleteFolderByName("c2");
  EXPECT_FALSE(fs::exists(P / "chatcache/c2"));
  FriendChatTools::DeleteFolderByName("all");
  EXPECT_FALSE(fs::exists(P / "chatcache"));
  EXPECT_TRUE(fs::exists(P));
  FriendChatTools::GetListFileName("again");
  EXPECT_TRUE(fs::exists(P / "chatcache/again/listcache.txt"));
}

TEST_F(TextStores, ChatNamesOutsideTheChatRootAreRefused) {
  std::ofstream(P / "prefs.json") << "{}";
  const char* bad[] = {"..", "../..", "c/../..", "/tmp", "", "a/./b"};
  for (const char* name : bad) {
    EXPECT_THROW(FriendChatTools::DeleteFolderByName(name), std::invalid_argument) << name;
    EXPECT_THROW(FriendChatTools::GetListFileName(name), std::invalid_argument) << name;
    EXPECT_THROW(FriendChatTools::GetChatFileName(name, "s", "c"), std::invalid_argument) << name;
    EXPECT_THROW(FriendChatTools::GetChatFileName("h", name, "c"), std::invalid_argument) << name;
    EXPECT_THROW(FriendChatTools::GetChatFileName("h", "s", name), std::invalid_argument) << name;
  }
  EXPECT_THROW(FriendChatTools::WriteChatHistory((P / "prefs.json").string(), "gone"), std::invalid_argument);
  EXPECT_THROW(FriendChatTools::ReadChatHistory((P / "chatcache/../prefs.json").string()), std::invalid_argument);
  EXPECT_EQ(Slurp(P / "prefs.json"), "{}");
  EXPECT_EQ(Tree(P), (std::set<std::string>{"prefs.json"}));
}

// A folder link already in the chat folder (or the chat folder itself a
// link) leads no chat path out of the persistent folder: nothing is made,
// listed or deleted where it points, as the text cache refuses it too.
TEST_F(TextStores, LinksInTheChatFolderLeadNoChatPathOutside) {
  fs::create_directories(dir / "outside" / "kept");
  std::ofstream(dir / "outside" / "kept" / "keep.txt") << "keep";
  fs::create_directories(P / "chatcache" / "friend");
  fs::create_symlink(dir / "outside", P / "chatcache" / "out");
  const auto refused = [&](const std::function<void()>& f, const char* what) {
    EXPECT_THROW(f(), std::invalid_argument) << what;
  };
  refused([] { FriendChatTools::GetChatFileName("h", "s", "out"); }, "a chat folder that is a link");
  refused([] { FriendChatTools::GetChatFileName("h", "s", "out/made"); }, "below a link");
  refused([] { FriendChatTools::GetChatFileName("h", "kept", "out"); }, "an existing folder below a link");
  refused([] { FriendChatTools::GetListFileName("out"); }, "a list below a link");
  refused([] { FriendChatTools::GetListFileName("out/made"); }, "a list deeper below a link");
  refused([] { FriendChatTools::DeleteFolderByName("out/kept"); }, "a deletion below a link");
  EXPECT_EQ(Tree(dir / "outside"), (std::set<std::string>{"kept", "kept/keep.txt"}));
  // The chat folder itself a link to elsewhere.
  fs::rename(P / "chatcache", dir / "moved");
  fs::create_symlink(dir / "outside", P / "chatcache");
  refused([] { FriendChatTools::GetListFileName("friend"); }, "a chat root that is a link");
  refused([] { FriendChatTools::GetChatFileName("h", "s", "friend"); }, "a chat file below a linked root");
  refused([] { FriendChatTools::DeleteFolderByName("kept"); }, "a deletion below a linked root");
  const std::string throughRoot = (P / "chatcache" / "kept" / "keep.txt").string();
  refused([&] { FriendChatTools::WriteChatHistory(throughRoot, "lost"); }, "a write below a linked root");
  refused([&] { (void)FriendChatTools::ReadChatHistory(throughRoot); }, "a read below a linked root");
  EXPECT_EQ(Tree(dir / "outside"), (std::set<std::string>{"kept", "kept/keep.txt"}));
  EXPECT_EQ(Slurp(dir / "outside" / "kept" / "keep.txt"), "keep");
  // A link inside the GM folder likewise.
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  fs::create_directories(P / "gm" / "Config");
  fs::create_symlink(dir / "outside", P / "gm" / "Config" / "out");
  refused([] { FriendChatTools::GetGmFilePath("out/gm.json"); }, "a GM file below a link");
  // The GM folder itself a link to elsewhere.
  fs::remove_all(P / "gm");
  fs::create_symlink(dir / "outside", P / "gm");
  refused([] { FriendChatTools::GetGmFilePath("gm.json"); }, "a GM file below a linked GM folder");
  const std::string throughGm = (P / "gm" / "kept" / "keep.txt").string();
  refused([&] { FriendChatTools::WriteChatHistory(throughGm, "lost"); }, "a write below a linked GM folder");
  refused([&] { (void)FriendChatTools::ReadChatHistory(throughGm); }, "a read below a linked GM folder");
  EXPECT_EQ(Slurp(dir / "outside" / "kept" / "keep.txt"), "keep");
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(Tree(dir / "outside"), (std::set<std::string>{"kept", "kept/keep.txt"}));
}

TEST_F(TextStores, GmFilesLieInThePersistentFolderOnADevice) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_FALSE(FriendChatTools::IsEditor());
  const std::string gm = FriendChatTools::GetGmFilePath("gm.json");
  EXPECT_EQ(gm, (P / "gm/Config/gm.json").string());
  EXPECT_TRUE(fs::is_regular_file(gm));
  FriendChatTools::WriteChatHistory(gm, "{\"a\":1}\n");
  EXPECT_EQ(FriendChatTools::ReadChatHistory(gm), "{\"a\":1}\n");
  engine::Application::SetPlatform(engine::RuntimePlatform::OSXEditor);
  EXPECT_TRUE(FriendChatTools::IsEditor());
  EXPECT_EQ(FriendChatTools::GetGmFilePath("gm.json"), (dir / "data/ClientFramework/Config/client/gm.json").string());
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(FriendChatTools::IsEditor());
  EXPECT_THROW(FriendChatTools::GetGmFilePath("../x"), std::invalid_argument);
}

TEST_F(TextStores, DeleteAllChildsDestroysTheChildrenAtTheEndOfTheFrame) {
  engine::GameObject* parent = engine::GameObject::Create("markers");
  FriendChatTools::DeleteAllChilds(parent);  // none: nothing
  for (int i = 0; i < 3; ++i) engine::GameObject::Create("m" + std::to_string(i))->transform()->SetParent(parent->transform());
  engine::GameObject::Create("grandchild")->transform()->SetParent(parent->transform()->GetChild(0));
  FriendChatTools::DeleteAllChilds(parent);
  EXPECT_EQ(parent->transform()->childCount(), 3);  // still there during the frame
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  EXPECT_FALSE(engine::GameObject::Find("grandchild"));
  EXPECT_TRUE(engine::GameObject::Find("markers"));
  EXPECT_THROW(FriendChatTools::DeleteAllChilds(nullptr), std::invalid_argument);
}

}  // namespace
