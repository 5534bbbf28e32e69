/*
 * Maps characters between scripts and to reading letters by indexing three arrays with the
 * distance from kFirst. The arrays share one static object that Get fills on the first look-up
 * inside the block; characters outside it are returned without touching the tables. The reset hook
 * only clears the flags, so the next look-up reads the files again. The digit arrays are computed
 * in code and need no file.
 */
#include "util/wordfilter/dict.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "util/strings.h"

namespace util {

namespace {

struct Tables {
  // Kept apart from loaded so that a failed read is not repeated, and logged again, at each
  // look-up.
  bool tried = false;
  bool loaded = false;
  std::array<char16_t, Dict::kCount> simplified{};
  std::array<char16_t, Dict::kCount> traditional{};
  std::array<char16_t, Dict::kCount> firstPinYin{};
};

Tables& Raw() {
  static Tables t;
  return t;
}

// One table: exactly kCount characters (a line break after them is allowed).
bool ReadTable(const char* name, std::array<char16_t, Dict::kCount>& out, std::string& error) {
  const std::string path = std::string("ChineseScript/") + name;
  const std::optional<std::string> text = engine::Resources::LoadText(path);
  if (!text) {
    error = "Resources/" + path + ".txt is missing";
    return false;
  }
  const std::u16string chars = ToUtf16(Trim(*text, kLineBlanks));
  // The exact count matters twice: the copy below does not check the room in out, and one missing
  // character would shift all later entries.
  if (chars.size() != static_cast<std::size_t>(Dict::kCount)) {
    error = "Resources/" + path + ".txt holds " + std::to_string(chars.size()) + " characters, not " +
            std::to_string(Dict::kCount);
    return false;
  }
  std::copy(chars.begin(), chars.end(), out.begin());
  return true;
}

const Tables& Get() {
  Tables& t = Raw();
  if (!t.tried) {
    t.tried = true;
    std::string error;
    // The && chain stops at the first failure, so error describes that table.
    t.loaded = ReadTable("Simplified", t.simplified, error) && ReadTable("Traditional", t.traditional, error) &&
               ReadTable("FirstPinYin", t.firstPinYin, error);
    if (!t.loaded) {
      // Resets all three arrays to the identity, since an earlier table may already have been
      // filled when a later one failed.
      for (int i = 0; i < Dict::kCount; ++i) {
        const char16_t c = static_cast<char16_t>(Dict::kFirst + i);
        t.simplified[i] = t.traditional[i] = t.firstPinYin[i] = c;
      }
      engine::Debug::LogError("[Dict]the Chinese script tables cannot be read (" + error +
                              "): characters keep their script and have no reading letter");
    }
  }
  return t;
}

bool InBlock(char16_t c) { return c >= Dict::kFirst && c <= Dict::kLast; }

// The tables are read again after a reset (another data folder).
[[maybe_unused]] const engine::ResetRegistration kReset{"util::Dict", engine::reset_rank::kUtil,
                                                        [] { Raw().tried = Raw().loaded = false; }};

}  // namespace

namespace {
// ⓪, then eight runs of nine: ①-⑨, ⑴-⑼, ⒈-⒐, ❶-❾, ➀-➈, ➊-➒, ㈠-㈨, ㊀-㊈.
constexpr std::array<char16_t, 73> MakeNums1() {
  std::array<char16_t, 73> n{};
  n[0] = 0x24EA;
  const char16_t runs[] = {0x2460, 0x2474, 0x2488, 0x2776, 0x2780, 0x278A, 0x3220, 0x3280};
  // Run r, step k lands at 1 + r * 9 + k: r = 1, k = 2 puts U+2476 at index 12, where nums2 holds
  // '3'.
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 9; ++k) n[1 + r * 9 + k] = static_cast<char16_t>(runs[r] + k);
  return n;
}
// 0-9, then 1-9 for each run but the last.
constexpr std::array<char16_t, 64> MakeNums2() {
  std::array<char16_t, 64> n{};
  for (int i = 0; i < 10; ++i) n[i] = static_cast<char16_t>(u'0' + i);
  for (int i = 10; i < 64; ++i) n[i] = static_cast<char16_t>(u'1' + (i - 10) % 9);
  return n;
}
}  // namespace

const std::array<char16_t, 73> Dict::nums1 = MakeNums1();
const std::array<char16_t, 64> Dict::nums2 = MakeNums2();

char16_t Dict::SimplifiedToTraditional(char16_t c) { return InBlock(c) ? Get().traditional[c - kFirst] : c; }
char16_t Dict::TraditionalToSimplified(char16_t c) { return InBlock(c) ? Get().simplified[c - kFirst] : c; }
char16_t Dict::GetFirstPinYin(char16_t c) { return InBlock(c) ? Get().firstPinYin[c - kFirst] : c; }
bool Dict::Loaded() { return Get().loaded; }

}  // namespace util
