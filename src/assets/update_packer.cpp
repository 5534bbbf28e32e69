/*
 * Turns a shipped and a newer source tree into a signed package, a signed server folder and an
 * archived copy of the package. PackUpdate checks its options, then for each tree builds the
 * client version table, packs the bundles and signs the file list, in that order, because the list
 * hashes the finished files. The archives come last, since they hold the package's lists too. No
 * state is kept between calls; failures come back as text, and what was written before one stays
 * on disk.
 */
#include "assets/update_packer.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

#include "assets/bundle_packer.h"
#include "assets/file_list_signature.h"
#include "assets/file_util.h"
#include "assets/zip_helper.h"
#include "script/util.h"
#include "util/json_nesting.h"
#include "util/md5.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

// Names that a file list must not contain, the list itself among them. The fixed names match only
// at the top of the folder, while the ending matches at any depth: "sub/files.txt" is listed,
// "sub/a.zip" is not.
bool IsListFile(const std::string& rel) {
  return rel == "files.txt" || rel == "files.md5" || rel == kFileListSignatureName || rel == "zipinfo.txt" ||
         rel == "files_verify.txt" || EndsWith(rel, ".zip");
}

// Every file below the folder, relative with "/" separators, sorted.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) out.push_back(it->path().lexically_relative(folder).generic_string());
  // Directory iteration has no fixed order. Sorting gives the same tree the same list text, and so
  // the same hash, and settles which file goes into which archive.
  std::sort(out.begin(), out.end());
  return out;
}

PackOptions SourceOptions(const fs::path& dir, const std::string& platform, const fs::path& out) {
  PackOptions o;
  o.platform = platform;
  o.outDir = out.string();
  // Each of the three subfolders is optional: a source tree without one simply adds no root of
  // that kind.
  if (fs::is_directory(dir / "lua")) o.scriptRoots.push_back((dir / "lua").string());
  if (fs::is_directory(dir / "bundles")) o.bundleRoots.push_back((dir / "bundles").string());
  if (fs::is_directory(dir / "config")) o.configRoots.push_back({(dir / "config").string(), ""});
  return o;
}

}  // namespace

// Starts from the tree's own client table, or from an empty one when the file is missing, does not
// parse or is no object. Only nesting that is too deep is an error, and `error` may be null.
std::optional<std::string> MakeClientVersionJson(const fs::path& sourceDir, const std::string& version,
                                                 const std::string& urls, std::string* error) {
  nlohmann::ordered_json table = nlohmann::ordered_json::object();
  const fs::path file = sourceDir / "config/client/client.json";
  if (auto text = ReadFileBytes(file)) {
    bool tooDeep = false;
    auto parsed = util::ParseNestedWithin<nlohmann::ordered_json>(*text, kMaxClientTableDepth, tooDeep);
    if (tooDeep) {
      if (error)
        *error = file.string() + " nests deeper than " + std::to_string(kMaxClientTableDepth) + " levels";
      return std::nullopt;
    }
    if (!parsed.is_discarded() && parsed.is_object()) table = std::move(parsed);
  }
  const std::size_t rows = script::Util::ClientCode;
  for (auto& [name, column] : table.items()) {
    if (!column.is_array()) column = nlohmann::ordered_json::array();
    // Short columns are filled by repeating their last value, or null when empty: with three rows,
    // ["a"] becomes ["a","a","a"]. The value is copied first because push_back may move the
    // element that back() refers to.
    const nlohmann::ordered_json last = column.empty() ? nlohmann::ordered_json() : column.back();
    while (column.size() < rows) column.push_back(last);
  }
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  // Ids are rewritten as 1, 2, 3 and so on, replacing the source's values. A source with more rows
  // than ClientCode keeps its row count.
  for (std::size_t i = 1; i <= std::max(rows, table.contains("id") ? table["id"].size() : 0); ++i) ids.push_back(i);
  table["id"] = ids;
  for (const char* col : {"version", "urls"})
    if (!table.contains(col)) table[col] = nlohmann::ordered_json::array();
  for (const char* col : {"version", "urls"})
    while (table[col].size() < ids.size()) table[col].push_back("");
  // Ids count from 1 and array indexes from 0, so the row with id ClientCode is at ClientCode - 1.
  // Both columns were padded to the id count above, so the index exists.
  table["version"][rows - 1] = version;
  table["urls"][rows - 1] = urls;
  return table.dump();
}

bool WriteSignedFileList(const fs::path& folder, std::string_view privateKeyPem, std::string* error) {
  std::ostringstream list;
  for (const std::string& rel : FilesBelow(folder)) {
    if (IsListFile(rel)) continue;
    std::error_code ec;
    const auto size = fs::file_size(folder / rel, ec);
    std::optional<std::string> md5 = util::Md5OfFile(folder / rel);
    if (ec || !md5) {
      if (error) *error = "cannot read " + (folder / rel).string();
      return false;
    }
    // One line per file, as path|size|md5, for example "ui/a|120|" followed by the hash.
    list << rel << "|" << size << "|" << *md5 << "\n";
  }
  const std::string text = list.str();
  std::optional<std::string> sig = SignDetached(privateKeyPem, text);
  if (!sig) {
    if (error) *error = "the private key does not load as an Ed25519 key, or signing failed";
    return false;
  }
  // The hash and the signature cover exactly the bytes of `text`, so files.txt must be written
  // unchanged. The writes stop at the first that fails, leaving the earlier files in place.
  if (!WriteFileAtomic(folder / "files.txt", text) || !WriteFileAtomic(folder / "files.md5", util::Md5Hex(text) + "\n") ||
      !WriteFileAtomic(folder / std::string(kFileListSignatureName), *sig)) {
    if (error) *error = "cannot write the lists in " + folder.string();
    return false;
  }
  return true;
}

std::optional<std::string> ReadKeyFile(const fs::path& path) { return ReadFileBytes(path); }

bool WriteKeyPair(const fs::path& privatePath, const fs::path& publicPath, std::string* error) {
  std::optional<SigningKeyPair> pair = GenerateSigningKeyPair();
  if (!pair) {
    if (error) *error = "libcrypto could not make an Ed25519 key";
    return false;
  }
  // The private key is created readable by its owner only, before any byte is written.
  const mode_t old = ::umask(077);
  // The mask belongs to the whole process, so it is put back right after this one write and does
  // not narrow the public file.
  const bool wrote = WriteFileAtomic(privatePath, pair->privatePem);
  ::umask(old);
  std::error_code ec;
  // A failure to set the mode counts as a failed write, and the public key is then not written.
  if (wrote) fs::permissions(privatePath, fs::perms::owner_read | fs::perms::owner_write, ec);
  if (!wrote || ec || !WriteFileAtomic(publicPath, pair->publicHex + "\n")) {
    if (error) *error = "cannot write the key files";
    return false;
  }
  return true;
}

UpdatePackResult PackUpdate(const UpdatePackOptions& o) {
  UpdatePackResult r;
  auto fail = [&](std::string e) {
    r.errors.push_back(std::move(e));
    return r;
  };
  if (o.shippedDir.empty() || o.newerDir.empty() || o.outDir.empty()) return fail("shipped, newer and out folders are needed");
  if (!fs::is_directory(o.shippedDir)) return fail("not a folder: " + o.shippedDir);
  if (!fs::is_directory(o.newerDir)) return fail("not a folder: " + o.newerDir);
  // Tried before anything is deleted or packed, so a bad key leaves the output of an earlier run
  // untouched.
  if (!PublicKeyHexOf(o.privateKeyPem)) return fail("the private key does not load as an Ed25519 key");
  // The archive loop advances by this number; with 0 it would never end.
  if (o.entriesPerArchive < 1) return fail("entries per archive must be at least 1");
  const fs::path out(o.outDir);

  struct Side {
    const std::string& dir;
    const std::string& version;
    fs::path target;
    // Receives the number of files in the finished folder, lists included: 10 bundles give 13,
    // with files.txt, files.md5 and the signature.
    std::size_t* count;
    const std::vector<std::string>& extraRoots;
  };
  // The newer tree's own bundle roots replace the shared extra ones; the two are not combined.
  const std::vector<std::string>& newerRoots = o.newerBundleRoots.empty() ? o.extraBundleRoots : o.newerBundleRoots;
  for (Side side : {Side{o.shippedDir, o.shippedVersion, out / "package", &r.shippedFiles, o.extraBundleRoots},
                    Side{o.newerDir, o.newerVersion, out / "server", &r.serverFiles, newerRoots}}) {
    std::error_code ec;
    // Removes the side's output for every platform, not just this one, so the out folder holds one
    // platform's update at a time. Leftover bundles of the same platform would otherwise end up in
    // the signed list.
    fs::remove_all(side.target, ec);
    PackOptions po = SourceOptions(side.dir, o.platform, side.target);
    for (const std::string& root : side.extraRoots) po.bundleRoots.push_back(root);
    // The client version file replaces the source's table of the same name.
    std::string tableError;
    std::optional<std::string> table = MakeClientVersionJson(side.dir, side.version, o.fileServerUrl, &tableError);
    if (!table) return fail(tableError);
    po.generatedAssets["lua_config_client"]["client.json.bytes"] = std::move(*table);
    PackResult packed = PackBundles(po);
    // Copied before the result is looked at, so messages from a pack that succeeded reach the
    // caller as well.
    for (const auto& e : packed.errors) r.errors.push_back(e);
    if (!packed.ok) return r;
    std::string error;
    if (!WriteSignedFileList(side.target / o.platform, o.privateKeyPem, &error)) return fail(error);
    *side.count = FilesBelow(side.target / o.platform).size();
  }

  // The archive form: the package's files (lists included) in archives of
  // at most entriesPerArchive entries, named in zipinfo.txt in unpack order.
  const fs::path pkg = out / "package" / o.platform;
  const fs::path zipDir = out / "package_zip" / o.platform;
  std::error_code ec;
  fs::remove_all(out / "package_zip", ec);
  fs::create_directories(zipDir, ec);
  if (ec) return fail("cannot make " + zipDir.string());
  std::vector<std::string> files = FilesBelow(pkg);
  std::vector<std::string> names;
  try {
    // With 250 files and 100 entries per archive, `at` takes 0, 100 and 200, giving res_0.zip and
    // res_1.zip with 100 files each and res_2.zip with 50.
    for (std::size_t at = 0; at < files.size(); at += static_cast<std::size_t>(o.entriesPerArchive)) {
      std::vector<std::string> batch;
      for (std::size_t i = at; i < std::min(files.size(), at + o.entriesPerArchive); ++i)
        batch.push_back((pkg / files[i]).string());
      const std::string name = "res_" + std::to_string(names.size()) + ".zip";
      ZipHelper::ZipFiles(batch, (zipDir / name).string(), {}, 0);
      names.push_back(name);
    }
  } catch (const ZipError& e) {
    return fail(std::string("cannot write the archives: ") + e.what());
  }
  // The first line is the number of files, the second the number of archives, then one archive
  // name per line: 250, 3, res_0.zip and so on.
  std::string info = std::to_string(files.size()) + "\n" + std::to_string(names.size()) + "\n";
  for (const auto& n : names) info += n + "\n";
  if (!WriteFileAtomic(zipDir / "zipinfo.txt", info)) return fail("cannot write zipinfo.txt");
  // The client reads its package's version before anything is unpacked: the
  // client version bundle also lies beside the archives.
  const std::string clientVersion = "lua_config_client";
  std::optional<std::string> bundle = ReadFileBytes(pkg / clientVersion);
  if (!bundle || !WriteFileAtomic(zipDir / clientVersion, *bundle))
    return fail("cannot put " + clientVersion + " beside the archives");
  r.archives = names.size();
  // Set only here, so each early return above leaves the result marked as failed.
  r.ok = true;
  return r;
}

}  // namespace assets
