#pragma once
// The server side of a resource update, packed from two source folders laid
// out like the client's data folder (lua/, config/, bundles/): the version
// that ships inside the application package and the newer one on the
// resource server. Under the output folder:
//   package/<platform>/      the shipped bundles, the platform manifest
//                            bundle, the client version bundle and the lists
//   package_zip/<platform>/  the same files as zip archives named in
//                            "zipinfo.txt" (the archive form of a package),
//                            and beside them the client version bundle, which
//                            the client reads before it unpacks anything
//   server/<platform>/       the newer bundles, manifest, client version
//                            bundle and lists, to be served below the patch
//                            address
// Each list folder holds "files.txt" ("<name>|<size>|<md5>" for every file
// of the folder, names relative to it, the manifest bundle among them),
// "files.md5" (the list's MD5) and "files.txt.sig" (the list's detached
// Ed25519 signature).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

struct UpdatePackOptions {
  std::string platform = "Android";
  std::string shippedDir;
  std::string newerDir;
  std::string outDir;
  // The "version" and "urls" of the client version file of each side.
  std::string shippedVersion = "1.0.0";
  std::string newerVersion = "1.0.1";
  std::string fileServerUrl;
  // PEM text of the Ed25519 private key that signs every file list.
  std::string privateKeyPem;
  // Entries per archive of the archive form (at least 1).
  int entriesPerArchive = 50;
  // Further bundle source folders packed on both sides (generated assets,
  // such as sounds made by the build).
  std::vector<std::string> extraBundleRoots;
  // When not empty, the newer side packs these in place of extraBundleRoots
  // (a patch that changes generated assets).
  std::vector<std::string> newerBundleRoots;
};

struct UpdatePackResult {
  bool ok = false;
  std::vector<std::string> errors;
  std::size_t shippedFiles = 0, serverFiles = 0, archives = 0;
};

UpdatePackResult PackUpdate(const UpdatePackOptions& options);

// The client version file (a table stored by columns) of a source folder:
// its "config/client/client.json" when there is one, every column padded to
// the client code's row by repeating its last cell, with that row's
// "version" and "urls" set. Rows before it stay as they were. A table
// nested deeper than kMaxClientTableDepth levels is refused: nothing, with
// the reason in `error`.
inline constexpr int kMaxClientTableDepth = 256;
std::optional<std::string> MakeClientVersionJson(const std::filesystem::path& sourceDir, const std::string& version,
                                                 const std::string& urls, std::string* error = nullptr);

// Writes "files.txt", "files.md5" and "files.txt.sig" for the files below
// the folder (the lists themselves, "zipinfo.txt" and archives excluded).
// False, with the reason in `error`, when a file cannot be read or the key
// does not sign.
bool WriteSignedFileList(const std::filesystem::path& folder, std::string_view privateKeyPem, std::string* error);

// Reads the whole key file; nullopt when it cannot be read.
std::optional<std::string> ReadKeyFile(const std::filesystem::path& path);
// Writes the private key readable by its owner only, and the public key text.
bool WriteKeyPair(const std::filesystem::path& privatePath, const std::filesystem::path& publicPath,
                  std::string* error);

}  // namespace assets
