/*
 * Turns a script name into the script's bytes. ReadFile refuses server-side names first, then asks
 * the source; it turns to ReadLooseFile when no source is set, or when the source lacks the script
 * and the loose fallback is on. Source and fallback switch are process-wide and shared by all
 * loaders.
 */
#include "script/lua_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/resets.h"

namespace fs = std::filesystem;

namespace script {
namespace {

LuaLoader* g_current = nullptr;

LuaLoader::Source& SourceRef() {
  static LuaLoader::Source s;
  return s;
}
bool& LooseFallback() {
  static bool on = false;
  return on;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  // The casts matter because std::tolower is undefined for negative char values, which bytes above
  // 127 can be.
  return std::equal(suffix.begin(), suffix.end(), s.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// A script name stays below the script folder: relative, "/"-separated, no
// "." or ".." segments, no backslash or NUL.
bool IsSafeName(std::string_view name) {
  // A leading "/" has to go because joining an absolute path to the root would replace the root.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // The <= lets a trailing slash yield one last, empty segment: for "ui/" start becomes 3, the
  // size, and the name is refused.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

}  // namespace

LuaLoader::LuaLoader() {
  g_current = this;
  beZip_ = true;
}

LuaLoader::~LuaLoader() {
  // A newer loader may have taken over already and must stay current when the older one goes.
  if (g_current == this) g_current = nullptr;
}

LuaLoader* LuaLoader::Current() { return g_current; }

void LuaLoader::SetSource(Source source) { SourceRef() = std::move(source); }
void LuaLoader::SetLooseFallback(bool on) { LooseFallback() = on; }

bool LuaLoader::IsRefusedName(std::string_view name) {
  if (EndsWithNoCase(name, ".lua")) name.remove_suffix(4);
  // "_S" does not cover the longer endings: "Bag_C2S" ends in "2S", so "_C2S" needs its own entry.
  for (std::string_view suffix : {"_GS", "_GC", "_LS", "_C2S", "_S"})
    if (EndsWithNoCase(name, suffix)) return true;
  return false;
}

std::optional<std::string> LuaLoader::ReadFile(const std::string& name) const {
  if (IsRefusedName(name)) throw std::runtime_error("can't read " + name + ": invalid client file");
  if (const Source& s = SourceRef()) {
    if (auto text = s(name)) return text;
    if (!LooseFallback()) return std::nullopt;
  }
  return ReadLooseFile(engine::Application::dataPath() + "/lua", name);
}

std::optional<std::string> LuaLoader::ReadLooseFile(const std::string& root, const std::string& name) {
  std::string rel = name;
  // Added before the check, so the name tested is the name opened: "ui/Bag" becomes "ui/Bag.lua".
  if (!EndsWithNoCase(rel, ".lua")) rel += ".lua";
  if (!IsSafeName(rel)) return std::nullopt;
  std::ifstream in(fs::path(root) / rel, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {
// The script source.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "script::LuaLoader", engine::reset_rank::kScript, [] { LuaLoader::SetSource({}); }};
}  // namespace

}  // namespace script
