#include "assets/asset_load.h"

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/http_downloader.h"
#include "assets/loaded_ab.h"
#include "assets/upper_layers.h"
#include "engine/resources/asset.h"
#include "engine/core/debug.h"
#include "lua/script_faults.h"
#include "util/md5.h"

namespace assets {

using engine::Debug;

// ---- AssetLoad ----

AssetLoad::AssetLoad(std::string name, std::shared_ptr<Bundle> bundle, std::string kind, AssetLoadCallBack cb)
    : name_(std::move(name)),
      Bundle_(std::move(bundle)),
      AssetType(std::move(kind)),
      CallBack(std::move(cb)),
      forScript_(lua::ScriptFaults::OnBehalf::Active()) {}

void AssetLoad::AddCallBack(const AssetLoadCallBack& cb) {
  forScript_ = forScript_ || lua::ScriptFaults::OnBehalf::Active();
  CallBack.Add(cb);
}

void AssetLoad::OnFinish() {
  const lua::ScriptFaults::OnBehalf behalf(forScript_);
  AssetPtr asset = Bundle_ ? Bundle_->LoadAsset(name_, AssetType) : nullptr;
  AssetLoadCallBack cb = std::move(CallBack);
  CallBack.Clear();
  Bundle_.reset();
  cb(asset);
}

// ---- AssetBundleLoadRequest ----

AssetBundleLoadRequest::AssetBundleLoadRequest(std::string n, std::string holder, LoadedABType t,
                                               AssetBundleLoadCallBack cb, std::vector<std::string> dependencies)
    : name(std::move(n)),
      Dependeccies(std::move(dependencies)),
      dependenciesBy(std::move(holder)),
      callBack(std::move(cb)),
      type(t),
      forScript_(lua::ScriptFaults::OnBehalf::Active()) {
  std::string platform = AssetBundleModule::GetPlatformName();
  std::string folder = BundleSource().DataReadPath(name);
  if (!IsSafeRelativeName(name)) {
    Debug::LogError("[AssetBundleLoad]refuse unsafe bundle name:" + name);
  } else {
    std::string path = folder + platform + "/" + AssetBundleModule::BundleFileName(name);
    std::unique_ptr<Bundle> b = Bundle::LoadFromFile(path);
    if (b) bundle = std::shared_ptr<Bundle>(std::move(b));
  }
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if ((!m || !m->AssetBundleManifestObject()) && name != platform && name != platform + "New") {
    Debug::LogError("[AssetBundleLoad]no AssetBundleManifestObject,name:" + name);
  }
}

void AssetBundleLoadRequest::AddCallBack(const AssetBundleLoadCallBack& cb) {
  forScript_ = forScript_ || lua::ScriptFaults::OnBehalf::Active();
  callBack.Add(cb);
}

void AssetBundleLoadRequest::AddRequester(const std::string& holder, LoadedABType t,
                                          const AssetBundleLoadCallBack& cb) {
  requesters_.push_back({holder, t});
  AddCallBack(cb);
}

AssetBundleLoadCallBack AssetBundleLoadRequest::OnFinish(std::shared_ptr<LoadedAB>& record) {
  if (bundle) {
    // Assets are read out of the archive when first asked for (and kept by
    // the record), resident bundles' too: a bundle's load inflates nothing.
    record = std::make_shared<LoadedAB>(bundle, dependenciesBy, type);
    // The record is the bundle asked for, whatever name its file gives
    // itself: the module keeps it, releases it and lets go of its
    // dependencies under the name it was asked by. Taken at its file's word,
    // a file copied over the wrong name (or damaged) took the place of the
    // bundle it named, loaded or not, and the bundle asked for was never
    // found loaded. The platform manifest's cached copy names the manifest.
    if (record->name != name) {
      const std::string platform = AssetBundleModule::GetPlatformName();
      if (!(name == platform + "New" && record->name == platform))
        Debug::LogError("[AssetBundleLoad]the file of bundle " + name + " names the bundle " + record->name +
                        "; it is kept as " + name);
      record->name = name;
    }
    // The later requesters' holds, as they would be taken on a loaded one.
    for (const Requester& r : requesters_) record->AddRequesterHold(r.holder, r.type);
  } else {
    record.reset();
  }
  return callBack;
}

// ---- BundleDownloadTask ----

BundleDownloadTask::BundleDownloadTask(std::string name, DownloadCallBack d, AssetBundleLoadCallBack l)
    : baseUrl_(AssetBundleModule::BaseDownloadingURL()),
      name_(std::move(name)),
      downloadCallBack(std::move(d)),
      loadCallBack(std::move(l)) {
  // A bundle the update fetched already (the client version bundle) is not
  // fetched a second time.
  fetched_ = ResourceUpdate().TakeFetchedBundle(name_);
  if (!fetched_) Start();
  else StoreFetched();
}

std::string BundleDownloadTask::Refusal(const std::string& bytes, std::string& md5) const {
  IResourceUpdateLayer& update = ResourceUpdate();
  if (!update.ChecksDownloads()) return {};
  auto want = update.ExpectedFile(name_);
  if (!want) return "not in the file list";
  if (want->size != bytes.size()) return "size " + std::to_string(bytes.size()) + " expected " + std::to_string(want->size);
  md5 = util::Md5Hex(bytes);
  if (ToLower(want->md5) != md5) return "md5 mismatch";
  return {};
}

void BundleDownloadTask::StoreFetched() {
  // The manifest goes through the update's cache; a refused body and one
  // without a place are reported by OnFinish.
  if (name_ == AssetBundleModule::GetPlatformName() || !Refusal(*fetched_, fetchedMd5_).empty()) return;
  path_ = ResourceUpdate().BundleFilePath(name_);
  if (path_.empty()) return;
  if (fetchedMd5_.empty()) fetchedMd5_ = util::Md5Hex(*fetched_);
  store_.Start([path = path_, bytes = *fetched_] {
    BackgroundWriteResult r;
    r.ok = TryWriteFileAtomic(path, bytes, r.why);
    return r;
  });
}

BundleDownloadTask::~BundleDownloadTask() = default;

void BundleDownloadTask::Start() {
  downloader = std::make_unique<HttpDownloader>(std::vector<std::string>{baseUrl_});
  // The body may not grow past the size the file list gives the bundle.
  std::uint64_t maxBytes = HttpDownloader::kDefaultMaxBytes;
  IResourceUpdateLayer& update = ResourceUpdate();
  const bool checks = update.ChecksDownloads();
  std::optional<AssetBundleModule::ExpectedFile> want;
  if (checks) want = update.ExpectedFile(name_);
  if (want) maxBytes = want->size;
  const std::string file = AssetBundleModule::BundleFileName(name_);
  path_ = name_ == AssetBundleModule::GetPlatformName() ? std::string() : update.BundleFilePath(name_);
  if (path_.empty()) {
    routine = downloader->Download(file, maxBytes);
    return;
  }
  // Checked against the server's file list before it takes the bundle's
  // name: a mismatch is a failed download (retried, never loaded).
  HttpDownloader::Verdict verdict;
  if (checks)
    verdict = [want](std::uint64_t size, const std::string& md5) -> std::string {
      if (!want) return "not in the file list";
      if (want->size != size) return "size " + std::to_string(size) + " expected " + std::to_string(want->size);
      if (ToLower(want->md5) != md5) return "md5 mismatch";
      return {};
    };
  // The file list's size measures the progress of a body sent without a length.
  routine = downloader->DownloadToFile(file, maxBytes, path_, std::move(verdict), want ? want->size : 0);
}

void BundleDownloadTask::Step(int ioWaitMs) {
  if (routine && !routine->finished()) routine->MoveNext(ioWaitMs);
}

bool BundleDownloadTask::Waiting() const { return routine && routine->waiting(); }

bool BundleDownloadTask::NoSpace() const { return !fetched_ && downloader && downloader->noSpace(); }

void BundleDownloadTask::AddCallBack(const DownloadCallBack& d, const AssetBundleLoadCallBack& l) {
  downloadCallBack.Add(d);
  loadCallBack.Add(l);
}

bool BundleDownloadTask::IsDone() const {
  if (fetched_) return !store_.Started() || store_.Done();
  return downloader && routine && routine->finished() && downloader->isDone();
}

float BundleDownloadTask::GetProgress() const {
  if (fetched_) return 1.0f;
  return downloader ? downloader->progress() : 0.0f;
}

void BundleDownloadTask::Clear() {
  routine.reset();
  downloader.reset();
  if (store_.Started()) store_.Take();
  fetched_.reset();
}

void BundleDownloadTask::Retry() {
  if (fetched_) {
    if (!checkFailed_) return;
    // The body at hand failed: the bundle is fetched after all.
    fetched_.reset();
    checkFailed_ = false;
    Start();
    return;
  }
  // A body its check refused is a failure too, though the module may not
  // have finished the task yet (another download had failed first): it is
  // said as the finish says it, and fetched again.
  if (!downloader || (downloader->error().empty() && downloader->rejected().empty() && !checkFailed_)) return;
  if (!checkFailed_ && !downloader->rejected().empty())
    Debug::LogError("[BundleDownloadTask]" + name_ + " rejected: " + downloader->rejected());
  checkFailed_ = false;
  Start();
}

bool BundleDownloadTask::OnFinish() {
  if (checkFailed_) return false;
  if (!fetched_ && (!downloader || !downloader->error().empty())) return false;
  if (fetched_ && store_.Started()) {
    const BackgroundWriteResult stored = store_.Take();
    if (!stored.ok) {
      Debug::LogError("[BundleDownloadTask]cannot save " + name_ + ": " + stored.why);
      checkFailed_ = true;
      return false;
    }
    ResourceUpdate().OnBundleStored(name_, fetched_->size(), fetchedMd5_);
    return true;
  }
  if (!fetched_ && !path_.empty()) {
    if (!downloader->rejected().empty()) {
      Debug::LogError("[BundleDownloadTask]" + name_ + " rejected: " + downloader->rejected());
      checkFailed_ = true;
      return false;
    }
    ResourceUpdate().OnBundleStored(name_, downloader->fileSize(), downloader->fileMd5());
    return true;
  }
  const std::string& bytes = fetched_ ? *fetched_ : downloader->bytes();
  // Checked against the server's file list before anything is stored: a
  // mismatch is a failed download (retried, never loaded).
  std::string md5;
  if (const std::string why = Refusal(bytes, md5); !why.empty()) {
    Debug::LogError("[BundleDownloadTask]" + name_ + " rejected: " + why);
    checkFailed_ = true;
    return false;
  }
  if (name_ == AssetBundleModule::GetPlatformName()) {
    std::string cachedName = ResourceUpdate().SaveManifestToCache(bytes);
    if (downloadCallBack) downloadCallBack(cachedName, "", LoadedABType::RESIDENT, loadCallBack);
    return true;
  }
  if (!ResourceUpdate().SaveBytesToFile(name_, bytes)) {
    Debug::LogError("[BundleDownloadTask]cannot save " + name_);
    checkFailed_ = true;
    return false;
  }
  return true;
}

}  // namespace assets
