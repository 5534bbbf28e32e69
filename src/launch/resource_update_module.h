#pragma once
// The resource update module: the component on the logo scene's update
// object that drives the launch once that object is switched on. It holds:
//  - where each bundle is read from (the download folder when it holds the
//    file, else the packaged bundles) and where patch bundles are fetched
//    from (the patch address the launcher sets);
//  - the launch state the launcher reads and writes: the patch address it
//    sets (SetUrl), the special review mode, the mini-client flag, which
//    client version file is newest, and the completion flags of the client
//    version file and of the resource load;
//  - the update screen (UI_ResUpdate_Panel_Update) once it is open, to which
//    it forwards texts, states and the loading pictures; without a screen
//    the last values are only recorded;
//  - its start sequence: the version-code check, the client version, the
//    channel group, the package form, then the login scene with the update
//    screen, whose connection routine runs the launch (launcher Connect and
//    Download, the framework's boot, the login hand-over);
//  - the cache reset with its confirmation and the reset routine.
// The local folders, the read folder of each bundle and the client version
// file are in resource_update_paths.cpp and client_version.cpp, the file
// saving, single-file fetch and retry question in
// resource_update_download.cpp, the file
// lists and their MD5 checks in resource_update_filelist.cpp, the platform
// manifests in resource_update_manifest.cpp, the local bundle check with
// the patch list in resource_update_bundle_check.cpp, the cache in
// resource_update_cache.cpp.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "assets/background_write.h"
#include "assets/bundle.h"
#include "assets/ui_layer.h"
#include "engine/core/debug.h"
#include "engine/core/routine.h"
#include "launch/client_version.h"

namespace assets {
class HttpDownloader;
class AssetBundleManifest;
struct Hash128;
struct BackgroundWriteResult;
}

namespace launch {

// How the application package carries its resources: plain bundles, or zip
// archives that the first run unpacks into the download folder.
enum class DataLoadModeEnum : int { None = 0, SPathABMode = 1, ZipMode = 2 };

enum class UIResUpdateStateEnum : int {
  None = 0,
  ConnectServer = 1,
  FirstRunUnzip = 2,
  VerifyFiles = 3,
  ResTryUpdate = 4,
  ResUpdating = 5,
  ForceUpdate = 6,
  CloseServer = 7,
  LoadResource = 8,
};
const char* UIResUpdateStateName(UIResUpdateStateEnum state);

// The state of one bundle file of the download folder against the digest
// that the file list gives. The per-file test answers only 2 to 5.
enum class DPathABFileState : int {
  None = 0,
  DirectoryNotExist = 1,
  ExistAndMD5Same = 2,
  ExistAndMD5Diff = 3,
  FileNotExist = 4,
  MD5NotExit = 5,
};

enum class ClientVersionNewType : int { None = 0, SPathNew = 1, DPathNew = 2, ServerNew_SPath = 3, ServerNew_DPath = 4 };
const char* ClientVersionNewTypeName(ClientVersionNewType type);

class UI_ResUpdate_Panel_Update;

class ResourceUpdateModule : public engine::Behaviour {
 public:
  // The preference that marks a mini client (a value above 0).
  static constexpr const char* kMiniClientKey = "ThisisMiniClient";

  // What the module's sequence hands on to the layers above it.
  struct Hooks {
    // Boots the game framework once the launch has run. Default: the
    // framework's host alone (core::BootFramework).
    std::function<void()> bootFramework;
    // Opens the login screen once the scripts allow it (LoginManager.ShowLoginPanel).
    std::function<void()> showLoginPanel;
    // Whether the cached file list and platform manifest of the download
    // folder pass their MD5 checks (and the file list has been read into its
    // tables). A cached client version is adopted only when this answers
    // true; unset, nothing cached can be proven and the package copy stands.
    std::function<bool(ResourceUpdateModule&)> verifyCachedFiles;
    // Closes the game-server session (the reset routine without a game manager).
    std::function<void()> closeSession;
    // The login flow's way back to the update check (LoginManager.JumpToCheckUpdate).
    std::function<void()> jumpToCheckUpdate;
  };
  static Hooks& hooks();

  // Special iOS review mode: the waiting overlay stays silent at script start.
  static inline bool IsIOSSPMode = false;

  // ---- bundle read folders (class-wide) ----
  // The folder that holds the packaged "<platform>/" bundles (default: the
  // engine's data path).
  static void SetPackagedFolder(std::string folder);
  static std::string PackagedFolder();
  // Folder (ending with "/") from which the named bundle is read.
  static std::string GetDataReadPath(const std::string& name);
  // The base address of bundle downloads: the patch address the launcher set
  // on the live module, else "<packaged folder>/" (nothing to fetch from).
  static std::string Url();
  // Registers the read folders and the patch address with the bundle system
  // (launch::BundleSourceLayer), which then counts on a resource update.
  static void InstallBundleSource();
  // Registers the live module's share of the bundle system's start-up and
  // downloads (launch::ResourceUpdateLayer): the file-list fetch and its
  // proof, the verification list, the writer of downloaded bundles and the
  // size and digest each download is checked against (a bundle the list
  // gives no digest and size for is refused); the main manifest, the pending
  // server manifest, the local check, the patch list and its gate, and the
  // refresh at the end of the update. The bundle system's file names (bundle
  // names) meet the file list's. Also makes the cached files' check the
  // start's proof.
  static void InstallResourceUpdateLayer();

  // ---- local paths ----
  // The package's read-only folder of packaged resources, ending with "/"
  // (the packaged folder above stands in for the streaming-assets folder).
  static std::string SPath_Url();
  // The writable download folder: the game's data folder + "assets/".
  static std::string DPath_Url();
  // The platform folder name, taken when a module wakes; empty before.
  static const std::string& PlatformName();
  // DPath_Url + PlatformName (no trailing "/") and the same with "/", taken
  // when a module wakes; empty before.
  static const std::string& DPath_Url_WithPlatformName();
  static const std::string& DPath_Url_WithPlatformNameWithBackSlant();
  // How the package carries its resources; set once by the start sequence.
  // While it is None the package form is not known yet and bundles read
  // from the download folder when it holds their file, else packaged.
  static inline DataLoadModeEnum DataLoadMode = DataLoadModeEnum::None;

  // Names of the bundles to read from the package folder and from the
  // download folder; rebuilt by each local bundle check. When the module
  // goes they are kept with its client version type, and the read folders
  // answer from them until another module wakes.
  std::vector<std::string> LoadFromSPathABFileList;
  std::vector<std::string> LoadFromDPathABFileList;
  bool CheckCanLoadFromSPath(const std::string& name) const;
  bool CheckCanLoadFromDPath(const std::string& name) const;

  // ---- client version ----
  // Name of the text asset inside a client version bundle.
  static constexpr const char* ClientJsonAssetName = "client.json.bytes";
  // "/" + the client version bundle's file name.
  static std::string ClientVersionABName();
  // The preference holding the version code the cache was built with.
  static constexpr const char* kVersionCodeKey = "VersionCodeOrBuildNumber";

  // The readers of each copy: true when the copy was found and parsed.
  // `out` starts at the record's defaults in every case. The package's copy
  // is its plain client version bundle, else the one inside its archives.
  static bool LoadVersionFileFromLocalABFile(ClientVersionRecord& out);
  static bool LoadVersionFileFromCacheJsonFile(ClientVersionRecord& out);
  static bool LoadVersionFileFromCacheABFile(ClientVersionRecord& out);

  // The start's client version step: reads the package copy, adopts the
  // cached JSON when it is at least as new and the cached files are proven,
  // and hands the chosen record to the client configuration.
  void LoadClientVersion();
  // Adopts the cached client version bundle when the cached files are proven.
  void ReadDPathVersinFile();
  // The running build's version code as text (set by the start, or on first read).
  const std::string& NowVersionCodeOrBuildNumber();
  void SaveBundleIdentifierVersionToPlayerPrefs();
  void SetIsMiniClient(bool mini);
  // The start's version-code check: takes the running build's version code
  // and resets the cache when the cache was built by another (or unknown) build.
  void CheckVersionCodeChanged();
  // Cache reset: deletes the files directly inside the download folder with
  // platform name (subfolders stay; errors are logged and the rest goes on),
  // forgets the remembered notice versions, and deletes the preferences of
  // the version code, the mini-client mark and the packaged-file copy. The
  // module's own state stays as it is. Needs no live module: the login
  // screen resets the cache after it released the module; a live module's
  // verification lines not yet written are dropped first.
  static void DeleteLocalCache();
  // Closes the message box on screen (the action of the start's error tip).
  static void CloseMessageBox();

  // ---- downloads and file saving ----
  // Built-in text of the failure box ("Failed to load {0}. Please try again!").
  static constexpr int kLoadFailedTextId = 105;
  // That text for the file or step `name` (the bare name without the text).
  static std::string LoadFailedText(const std::string& name);
  // The one-button box with that text; its OK closes it, then runs `again`.
  // When no box shows (its template cannot make one, or an equal box is
  // already up), no OK can come: `again` runs by itself after
  // kUnaskedRetrySeconds of real time, on a routine of `host` (which ends it
  // if the host goes first), so a failure that repeats is not asked for
  // again at every frame.
  static void ShowLoadFailedBox(const std::string& name, std::function<void()> again, engine::Behaviour* host);
  // What a load-failure box that did not show does in place of its OK: logs
  // that `name` failed with no box to say so, and runs `again` on a routine
  // of `host` after kUnaskedRetrySeconds of real time.
  static void AskAgainUnasked(const std::string& name, std::function<void()> again, engine::Behaviour* host);
  // The single writer below the download folder with platform name: `name`
  // is relative to that folder with "/" separators. Written atomically
  // (temporary file, then rename), missing folders created. A name that
  // would leave the folder is refused with an error line; false on any
  // failure, which is logged at `failure` (a cache that cannot be written
  // is a warning, a bundle that cannot be is an error).
  static bool SaveBytesToFile(const std::string& name, std::string_view bytes,
                              engine::LogType failure = engine::LogType::Error);
  // The same write off the frame: the routine ends once the file is in
  // place (`saved` true) or the write failed (logged at `failure`).
  static engine::Routine SaveBytesToFileOffFrame(std::string name, std::string bytes, engine::LogType failure,
                                                 std::shared_ptr<bool> saved);
  // The file SaveBytesToFile writes for `name` ("" with the same log line
  // when it would refuse it), for a writer that streams there itself.
  static std::string SavePathOf(const std::string& name, engine::LogType failure = engine::LogType::Error);
  // A file streamed into the download folder with its size and MD5 taken
  // on the way: the verification list records it from these, without
  // reading it again (once; a file of another size is hashed after all).
  void NoteStoredFile(const std::string& name, std::uint64_t size, std::string md5);
  // Fetches `relativePath` (beginning with "/") below the patch address with
  // the module's downloader and hands the body to `onBytes`. A body longer
  // than `maxBytes` is a failed download. Each failure logs
  // "[DownloadAndWriteToFile]<path>,<error>", pauses the loading pictures
  // and asks the player (built-in text 105) to retry; the routine ends only
  // once a download succeeds. Without a downloader (a client whose version
  // was not fetched) one is made over the patch address.
  engine::Routine DownloadAndWriteToFile(std::string relativePath, std::function<void(const std::string&)> onBytes,
                                         std::uint64_t maxBytes);
  // The largest body of each file the update fetches besides the bundles
  // (whose limit is their listed size): a file list of some ten thousand
  // bundles, a digest or signature line with room to spare, a client
  // version bundle (one small table). A server that sends more is refused
  // before the client holds it.
  static constexpr std::uint64_t kFileListMaxBytes = std::uint64_t{8} << 20;
  static constexpr std::uint64_t kFileListDigestMaxBytes = 4096;
  static constexpr std::uint64_t kFileListSignatureMaxBytes = 4096;
  static constexpr std::uint64_t kClientVersionMaxBytes = std::uint64_t{1} << 20;
  // The largest files_verify.txt read back: a file list copied in, with a
  // line appended for each of its bundles.
  static constexpr std::uint64_t kFileListVerifyMaxBytes = 2 * kFileListMaxBytes;
  // The one retry question of the launch: pauses the loading pictures, shows
  // a one-button box with `content` and ends once the player has pressed OK,
  // which closes the box (and, with `resumePictures`, plays the pictures
  // again). A box answered after the routine has gone touches nothing of it.
  // When no box shows (its template cannot make one, or an equal question is
  // already up), no OK can come: the routine says so and ends after
  // kUnaskedRetrySeconds of real time, as the OK would have ended it.
  static engine::Routine AskPlayerToRetry(std::string content, bool resumePictures);
  static constexpr float kUnaskedRetrySeconds = assets::kUnaskedRetrySeconds;

  // ---- file lists and MD5 verification ----
  // The lists' names relative to the download root ("<platform>/files.txt" ...).
  const std::string& FilesTextNamePath();
  const std::string& FilesMd5NamePath();
  const std::string& FilesTextVerifyNamePath();
  // Automatic re-downloads of the list within one cycle before the player is asked.
  static constexpr int kFileTxtAutoRetries = 5;
  // Starts a fresh fetch of files.txt, files.md5 and files.txt.sig (both
  // flags false; the retry count back to 0 when asked). The three are held
  // as fetched and replace the trusted copies (written as "<name>.pending",
  // then renamed) only once the list matches its digest and its signature
  // verifies; a refused download leaves the trusted copies byte for byte as
  // they were. A proven list that cannot be stored is a warning: the update
  // goes on with it.
  void TryDownloadFileTxt(bool resetRetryCount);
  // Removes the pending copies of a list that were not put in place (a
  // killed run's too); the number removed.
  static int DiscardPendingFileTxt();
  // Proves the list in place by its digest and signature; when it is not
  // proven, fetches it again (five times per cycle), then asks the player,
  // whose OK starts a new cycle.
  void TryCheckFileTxt();
  // Parses a list text into the size and digest tables ("" reads the
  // downloaded files.txt), then marks the list downloaded. Malformed lines
  // and unsafe names are logged and skipped. False when the file is unreadable.
  bool ParseFileTxt(const std::string& text);
  // Sets CheckFileTxtMD5Ok when the downloaded files.txt has the expected
  // digest ("" takes the first line of files.md5) and its signature
  // (files.txt.sig) verifies with the settings' FileListPublicKey; never
  // clears it. Each refusal is an error line with its reason; a list whose
  // signature fails also leaves the tables. Without files.md5 nothing is checked.
  void CheckFileTxtMD5(const std::string& expected);
  bool DownloadFileTxtOk() const { return downloadFileTxtOk_; }
  bool CheckFileTxtMD5Ok() const { return checkFileTxtMD5Ok_; }
  int FileTxtRetryCount() const { return fileTxtRetryCount_; }
  // The OK action of the box that TryCheckFileTxt shows: a fresh cycle.
  void RetryFileTxtCheck();

  // Name to size of the downloaded list (this module).
  const std::map<std::string, std::int32_t>& ABNameAndFileSizeList() const { return abNameAndFileSizeList_; }
  // Class-wide: name to digest of the list, and name to digest and size of
  // the files as they lie in the download folder (files_verify.txt).
  static std::map<std::string, std::string>& ABNameAndMD5List();
  static std::map<std::string, std::string>& VerifyABNameAndMD5List();
  static std::map<std::string, std::int32_t>& VerifyABNameAndFileSizeList();
  // Size and digest that the list gives for a bundle file name (the bundle
  // download's check); nullopt when the list has no digest for it.
  struct ExpectedFile {
    std::optional<std::int32_t> size;
    std::string md5;
  };
  std::optional<ExpectedFile> ExpectedABFile(const std::string& name) const;

  // The per-file test of "<download folder>/<platform>/<name>".
  static DPathABFileState CheckDPathABFileState(const std::string& name, bool useVerifyList, bool hashNewCopy,
                                                bool skipExistCheck);
  static bool CheckABFileExistAndMD5(const std::string& name, bool useVerifyList, bool hashNewCopy,
                                     bool skipExistCheck);
  static bool CheckDPathABFileExist(const std::string& name);
  // Replaces files_verify.txt by the packaged or the downloaded files.txt
  // (not when one exists and `overwrite` is false).
  void CopyFilsTextToFilesTextVerity(bool overwrite, bool fromPackage);
  // Appends "<name>|<length>|<md5>" of the file as it lies in the download folder.
  void AddToFileTxtVerify(const std::string& name);
  // The same line, written off the frame: the lines of the bundles that come
  // in while a write is under way go together into the next one.
  void AddToFileTxtVerifyOffFrame(const std::string& name);
  // CopyFilsTextToFilesTextVerity off the frame, after the lines under way;
  // ends once the copy is durable.
  engine::Routine CopyFilsTextToFilesTextVerityOffFrame(bool overwrite, bool fromPackage);
  // Whether every line handed to AddToFileTxtVerifyOffFrame is written (or
  // its write failed, logged as AddToFileTxtVerify logs it); starts
  // the write of the lines waiting when none is under way.
  bool FileTxtVerifyWritten();
  // Loads files_verify.txt into the verification tables (later lines win).
  void ReadFileTxtVerify();

  // ---- bundle manifests ----
  // The platform manifest is the bundle named after the platform folder,
  // inside it: "<platform>/<platform>". A manifest fetched from the server
  // waits as "<platform>New" until the update is over.
  // The manifest's file name in the platform folder (with "New" or "Back").
  static std::string ManifestFileName(const std::string& suffix = std::string());
  // Opens a manifest bundle and takes its manifest out of it; nullptr when
  // the file does not open (its log line) or holds no manifest
  // ("Read local AssetBundleManifest Fail!,<path>").
  static std::shared_ptr<assets::AssetBundleManifest> LoadABManifestFromFile(const std::string& path);
  // Load the package's and the download folder's manifest and, on success,
  // rebuild the name-to-hash table of that copy (a failed load clears the
  // manifest reference and keeps the table as it was).
  bool LoadSPathABManifestFile();
  bool LoadDPathABManifestFile();
  const std::shared_ptr<assets::AssetBundleManifest>& SPathABManifest() const { return sPathABManifest_; }
  const std::shared_ptr<assets::AssetBundleManifest>& DPathABManifest() const { return dPathABManifest_; }
  std::map<std::string, assets::Hash128> SPathABHashList;
  std::map<std::string, assets::Hash128> DPathABHashList;
  // The manifest the bundle system adopts: the package copy for a package of
  // plain bundles whose own client version is newest, the download copy for
  // a cached one; none (the bundle system fetches the server's) otherwise.
  std::shared_ptr<assets::AssetBundleManifest> GetMainBundleManifest() const;
  // A server manifest is kept as the pending copy only while the server's
  // client version is the one in use; `savedName` is the bundle name to open
  // it by ("<platform>New"), empty when nothing was saved. A manifest the
  // download folder holds already, byte for byte, is opened in place
  // (`savedName` the platform name) and not written again.
  static void SaveNetAssetBundleManifestToCache(std::string_view bytes, std::string& savedName);
  // Set by a saved server manifest; cleared by the refresh. Not stored: a
  // pending copy left by an earlier run is not promoted.
  static inline bool NewManifestSaved = false;
  // At the end of an update: the pending manifest becomes the current one
  // (the old one is moved aside and removed) and "client.jsonNew" replaces
  // "client.json". Nothing happens unless a server manifest was saved.
  static void RefreshDPathManifestFileAndClientJson();
  // The file work of that refresh in the platform folder, once a manifest
  // was saved; the client version follows when it was saved too.
  static void PromotePendingManifestAndClientJson(const std::filesystem::path& folder, bool clientJsonSaved);
  // Whether the current download manifest exists and has the digest the
  // file list gives for it.
  static bool CheckAssetBundleManifestFileMD5(bool useVerifyList);
  // Whether the download folder's cached files.txt has the digest files.md5
  // gives (it is then read into the tables) and the current download
  // manifest the digest that list gives: a cached client version is used
  // only then. InstallResourceUpdateLayer makes it the start's proof.
  bool CheckCachedFileListAndManifest();
  // Stores the server's client version JSON as "client.jsonNew", taken from
  // the client version bundle `bundleBytes`.
  static bool SaveClientJsonNew(std::string_view bytes, std::string_view bundleBytes);
  // Puts newly downloaded manifest and client JSON in place and stores the
  // client version data from the cached client JSON (the end of the update).
  static void RefreshClientData();
  // The pending manifest and client version put in place as
  // RefreshDPathManifestFileAndClientJson does, off the frame; ends once
  // they are durable.
  static engine::Routine PromoteDownloadedFilesOffFrame();

  // ---- local bundle check and patch difference ----
  // Bundles recorded with the current hash in the download manifest whose
  // file is missing or fails its digest; bundles to download, in manifest
  // order, with the sum of their sizes in bytes.
  const std::vector<std::string>& CannotFindABFileList() const { return cannotFindABFileList_; }
  const std::vector<std::string>& PatchABFileDiffList() const { return patchABFileDiffList_; }
  std::int64_t NeedDownLoadAllSize() const { return needDownLoadAllSize_; }
  // The gate of the patch download: the bundle system starts it only while true.
  bool IsContinueDownloadABFile = false;
  // True from a confirmed cache reset until a patch comparison starts.
  bool IsResetting = false;
  // Sorts every bundle of the main manifest into the package list, the
  // download list or the missing list.
  void CheckLocalPathABFileList();
  void AddToCannotFindABPath(const std::string& name);
  bool CheckCannotFindABPath(const std::string& name) const;
  // Builds the patch list and its size, then opens the gate at once (under
  // 1 MB, or without an update notice) or asks the player first.
  void CheckPatchABFileDiff();
  // The downloaded bundles are read from the download folder from now on.
  void SetPatchFileListToDPath();
  // Puts the large-patch question of `mb` megabytes to the player: in the
  // server's update notice, else in the built-in words; when no box can show
  // it either, it is put again after kUnaskedRetrySeconds of real time.
  void AskPatchQuestion(float mb);
  // The player's yes to a large patch: the gate opens.
  void OnConfirmPatchDownload();
  // Whether the large-patch question is put to the player and waits for the
  // answer (from the moment it is shown until the yes opens the gate).
  bool IsAskingPatchQuestion() const { return askingPatchQuestion_; }
  // Built-in texts of the patch question and of the update state.
  static constexpr int kPatchSizeButtonTextId = 202;
  static constexpr int kUpdatingResourceTextId = 201;

  // The update screen's text lines and progress bar as last set.
  void SetUIText(const std::string& a, const std::string& b, const std::string& c);
  void SetProcessBarShow(bool show, bool showText);
  const std::vector<std::string>& UITexts() const { return uiTexts_; }
  bool ProcessBarShown() const { return processBarShown_; }

  // ---- first-run unpack and packaged-file copy (resource_update_first_run.cpp) ----
  // Built-in texts: the unpack's describing line, and the box of a missing archive.
  static constexpr int kFirstRunUnzipTextId = 206;
  static constexpr int kLoadFileFailedTextId = 208;
  // The one reader of the package's archive list "zipinfo.txt" (the package
  // form and the first run both read it here): line 1 the total entry count
  // (0 stops the reading), line 2 a second number, then one archive name per
  // line. A line ends at LF, CR or CR LF; a leading UTF-8 mark is skipped.
  // A number is the whole line, blanks around it allowed, as a decimal
  // 32-bit integer; one that does not parse is logged ("Read zipInfoFile
  // Error 0"/"1") and counts as 0. A name is its line as it stands (no
  // comments, no trimming: a blank line is a blank name, which the unpack
  // refuses). Names are appended to `names`.
  static void ReadZipInfoFile(std::istream& in, std::int32_t& entryCount, std::int32_t& second,
                              std::vector<std::string>& names);
  // The bytes of the file `name` as the package's archives hold it (the
  // first archive of "zipinfo.txt" that has it); nullopt when the package
  // has no archive list, no archive holds it, or it is past `maxBytes` (an
  // unreadable archive is logged).
  static std::optional<std::string> ReadPackagedArchiveEntry(const std::string& name, std::uint64_t maxBytes);
  // The first run of a package of archives: unpacks every archive that
  // "zipinfo.txt" names into the download folder, a bounded slice a frame
  // with the progress on the update screen, flushes what it wrote once,
  // then records the work as done (the
  // version code, files_verify.txt) and sets UnZipABFilesOk. A missing or
  // empty list, a missing archive or a failing archive is an error: the
  // work is not recorded and UnZipFailed is set instead.
  engine::Routine UnZipAllFilesToDPath();
  engine::Routine UnZipABFilesToDPath();
  bool UnZipABFilesOk() const { return unZipABFilesOk_; }
  bool UnZipFailed() const { return unZipFailed_; }
  // The most one frame of the unpack does: entries, bytes written and time.
  std::int32_t UnZipFilesPerFrame = 20;
  std::uint64_t UnZipBytesPerFrame = std::uint64_t{4} << 20;
  static constexpr double kUnZipSecondsPerFrame = 0.008;
  // Entries unpacked so far in this run, folder and skipped entries included.
  static inline std::int32_t UnZippedEntryCount = 0;
  // Brings every file of the package's platform folder, through the
  // client's byte transform, into the download folder; files already there
  // with the same content are skipped, one of other content is replaced.
  // An unreadable file is tried kPackagedCopyTries times, then given up with
  // one log line; the run is then not recorded as complete.
  static constexpr int kPackagedCopyTries = 3;
  engine::Routine DecryptAllFilesToDPath();
  // The update screen's progress bar as last set by the module.
  void SetProcessBar(float value);
  float ProcessBarValue() const { return processBar_; }

  // ---- the module ----
  // The live module, or null while none has started (and after it is gone).
  static ResourceUpdateModule* GetInst();

  // ---- start sequence, update screen, cache reset ----
  // The package form: false when the package's "zipinfo.txt" lists archives,
  // else true when the package holds its platform manifest bundle.
  static bool CheckIsSPathABMode();
  // True while the first-run work of a package of archives is still to do.
  bool CheckIsFirstRun();
  // Opens the update screen from the built-in template; its creation starts
  // the connection routine.
  void ShowUpdate();
  // The update screen, or null.
  UI_ResUpdate_Panel_Update* UpdatePanel() const;
  // Closes the update screen and destroys the module (the login screen, once up).
  void ReleaseModule();
  // Stops the launch under way, closes its screen and destroys the module's
  // object: a later module (a return to the launcher) starts the launch afresh.
  void GiveUpForNewLaunch();
  // Marks the resources as not loaded and runs the screen's download-and-start again.
  void ReDownload();
  // Asks the player whether to clear the local cache (built-in text 110).
  void DeleteLocalCacheDialog(bool jumpToUpdateCheck);
  void OnDeleteLocalCacheOk();
  void OnDeleteLocalCacheCancel();
  // Tears the loaded state down and restarts the connection routine.
  engine::Routine Reset();
  // Temporary files a killed run left in the download folder (written
  // beside their target as "<name>.tmp<digits>", and a list download not
  // yet proven): removed at start.
  static int RemoveLeftoverTempFiles();
  static constexpr int kClearCacheQuestionTextId = 110;
  static constexpr int kConnectingTextId = 104;

  // Set when this run stored the server's client version as "client.jsonNew":
  // only such a copy is promoted (a stale one left by an earlier run is not).
  static inline bool ClientJsonNewSaved = false;
  // The size and MD5 of the client version bundle that copy was taken from.
  // That bundle is fetched before the file list: the copy is promoted only
  // when the proven list names that very bundle.
  static inline std::uint64_t ClientJsonNewBundleSize = 0;
  static inline std::string ClientJsonNewBundleMd5;
  // Records the copy as stored from the bundle of `bundleBytes`.
  static void NoteClientJsonNewSaved(std::string_view bundleBytes);
  // Whether a copy this run stored may be promoted: the live module's file
  // list gives its bundle's size and MD5 (a refusal is logged).
  static bool ClientJsonNewProven();

  // The steps of the screen's routines that reach above this layer.
  static void BootFramework();
  static bool LoginManagerExists();
  static void ShowLoginPanel();

  // Set by the scene data: whether starting runs the update sequence (the
  // logo scene's module does; a module made only to hold the launch state,
  // as in tests, does not).
  bool playUpdateSequence = true;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // A quit ends the run without destroying the module: the verification
  // list's write under way ends and the lines still waiting are written.
  void OnApplicationQuit() override;

  // The base address under which patch files are fetched; the launcher sets it.
  void SetUrl(std::string url) { url_ = std::move(url); }
  const std::string& GetUrl() const { return url_; }

  bool IsMiniClient() const;
  ClientVersionNewType ClientVersionType() const { return clientVersionType_; }
  void SetClientVersionType(ClientVersionNewType t) { clientVersionType_ = t; }

  // Marks the server's copy of the client version file as the one to use
  // and fetches "/<platform>/<client version bundle>" below the patch
  // address (GetUrl) on the module; isClientFileDown turns true once the
  // fetched bundle opens. A failed download logs
  // "[DownloadAndWriteToFile]<path>,<error>"; after it, and after bytes that
  // are no bundle, the flag stays false and the player is asked to retry.
  void TryDownloadClientVersionFile();
  // The downloader of the last client version fetch (null before).
  const std::shared_ptr<assets::HttpDownloader>& Downloader() const { return downloader_; }
  // Takes a downloaded client version bundle: its text becomes the pending
  // cached copy "client.jsonNew" and isClientFileDown turns true. Bytes that
  // are no bundle change nothing. True when taken.
  bool OnClientVersionABDownloaded(const std::string& bytes);
  // Its parts: the client version text of a downloaded bundle (nullopt when
  // the bytes are no bundle, "" when it holds none: both logged), and the
  // bundle taken (kept for the patch, isClientFileDown).
  static std::optional<std::string> ClientJsonOfDownload(const std::string& bytes);
  void TakeClientVersionAB(const std::string& bytes);
  // The fetched client version bundle is also the patch's copy of that
  // bundle when the server's list gives it the same size and MD5: handed
  // over once (by its file name) so that the patch does not fetch it again;
  // nullopt for any other name or for bytes the list does not name.
  std::optional<std::string> TakeFetchedBundle(const std::string& fileName);
  bool isClientFileDown() const { return isClientFileDown_; }
  // Asks the resource manager to load the resources; isDown follows its completion.
  void StartCheckABFile();
  bool isDown() const { return isDown_; }

  // The update screen as the launcher steers it.
  void PausePlayLoadingImage();
  void StartPlayLoadingImage(bool keepTiming);
  void ChangeUIState(UIResUpdateStateEnum state);
  void SetLoadingImageState(int showJumpButtonType, const std::string& url1, const std::string& url2,
                            int intervalSeconds);
  // Shows or hides the screen's two link buttons (not while its switch is 0).
  void SetShowJumpButton(bool show);
  // Stops the module's routines and restarts the screen's connection routine.
  void ReConnectServerAndDownload();
  // Runs the screen's download-and-start again, the module's routines left
  // running (ReDownload also stops them and marks the resources not loaded).
  void TryDownload();

  // ---- inspection (tests, diagnostics) ----
  bool IsLoadingImagePaused() const { return loadingPaused_; }
  // The update screen's state, or the last one set while there was none.
  UIResUpdateStateEnum UIState() const;
  int ConnectRuns() const { return connectRuns_; }

  // Back to the defaults: no module, no hooks, packaged folder unset (tests).
  static void ResetForTests();

 private:
  bool unZipABFilesOk_ = false;
  bool unZipFailed_ = false;
  float processBar_ = 0.0f;
  engine::Routine ShowUpdateRoutine();
  void OnUpdatePanelCreated(engine::GameObject* panel);
  // The update screen did not open: the player is told, and may ask again.
  void OnUpdatePanelFailed();
  void StartConnect();
  bool jumpToUpdateCheck_ = false;
  engine::Ref<engine::Behaviour> updatePanel_;
  static inline bool IsFirstLoginSceneLoad = true;
  // The read lists and client version type of the module that went last.
  struct ReadLists {
    std::vector<std::string> fromSPath, fromDPath;
    ClientVersionNewType clientVersionType = ClientVersionNewType::None;
  };
  static ReadLists& LastReadLists();
  void KeepReadLists() const;
  engine::Routine DownloadClientVersionRoutine(std::shared_ptr<assets::HttpDownloader> downloader, std::string path);
  // A fetch of `name` failed: the retry question with text 105 naming it.
  static engine::Routine AskToRetryFetch(std::string name);
  void ApplyClientVersion(const ClientVersionRecord& r, ClientVersionNewType type);
  bool CachedFilesVerified();

  // Whether the trusted list, digest and signature of the download folder
  // prove the list; a refusal is logged at the given level with its reason.
  bool ProveFileTxt(const std::string& expected, engine::LogType refusal);
  // Logs why the list at `where` is refused and drops its tables.
  void RefuseFileList(const std::string& where, const std::string& why, engine::LogType level);
  // Fills the size and digest tables from a list text; the list counts as downloaded.
  void ParseListText(std::string body);
  // One download of the list, as fetched.
  struct FetchedFileList {
    std::string list, digest, signature;
  };
  engine::Routine DownloadFileTxtRoutine();
  // The end of one download of the list: true when proven; refused, the
  // list is fetched again.
  bool CheckDownloadedFileTxt(const FetchedFileList& fetched);
  // Puts a proven list in place of the trusted copy, its writes and flushes
  // on a thread of their own; ends once it is durable or failed (`result`).
  engine::Routine StoreProvenFileTxt(std::shared_ptr<const FetchedFileList> fetched,
                                     std::shared_ptr<assets::BackgroundWriteResult> result);
  // One failed check of the list: fetch it again, or ask the player once
  // the automatic re-downloads of the cycle are used up.
  void RetryOrAskFileTxt();

  std::string url_;
  bool downloadFileTxtOk_ = false;
  bool checkFileTxtMD5Ok_ = false;
  int fileTxtRetryCount_ = 0;
  std::string filesTextNamePath_, filesMd5NamePath_, filesTextVerifyNamePath_;
  std::map<std::string, std::int32_t> abNameAndFileSizeList_;
  struct StoredFile {
    std::uint64_t size = 0;
    std::string md5;
  };
  std::map<std::string, StoredFile> storedFiles_;
  // The verification list's line of a file of the download folder ("" when
  // it has none: the reason logged).
  std::string FileTxtVerifyLine(const std::string& given);
  // Waits for the write under way and writes the lines still waiting, in
  // the frame: before the list is written in the frame, when the module
  // goes, and at the quit.
  void FinishFileTxtVerifyLines();
  engine::Routine FlushFileTxtVerifyLines();
  std::string verifyLinesToWrite_;
  assets::FileWorkOffFrame verifyListWrite_;
  engine::RoutineHandle verifyListFlush_;
  ClientVersionNewType clientVersionType_ = ClientVersionNewType::None;
  bool isClientFileDown_ = false;
  bool isDown_ = false;
  bool loadingPaused_ = false;
  UIResUpdateStateEnum uiState_ = UIResUpdateStateEnum::None;
  int connectRuns_ = 0;
  std::shared_ptr<assets::HttpDownloader> downloader_;
  std::optional<std::string> fetchedClientVersionBundle_;
  std::string nowVersionCode_;
  bool nowVersionCodeSet_ = false;

  // The main manifest's bundle names, taken on first use and kept.
  const std::vector<std::string>* AllABNames();
  void CheckLocalABFileDiff();
  void CheckZipModeABFileDiff();
  void AddPatch(const std::string& name, bool logMissingSize);
  std::shared_ptr<assets::AssetBundleManifest> sPathABManifest_, dPathABManifest_;
  std::optional<std::vector<std::string>> m_AllABNames;
  std::vector<std::string> cannotFindABFileList_;
  std::vector<std::string> patchABFileDiffList_;
  std::int64_t needDownLoadAllSize_ = 0;
  bool askingPatchQuestion_ = false;
  std::vector<std::string> uiTexts_;
  bool processBarShown_ = false;
};

}  // namespace launch
