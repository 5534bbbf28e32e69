#include "script/util.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <utf8.h>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/resources/resources.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"
#include "engine/render/camera.h"
#include "engine/physics/physics.h"
#include "util/config/encrypt_key_config.h"
#include "util/files.h"
#include "util/md5.h"
#include "util/strings.h"

namespace fs = std::filesystem;

namespace script {
namespace {

struct Hooks {
  std::function<std::string(int)> localisedText;
  std::function<double()> random;
};
Hooks& H() {
  static Hooks h;
  return h;
}

// A path a script hands in may hold a NUL character (a name built from a
// message or a list), which no path on a disk has: the system would stop
// reading the path there and reach the shorter one in front of it (a
// "note.txt" for "note.txt\0.json"). Such a path names nothing.
bool NamesNothing(const std::string& path) { return path.find('\0') != std::string::npos; }

// Whole-text parse of a number (integer types or double) with an optional
// leading '+'; the errors read as the scripts' conversions report them.
template <class N>
N ParseNumber(const std::string& text) {
  std::string_view v = util::Trim(text, util::kLineBlanks);
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  N out{};
  if (v.empty()) throw std::invalid_argument("Input string was not in a correct format: \"" + text + "\"");
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("Value was either too large or too small: \"" + text + "\"");
  if (ec != std::errc() || p != v.data() + v.size())
    throw std::invalid_argument("Input string was not in a correct format: \"" + text + "\"");
  return out;
}

// Rounds half to even and checks the range of the target type.
template <class I>
I RoundToInteger(double d) {
  if (std::isnan(d)) throw std::out_of_range("Value was either too large or too small for the integer type.");
  double r = std::nearbyint(d);  // default rounding mode: to nearest, ties to even
  if (r < static_cast<double>(std::numeric_limits<I>::min()) ||
      r >= -static_cast<double>(std::numeric_limits<I>::min()))
    throw std::out_of_range("Value was either too large or too small for the integer type.");
  return static_cast<I>(r);
}

template <class I>
I ToInteger(const UtilValue& v) {
  struct V {
    I operator()(std::monostate) const { return 0; }
    I operator()(bool b) const { return b ? 1 : 0; }
    I operator()(double d) const { return RoundToInteger<I>(d); }
    I operator()(std::int64_t i) const {
      if (i < std::numeric_limits<I>::min() || i > std::numeric_limits<I>::max())
        throw std::out_of_range("Value was either too large or too small for the integer type.");
      return static_cast<I>(i);
    }
    I operator()(std::uint64_t u) const {
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        throw std::out_of_range("Value was either too large or too small for the integer type.");
      return static_cast<I>(u);
    }
    I operator()(const std::string& s) const { return ParseNumber<I>(s); }
  };
  return std::visit(V{}, v);
}

std::string TwoDigits(long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", n);
  return buf;
}

// ---- composite format of a time of day ------------------------------------
// The date-time is year 1, 1 January, plus a time of day; the format items
// understand the usual custom date and time specifiers.
struct DayTime {
  int hour, minute, second;
};

std::string FormatDateTime(const std::string& pattern, const DayTime& t) {
  if (pattern.empty()) {  // the general form of the invariant culture
    char buf[64];
    std::snprintf(buf, sizeof buf, "01/01/0001 %02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
  }
  std::string out;
  auto run = [&](std::size_t i, char c) {
    std::size_t n = 0;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    return n;
  };
  auto pad = [](long long v, std::size_t width) {
    std::string s = std::to_string(v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
  };
  if (pattern.size() == 1) {  // standard one-letter forms that matter here
    char buf[64];
    switch (pattern[0]) {
      case 't': std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute); return buf;
      case 'T': std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second); return buf;
      case 'd': return "01/01/0001";
      default: break;
    }
  }
  for (std::size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    std::size_t n = run(i, c);
    switch (c) {
      case 'H': out += pad(t.hour, n >= 2 ? 2 : 1); break;
      case 'h': out += pad(t.hour % 12 == 0 ? 12 : t.hour % 12, n >= 2 ? 2 : 1); break;
      case 'm': out += pad(t.minute, n >= 2 ? 2 : 1); break;
      case 's': out += pad(t.second, n >= 2 ? 2 : 1); break;
      case 'f': case 'F': out += (c == 'f') ? std::string(n, '0') : std::string(); break;
      case 't': out += n >= 2 ? (t.hour < 12 ? "AM" : "PM") : (t.hour < 12 ? "A" : "P"); break;
      case 'y': out += pad(1, n <= 2 ? n : n); break;
      case 'M': out += n >= 3 ? (n == 3 ? "Jan" : "January") : pad(1, n >= 2 ? 2 : 1); break;
      case 'd': out += n >= 3 ? (n == 3 ? "Mon" : "Monday") : pad(1, n >= 2 ? 2 : 1); break;
      case '\'': case '"': {
        std::size_t close = pattern.find(c, i + 1);
        if (close == std::string::npos) throw std::invalid_argument("Input string was not in a correct format.");
        out += pattern.substr(i + 1, close - i - 1);
        i = close + 1;
        continue;
      }
      case '\\':
        if (i + 1 < pattern.size()) out += pattern[i + 1];
        i += 2;
        continue;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

}  // namespace

// ---- paths -----------------------------------------------------------------

std::string Util::DataPath() {
  using engine::Application;
  using engine::RuntimePlatform;
  const std::string name = kGameFolder;
  switch (Application::platform()) {
    case RuntimePlatform::Android:
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::WindowsPlayer:
    // Our headless player keeps its writable data where the standalone
    // player does: in the persistent data folder, never in a fixed drive path.
    case RuntimePlatform::LinuxPlayer:
      return Application::persistentDataPath() + "/" + name + "/";
    case RuntimePlatform::OSXEditor: {
      const std::string& dp = Application::dataPath();
      std::size_t slash = dp.rfind('/');
      return (slash == std::string::npos ? std::string() : dp.substr(0, slash + 1)) + name + "/";
    }
    case RuntimePlatform::WindowsEditor:
    default:
      return "c:/" + name + "/";
  }
}

std::string Util::AppContentPath() {
  using engine::Application;
  using engine::RuntimePlatform;
  switch (Application::platform()) {
    case RuntimePlatform::IPhonePlayer: return Application::dataPath() + "/Raw/";
    case RuntimePlatform::Android: return "jar:file://" + Application::dataPath() + "!/assets/";
    default: {
      // The packaged-data folder name is the last component of the streaming path.
      std::string folder = fs::path(Application::streamingAssetsPath()).filename().string();
      if (folder.empty()) folder = "StreamingAssets";
      return Application::dataPath() + "/" + folder + "/";
    }
  }
}

std::string Util::GetRelativePath() {
  using engine::Application;
  if (Application::isEditor()) {
    std::string cwd = fs::current_path().generic_string();
    std::string rel = fs::path(Application::streamingAssetsPath()).lexically_relative(fs::current_path()).generic_string();
    if (rel.empty() || rel == ".") rel = "StreamingAssets";
    return "file://" + cwd + "/" + rel + "/";
  }
  if (Application::isMobilePlatform()) return "file:///" + DataPath();
  return "file://" + Application::streamingAssetsPath() + "/";
}

int Util::CheckRuntimeFile() {
  using engine::Application;
  if (!Application::isEditor()) return 0;
  std::error_code ec;
  const fs::path packaged = Application::streamingAssetsPath();
  if (!fs::is_directory(packaged, ec) || fs::is_empty(packaged, ec) || !fs::exists(packaged / "files.txt", ec))
    return -1;
  const fs::path bindings = fs::path(Application::dataPath()) / "ClientFramework" / "ToLua";
  if (!fs::is_directory(bindings, ec) || fs::is_empty(bindings, ec)) return -2;
  return 0;
}

// ---- digests ---------------------------------------------------------------

std::string Util::md5(std::string_view text) { return util::Md5Hex(text); }

std::string Util::md5file(const std::string& path, std::int64_t* size) {
  if (NamesNothing(path))
    throw std::runtime_error("md5file() fail, error:Could not open file \"" + util::OneLineText(path) + "\"");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("md5file() fail, error:Could not open file \"" + path + "\"");
  std::error_code ec;
  auto len = fs::file_size(path, ec);
  if (ec) throw std::runtime_error("md5file() fail, error:" + ec.message());
  if (size) *size = static_cast<std::int64_t>(len);
  std::optional<std::string> digest = util::Md5OfFile(path);
  if (!digest) throw std::runtime_error("md5file() fail, error:read error on \"" + path + "\"");
  return *digest;
}

int Util::VersionCompare(const std::string& a, const std::string& b, int parts) {
  const auto pa = util::Split(a, '.');
  const auto pb = util::Split(b, '.');
  for (int i = 0; i < parts; ++i) {
    const std::size_t need = static_cast<std::size_t>(i) + 1;
    if (pa.size() < need || pb.size() < need) {
      if (pa.size() > pb.size()) return 1;
      if (pa.size() < pb.size()) return -1;
      return 0;
    }
    int x = ParseNumber<int>(pa[i]);
    int y = ParseNumber<int>(pb[i]);
    if (x > y) return 1;
    if (x < y) return -1;
  }
  return 0;
}

std::string Util::GetVersionCodeOrBuildNumber() {
  // The platform's native side knows the installed package; without the SDK
  // layer (a tool or a test of the lower layers) the engine's own setting serves.
  ISdkLayer* sdk = GetUpperLayers().sdk;
  return std::to_string(sdk ? sdk->VersionCode() : engine::Application::versionCode());
}

std::vector<std::uint8_t> Util::EncryptBuff(const std::vector<std::uint8_t>& buff, int key) {
  std::vector<std::uint8_t> out(buff);
  EncryptBuffInPlace(reinterpret_cast<char*>(out.data()), out.size(), key);
  return out;
}

void Util::EncryptBuffInPlace(char* bytes, std::size_t n, int key) {
  const std::uint8_t k = static_cast<std::uint8_t>(key & 0xff);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ k);
}

// The key of the resource files comes from its one reader, which keeps it
// once read and throws (keeping nothing) for a missing or unreadable asset.
int Util::GetEncryptKey() { return util::EncryptKeyConfig::Instance().GetKey(); }

// ---- files -------------------------------------------------------------

std::string Util::GetFileText(const std::string& path) {
  if (NamesNothing(path)) throw std::runtime_error("Could not find file \"" + util::OneLineText(path) + "\"");
  // A folder opens as a stream here, which reads nothing and fails no test:
  // it would come back as an empty text.
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw std::runtime_error("Could not read file \"" + path + "\": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Could not find file \"" + path + "\"");
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Could not read file \"" + path + "\"");
  std::string bytes = ss.str();
  auto starts = [&](std::initializer_list<unsigned char> bom) {
    if (bytes.size() < bom.size()) return false;
    std::size_t i = 0;
    for (unsigned char c : bom)
      if (static_cast<unsigned char>(bytes[i++]) != c) return false;
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) return bytes.substr(3);
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    const bool le = static_cast<unsigned char>(bytes[0]) == 0xFF;
    std::u16string u16;
    u16.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned char a = bytes[i], b = bytes[i + 1];
      u16.push_back(static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b)));
    }
    // A file cut short or damaged is read as a UTF-16 reader reads it: half
    // of a pair, and an odd last byte, each stand as U+FFFD, and the rest of
    // the text is kept.
    std::u16string clean;
    clean.reserve(u16.size() + 1);
    for (std::size_t i = 0; i < u16.size(); ++i) {
      const char16_t c = u16[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u16.size() && u16[i + 1] >= 0xDC00 && u16[i + 1] <= 0xDFFF) {
        clean.push_back(c);
        clean.push_back(u16[++i]);
      } else {
        clean.push_back(c >= 0xD800 && c <= 0xDFFF ? u'\uFFFD' : c);
      }
    }
    if (bytes.size() % 2 != 0) clean.push_back(u'\uFFFD');
    return utf8::utf16to8(clean);
  }
  return bytes;
}

std::string Util::GetFileExtName(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void Util::CheckAndDeleteAllFilesInDir(const std::string& dir) {
  if (NamesNothing(dir)) return;  // no such folder: nothing to delete
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code fec;
    if (!entry.is_regular_file(fec) && !entry.is_symlink(fec)) continue;
    if (!fs::remove(entry.path(), fec) && fec)
      throw std::runtime_error("Could not delete \"" + entry.path().string() + "\": " + fec.message());
  }
  if (ec) throw std::runtime_error("Could not list \"" + dir + "\": " + ec.message());
}

void Util::WriteListJson(const std::string& text, const std::string& path) {
  if (text.empty()) return;
  std::size_t bracket = text.find('[');
  if (bracket == std::string::npos || bracket == 0) return;
  std::string body = text.substr(bracket - 1);
  body.pop_back();
  // Made beside the file under a name of its own, flushed to the disk and
  // renamed over it: a full disk or a crash leaves the list that was there,
  // and two writes of one file never fill the same temporary file. A missing
  // folder is the write's failure, as it always was.
  util::AtomicFile out(fs::path(path), util::FileAccess::Default, /*makeFolders=*/false);
  out.Write(body.data(), body.size());
  std::string why;
  if (out.Commit(why) != 0) throw std::runtime_error("Could not write file \"" + path + "\": " + why);
}

// ---- time -----------------------------------------------------------------

std::string Util::ConvertSecondToString(int seconds, bool localised) {
  std::string d = "D", h = "H", m = "M", s = "S";
  if (localised && H().localisedText) {
    d = H().localisedText(19);
    h = H().localisedText(18);
    m = H().localisedText(17);
    s = H().localisedText(16);
  }
  const long long total = seconds;
  const long long days = total / 86400;
  const long long hours = (total / 3600) % 24;
  const long long minutes = (total / 60) % 60;
  const long long secs = total % 60;
  if (days >= 1) return TwoDigits(days) + d + TwoDigits(hours) + h;
  if (hours >= 1) return TwoDigits(hours) + h + TwoDigits(minutes) + m;
  if (minutes >= 1) return TwoDigits(minutes) + m + TwoDigits(secs) + s;
  if (secs >= 1) return TwoDigits(secs) + s;
  // Zero or negative: the standard duration text [-][d.]hh:mm:ss.
  long long a = total < 0 ? -total : total;
  std::string out = total < 0 ? "-" : "";
  if (a >= 86400) out += std::to_string(a / 86400) + ".";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (a / 3600) % 24, (a / 60) % 60, a % 60);
  return out + buf;
}

std::string Util::ConvertSecondToFormatString(const std::string& format, int seconds) {
  const int rem = seconds % 86400;
  if (rem < 0) throw std::invalid_argument("The added or subtracted value results in an un-representable DateTime.");
  const DayTime t{rem / 3600, (rem / 60) % 60, rem % 60};
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') { out += '{'; i += 2; continue; }
    if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') { out += '}'; i += 2; continue; }
    if (c == '}') throw std::invalid_argument("Input string was not in a correct format.");
    if (c != '{') { out += c; ++i; continue; }
    std::size_t close = format.find('}', i);
    if (close == std::string::npos) throw std::invalid_argument("Input string was not in a correct format.");
    std::string item = format.substr(i + 1, close - i - 1);
    std::string pattern;
    std::size_t colon = item.find(':');
    if (colon != std::string::npos) {
      pattern = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    if (util::Trim(item, util::kLineBlanks) != "0")
      throw std::invalid_argument("Index (zero based) must be 0 for a time-of-day format.");
    out += FormatDateTime(pattern, t);
    i = close + 1;
  }
  return out;
}

std::int64_t Util::GetTime() { return engine::Clock::Get().WallMillis(); }

// ---- values ----------------------------------------------------------------

int Util::Int(const UtilValue& v) { return ToInteger<int>(v); }
std::int64_t Util::Long(const UtilValue& v) { return ToInteger<std::int64_t>(v); }

float Util::Float(const UtilValue& v) {
  struct V {
    double operator()(std::monostate) const { return 0; }
    double operator()(bool b) const { return b ? 1 : 0; }
    double operator()(double d) const { return d; }
    double operator()(std::int64_t i) const { return static_cast<double>(i); }
    double operator()(std::uint64_t u) const { return static_cast<double>(u); }
    double operator()(const std::string& s) const { return ParseNumber<double>(s); }
  };
  const double d = std::visit(V{}, v);
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    throw std::out_of_range("Value was either too large or too small for a Single.");
  const double f = static_cast<float>(d);
  return static_cast<float>(std::nearbyint(f * 100.0) / 100.0);
}

namespace {
double Uniform01() {
  if (H().random) return H().random();
  static std::mt19937_64 gen{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}
}  // namespace

float Util::Random(float min, float max) {
  // Both ends can come out: the fraction is scaled over a closed range.
  double u = Uniform01();
  double r = min + (static_cast<double>(max) - min) * std::min(1.0, u * (1.0 + 1e-7));
  return static_cast<float>(r);
}

int Util::Random(int min, int max) {
  if (max <= min) return min;
  const double u = Uniform01();
  long long span = static_cast<long long>(max) - min;
  long long pick = static_cast<long long>(u * static_cast<double>(span));
  if (pick >= span) pick = span - 1;
  return static_cast<int>(min + pick);
}

std::string Util::Uid(const std::string& text) {
  std::size_t p = text.rfind('_');
  return p == std::string::npos ? text : text.substr(p + 1);
}

bool Util::NetAvailable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
  return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// ---- wiring ----------------------------------------------------------------

void Util::SetLocalisedTextSource(std::function<std::string(int)> source) { H().localisedText = std::move(source); }
void Util::SetRandomSource(std::function<double()> source) { H().random = std::move(source); }

std::optional<lua::Values> Util::CallMethod(const std::string& module, const std::string& function,
                                                       const std::vector<lua::Value>& args) {
  LuaManager* m = LuaManager::Find();
  if (!m) return std::nullopt;
  // The full name is built in a kept string (calls come every frame from
  // some callers); a call made from inside the called function builds its own.
  static std::string kept;
  static bool inUse = false;
  if (inUse) return m->CallFunction(module + "." + function, args);
  struct Use {
    Use() { inUse = true; }
    ~Use() { inUse = false; }
  } use;
  kept.assign(module).append(".").append(function);
  return m->CallFunction(kept, args);
}

void Util::ClearMemory() {
  engine::Resources::UnloadUnusedAssets();
  if (LuaManager* m = LuaManager::Find()) m->LuaGC();
}

bool Util::TouchObjectbyName(float x, float y, const std::string& name) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return false;
  static std::vector<engine::RaycastHit> hits;  // reused: no allocation per touch
  engine::Physics::RaycastAll(cam->ScreenPointToRay({x, y, 0.0f}), hits);
  for (const engine::RaycastHit& h : hits)
    if (h.transform() && h.transform()->gameObject()->name() == name) return true;
  return false;
}

}  // namespace script
