// The first run of a package that carries its resources as zip archives
// (unpacked into the download folder, a batch of entries per frame), and the
// copy of the package's own files into the download folder.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_util.h"
#include "assets/zip_helper.h"
#include "config/string_const.h"
#include "core/app_const.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/resources/prefs.h"
#include "launch/resource_update_module.h"
#include "launch/ui_res_update_panel.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"
#include "util/files.h"
#include "util/strings.h"

namespace fs = std::filesystem;

namespace launch {

namespace {

std::string Text(int id) {
  const std::string* t = config::StringConst::GetText(id);
  return t ? *t : std::string();
}

bool IsAndroid() { return engine::Application::platform() == engine::RuntimePlatform::Android; }

// The package's platform folder, without a trailing "/" (the platform name
// the module took when it woke, so that package and download folder agree).
std::string PackageFolder() {
  const std::string& platform = ResourceUpdateModule::PlatformName();
  return ResourceUpdateModule::SPath_Url() + (platform.empty() ? assets::AssetBundleModule::GetPlatformName() : platform);
}

enum class ArchiveCopy { Copied, Unreadable, Unwritable };

// Copies an archive out of the package to `target` (empty: no place for it)
// through a temporary file, a block at a time: an archive may be far larger
// than the memory the app has. An empty or unreadable source is Unreadable.
ArchiveCopy CopyArchiveOut(const std::string& source, const std::string& target, std::string& why) {
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> in(std::fopen(source.c_str(), "rb"));
  if (!in) return ArchiveCopy::Unreadable;
  if (target.empty()) return ArchiveCopy::Unwritable;
  util::AtomicFile out{fs::path(target)};
  std::vector<char> buf(std::size_t{1} << 16);
  std::uint64_t copied = 0;
  bool written = true;
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), in.get());
    if (n > 0) {
      written = out.Write(buf.data(), n);
      if (!written) break;
      copied += n;
    }
    if (n < buf.size()) break;
  }
  if (written && (std::ferror(in.get()) != 0 || copied == 0)) return ArchiveCopy::Unreadable;
  if (out.Commit(why) != 0) return ArchiveCopy::Unwritable;
  return ArchiveCopy::Copied;
}

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Reads up to `n` bytes; false on a read error.
bool ReadBlock(std::FILE* f, char* into, std::size_t n, std::size_t& got) {
  got = std::fread(into, 1, n, f);
  return std::ferror(f) == 0;
}

enum class PackagedCopy { Copied, Same, Unreadable, Unwritable };

// Brings one packaged file through the byte transform to `present` (the
// file of its name in the download folder), a block at a time: a packaged
// file may be far larger than the memory the app has. A file there that
// already holds the copy is left as it is. `target` is where the copy is
// written (empty: it may not be), asked for only when the copy is written.
PackagedCopy CopyPackagedFile(const std::string& source, const std::string& present, int key,
                              const std::function<std::string()>& target, std::string& why) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::vector<char> a(kBlock), b(kBlock);
  File in(std::fopen(source.c_str(), "rb"));
  if (!in) return PackagedCopy::Unreadable;
  std::error_code ec;
  const std::uintmax_t sourceSize = fs::file_size(source, ec);
  if (!ec && fs::is_regular_file(present, ec) && fs::file_size(present, ec) == sourceSize && !ec) {
    if (File old{std::fopen(present.c_str(), "rb")}) {
      bool same = true;
      for (;;) {
        std::size_t n = 0, m = 0;
        if (!ReadBlock(in.get(), a.data(), kBlock, n)) return PackagedCopy::Unreadable;
        script::Util::EncryptBuffInPlace(a.data(), n, key);
        if (!ReadBlock(old.get(), b.data(), kBlock, m) || m != n || std::memcmp(a.data(), b.data(), n) != 0) {
          same = false;
          break;
        }
        if (n < kBlock) break;
      }
      // The old file has no more than the source had.
      if (same && std::fgetc(old.get()) == EOF && std::fgetc(in.get()) == EOF && std::ferror(in.get()) == 0)
        return PackagedCopy::Same;
      if (std::ferror(in.get()) != 0) return PackagedCopy::Unreadable;
      std::rewind(in.get());
    }
  }
  const std::string path = target();
  if (path.empty()) return PackagedCopy::Unwritable;
  util::AtomicFile out{fs::path(path)};
  for (;;) {
    std::size_t n = 0;
    if (!ReadBlock(in.get(), a.data(), kBlock, n)) return PackagedCopy::Unreadable;
    script::Util::EncryptBuffInPlace(a.data(), n, key);
    if (n > 0 && !out.Write(a.data(), n)) break;
    if (n < kBlock) break;
  }
  if (out.Commit(why) != 0) return PackagedCopy::Unwritable;
  return PackagedCopy::Copied;
}

}  // namespace

void ResourceUpdateModule::SetProcessBar(float value) {
  processBar_ = value;
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->SetProcessBar(value);
}

// ---- the archive list ----

void ResourceUpdateModule::ReadZipInfoFile(std::istream& in, std::int32_t& entryCount, std::int32_t& second,
                                           std::vector<std::string>& names) {
  auto parse = [](std::string line, std::int32_t& out, const char* error) {
    try {
      std::size_t used = 0;
      const std::string t(util::Trim(line));
      const long long v = std::stoll(t, &used);
      if (used != t.size() || v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument(t);
      out = static_cast<std::int32_t>(v);
    } catch (const std::exception&) {
      util::DebugLog::LogErrorFormat(error);
      out = 0;
    }
  };
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // A line ends at "\n", "\r" or "\r\n".
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  if (lines.empty()) return;
  parse(lines[0], entryCount, "Read zipInfoFile Error 0");
  if (entryCount == 0 || lines.size() < 2) return;
  parse(lines[1], second, "Read zipInfoFile Error 1");
  for (std::size_t i = 2; i < lines.size(); ++i) names.push_back(lines[i]);
}

std::optional<std::string> ResourceUpdateModule::ReadPackagedArchiveEntry(const std::string& name,
                                                                         std::uint64_t maxBytes) {
  const std::string P = PackageFolder();
  std::ifstream in(P + "/zipinfo.txt", std::ios::binary);
  if (!in) return std::nullopt;
  std::int32_t entryCount = 0, second = 0;
  std::vector<std::string> archives;
  ReadZipInfoFile(in, entryCount, second, archives);
  for (const std::string& archive : archives) {
    if (!assets::IsSafeRelativeName(archive)) continue;
    try {
      if (std::optional<std::string> bytes = assets::ZipHelper::ReadEntry(P + "/" + archive, name, maxBytes))
        return bytes;
    } catch (const assets::ZipError& e) {
      engine::Debug::LogError(std::string("[ResUpdate] cannot read ") + name + " out of the package's archives: " +
                              e.what());
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// ---- the first-run unpack ----

engine::Routine ResourceUpdateModule::UnZipAllFilesToDPath() {
  unZipFailed_ = false;
  engine::Routine unpack = UnZipABFilesToDPath();
  co_await unpack;
  if (unZipFailed_) {
    // Not recorded: the next start unpacks again from the beginning.
    engine::Debug::LogError("[ResUpdate] the first-run unpack failed and is not recorded as done");
    co_return;
  }
  SetProcessBar(1.0f);
  SaveBundleIdentifierVersionToPlayerPrefs();
  CopyFilsTextToFilesTextVerity(true, false);
  unZipABFilesOk_ = true;
}

engine::Routine ResourceUpdateModule::UnZipABFilesToDPath() {
  engine::Ref<ResourceUpdateModule> self(this);
  // The archives copied into the download folder (Android), each as large
  // as its archive: a failed run takes them away, for they hold room the
  // device may have failed for want of, and the next start copies them again.
  std::vector<std::string> copies;
  // Every failure stops the unpack with the box of text 208 and one log line.
  auto fail = [this, &copies](const std::string& why) {
    unZipFailed_ = true;
    engine::Debug::LogError("[ResUpdate] first-run unpack: " + why);
    for (const std::string& copy : copies) {
      std::error_code ec;
      fs::remove(copy, ec);
      if (ec) engine::Debug::LogError("[ResUpdate] cannot delete the archive copy " + copy + ": " + ec.message());
    }
    SetUIText("", "", "");
    PausePlayLoadingImage();
    ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
        "", Text(kLoadFileFailedTextId), [] { CloseMessageBox(); }, "", "", true, true, true);
  };
  ChangeUIState(UIResUpdateStateEnum::FirstRunUnzip);
  const std::string P = PackageFolder();
  const std::string listPath = P + "/zipinfo.txt";
  std::int32_t entryCount = 0, second = 0;
  std::vector<std::string> names;
  {
    std::ifstream in(listPath, std::ios::binary);
    if (!in) {
      fail("the archive list " + listPath + " cannot be read");
      co_return;
    }
    ReadZipInfoFile(in, entryCount, second, names);
  }
  if (entryCount <= 0 || names.empty()) {
    fail("the archive list " + listPath + " names no archives");
    co_return;
  }
  for (const std::string& name : names)
    if (!assets::IsSafeRelativeName(name)) {
      fail("the archive list names \"" + name + "\", which would leave the package folder");
      co_return;
    }
  // An archive named again is unpacked once, where it is first named: a
  // second unpack would count its entries twice and, on Android, find its
  // copy already removed.
  {
    std::set<std::string> seen;
    std::vector<std::string> once;
    for (std::string& name : names) {
      if (seen.insert(name).second) {
        once.push_back(std::move(name));
      } else {
        engine::Debug::LogWarning("[ResUpdate] the archive list names " + name + " more than once; it is unpacked once");
      }
    }
    names = std::move(once);
  }
  const bool android = IsAndroid();
  if (android) {
    SetUIText(Text(kFirstRunUnzipTextId), "", "");
    // The copy phase: one archive out of the package per frame.
    for (const std::string& name : names) {
      // Saved as every file below the download folder is: its time is noted.
      assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(name, engine::Time::realtimeSinceStartup());
      std::string why;
      const std::string copy = SavePathOf(name);
      const ArchiveCopy copied = CopyArchiveOut(P + "/" + name, copy, why);
      if (copied == ArchiveCopy::Copied) copies.push_back(copy);
      if (copied == ArchiveCopy::Unreadable) {
        fail("the archive " + P + "/" + name + " cannot be read out of the package");
        co_return;
      }
      if (copied == ArchiveCopy::Unwritable) {
        fail("the archive " + name + " cannot be copied into the download folder" + (why.empty() ? "" : ": " + why));
        co_return;
      }
      co_await engine::NextFrame{};
      if (!self) co_return;
    }
  }
  if (entryCount == 1) SetIsMiniClient(true);

  std::string D = DPath_Url_WithPlatformName();
  if (D.empty()) D = fs::current_path().string();
  if (D.back() != '/') D += '/';
  UnZippedEntryCount = 0;
  for (const std::string& name : names) {
    const std::string archive = android ? D + name : P + "/" + name;
    if (!util::IsFile(archive)) {
      fail("the archive " + archive + " is missing");
      co_return;
    }
    std::unique_ptr<assets::ZipUnpacker> reader;
    try {
      reader = std::make_unique<assets::ZipUnpacker>(archive, D, true);
    } catch (const assets::ZipError& e) {
      fail(std::string("the archive ") + archive + " does not open: " + e.what());
      co_return;
    }
    // One bounded slice per frame: up to UnZipFilesPerFrame entries, at most
    // UnZipBytesPerFrame bytes and about kUnZipSecondsPerFrame of time (a
    // large entry goes on in the next frame), then the progress.
    for (;;) {
      bool done = false;
      std::uint64_t budget = UnZipBytesPerFrame;
      const double sliceStart = engine::Clock::Get().Monotonic();
      for (std::int32_t k = 0; k < UnZipFilesPerFrame && budget > 0;) {
        if (reader->AtEnd()) {
          done = true;
          break;
        }
        // Slices of 256 KiB at most, so that the time is looked at often.
        std::uint64_t slice = std::min<std::uint64_t>(budget, 256 * 1024);
        const std::uint64_t sliceBytes = slice;
        try {
          if (reader->Advance(slice)) {
            ++k;
            ++UnZippedEntryCount;
          }
        } catch (const assets::ZipError& e) {
          fail(std::string("the archive ") + archive + " cannot be unpacked: " + e.what());
          co_return;
        }
        // A file of the package left out would leave the run complete
        // in name only: it stops here, not recorded.
        if (reader->UnplacedCount() > 0) {
          fail("the archive " + archive + " holds " + reader->FirstUnplaced() +
               ", which cannot be put in place: something in the download folder stands in its way");
          co_return;
        }
        budget -= sliceBytes - slice;
        if (engine::Clock::Get().Monotonic() - sliceStart >= kUnZipSecondsPerFrame) break;
      }
      if (done) break;
      // The list's count is the package's word for what its archives hold; a
      // count below it shows the whole, never more.
      const float ratio = std::min(1.0f, static_cast<float>(UnZippedEntryCount) / static_cast<float>(entryCount));
      char percent[32];
      std::snprintf(percent, sizeof percent, "%.2f%%", static_cast<double>(ratio) * 100.0);
      SetUIText(Text(kFirstRunUnzipTextId), percent, "");
      SetProcessBar(ratio);
      co_await engine::NextFrame{};
      if (!self) co_return;
    }
    reader.reset();
    if (android) {
      std::error_code ec;
      fs::remove(archive, ec);
      if (ec) engine::Debug::LogError("[ResUpdate] cannot delete the unpacked archive " + archive + ": " + ec.message());
    }
  }
  // The files were renamed into place unflushed: all of them, and their
  // folders, are flushed once here, before the caller records the unpack as
  // done. A crash before then leaves it unrecorded, and the next start
  // unpacks again.
  engine::Debug::Log("[ResUpdate] the first-run unpack is written; flushing it");
  if (std::string why; !assets::SyncFileSystemOf(D, why)) fail("the unpacked files cannot be flushed: " + why);
}

// ---- the packaged-file copy ----

engine::Routine ResourceUpdateModule::DecryptAllFilesToDPath() {
  engine::Ref<ResourceUpdateModule> self(this);
  const bool android = IsAndroid();
  const std::string P = PackageFolder() + "/";
  // Names relative to the package's platform folder.
  std::vector<std::string> names;
  if (android) {
    for (const auto& [name, hash] : SPathABHashList) names.push_back(name);
  } else {
    std::error_code ec;
    for (fs::directory_iterator it(P, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
  }
  if (names.empty()) co_return;
  SetUIText(Text(kFirstRunUnzipTextId), "", "");
  SetProcessBarShow(true, false);
  const int key = script::Util::GetEncryptKey();
  bool complete = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!assets::IsSafeRelativeName(name)) {
      engine::Debug::LogError("[ResUpdate] the packaged name \"" + name + "\" would leave the download folder; skipped");
      complete = false;
      continue;
    }
    const std::string source = P + name;
    const std::string present = DPath_Url_WithPlatformName() + "/" + name;
    // Saved as SaveBytesToFile saves: its time noted, its place checked.
    auto target = [&name] {
      assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(name, engine::Time::realtimeSinceStartup());
      return SavePathOf(name);
    };
    PackagedCopy copied = PackagedCopy::Unreadable;
    std::string why;
    for (int attempt = 0; attempt < kPackagedCopyTries; ++attempt) {
      copied = CopyPackagedFile(source, present, key, target, why);
      if (copied != PackagedCopy::Unreadable) break;
      co_await engine::NextFrame{};
      if (!self) co_return;
    }
    if (copied == PackagedCopy::Unreadable) {
      util::DebugLog::LogErrorFormat("LoadAbFromPath Error: can't load [{0}] form www; given up after {1} tries",
                                     {source, std::to_string(kPackagedCopyTries)});
      complete = false;
      continue;
    }
    // A file of the same name is kept only when it holds what the copy would write.
    if (copied == PackagedCopy::Same) continue;
    if (copied == PackagedCopy::Unwritable) {
      if (!why.empty()) engine::Debug::LogError("[SaveBytesToFile] " + why);
      complete = false;
      continue;
    }
    SetProcessBar(static_cast<float>(i) / static_cast<float>(names.size()));
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
  if (!complete) {
    engine::Debug::LogError("[ResUpdate] the packaged-file copy left files out; it is not recorded as complete");
    co_return;
  }
  engine::PlayerPrefs::SetInt(std::string(core::AppConst::DecryptKey), 1);
  SetProcessBar(1.0f);
}

}  // namespace launch
