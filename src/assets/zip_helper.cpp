#include "assets/zip_helper.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "assets/file_util.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/resources/fd_io.h"
#include "util/files.h"
#include "util/md5.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

// Defaults of the two cipher settings; deployments set their own.
std::string& KeyTextSetting() {
  static std::string s = "enFjbGllbnQ=";
  return s;
}
std::string& IvTextSetting() {
  static std::string s = "enEtY2xpZW50LWl2LTIwMjYh";
  return s;
}

std::time_t NowTime() {
  return static_cast<std::time_t>(engine::Clock::Get().WallMillis() / 1000);
}

struct Archive {
  zip_t* za = nullptr;
  ~Archive() {
    if (za) zip_discard(za);
  }
  void Close() {
    if (zip_close(za) != 0) {
      std::string msg = zip_strerror(za);
      zip_discard(za);
      za = nullptr;
      throw ZipError("zip close failed: " + msg);
    }
    za = nullptr;
  }
};

Archive CreateArchive(const std::string& zipPath) {
  int err = 0;
  Archive a;
  a.za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!a.za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw ZipError("cannot create archive " + zipPath + ": " + msg);
  }
  return a;
}

std::string ReadWhole(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) throw ZipError("file not found: " + path);
  return std::move(*bytes);
}

// Adds a copy of the bytes as an entry; returns its index.
zip_int64_t AddBuffer(zip_t* za, const std::string& name, std::string_view bytes, int level) {
  // libzip never frees a zero-length buffer it was told to own, so an empty
  // entry is added from no buffer at all.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (!copy) throw ZipError("out of memory");
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  zip_source_t* src = zip_source_buffer(za, copy, bytes.size(), copy != nullptr);
  if (!src) {
    std::free(copy);
    throw ZipError(std::string("zip source failed: ") + zip_strerror(za));
  }
  zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    throw ZipError("cannot add entry " + name + ": " + zip_strerror(za));
  }
  zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
  zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), NowTime(), 0);
  return idx;
}

std::string AfterLastBackslash(const std::string& path) {
  auto p = path.rfind('\\');
  return p == std::string::npos ? path : path.substr(p + 1);
}

void CheckExists(const std::string& file) {
  if (!fs::is_regular_file(file)) throw ZipError("指定要压缩的文件: " + file + " 不存在!");
}

void AddDirectory(zip_t* za, const fs::path& folder, const std::string& prefix) {
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (e.is_directory()) {
      AddDirectory(za, e.path(), prefix + n + "\\");
    } else if (e.is_regular_file()) {
      AddBuffer(za, prefix + n, ReadWhole(e.path().string()), 6);
    }
  }
}

struct ZipReader {
  zip_t* za = nullptr;
  ~ZipReader() {
    if (za) zip_discard(za);
  }
};

std::uint64_t& MaxUnpackedSetting() {
  static std::uint64_t limit = ZipHelper::kDefaultMaxUnpackedBytes;
  return limit;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the folder of an entry below the target, creating what is missing,
// one component at a time and never through a symbolic link: an entry
// "link/x" where "link" is a link already in the target is refused, so that
// nothing lands outside the folder. An invalid Fd (errno set) on failure.
Fd OpenEntryFolder(int targetFd, const std::vector<std::string>& parts, std::size_t count) {
  Fd dir(::fcntl(targetFd, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && dir.fd >= 0; ++i) {
    const char* name = parts[i].c_str();
    int next = ::openat(dir.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      if (::mkdirat(dir.fd, name, 0755) != 0 && errno != EEXIST) return Fd();
      next = ::openat(dir.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    dir = Fd(next);
  }
  return dir;
}

std::vector<std::string> SplitEntry(const std::string& rel) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (end > start) parts.push_back(rel.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The entry being written: its stream, its temporary file and the folder
// it goes to. An entry is written in slices (Continue), so that an unpack
// can spread a large one over frames.
struct OpenEntry {
  zip_file_t* zf = nullptr;
  Fd dir, out;
  std::string name, rel, leaf, tmp;
  bool active() const { return zf != nullptr; }
  // Drops a cut-short entry: nothing is left under its name or beside it.
  void Abandon() {
    if (zf) zip_fclose(zf);
    zf = nullptr;
    out = Fd();
    if (dir.fd >= 0 && !tmp.empty()) ::unlinkat(dir.fd, tmp.c_str(), 0);
    dir = Fd();
  }
  ~OpenEntry() { Abandon(); }
};

// The state of one unpack: the target folder, the byte limit and what was
// written so far, the entry under way and one copy buffer for every entry.
struct UnpackState {
  fs::path target;
  Fd targetFd;
  bool overwrite = false;
  std::uint64_t limit = 0;
  std::uint64_t written = 0;
  std::vector<char> buf = std::vector<char>(64 * 1024);
  std::unique_ptr<OpenEntry> entry;
  // Entries of the archive left out because something below the target
  // stands in their way (a link or a file where a folder goes, a folder
  // where a file goes), and the name of the first.
  std::size_t unplaced = 0;
  std::string firstUnplaced;
  void Unplaced(std::string name) {
    if (unplaced++ == 0) firstUnplaced = std::move(name);
  }
};

UnpackState BeginUnpack(const std::string& targetFolder, bool overwrite, std::uint64_t archiveBytes) {
  UnpackState st;
  st.target = targetFolder.empty() ? fs::current_path() : fs::path(targetFolder);
  st.overwrite = overwrite;
  std::error_code ec;
  fs::create_directories(st.target, ec);
  st.targetFd = Fd(::open(st.target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (st.targetFd.fd < 0) throw ZipError("cannot open target folder " + st.target.string() + ": " + std::strerror(errno));
  // Deflate expands at most 1032 to 1: past that the sizes are lies.
  st.limit = MaxUnpackedSetting();
  if (archiveBytes > 0 && archiveBytes < st.limit / 1100) st.limit = std::min(st.limit, archiveBytes * 1100 + 64 * 1024);
  return st;
}

// Starts entry i: a folder entry makes its folder, a skipped one writes
// nothing (both are then finished); a file entry opens its stream and a
// temporary file beside its place, which ContinueEntry fills.
void BeginEntry(zip_t* za, zip_int64_t i, UnpackState& st) {
  const fs::path& target = st.target;
  const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
  if (!raw) return;
  std::string name = raw;
  for (char& c : name)
    if (c == '\\') c = '/';
  bool isFolder = !name.empty() && name.back() == '/';
  std::string rel = name;
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  if (rel.empty()) return;
  if (!IsSafeRelativeName(rel)) {
    engine::Debug::LogError("[UnZip]skip entry outside the target folder:" + std::string(raw));
    return;
  }
  const std::vector<std::string> parts = SplitEntry(rel);
  if (parts.empty()) return;
  Fd dir = OpenEntryFolder(st.targetFd.fd, parts, isFolder ? parts.size() : parts.size() - 1);
  if (dir.fd < 0) {
    engine::Debug::LogError("[UnZip]skip entry whose folder is a link or cannot be made:" + std::string(raw) +
                            " (" + std::strerror(errno) + ")");
    st.Unplaced(raw);
    return;
  }
  if (isFolder) return;
  const std::string& leaf = parts.back();
  struct stat fst;
  const bool exists = ::fstatat(dir.fd, leaf.c_str(), &fst, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !st.overwrite) return;
  if (exists && S_ISDIR(fst.st_mode)) {
    engine::Debug::LogError("[UnZip]skip entry where a folder stands:" + std::string(raw));
    st.Unplaced(raw);
    return;
  }
  auto e = std::make_unique<OpenEntry>();
  e->zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
  if (!e->zf) throw ZipError("cannot read entry " + name + ": " + zip_strerror(za));
  // The temporary name stays within a file name's length limit whatever the
  // leaf's own length (a leaf may already take all of it): at most as many
  // bytes of the leaf go into it as into the atomic writers' temporary
  // names. One entry is written at a time, so two leaves that begin alike
  // never meet under one name.
  e->tmp = "." + leaf.substr(0, util::kTempNameBytes) + ".unzip" + std::to_string(::getpid()) + ".tmp";
  ::unlinkat(dir.fd, e->tmp.c_str(), 0);
  e->out = Fd(::openat(dir.fd, e->tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (e->out.fd < 0) {
    e->tmp.clear();
    throw ZipError("cannot write " + (target / rel).string() + ": " + std::strerror(errno));
  }
  e->dir = std::move(dir);
  e->name = std::move(name);
  e->rel = std::move(rel);
  e->leaf = leaf;
  st.entry = std::move(e);
}

// Goes on with the entry under way, writing at most `budget` bytes (taken
// off it); true once the entry is whole and renamed into place (read
// until its stream ends), so that memory stays flat whatever an entry's size
// and a cut-short unpack never leaves a half-written file. The files are not
// flushed one by one: the caller flushes the whole unpack once (FlushUnpack)
// before it records it. Stops with an error once the unpack has written more
// than its limit.
bool ContinueEntry(UnpackState& st, std::uint64_t& budget) {
  OpenEntry& e = *st.entry;
  std::string error;
  zip_int64_t got = 0;
  bool ended = false;
  while (budget > 0) {
    got = zip_fread(e.zf, st.buf.data(), std::min<std::uint64_t>(st.buf.size(), budget));
    if (got <= 0) {
      ended = true;
      break;
    }
    st.written += static_cast<std::uint64_t>(got);
    budget -= static_cast<std::uint64_t>(got);
    if (st.written > st.limit) {
      error = "archive unpacks past the limit of " + std::to_string(st.limit) + " bytes at entry " + e.name;
      break;
    }
    if (!engine::WriteAllFd(e.out.fd, st.buf.data(), static_cast<std::size_t>(got))) {
      error = "cannot write " + (st.target / e.rel).string() + ": " + std::strerror(errno);
      break;
    }
  }
  if (error.empty() && ended && got < 0) error = "damaged entry " + e.name;
  if (error.empty() && !ended) return false;
  zip_fclose(e.zf);
  e.zf = nullptr;
  // Closed on every path: a descriptor left open on a failure would keep the
  // unlinked temporary file, and the room it takes, for the process's life.
  const int out = std::exchange(e.out.fd, -1);
  if (::close(out) != 0 && error.empty())
    error = "cannot write " + (st.target / e.rel).string() + ": " + std::strerror(errno);
  // rename replaces a link standing at the leaf itself rather than following it.
  if (error.empty() && ::renameat(e.dir.fd, e.tmp.c_str(), e.dir.fd, e.leaf.c_str()) != 0)
    error = "cannot replace " + (st.target / e.rel).string() + ": " + std::strerror(errno);
  if (error.empty()) e.tmp.clear();
  st.entry.reset();
  if (!error.empty()) throw ZipError(error);
  return true;
}

// Flushes everything an unpack wrote below the target (the files' data and
// the folders' entries) with one flush of the target's file system.
void FlushUnpack(const UnpackState& st) {
  if (::syncfs(st.targetFd.fd) != 0)
    throw ZipError("cannot flush " + st.target.string() + ": " + std::strerror(errno));
}

void Extract(zip_t* za, const std::string& targetFolder, bool overwrite, std::uint64_t archiveBytes) {
  UnpackState st = BeginUnpack(targetFolder, overwrite, archiveBytes);
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    BeginEntry(za, i, st);
    std::uint64_t unlimited = UINT64_MAX;
    if (st.entry) ContinueEntry(st, unlimited);
  }
  FlushUnpack(st);
}

}  // namespace

void ZipHelper::SetMaxUnpackedBytes(std::uint64_t bytes) { MaxUnpackedSetting() = bytes; }
std::uint64_t ZipHelper::MaxUnpackedBytes() { return MaxUnpackedSetting(); }

void ZipHelper::SetKeyText(std::string s) { KeyTextSetting() = std::move(s); }
void ZipHelper::SetIvText(std::string s) { IvTextSetting() = std::move(s); }
const std::string& ZipHelper::KeyText() { return KeyTextSetting(); }
const std::string& ZipHelper::IvText() { return IvTextSetting(); }

void ZipHelper::ZipFiles(const std::vector<std::string>& files, const std::string& zipPath,
                         const std::function<void(std::int32_t)>& onProgress, std::int32_t key) {
  Archive a = CreateArchive(zipPath);
  std::int32_t counter = 0;
  for (const auto& path : files) {
    std::string buf = ReadWhole(path);
    if (key != 0) {
      auto k = static_cast<unsigned char>(key & 0xff);
      for (char& c : buf) c = static_cast<char>(static_cast<unsigned char>(c) ^ k);
    }
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // libzip keeps names unique; a second file of the same name is an error
    // rather than a silent replacement of the first.
    AddBuffer(a.za, name, buf, 6);
    if (onProgress) onProgress(++counter);
  }
  a.Close();
}

void ZipHelper::ZipFile(const std::string& file, const std::string& zipPath) {
  CheckExists(file);
  std::string buf = ReadWhole(file);
  Archive a = CreateArchive(zipPath);
  AddBuffer(a.za, AfterLastBackslash(file), buf, 5);
  a.Close();
}

void ZipHelper::ZipFile(const std::string& file, const std::string& zipPath, std::int32_t level,
                        std::int32_t blockSize) {
  CheckExists(file);
  if (level < 0 || level > 9) throw ZipError("bad compression level " + std::to_string(level));
  if (blockSize <= 0) throw ZipError("bad block size " + std::to_string(blockSize));
  Archive a = CreateArchive(zipPath);
  // libzip streams the file itself, in its own blocks, when the archive closes.
  zip_source_t* src = zip_source_file(a.za, file.c_str(), 0, -1);
  if (!src) throw ZipError(std::string("zip source failed: ") + zip_strerror(a.za));
  zip_int64_t idx = zip_file_add(a.za, AfterLastBackslash(file).c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    throw ZipError(std::string("cannot add entry: ") + zip_strerror(a.za));
  }
  zip_set_file_compression(a.za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
  a.Close();
}

void ZipHelper::ZipFileDirectory(const std::string& folder, const std::string& zipPath) {
  if (!fs::is_directory(folder)) throw ZipError("folder not found: " + folder);
  Archive a = CreateArchive(zipPath);
  AddDirectory(a.za, folder, "");
  a.Close();
}

void ZipHelper::UnZip(const std::string& zipPath, const std::string& targetFolder, bool overwrite) {
  int err = 0;
  ZipReader r;
  r.za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
  if (!r.za) throw ZipError("cannot open archive " + zipPath);
  std::error_code ec;
  const auto size = fs::file_size(zipPath, ec);
  Extract(r.za, targetFolder, overwrite, ec ? 0 : size);
}

std::optional<std::string> ZipHelper::ReadEntry(const std::string& zipPath, const std::string& entryName,
                                                std::uint64_t maxBytes) {
  int err = 0;
  ZipReader r;
  r.za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
  if (!r.za) throw ZipError("cannot open archive " + zipPath);
  const zip_int64_t index = zip_name_locate(r.za, entryName.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(r.za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    throw ZipError("cannot read entry " + entryName + " of " + zipPath + ": " + zip_strerror(r.za));
  if (st.size > maxBytes)
    throw ZipError("entry " + entryName + " of " + zipPath + " is larger than " + std::to_string(maxBytes) + " bytes");
  zip_file_t* zf = zip_fopen_index(r.za, static_cast<zip_uint64_t>(index), 0);
  if (!zf) throw ZipError("cannot read entry " + entryName + " of " + zipPath + ": " + zip_strerror(r.za));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = out.empty() ? 0 : zip_fread(zf, out.data(), out.size());
  // libzip checks the entry's CRC only once its stream is read to the end,
  // past the last byte: one more read must find the end and no error, or
  // the bytes are not the ones the archive was made with.
  char past = 0;
  const zip_int64_t end = got < 0 ? 0 : zip_fread(zf, &past, 1);
  zip_fclose(zf);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size || end != 0)
    throw ZipError("entry " + entryName + " of " + zipPath + " is damaged");
  return out;
}

void ZipHelper::UnZipBytes(std::string_view archive, const std::string& targetFolder, bool overwrite) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &ze);
  if (!src) {
    zip_error_fini(&ze);
    throw ZipError("cannot read archive bytes");
  }
  ZipReader r;
  r.za = zip_open_from_source(src, ZIP_RDONLY, &ze);
  if (!r.za) {
    zip_source_free(src);
    zip_error_fini(&ze);
    throw ZipError("unreadable archive");
  }
  zip_error_fini(&ze);
  Extract(r.za, targetFolder, overwrite, archive.size());
}

std::string ZipHelper::Base64Encode(std::string_view bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(),
                    reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return out;
}

std::string ZipHelper::Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw ZipError("malformed Base64");
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  std::size_t len = out.size();
  if (!base64_decode_update(&ctx, &len, reinterpret_cast<std::uint8_t*>(out.data()), text.size(), text.data()) ||
      !base64_decode_final(&ctx))
    throw ZipError("malformed Base64");
  out.resize(len);
  return out;
}

std::string ZipHelper::DesCbcEncrypt(std::string_view key8, std::string_view iv8, std::string_view plain) {
  if (key8.size() < DES_KEY_SIZE || iv8.size() < DES_BLOCK_SIZE) throw ZipError("bad DES key or IV");
  des_ctx ctx;
  des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key8.data()));
  std::size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
  std::string buf(plain);
  buf.append(pad, static_cast<char>(pad));
  std::uint8_t iv[DES_BLOCK_SIZE];
  std::memcpy(iv, iv8.data(), DES_BLOCK_SIZE);
  std::string out(buf.size(), '\0');
  cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv, buf.size(),
              reinterpret_cast<std::uint8_t*>(out.data()), reinterpret_cast<const std::uint8_t*>(buf.data()));
  return out;
}

std::string ZipHelper::DesCbcDecrypt(std::string_view key8, std::string_view iv8, std::string_view cipher) {
  if (key8.size() < DES_KEY_SIZE || iv8.size() < DES_BLOCK_SIZE) throw ZipError("bad DES key or IV");
  if (cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0) throw ZipError("bad cipher text length");
  des_ctx ctx;
  des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key8.data()));
  std::uint8_t iv[DES_BLOCK_SIZE];
  std::memcpy(iv, iv8.data(), DES_BLOCK_SIZE);
  std::string out(cipher.size(), '\0');
  cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, iv, cipher.size(),
              reinterpret_cast<std::uint8_t*>(out.data()), reinterpret_cast<const std::uint8_t*>(cipher.data()));
  auto pad = static_cast<unsigned char>(out.back());
  if (pad == 0 || pad > DES_BLOCK_SIZE) throw ZipError("wrong padding");
  for (std::size_t i = out.size() - pad; i < out.size(); ++i)
    if (static_cast<unsigned char>(out[i]) != pad) throw ZipError("wrong padding");
  out.resize(out.size() - pad);
  return out;
}

std::string ZipHelper::EncryptString(std::string_view text) {
  std::string key = Base64Decode(KeyText());
  std::string iv = Base64Decode(IvText());
  return Base64Encode(DesCbcEncrypt(key, iv, text));
}

std::string ZipHelper::DecryptString(std::string_view base64) {
  std::string key = Base64Decode(KeyText());
  std::string iv = Base64Decode(IvText());
  return DesCbcDecrypt(key, iv, Base64Decode(base64));
}

std::string ZipHelper::GetMD5HashFromFile(std::string_view data) {
  try {
    return util::Md5Hex(data);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
  }
}

}  // namespace assets

namespace assets {

struct ZipUnpacker::Impl {
  ZipReader reader;
  UnpackState state;
  zip_int64_t next = 0, count = 0;
};

ZipUnpacker::ZipUnpacker(const std::string& zipPath, const std::string& targetFolder, bool overwrite)
    : impl_(std::make_unique<Impl>()) {
  int err = 0;
  impl_->reader.za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
  if (!impl_->reader.za) throw ZipError("cannot open archive " + zipPath);
  std::error_code ec;
  const auto size = fs::file_size(zipPath, ec);
  impl_->state = BeginUnpack(targetFolder, overwrite, ec ? 0 : size);
  impl_->count = zip_get_num_entries(impl_->reader.za, 0);
}

ZipUnpacker::~ZipUnpacker() {
  // An entry cut short goes before the archive closes under its stream.
  if (impl_) impl_->state.entry.reset();
}

std::size_t ZipUnpacker::EntryCount() const { return static_cast<std::size_t>(impl_->count); }

bool ZipUnpacker::Next() {
  if (AtEnd()) return false;
  std::uint64_t unlimited = UINT64_MAX;
  while (!Advance(unlimited)) {
  }
  return true;
}

std::size_t ZipUnpacker::UnplacedCount() const { return impl_->state.unplaced; }
const std::string& ZipUnpacker::FirstUnplaced() const { return impl_->state.firstUnplaced; }

bool ZipUnpacker::AtEnd() const { return !impl_->state.entry && impl_->next >= impl_->count; }

bool ZipUnpacker::Advance(std::uint64_t& budget) {
  UnpackState& st = impl_->state;
  if (!st.entry) {
    if (impl_->next >= impl_->count) return false;
    BeginEntry(impl_->reader.za, impl_->next++, st);
    if (!st.entry) return true;  // a folder or a skipped entry
  }
  return ContinueEntry(st, budget);
}

void ZipUnpacker::Flush() { FlushUnpack(impl_->state); }

}  // namespace assets
