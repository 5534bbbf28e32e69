#pragma once
// The fonts texts name. A text's font name maps to a font file through the
// font table (the data folder's "Resources/Fonts.json": {"name": "file"},
// a file relative to the data folder or absolute, "" for the default font);
// a name the table does not hold, or whose file cannot be read, gets the
// default font, the font setting's file (kDefaultFontPath unless the command
// line or a test sets another). Files are opened once and kept.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Font;

class FontLibrary {
 public:
  // The default font: Chinese and Latin, from Debian's fonts-wqy-microhei.
  static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  // The font setting. Names resolve anew after it is set; fonts once opened
  // stay open for the process (layouts keep pointers to them).
  static const std::string& DefaultFontPath();
  static void SetDefaultFontPath(std::string path);
  // Opens the default font now; false with `error` naming the file when it
  // cannot be read (the client stops at start then).
  static bool CheckDefaultFont(std::string& error);
  // Reads the font table from a JSON file; false with `error` when the file
  // exists and is not such a table (a missing file leaves the table empty).
  static bool LoadTable(const std::string& jsonPath, const std::string& dataDir, std::string& error);

  // The font of a name (never null once the default font opens; null when
  // even that cannot be read, which is logged once).
  static Font* Get(std::string_view name);
  // Counts the times the names' fonts were let go (a new default path or
  // table, a reset): while it stays, a name maps to the font it did.
  static std::uint64_t generation();
  static Font* Default();

  // Drops the table (tests).
  static void Reset();
};

}  // namespace engine
