#pragma once
// Persistent key-value preferences: typed get/set/has/delete of int, float and
// string, kept in one file in the persistent data folder. Every change is
// handed to the background writer (engine::DurableWriter) at Save (and at the
// end of each frame by the engine when dirty), which writes it off the frame
// with a temporary file, fsync and a rename, so a crash never leaves a
// half-written file. The values in memory are what reads see; the file
// catches up.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0.0f);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Hands the file's new content to the writer when anything changed since
  // the last hand-over. A write that fails is logged once and makes the
  // preferences dirty again, so a later save tries again.
  static void Save();
  // True when a change has not been handed to the writer yet.
  static bool IsDirty();
  // The end-of-frame autosave: Save, except that after a write that failed
  // it waits a couple of seconds before it tries again.
  static void SaveIfDirty();

  // Binds the preferences to a file (loading what it holds) and returns
  // false, with a log line, when an existing file cannot be read. Without a
  // bind the preferences live in memory only. Waits for the writes handed
  // over before it.
  // An entry that cannot be read is skipped with a log line (the others load)
  // and a file that is not a preferences file at all is moved aside; neither
  // overwrites a copy kept by an earlier start. Never throws.
  // A file past kMaxFileBytes is refused as one that cannot be read (and
  // read no further than the bound), and preferences that would write out to
  // more are not saved: the save fails as a write that finds no room does,
  // and the file keeps its last save. A real file holds a few kilobytes; a
  // script's value stored as a preference writes out to at most 8 MiB.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{32} << 20;
  static bool Open(const std::filesystem::path& file);
  // Reads a file's text as Open would, without touching the preferences:
  // the number of entries it holds, or -1 when it is not a preferences file;
  // `skipped` names the entries that would be left out.
  static int CheckText(const std::string& text, std::vector<std::string>* skipped = nullptr);
  // Forgets the in-memory state and the bound file (tests).
  static void Close();
  static const std::filesystem::path& File();
};

}  // namespace engine
