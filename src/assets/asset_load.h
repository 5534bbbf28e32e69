#pragma once
// The pending work items of the bundle module: one asynchronous asset read
// (AssetLoad), one bundle load (AssetBundleLoadRequest) and one bundle
// download (BundleDownloadTask).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/background_write.h"
#include "assets/loaded_ab_type.h"

namespace assets {

class Bundle;
class HttpDownloader;
class DownloadRoutine;

// One asynchronous read of one asset. Started by the module's per-frame
// step; the read is done by the time the next step polls it.
class AssetLoad {
 public:
  AssetLoad(std::string name, std::shared_ptr<Bundle> bundle, std::string kind, AssetLoadCallBack cb);
  void Start() { IsStsrt = true; }
  bool IsStarted() const { return IsStsrt; }
  bool IsDone() const { return IsStsrt; }
  // Reads the asset and hands it on; what it logs on the way is a script's
  // when a script asked for the read.
  void OnFinish();
  void AddCallBack(const AssetLoadCallBack& cb);
  const std::string& name() const { return name_; }
  // Whether it reads from that bundle (false once it has ended).
  bool Reads(const Bundle* bundle) const { return Bundle_ && Bundle_.get() == bundle; }

 private:
  std::string name_;
  std::shared_ptr<Bundle> Bundle_;
  std::string AssetType;
  AssetLoadCallBack CallBack;
  bool IsStsrt = false;
  bool forScript_ = false;  // a script's call asked for it
};

// One bundle load: the file is read when the request is made; completion
// waits for the bundle's direct dependencies.
class AssetBundleLoadRequest {
 public:
  // `dependencies`: the bundles its load waits for, as the module requested them.
  AssetBundleLoadRequest(std::string name, std::string dependenciesBy, LoadedABType type,
                         AssetBundleLoadCallBack cb, std::vector<std::string> dependencies);
  bool IsDone() const { return true; }
  void AddCallBack(const AssetBundleLoadCallBack& cb);
  // A later requester of the bundle while it loads: its hold (and the kind it
  // asks for) is the record's as the record is made, before any requester's
  // callback runs, so that an earlier requester giving the bundle back from
  // its own callback does not let it go under this one.
  void AddRequester(const std::string& holder, LoadedABType type, const AssetBundleLoadCallBack& cb);
  // Builds the record (nullptr when the bundle file could not be loaded),
  // with the holds of every requester, and returns the combined callback.
  AssetBundleLoadCallBack OnFinish(std::shared_ptr<LoadedAB>& record);
  bool failed() const { return !bundle; }
  // Whether a script's call asked for the bundle: what its completion logs
  // is then the script's (see lua::ScriptFaults::OnBehalf).
  bool forScript() const { return forScript_; }

  std::string name;
  std::vector<std::string> Dependeccies;

 private:
  std::shared_ptr<Bundle> bundle;
  std::string dependenciesBy;
  AssetBundleLoadCallBack callBack;
  LoadedABType type;
  bool forScript_ = false;
  struct Requester {
    std::string holder;
    LoadedABType type;
  };
  std::vector<Requester> requesters_;  // those after the first, in call order
};

// One HTTP download of a bundle file (or of the platform manifest bundle),
// or the body the resource update already fetched for that bundle. A bundle
// is streamed to its place in the download folder and checked against the
// server's file list on the way (the manifest, small and compared with the
// cached copy, is fetched into memory); a body fetched before is checked
// and stored in its place off the frame.
class BundleDownloadTask {
 public:
  BundleDownloadTask(std::string name, DownloadCallBack downloadCallBack, AssetBundleLoadCallBack loadCallBack);
  ~BundleDownloadTask();
  void AddCallBack(const DownloadCallBack& d, const AssetBundleLoadCallBack& l);
  bool IsDone() const;
  // True when the download succeeded, passed its check and was stored.
  bool OnFinish();
  float GetProgress() const;
  void Clear();
  void Retry();
  const std::string& baseUrl() const { return baseUrl_; }
  // Steps the transfer; the module calls it once per frame.
  void Step(int ioWaitMs = 0);
  // True while the transfer waits before its next attempt.
  bool Waiting() const;
  // The download stopped because the disk of its file is full.
  bool NoSpace() const;
  // The file the download streams to; empty while it goes into memory.
  const std::string& path() const { return path_; }

 private:
  void Start();
  // Stores a body fetched before at its place, off the frame, once it
  // passes the file list's check.
  void StoreFetched();
  // Why a body is refused against the server's file list ("" when it passes
  // or nothing is checked); `md5` gets the body's digest once it is computed.
  std::string Refusal(const std::string& bytes, std::string& md5) const;
  // The file the download streams to (or a fetched body is stored at);
  // empty while it goes into memory.
  std::string path_;
  FileWorkOffFrame store_;
  std::string fetchedMd5_;
  // The body the resource update already holds for this bundle, taken in
  // place of a download; dropped for a download if it fails its check.
  std::optional<std::string> fetched_;
  std::unique_ptr<HttpDownloader> downloader;
  std::unique_ptr<DownloadRoutine> routine;
  std::string baseUrl_;
  std::string name_;
  DownloadCallBack downloadCallBack;
  AssetBundleLoadCallBack loadCallBack;
  bool checkFailed_ = false;  // the body failed its file-list check or could not be saved
};

}  // namespace assets
