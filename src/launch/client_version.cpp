// The client version file: its reader, the readers of each local copy, the
// choice of the newest copy, and what the client configuration receives.
#include "launch/client_version.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/http_downloader.h"
#include "config/client_config.h"
#include "config/json_manager.h"
#include "config/string_const.h"
#include "engine/resources/asset.h"
#include "engine/core/debug.h"
#include "engine/resources/prefs.h"
#include "launch/resource_update_module.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"
#include "util/files.h"
#include "util/md5.h"

namespace fs = std::filesystem;

namespace launch {

namespace {

constexpr const char* kTextColumns[] = {"version", "urls", "tdappid", "gameid"};

std::optional<std::string>& TextField(ClientVersionRecord& r, std::string_view column) {
  if (column == "version") return r.version;
  if (column == "urls") return r.urls;
  if (column == "tdappid") return r.tdappid;
  return r.gameid;
}

bool IsDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool MakeDir(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) engine::Debug::LogError("[ResUpdate] cannot create the folder " + path + ": " + ec.message());
  return !ec;
}

// Parses the text of an opened client version bundle; `unloadAll` also
// destroys what was read from it.
bool LoadVersionFromBundle(std::unique_ptr<assets::Bundle> bundle, bool unloadAll, ClientVersionRecord& out) {
  out = ClientVersionRecord{};
  if (!bundle) return false;
  std::string text;
  if (!ReadClientJsonTextFromAB(*bundle, text)) util::DebugLog::LogErrorFormat("ReadClientJsonFromABFile_String Error 2");
  bundle->Unload(unloadAll);
  return ParseClientVersionJson(text, out);
}

bool LoadVersionFromBundleFile(const std::string& path, bool unloadAll, ClientVersionRecord& out) {
  return LoadVersionFromBundle(assets::Bundle::LoadFromFile(path), unloadAll, out);
}

}  // namespace

bool ParseClientVersionJson(std::string_view text, ClientVersionRecord& out) {
  out = ClientVersionRecord{};
  if (text.empty()) return false;
  std::unique_ptr<config::ConfigTable> table = config::JsonManager::Parse2Table(text);
  const std::int32_t code = script::Util::ClientCode;
  if (!table) return false;
  if (table->Count() < code) {
    engine::Debug::LogError("[ResUpdate] the client version file has " + std::to_string(table->Count()) +
                            " rows; row " + std::to_string(code) + " is needed");
    return false;
  }
  ClientVersionRecord r;
  try {
    const config::ConfigRow& row = table->UseRowByIndex(code - 1);
    for (const char* column : kTextColumns) {
      if (!row.Contains(column)) continue;
      const config::Value& cell = row[column];
      TextField(r, column) = cell.is_string() ? std::optional<std::string>(cell.get<std::string>()) : std::nullopt;
    }
    if (row.Contains("sdkid")) r.sdkid = row.GetInt("sdkid");
    if (row.Contains("loading_group_id")) r.loading_group_id = row.GetInt("loading_group_id");
    if (row.Contains("logo_id")) r.logo_id = row.GetInt("logo_id");
  } catch (const std::exception& e) {
    // A number column holding something that is no 32-bit integer.
    engine::Debug::LogError(std::string("[ResUpdate] the client version file has a bad cell: ") + e.what());
    return false;
  }
  out = std::move(r);
  return true;
}

bool ReadClientJsonTextFromAB(const assets::Bundle& bundle, std::string& text) {
  text.clear();
  auto asset = std::dynamic_pointer_cast<engine::TextAsset>(bundle.LoadAsset(ResourceUpdateModule::ClientJsonAssetName));
  if (!asset) return false;
  text = asset->text();
  return true;
}

void SetClientConfig(const ClientVersionRecord& r) {
  config::Client::SetClientVersionAndFileServerUrl(r.version.value_or(""), r.urls.value_or(""), r.tdappid.value_or(""),
                                                   r.sdkid, r.gameid.value_or(""), r.loading_group_id, r.logo_id);
}

// ---- the module's share ----

std::string ResourceUpdateModule::ClientVersionABName() {
  return "/" + assets::AssetBundleModule::GetABFileName("lua", "lua_config_client", std::string(assets::kBundleExtension));
}

bool ResourceUpdateModule::LoadVersionFileFromLocalABFile(ClientVersionRecord& out) {
  const std::string plain = SPath_Url() + PlatformName() + ClientVersionABName();
  if (util::IsFile(plain)) return LoadVersionFromBundleFile(plain, false, out);
  // A package of archives may carry its client version bundle only inside
  // them: it is read from there, so that the package's version is known
  // whatever the download folder holds.
  std::optional<std::string> packed = ReadPackagedArchiveEntry(ClientVersionABName().substr(1), kClientVersionMaxBytes);
  if (!packed) {
    out = ClientVersionRecord{};
    return false;
  }
  return LoadVersionFromBundle(assets::Bundle::LoadFromMemory(std::move(*packed), "the package's archives"), false,
                               out);
}

bool ResourceUpdateModule::LoadVersionFileFromCacheABFile(ClientVersionRecord& out) {
  return LoadVersionFromBundleFile(DPath_Url_WithPlatformName() + ClientVersionABName(), true, out);
}

bool ResourceUpdateModule::LoadVersionFileFromCacheJsonFile(ClientVersionRecord& out) {
  out = ClientVersionRecord{};
  const std::string folder = DPath_Url() + PlatformName();
  if (!IsDir(folder)) {
    MakeDir(folder);
    return false;
  }
  const std::string path = folder + "/client.json";
  if (!util::IsFile(path)) return false;
  // The cached copy of the table the client version bundle holds: one
  // larger than that bundle may be was never written by the update.
  std::string why;
  bool tooLarge = false;
  std::optional<std::string> text = util::ReadFileWithin(path, kClientVersionMaxBytes, why, &tooLarge);
  if (!text) {
    engine::Debug::LogError("[ResUpdate] cannot read " + path + (tooLarge ? ": " + why + "; it is not used" : ""));
    return false;
  }
  if (!ParseClientVersionJson(*text, out)) {
    engine::Debug::LogError("[ResUpdate] the cached client version " + path + " is unreadable; it is not used");
    return false;
  }
  return true;
}

void ResourceUpdateModule::CloseMessageBox() { ui::UI_MessageBox_Manager::GetInst()->CloseUI(); }

bool ResourceUpdateModule::CachedFilesVerified() {
  if (hooks().verifyCachedFiles) return hooks().verifyCachedFiles(*this);
  engine::Debug::Log("[ResUpdate] the cached file list cannot be verified; the cached client version is not used");
  return false;
}

void ResourceUpdateModule::ApplyClientVersion(const ClientVersionRecord& r, ClientVersionNewType type) {
  SetClientConfig(r);
  clientVersionType_ = type;
}

void ResourceUpdateModule::LoadClientVersion() {
  if (!IsDir(DPath_Url_WithPlatformName())) MakeDir(DPath_Url_WithPlatformName());
  ClientVersionRecord packaged;
  if (!LoadVersionFileFromLocalABFile(packaged)) {
    engine::Debug::LogError("[ResUpdate] the packaged client version " + SPath_Url() + PlatformName() +
                            ClientVersionABName() + " is missing or unreadable");
    ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_Tips(
        "<color=red>SPath lua_config_client.kyrel3d can't find</color>", [] { CloseMessageBox(); });
    return;
  }
  ClientVersionRecord cached;
  if (LoadVersionFileFromCacheJsonFile(cached)) {
    int cmp = 1;
    try {
      cmp = script::Util::VersionCompare(packaged.version.value_or(""), cached.version.value_or(""), 3);
    } catch (const std::exception& e) {
      // A version that is no dotted number cannot be ordered: keep the package's.
      engine::Debug::LogError(std::string("[ResUpdate] cannot compare the client versions: ") + e.what());
    }
    if (cmp <= 0 && CachedFilesVerified()) ApplyClientVersion(cached, ClientVersionNewType::DPathNew);
  }
  if (clientVersionType_ == ClientVersionNewType::None) ApplyClientVersion(packaged, ClientVersionNewType::SPathNew);
}

void ResourceUpdateModule::ReadDPathVersinFile() {
  ClientVersionRecord cached;
  if (!LoadVersionFileFromCacheABFile(cached)) return;
  if (!CachedFilesVerified()) return;
  ApplyClientVersion(cached, ClientVersionNewType::DPathNew);
}

const std::string& ResourceUpdateModule::NowVersionCodeOrBuildNumber() {
  if (!nowVersionCodeSet_) {
    nowVersionCode_ = script::Util::GetVersionCodeOrBuildNumber();
    nowVersionCodeSet_ = true;
  }
  return nowVersionCode_;
}

void ResourceUpdateModule::SaveBundleIdentifierVersionToPlayerPrefs() {
  engine::PlayerPrefs::SetString(kVersionCodeKey, NowVersionCodeOrBuildNumber());
}

void ResourceUpdateModule::SetIsMiniClient(bool mini) {
  if (mini) {
    engine::PlayerPrefs::SetInt(kMiniClientKey, 1);
  } else {
    engine::PlayerPrefs::DeleteKey(kMiniClientKey);
  }
}

void ResourceUpdateModule::TryDownloadClientVersionFile() {
  if (clientVersionType_ == ClientVersionNewType::DPathNew) {
    clientVersionType_ = ClientVersionNewType::ServerNew_DPath;
  } else if (clientVersionType_ == ClientVersionNewType::SPathNew) {
    clientVersionType_ = ClientVersionNewType::ServerNew_SPath;
  }
  // A pending copy left by an earlier run is never promoted: it goes now,
  // and only a copy this run stores counts.
  ClientJsonNewSaved = false;
  // A connection started over (the cache cleared mid-update) waits for this
  // fetch, never for the one of the run before it.
  isClientFileDown_ = false;
  if (const std::string stale = DPath_Url_WithPlatformName() + "/client.jsonNew"; util::IsFile(stale)) {
    std::error_code ec;
    fs::remove(stale, ec);
    if (ec) engine::Debug::LogError("[ResUpdate] cannot delete the stale client.jsonNew: " + ec.message());
  }
  fetchedClientVersionBundle_.reset();
  // A fetch still running keeps its own downloader alive until it stops.
  downloader_ = std::make_shared<assets::HttpDownloader>(std::vector<std::string>{url_});
  StartRoutine(DownloadClientVersionRoutine(downloader_, "/" + PlatformName() + ClientVersionABName()));
}

engine::Routine ResourceUpdateModule::DownloadClientVersionRoutine(std::shared_ptr<assets::HttpDownloader> downloader,
                                                                   std::string path) {
  for (;;) {
    std::unique_ptr<assets::DownloadRoutine> fetch = downloader->Download(path, kClientVersionMaxBytes);
    while (fetch->MoveNext()) co_await engine::NextFrame{};
    if (!downloader->error().empty()) {
      util::DebugLog::LogErrorFormat("[DownloadAndWriteToFile]{0},{1}", {path, downloader->error()});
    } else if (std::optional<std::string> text = ClientJsonOfDownload(downloader->bytes())) {
      // The pending copy is written off the frame; the file counts as down
      // once it is durable (or could not be kept).
      if (!text->empty()) {
        auto saved = std::make_shared<bool>(false);
        engine::Routine save = SaveBytesToFileOffFrame("client.jsonNew", std::move(*text), engine::LogType::Warning, saved);
        co_await save;
        if (*saved) NoteClientJsonNewSaved(downloader->bytes());
        else engine::Debug::LogWarning("[ResUpdate] the server's client version cannot be kept for the end of the update");
      }
      TakeClientVersionAB(downloader->bytes());
      co_return;
    }
    // A failed attempt, and equally bytes that are no bundle (an error page,
    // a cut body): the launcher waits on this file without end, so the
    // player is asked to try again.
    engine::Routine ask = AskToRetryFetch(path);
    co_await ask;
  }
}

std::optional<std::string> ResourceUpdateModule::ClientJsonOfDownload(const std::string& bytes) {
  std::unique_ptr<assets::Bundle> bundle = assets::Bundle::LoadFromMemory(bytes, "client version download");
  if (!bundle) {
    engine::Debug::LogError("[ResUpdate] the downloaded client version is no bundle; it is not used");
    return std::nullopt;
  }
  std::string text;
  if (!ReadClientJsonTextFromAB(*bundle, text)) {
    engine::Debug::LogError("[ResUpdate] the downloaded client version bundle holds no " +
                            std::string(ClientJsonAssetName));
    text.clear();
  }
  bundle->Unload(true);
  return text;
}

void ResourceUpdateModule::TakeClientVersionAB(const std::string& bytes) {
  // Kept for the patch, which names this bundle among the changed ones.
  fetchedClientVersionBundle_ = bytes;
  isClientFileDown_ = true;
}

bool ResourceUpdateModule::OnClientVersionABDownloaded(const std::string& bytes) {
  std::optional<std::string> text = ClientJsonOfDownload(bytes);
  if (!text) return false;
  // A pending copy that cannot be written is a warning: the client
  // version in use stays until an update can store the server's.
  if (!text->empty() && !SaveClientJsonNew(*text, bytes))
    engine::Debug::LogWarning("[ResUpdate] the server's client version cannot be kept for the end of the update");
  TakeClientVersionAB(bytes);
  return true;
}

std::optional<std::string> ResourceUpdateModule::TakeFetchedBundle(const std::string& fileName) {
  if (!fetchedClientVersionBundle_ || fileName != ClientVersionABName().substr(1)) return std::nullopt;
  std::string bytes = std::move(*fetchedClientVersionBundle_);
  fetchedClientVersionBundle_.reset();
  // Only the very file the server's list names stands in for its download.
  const std::optional<ExpectedFile> want = ExpectedABFile(fileName);
  if (!want || !want->size || static_cast<std::uint64_t>(*want->size) != bytes.size() ||
      util::Md5Hex(bytes) != want->md5)
    return std::nullopt;
  engine::Debug::Log("[ResUpdate] " + fileName + " of the patch is the client version bundle fetched before");
  return bytes;
}

}  // namespace launch
