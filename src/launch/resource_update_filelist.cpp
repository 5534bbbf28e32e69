// The file lists of the resource update: the server's files.txt (name, size
// and MD5 of every bundle) proven by files.md5 and its signature, the tables
// parsed from it, files_verify.txt (size and MD5 of each bundle as it lies in
// the download folder) and the per-file test built on them. A downloaded list
// is held in memory until it is proven; only then does it replace the
// trusted copy.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "assets/background_write.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_list_signature.h"
#include "assets/file_util.h"
#include "config/client_config.h"
#include "config/string_const.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "launch/resource_update_module.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"
#include "util/files.h"
#include "util/md5.h"
#include "util/strings.h"

namespace fs = std::filesystem;

namespace launch {

namespace {

// A decimal 32-bit integer with surrounding blanks and a sign allowed.
std::optional<std::int32_t> ParseInt32(const std::string& s) {
  const std::string part(util::Trim(s));
  std::size_t digits = 0;
  if (digits < part.size() && (part[digits] == '+' || part[digits] == '-')) ++digits;
  if (digits == part.size()) return std::nullopt;
  for (std::size_t i = digits; i < part.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(part[i]))) return std::nullopt;
  errno = 0;
  const long long v = std::strtoll(part.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// One parsed line of a list: name, size (when it parses), digest (three fields).
struct ListLine {
  std::string name;
  std::optional<std::int32_t> size;
  std::optional<std::string> md5;
};

// The bad lines of one list named one by one in the log; the rest are
// counted in one line at the end. A damaged list may hold millions of them.
constexpr int kBadListLinesLogged = 10;

// Splits a list text into its usable lines. A line of another field count,
// or whose name would leave the platform folder, is logged and skipped.
std::vector<ListLine> ParseListLines(std::string text, const char* what, bool threeFieldsOnly) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<ListLine> out;
  int lineNo = 0;
  std::size_t bad = 0;
  for (const std::string& raw : util::Split(text, '\n')) {
    ++lineNo;
    const std::string line(util::TrimEnd(raw));
    if (line.empty()) continue;
    std::vector<std::string> f = util::Split(line, '|');
    if (f.size() != 3 && (threeFieldsOnly || f.size() != 2)) {
      if (++bad <= kBadListLinesLogged)
        engine::Debug::LogWarning(std::string("[ResUpdate] ") + what + " line " + std::to_string(lineNo) +
                                  " is malformed and skipped: " + line.substr(0, 200));
      continue;
    }
    if (!assets::IsSafeRelativeName(f[0])) {
      if (++bad <= kBadListLinesLogged)
        engine::Debug::LogError(std::string("[ResUpdate] ") + what + " line " + std::to_string(lineNo) +
                                " names a file outside the download folder and is skipped: " + f[0].substr(0, 200));
      continue;
    }
    ListLine l{f[0], ParseInt32(f[1]), std::nullopt};
    if (f.size() == 3) l.md5 = f[2];
    out.push_back(std::move(l));
  }
  if (bad > kBadListLinesLogged)
    engine::Debug::LogWarning("[ResUpdate] " + std::to_string(bad - kBadListLinesLogged) + " more malformed lines of " +
                              what + " are skipped");
  return out;
}

// The three files of a list, as the download folder holds them.
constexpr const char* kListFiles[] = {"files.txt", "files.md5", "files.txt.sig"};
// A proven download of them is written under "<name>.pending" first.
constexpr const char* kPendingSuffix = ".pending";

// Why a list cannot be trusted with the text of its digest file and of its
// signature file; nullopt when they prove it. A given `expected` digest
// stands in for the digest file.
std::optional<std::string> ListRefusal(const std::string& list, const std::string& digestText,
                                       const std::string& signature, const std::string& expected) {
  std::string want(util::TrimEnd(expected));
  if (want.empty()) want = util::TrimEnd(util::Split(digestText, '\n').front());
  if (want.empty()) return std::string("files.md5 gives no digest");
  if (const std::string got = util::Md5Hex(list); got != want)
    return "its MD5 is " + got + ", the digest it must have is " + want;
  // The digest only proves the list arrived whole; its signature proves it
  // came from whoever holds the signing key.
  const assets::SignatureCheck proof = assets::VerifyDetached(config::Client::FileListPublicKey(), list, signature);
  if (proof != assets::SignatureCheck::Valid)
    return std::string(assets::SignatureCheckText(proof)) + "; the update cannot trust it";
  return std::nullopt;
}

}  // namespace

// ---- names and tables ----

const std::string& ResourceUpdateModule::FilesTextNamePath() {
  if (filesTextNamePath_.empty()) filesTextNamePath_ = PlatformName() + "/files.txt";
  return filesTextNamePath_;
}
const std::string& ResourceUpdateModule::FilesMd5NamePath() {
  if (filesMd5NamePath_.empty()) filesMd5NamePath_ = PlatformName() + "/files.md5";
  return filesMd5NamePath_;
}
const std::string& ResourceUpdateModule::FilesTextVerifyNamePath() {
  if (filesTextVerifyNamePath_.empty()) filesTextVerifyNamePath_ = PlatformName() + "/files_verify.txt";
  return filesTextVerifyNamePath_;
}

std::map<std::string, std::string>& ResourceUpdateModule::ABNameAndMD5List() {
  static std::map<std::string, std::string> m;
  return m;
}
std::map<std::string, std::string>& ResourceUpdateModule::VerifyABNameAndMD5List() {
  static std::map<std::string, std::string> m;
  return m;
}
std::map<std::string, std::int32_t>& ResourceUpdateModule::VerifyABNameAndFileSizeList() {
  static std::map<std::string, std::int32_t> m;
  return m;
}

std::optional<ResourceUpdateModule::ExpectedFile> ResourceUpdateModule::ExpectedABFile(const std::string& name) const {
  auto md5 = ABNameAndMD5List().find(name);
  if (md5 == ABNameAndMD5List().end()) return std::nullopt;
  ExpectedFile e;
  e.md5 = md5->second;
  if (auto size = abNameAndFileSizeList_.find(name); size != abNameAndFileSizeList_.end()) e.size = size->second;
  return e;
}

// ---- the downloaded list ----

void ResourceUpdateModule::TryDownloadFileTxt(bool resetRetryCount) {
  downloadFileTxtOk_ = false;
  checkFileTxtMD5Ok_ = false;
  if (resetRetryCount) fileTxtRetryCount_ = 0;
  StartRoutine(DownloadFileTxtRoutine());
}

engine::Routine ResourceUpdateModule::DownloadFileTxtRoutine() {
  engine::Ref<ResourceUpdateModule> self(this);
  DiscardPendingFileTxt();
  // The list, its digest and its signature are held as fetched: the trusted
  // copies in the download folder stay as they are until these prove the list.
  auto fetched = std::make_shared<FetchedFileList>();
  auto onList = [self, fetched](const std::string& bytes) {
    fetched->list = bytes;
    if (self) self->ParseListText(bytes);
  };
  engine::Routine list = DownloadAndWriteToFile("/" + PlatformName() + "/files.txt", onList, kFileListMaxBytes);
  co_await list;
  auto onDigest = [fetched](const std::string& bytes) { fetched->digest = bytes; };
  engine::Routine digest =
      DownloadAndWriteToFile("/" + PlatformName() + "/files.md5", onDigest, kFileListDigestMaxBytes);
  co_await digest;
  const std::string sigName(assets::kFileListSignatureName);
  auto onSignature = [fetched](const std::string& bytes) { fetched->signature = bytes; };
  engine::Routine signature =
      DownloadAndWriteToFile("/" + PlatformName() + "/" + sigName, onSignature, kFileListSignatureMaxBytes);
  co_await signature;
  co_await engine::NextFrame{};
  if (!CheckDownloadedFileTxt(*fetched)) co_return;
  // The proven list replaces the trusted one, its flushes off the frame; the
  // list counts as checked once it is stored. Kept only in memory when it
  // cannot be stored: the update goes on with it, and the next start, which
  // cannot prove the copy in place, fetches it again.
  auto stored = std::make_shared<assets::BackgroundWriteResult>();
  engine::Routine store = StoreProvenFileTxt(fetched, stored);
  co_await store;
  if (!stored->ok) {
    engine::Debug::LogWarning(stored->why);
    engine::Debug::LogWarning("[ResUpdate] the proven file list cannot be stored; the update goes on with the list "
                              "it fetched");
    DiscardPendingFileTxt();
  }
  checkFileTxtMD5Ok_ = true;
}

bool ResourceUpdateModule::CheckDownloadedFileTxt(const FetchedFileList& fetched) {
  const std::string where = url_ + "/" + PlatformName() + "/files.txt";
  if (std::optional<std::string> why = ListRefusal(fetched.list, fetched.digest, fetched.signature, "")) {
    RefuseFileList(where, *why, engine::LogType::Error);
    RetryOrAskFileTxt();
    return false;
  }
  return true;
}

engine::Routine ResourceUpdateModule::StoreProvenFileTxt(std::shared_ptr<const FetchedFileList> fetched,
                                                         std::shared_ptr<assets::BackgroundWriteResult> result) {
  const std::string folderName = DPath_Url_WithPlatformName();
  if (folderName.empty()) {
    result->why = "[SaveBytesToFile] no download folder yet; the file list is not saved";
    co_return;
  }
  // The time of every saved file feeds the download speed shown on screen.
  for (const char* name : kListFiles)
    assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(std::string(name) + kPendingSuffix,
                                                                   engine::Time::realtimeSinceStartup());
  auto store = [folder = fs::path(folderName), fetched] {
    assets::BackgroundWriteResult r;
    // All three are written under their pending names before any trusted copy
    // is replaced, so a write that fails on the way leaves the trusted ones whole.
    const std::string* bodies[] = {&fetched->list, &fetched->digest, &fetched->signature};
    for (std::size_t i = 0; i < std::size(kListFiles); ++i) {
      if (!assets::TryWriteFileAtomic(folder / (std::string(kListFiles[i]) + kPendingSuffix), *bodies[i], r.why)) {
        r.why = "[SaveBytesToFile] " + r.why;
        return r;
      }
    }
    for (const char* name : kListFiles) {
      std::error_code ec;
      fs::rename(folder / (std::string(name) + kPendingSuffix), folder / name, ec);
      if (ec) {
        // The copy in place may now be part old and part new: the next start's
        // proof of it fails, and the package's version stands.
        r.why = "[ResUpdate] cannot put the proven " + std::string(name) + " in place: " + ec.message();
        return r;
      }
    }
    assets::SyncFolder(folder);
    r.ok = true;
    return r;
  };
  engine::Routine run = assets::RunFileWorkOffFrame(std::move(store), std::move(result));
  co_await run;
}

int ResourceUpdateModule::DiscardPendingFileTxt() {
  const std::string& folder = DPath_Url_WithPlatformName();
  if (folder.empty()) return 0;
  int removed = 0;
  for (const char* name : kListFiles) {
    const std::string pending = folder + "/" + name + kPendingSuffix;
    if (!util::IsFile(pending)) continue;
    std::error_code ec;
    if (fs::remove(pending, ec)) ++removed;
    if (ec) engine::Debug::LogWarning("[ResUpdate] cannot remove the pending " + std::string(name) + ": " + ec.message());
  }
  return removed;
}

bool ResourceUpdateModule::ParseFileTxt(const std::string& text) {
  std::string body = text;
  if (body.empty()) {
    const std::string path = DPath_Url() + FilesTextNamePath();
    std::string why;
    bool tooLarge = false;
    std::optional<std::string> bytes = util::ReadFileWithin(path, kFileListMaxBytes, why, &tooLarge);
    if (!bytes) {
      engine::Debug::LogError("[ResUpdate] cannot read the file list " + path + (tooLarge ? ": " + why : ""));
      return false;
    }
    body = std::move(*bytes);
  }
  ParseListText(std::move(body));
  return true;
}

void ResourceUpdateModule::ParseListText(std::string body) {
  abNameAndFileSizeList_.clear();
  ABNameAndMD5List().clear();
  for (ListLine& l : ParseListLines(std::move(body), "files.txt", false)) {
    if (ABNameAndMD5List().count(l.name) || abNameAndFileSizeList_.count(l.name))
      engine::Debug::LogWarning("[ResUpdate] files.txt names " + l.name + " more than once; the later line counts");
    abNameAndFileSizeList_.erase(l.name);
    ABNameAndMD5List().erase(l.name);
    if (l.size) abNameAndFileSizeList_[l.name] = *l.size;
    if (l.md5) ABNameAndMD5List()[l.name] = *l.md5;
  }
  downloadFileTxtOk_ = true;
}

void ResourceUpdateModule::CheckFileTxtMD5(const std::string& expected) {
  if (ProveFileTxt(expected, engine::LogType::Error)) checkFileTxtMD5Ok_ = true;
}

bool ResourceUpdateModule::ProveFileTxt(const std::string& expected, engine::LogType refusal) {
  const std::string listPath = DPath_Url() + FilesTextNamePath();
  // Each is read within the most the update takes of it from the server: a
  // larger one was never written by the update, and is not read past that.
  std::string digestWhy, listWhy, sigWhy;
  bool digestTooLarge = false, listTooLarge = false, sigTooLarge = false;
  std::optional<std::string> digest =
      util::ReadFileWithin(DPath_Url() + FilesMd5NamePath(), kFileListDigestMaxBytes, digestWhy, &digestTooLarge);
  // Without a digest file there is nothing to prove the list with yet.
  if (!digest && !digestTooLarge && util::TrimEnd(expected).empty()) return false;
  std::optional<std::string> list = util::ReadFileWithin(listPath, kFileListMaxBytes, listWhy, &listTooLarge);
  const std::string sigPath = DPath_Url() + PlatformName() + "/" + std::string(assets::kFileListSignatureName);
  std::optional<std::string> signature = util::ReadFileWithin(sigPath, kFileListSignatureMaxBytes, sigWhy, &sigTooLarge);
  std::optional<std::string> why;
  if (listTooLarge) why = listWhy;
  else if (!list) why = "it cannot be read";
  else if (digestTooLarge) why = digestWhy;
  else if (sigTooLarge) why = sigWhy;
  else why = ListRefusal(*list, digest.value_or(std::string()), signature.value_or(std::string()), expected);
  if (!why) return true;
  RefuseFileList(listPath, *why, refusal);
  return false;
}

void ResourceUpdateModule::RefuseFileList(const std::string& where, const std::string& why, engine::LogType level) {
  // Every refusal says why: a list refused in silence is fetched again and
  // again with nothing to tell the reader of the log what is wrong with it.
  engine::Debug::Write(level, "[ResUpdate] the file list " + where + " is refused: " + why);
  // No digest of a refused list is ever used.
  abNameAndFileSizeList_.clear();
  ABNameAndMD5List().clear();
}

void ResourceUpdateModule::TryCheckFileTxt() {
  if (util::IsFile(DPath_Url() + FilesTextNamePath()) && util::IsFile(DPath_Url() + FilesMd5NamePath())) CheckFileTxtMD5("");
  if (checkFileTxtMD5Ok_) return;
  // Early at start, before any patch address is known, there is no server to
  // fetch from: the bundle check's own TryDownloadFileTxt starts the cycle.
  if (!downloader_ && url_.empty()) {
    engine::Debug::Log("[ResUpdate] the cached file list is not proven; no patch address to fetch it from yet");
    return;
  }
  RetryOrAskFileTxt();
}

void ResourceUpdateModule::RetryOrAskFileTxt() {
  const int n = fileTxtRetryCount_++;
  if (n < kFileTxtAutoRetries) {
    downloadFileTxtOk_ = false;
    checkFileTxtMD5Ok_ = false;
    StartRoutine(DownloadFileTxtRoutine());
    return;
  }
  PausePlayLoadingImage();
  const std::string step = "CheckFileTxtMD5Ok";
  engine::Ref<ResourceUpdateModule> self(this);
  const bool shown = ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
      "", LoadFailedText(step),
      [self] {
        if (self) {
          self->RetryFileTxtCheck();
        } else {
          CloseMessageBox();
        }
      },
      "", "", true, true, true);
  if (!shown) AskAgainUnasked(step, [self] {
    if (self) self->RetryFileTxtCheck();
  }, this);
}

void ResourceUpdateModule::RetryFileTxtCheck() {
  StartPlayLoadingImage(false);
  downloadFileTxtOk_ = false;
  checkFileTxtMD5Ok_ = false;
  fileTxtRetryCount_ = 0;
  StartRoutine(DownloadFileTxtRoutine());
  CloseMessageBox();
}

// ---- the per-file test ----

bool ResourceUpdateModule::CheckDPathABFileExist(const std::string& name) {
  if (!assets::IsSafeRelativeName(name)) return false;
  return util::IsFile(DPath_Url() + PlatformName() + "/" + name);
}

DPathABFileState ResourceUpdateModule::CheckDPathABFileState(const std::string& name, bool useVerifyList,
                                                             bool hashNewCopy, bool skipExistCheck) {
  if (!assets::IsSafeRelativeName(name)) {
    engine::Debug::LogError("[ResUpdate] refused the unsafe bundle name \"" + name + "\"");
    return DPathABFileState::FileNotExist;
  }
  const std::string path = DPath_Url() + PlatformName() + "/" + name;
  if (!skipExistCheck && !util::IsFile(path)) return DPathABFileState::FileNotExist;
  std::string digest;
  auto recorded = VerifyABNameAndMD5List().find(name);
  bool fromRecord = useVerifyList && recorded != VerifyABNameAndMD5List().end();
  if (fromRecord) {
    // The record vouches only for a file of the size it recorded: a file of
    // another size has changed since, and one whose size cannot be read (or a
    // record that gives no size) proves nothing, so its digest is taken from
    // its bytes. The size costs a look at the folder, not a read of the file.
    auto size = VerifyABNameAndFileSizeList().find(name);
    std::error_code ec;
    const std::uintmax_t onDisk = fs::file_size(path, ec);
    fromRecord = size != VerifyABNameAndFileSizeList().end() && size->second >= 0 && !ec &&
                 onDisk == static_cast<std::uintmax_t>(size->second);
  }
  if (fromRecord) {
    digest = recorded->second;
  } else {
    try {
      digest = script::Util::md5file(hashNewCopy ? path + "New" : path);
    } catch (const std::exception& e) {
      // An unreadable file is never taken for a good one.
      engine::Debug::LogError(e.what());
      return ABNameAndMD5List().count(name) ? DPathABFileState::ExistAndMD5Diff : DPathABFileState::MD5NotExit;
    }
  }
  auto listed = ABNameAndMD5List().find(name);
  if (listed == ABNameAndMD5List().end()) return DPathABFileState::MD5NotExit;
  return listed->second == digest ? DPathABFileState::ExistAndMD5Same : DPathABFileState::ExistAndMD5Diff;
}

bool ResourceUpdateModule::CheckABFileExistAndMD5(const std::string& name, bool useVerifyList, bool hashNewCopy,
                                                  bool skipExistCheck) {
  return CheckDPathABFileState(name, useVerifyList, hashNewCopy, skipExistCheck) == DPathABFileState::ExistAndMD5Same;
}

// ---- the verification list ----

namespace {

// What copying the file list over the verification list writes: nothing
// (nullopt) without overwrite when a list is in place, without a source,
// with a source that cannot be read (logged), or when the list in place
// says the same already.
std::optional<std::string> FileListToCopy(const std::string& source, const std::string& target, bool overwrite) {
  if (!overwrite && util::IsFile(target)) return std::nullopt;
  if (!util::IsFile(source)) return std::nullopt;
  std::string why;
  bool tooLarge = false;
  std::optional<std::string> bytes =
      util::ReadFileWithin(source, ResourceUpdateModule::kFileListMaxBytes, why, &tooLarge);
  if (!bytes) {
    engine::Debug::LogError("[ResUpdate] cannot read " + source + (tooLarge ? ": " + why : ""));
    return std::nullopt;
  }
  // The list in place is read only when it may say the same: it may be far larger.
  std::error_code ec;
  if (fs::file_size(target, ec) == bytes->size() && !ec && assets::ReadFileBytes(target) == bytes) return std::nullopt;
  return bytes;
}

// The verification list written atomically off the frame, its failure
// worded as SaveBytesToFile words it.
assets::BackgroundWriteResult WriteFileTxtVerify(const std::string& path, const std::string& list) {
  assets::BackgroundWriteResult r;
  r.ok = assets::TryWriteFileAtomic(path, list, r.why);
  if (!r.ok) r.why = "[SaveBytesToFile] " + r.why;
  return r;
}

// The verification list as it lies, when it can be read and is no larger
// than the file list with a line for each of its bundles: a larger one was
// never written by the update. Without it `why` says why (empty when there
// is no file at all), and `tooLarge` whether it is its size.
std::optional<std::string> ReadVerifyListBytes(const std::string& path, std::string& why, bool& tooLarge) {
  why.clear();
  tooLarge = false;
  if (!util::IsFile(path)) return std::nullopt;
  constexpr std::uint64_t limit = ResourceUpdateModule::kFileListVerifyMaxBytes;
  // Read by pieces: the size the folder gives may not be what a read gives
  // (a file still being written, a link to a file that gives its size as 0).
  std::string unread;
  std::optional<std::string> bytes = util::ReadFileWithin(path, limit, unread, &tooLarge);
  if (bytes) return bytes;
  if (!tooLarge) {
    why = "[ResUpdate] cannot read " + path;
    return std::nullopt;
  }
  why = "[ResUpdate] files_verify.txt is refused: it holds more than " + std::to_string(limit) +
        " bytes, the most a list of the update may hold";
  return std::nullopt;
}

// The verification list with lines added at its end, rewritten atomically
// as AddToFileTxtVerify does. A list that cannot be read, or is too large
// to be one, starts afresh with the lines: nothing of it would be read.
assets::BackgroundWriteResult AppendToFileTxtVerify(const std::string& path, const std::string& lines) {
  std::string unread;
  bool tooLarge = false;
  std::string list = ReadVerifyListBytes(path, unread, tooLarge).value_or(std::string());
  if (!list.empty() && list.back() != '\n') list += '\n';
  list += lines;
  return WriteFileTxtVerify(path, list);
}

}  // namespace

void ResourceUpdateModule::CopyFilsTextToFilesTextVerity(bool overwrite, bool fromPackage) {
  // Lines still on their way would land after the copy and undo it.
  FinishFileTxtVerifyLines();
  const std::string target = DPath_Url() + FilesTextVerifyNamePath();
  const std::string source = (fromPackage ? SPath_Url() : DPath_Url()) + FilesTextNamePath();
  // One that cannot be written only costs the next start the hashing of its bundles.
  if (std::optional<std::string> bytes = FileListToCopy(source, target, overwrite))
    SaveBytesToFile("files_verify.txt", *bytes, engine::LogType::Warning);
}

engine::Routine ResourceUpdateModule::CopyFilsTextToFilesTextVerityOffFrame(bool overwrite, bool fromPackage) {
  // Without a download folder there is nothing to write off the frame; the
  // copy in the frame says so.
  if (DPath_Url_WithPlatformName().empty()) {
    CopyFilsTextToFilesTextVerity(overwrite, fromPackage);
    co_return;
  }
  // The lines under way go first: the copy replaces what they wrote.
  co_await engine::WaitUntil{[] {
    ResourceUpdateModule* m = GetInst();
    return !m || m->FileTxtVerifyWritten();
  }};
  const std::string target = DPath_Url() + FilesTextVerifyNamePath();
  const std::string source = (fromPackage ? SPath_Url() : DPath_Url()) + FilesTextNamePath();
  auto copy = [overwrite, source, target] {
    if (std::optional<std::string> bytes = FileListToCopy(source, target, overwrite))
      return WriteFileTxtVerify(target, *bytes);
    return assets::BackgroundWriteResult{true, {}};
  };
  assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime("files_verify.txt", engine::Time::realtimeSinceStartup());
  auto copied = std::make_shared<assets::BackgroundWriteResult>();
  engine::Routine run = assets::RunFileWorkOffFrame(std::move(copy), copied);
  co_await run;
  if (!copied->ok) engine::Debug::LogWarning(copied->why);
}

std::string ResourceUpdateModule::FileTxtVerifyLine(const std::string& given) {
  // The name as the list records it: relative, "/" between folders.
  std::string name = given;
  const std::string root = DPath_Url();
  for (std::size_t at; !root.empty() && (at = name.find(root)) != std::string::npos;) name.erase(at, root.size());
  for (char& c : name)
    if (c == '\\') c = '/';
  if (!assets::IsSafeRelativeName(name)) {
    engine::Debug::LogError("[ResUpdate] AddToFileTxtVerify refused the unsafe name \"" + given + "\"");
    return {};
  }
  const std::string file = DPath_Url() + PlatformName() + "/" + name;
  if (!util::IsFile(file)) {
    util::DebugLog::LogErrorFormat("AddToFileTxtVerify check file can't  find {0}", {file});
    return {};
  }
  std::int64_t length = 0;
  std::string digest;
  // A file this run streamed in was hashed as it was written; it is read
  // again only when it has changed size since.
  std::error_code ec;
  if (auto s = storedFiles_.find(name); s != storedFiles_.end()) {
    if (fs::file_size(file, ec) == s->second.size && !ec) {
      length = static_cast<std::int64_t>(s->second.size);
      digest = s->second.md5;
    }
    storedFiles_.erase(s);
  }
  if (digest.empty()) {
    try {
      digest = script::Util::md5file(file, &length);
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
      return {};
    }
  }
  return name + "|" + std::to_string(length) + "|" + digest + "\n";
}

void ResourceUpdateModule::AddToFileTxtVerify(const std::string& given) {
  FinishFileTxtVerifyLines();
  const std::string line = FileTxtVerifyLine(given);
  if (line.empty()) return;
  // The whole list is rewritten atomically: a crash never leaves half a line.
  std::string unread;
  bool tooLarge = false;
  std::string list =
      ReadVerifyListBytes(DPath_Url() + FilesTextVerifyNamePath(), unread, tooLarge).value_or(std::string());
  if (!list.empty() && list.back() != '\n') list += '\n';
  SaveBytesToFile("files_verify.txt", list + line);
}

void ResourceUpdateModule::AddToFileTxtVerifyOffFrame(const std::string& given) {
  verifyLinesToWrite_ += FileTxtVerifyLine(given);
  // Lines that come while a write is under way are written by a routine of
  // the module's own once it has ended, whoever asks for them.
  if (!FileTxtVerifyWritten() && !verifyListFlush_.running())
    verifyListFlush_ = StartRoutine(FlushFileTxtVerifyLines());
}

engine::Routine ResourceUpdateModule::FlushFileTxtVerifyLines() {
  co_await engine::WaitUntil{[this] { return FileTxtVerifyWritten(); }};
}

bool ResourceUpdateModule::FileTxtVerifyWritten() {
  if (verifyListWrite_.Done()) {
    if (const assets::BackgroundWriteResult r = verifyListWrite_.Take(); !r.ok) engine::Debug::LogError(r.why);
  }
  if (verifyListWrite_.Started()) return false;
  if (verifyLinesToWrite_.empty()) return true;
  assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime("files_verify.txt", engine::Time::realtimeSinceStartup());
  verifyListWrite_.Start([path = DPath_Url() + FilesTextVerifyNamePath(), lines = std::move(verifyLinesToWrite_)] {
    return AppendToFileTxtVerify(path, lines);
  });
  verifyLinesToWrite_.clear();
  return false;
}

void ResourceUpdateModule::FinishFileTxtVerifyLines() {
  if (verifyListWrite_.Started()) {
    if (const assets::BackgroundWriteResult r = verifyListWrite_.Take(); !r.ok) engine::Debug::LogError(r.why);
  }
  if (verifyLinesToWrite_.empty()) return;
  const assets::BackgroundWriteResult r =
      AppendToFileTxtVerify(DPath_Url() + FilesTextVerifyNamePath(), std::exchange(verifyLinesToWrite_, {}));
  if (!r.ok) engine::Debug::LogError(r.why);
}

void ResourceUpdateModule::ReadFileTxtVerify() {
  const std::string path = DPath_Url() + FilesTextVerifyNamePath();
  if (!util::IsFile(path)) return;
  std::string why;
  bool tooLarge = false;
  std::optional<std::string> text = ReadVerifyListBytes(path, why, tooLarge);
  if (!text) {
    if (!tooLarge) {
      if (!why.empty()) engine::Debug::LogError(why);
      return;
    }
    // Too large to be one the update wrote: none of it is trusted, and every
    // bundle it would have vouched for is hashed; the next update's copy
    // replaces it.
    engine::Debug::LogWarning(why);
    VerifyABNameAndMD5List().clear();
    VerifyABNameAndFileSizeList().clear();
    return;
  }
  VerifyABNameAndMD5List().clear();
  VerifyABNameAndFileSizeList().clear();
  for (ListLine& l : ParseListLines(std::move(*text), "files_verify.txt", true)) {
    VerifyABNameAndFileSizeList().erase(l.name);
    if (l.size) VerifyABNameAndFileSizeList()[l.name] = *l.size;
    VerifyABNameAndMD5List()[l.name] = *l.md5;
  }
}

}  // namespace launch
