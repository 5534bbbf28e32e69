/*
 * Resolves font names to open fonts in three steps: a cache of resolved names, then the
 * name-to-file table, then the default font. The state sits in one function-local static without a
 * lock. Opened files are owned by one map, and the other members hold plain pointers into it.
 * Changing the table or default path drops the resolved names and raises the generation, but
 * closes no font.
 */
#include "engine/text/font_library.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/core/drawn.h"
#include "engine/text/font.h"

namespace engine {
namespace {

struct Library {
  std::string defaultPath = FontLibrary::kDefaultFontPath;
  std::map<std::string, std::string, std::less<>> table;  // name -> file ("" = default)
  std::map<std::string, std::unique_ptr<Font>, std::less<>> open;  // file -> font (null: unreadable)
  std::map<std::string, Font*, std::less<>> byName;  // resolved names
  std::uint64_t generation = 0;  // counts the times byName was let go
  // The default font once opened (every layout without a font of its own asks for it).
  Font* defaultFont = nullptr;
  bool defaultOpened = false;
};

Library& L() {
  static Library l;
  return l;
}

// The font of a file, opened on first use; null (logged once) when it cannot be read.
Font* OpenFile(const std::string& path) {
  Library& l = L();
  if (auto it = l.open.find(path); it != l.open.end()) return it->second.get();
  std::string error;
  std::unique_ptr<Font> f = Font::Open(path, 0, error);
  if (!f) Debug::LogError("[Font] " + error);
  Font* raw = f.get();
  // A failed open is stored as null too, so later calls for this path neither retry nor log again.
  l.open.emplace(path, std::move(f));
  return raw;
}

}  // namespace

const std::string& FontLibrary::DefaultFontPath() { return L().defaultPath; }

void FontLibrary::SetDefaultFontPath(std::string path) {
  Library& l = L();
  l.defaultPath = std::move(path);
  // Names that fell back to the default still hold the old default's pointer, so they must go as
  // well.
  l.byName.clear();
  ++l.generation;
  ++detail::drawnWrites;
  l.defaultOpened = false;
}

bool FontLibrary::CheckDefaultFont(std::string& error) {
  const std::string& path = L().defaultPath;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "font file not found: " + path + " (install fonts-wqy-microhei, or name a font file with --font)";
    return false;
  }
  if (auto it = L().open.find(path); it != L().open.end() && it->second) return true;
  std::unique_ptr<Font> f = Font::Open(path, 0, error);
  if (!f) return false;
  // Assigned rather than emplaced: a null left by an earlier failed open has this key, and emplace
  // would keep it.
  L().open[path] = std::move(f);
  L().defaultOpened = false;
  return true;
}

bool FontLibrary::LoadTable(const std::string& jsonPath, const std::string& dataDir, std::string& error) {
  std::ifstream in(jsonPath);
  if (!in) return true;
  // With exceptions off, malformed JSON gives a discarded value, which fails the object test
  // below.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) {
    error = "font table " + jsonPath + " is not a JSON object of font names and files";
    return false;
  }
  Library& l = L();
  for (const auto& [name, file] : j.items()) {
    if (!file.is_string()) {
      error = "font table " + jsonPath + ": the file of \"" + name + "\" is not a string";
      return false;
    }
    std::string path = file.get<std::string>();
    // With dataDir "/data", "a.ttf" becomes "/data/a.ttf"; an absolute path or "" stays as
    // written.
    if (!path.empty() && std::filesystem::path(path).is_relative()) path = (std::filesystem::path(dataDir) / path).string();
    l.table[name] = path;
  }
  l.byName.clear();
  ++l.generation;
  ++detail::drawnWrites;
  return true;
}

Font* FontLibrary::Default() {
  Library& l = L();
  if (!l.defaultOpened) {
    l.defaultFont = OpenFile(l.defaultPath);
    l.defaultOpened = true;
  }
  return l.defaultFont;
}

std::uint64_t FontLibrary::generation() { return L().generation; }

Font* FontLibrary::Get(std::string_view name) {
  Library& l = L();
  if (auto it = l.byName.find(name); it != l.byName.end()) return it->second;
  Font* f = nullptr;
  if (auto t = l.table.find(name); t != l.table.end() && !t->second.empty()) f = OpenFile(t->second);
  if (!f) f = Default();
  // Fallbacks are remembered too, so an unknown name searches the table once per generation.
  l.byName.emplace(std::string(name), f);
  return f;
}

void FontLibrary::Reset() {
  Library& l = L();
  l.table.clear();
  l.byName.clear();
  ++l.generation;
  ++detail::drawnWrites;
}

}  // namespace engine
