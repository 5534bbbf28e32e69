#include "devtools/fileserver.h"

#include <cerrno>
#include <cstring>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "assets/file_util.h"
#include "devtools/bounded_http_server.h"
#include "devtools/listen_socket.h"
#include "engine/core/debug.h"
#include "util/md5.h"

namespace devtools {

namespace fs = std::filesystem;

struct FileServer::Impl {
  // Requests carry no body here; their line and headers have the usual
  // 64 KiB.
  BoundedHttpServer svr;
  std::thread thread;
  mutable std::mutex mu;
  std::condition_variable stopCv;
  bool stopping = false;
  struct Fail {
    int status;
    int times;
  };
  std::map<std::string, Fail> fails;
  std::map<std::string, std::size_t> stalls, truncs;
  std::set<std::string> chunked;
  std::map<std::string, std::string> overrides;
  std::map<std::string, std::size_t> counts;
  double delaySeconds = 0;
};

FileServer::FileServer(fs::path root) : impl_(std::make_unique<Impl>()), root_(std::move(root)) {}

FileServer::~FileServer() { Stop(); }

int FileServer::Start(const std::string& host, int port) {
  Impl& im = *impl_;
  im.svr.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    Impl& m = *impl_;
    std::unique_lock<std::mutex> lk(m.mu);
    if (m.delaySeconds > 0)
      m.stopCv.wait_for(lk, std::chrono::duration<double>(m.delaySeconds), [&m] { return m.stopping; });
    return httplib::Server::HandlerResponse::Unhandled;
  });
  im.svr.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    Impl& m = *impl_;
    std::string rel = req.matches[1];
    if (!assets::IsSafeRelativeName(rel)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    std::size_t stallAt = std::string::npos, truncAt = std::string::npos;
    bool inChunks = false;
    {
      std::lock_guard<std::mutex> lk(m.mu);
      ++m.counts[rel];
      auto f = m.fails.find(rel);
      if (f != m.fails.end() && f->second.times > 0) {
        --f->second.times;
        res.status = f->second.status;
        res.set_content("<html><body>error " + std::to_string(f->second.status) + "</body></html>", "text/html");
        return;
      }
      auto o = m.overrides.find(rel);
      if (o != m.overrides.end()) {
        res.set_content(o->second, "application/octet-stream");
        return;
      }
      if (auto s = m.stalls.find(rel); s != m.stalls.end()) stallAt = s->second;
      if (auto t = m.truncs.find(rel); t != m.truncs.end()) truncAt = t->second;
      inChunks = m.chunked.count(rel) > 0;
    }
    fs::path file = root_ / rel;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    std::size_t size = static_cast<std::size_t>(fs::file_size(file, ec));
    if (stallAt == std::string::npos && truncAt == std::string::npos && !inChunks && size <= (16u << 20)) {
      // Small enough to answer in one piece.
      auto bytes = assets::ReadFileBytes(file);
      if (!bytes) {
        res.status = 500;
        return;
      }
      res.set_content(std::move(*bytes), "application/octet-stream");
      return;
    }
    auto fp = std::shared_ptr<std::FILE>(std::fopen(file.c_str(), "rb"), [](std::FILE* f) {
      if (f) std::fclose(f);
    });
    if (!fp) {
      res.status = 500;
      return;
    }
    // Sends from `offset` up to a stall or a cut; false ends the answer.
    auto send = [this, fp, stallAt, truncAt, size, inChunks](std::size_t offset, std::size_t length,
                                                            httplib::DataSink& sink) {
      std::size_t limit = std::min(stallAt, truncAt);
      if (offset >= limit) {
        if (truncAt != std::string::npos) return false;  // close early
        std::unique_lock<std::mutex> lk(impl_->mu);
        impl_->stopCv.wait(lk, [this] { return impl_->stopping; });
        return false;
      }
      if (inChunks && offset >= size) {
        sink.done();
        return true;
      }
      std::size_t n = std::min<std::size_t>({length, 1 << 20, limit - offset, size - offset});
      std::vector<char> buf(n);
      std::fseek(fp.get(), static_cast<long>(offset), SEEK_SET);
      std::size_t got = std::fread(buf.data(), 1, n, fp.get());
      if (got == 0) return false;
      sink.write(buf.data(), got);
      return true;
    };
    if (inChunks) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [send](std::size_t offset, httplib::DataSink& sink) {
                                         return send(offset, std::size_t{1} << 20, sink);
                                       });
    } else {
      res.set_content_provider(size, "application/octet-stream", send);
    }
  });
  if (requestLog_) {
    im.svr.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // The path arrives decoded: a control character in it must not split
      // or forge log lines.
      std::string path = req.path;
      for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      requestLog_(req.method + " " + path + " " + std::to_string(res.status));
    });
  }
  im.svr.set_socket_options(&ReuseAddressOnly);
  errno = 0;
  port_ = port == 0 ? im.svr.bind_to_any_port(host) : (im.svr.bind_to_port(host, port) ? port : -1);
  if (port_ < 0) {
    // The socket calls leave their reason in errno (a port in use, no
    // permission for a low port); the caller says it, once.
    startError_ = errno != 0 ? std::strerror(errno) : "the address cannot be bound";
    return -1;
  }
  startError_.clear();
  im.thread = std::thread([this] { impl_->svr.listen_after_bind(); });
  while (!im.svr.is_running()) std::this_thread::yield();
  return port_;
}

void FileServer::SetRequestLog(std::function<void(const std::string& line)> log) { requestLog_ = std::move(log); }

void FileServer::Stop() {
  Impl& im = *impl_;
  {
    std::lock_guard<std::mutex> lk(im.mu);
    im.stopping = true;
  }
  im.stopCv.notify_all();
  if (im.thread.joinable()) {
    im.svr.stop();
    im.thread.join();
  }
}

std::string FileServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void FileServer::FailNext(const std::string& path, int status, int times) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->fails[path] = {status, times};
}
void FileServer::StallAfter(const std::string& path, std::size_t bytes) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->stalls[path] = bytes;
}
void FileServer::Truncate(const std::string& path, std::size_t bytes) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->truncs[path] = bytes;
}
void FileServer::Chunked(const std::string& path) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->chunked.insert(path);
}
void FileServer::Override(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->overrides[path] = std::move(body);
}
void FileServer::DelayAnswers(double seconds) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->delaySeconds = seconds > 0 ? seconds : 0;
}

void FileServer::ClearMisbehaviour() {
  std::lock_guard<std::mutex> lk(impl_->mu);
  impl_->fails.clear();
  impl_->stalls.clear();
  impl_->truncs.clear();
  impl_->chunked.clear();
  impl_->overrides.clear();
}
std::size_t FileServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lk(impl_->mu);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

bool FileServer::WriteFileList(const fs::path& folder, const std::string& listName) {
  std::vector<std::string> rels;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string rel = e.path().lexically_relative(folder).generic_string();
    if (rel == listName) continue;
    rels.push_back(rel);
  }
  std::sort(rels.begin(), rels.end());
  std::ostringstream out;
  for (const auto& r : rels) {
    auto md5 = util::Md5OfFile(folder / r);
    if (!md5) return false;
    out << r << "|" << fs::file_size(folder / r) << "|" << *md5 << "\n";
  }
  return assets::WriteFileAtomic(folder / listName, out.str());
}

}  // namespace devtools
