// scripttables: writes the Chinese script tables that the word filter's
// folding reads (data/Resources/ChineseScript/). For each character of the
// basic CJK block U+4E00..U+9FA5 it asks ICU's transliterators for the
// traditional form ("Hans-Hant"), the simplified form ("Hant-Hans") and the
// reading ("Han-Latin", accents then dropped by "Latin-ASCII"), and keeps
// one character per entry: a form that is not a single character of the
// block keeps the character itself, and a character without a reading gets
// the letter of the nearest character before it that has one.
//
// Usage: scripttables OUTDIR   (writes Simplified.txt, Traditional.txt and
// FirstPinYin.txt, each one line of 20,902 characters in UTF-8).
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr UChar32 kFirst = 0x4E00;
constexpr UChar32 kLast = 0x9FA5;

std::unique_ptr<icu::Transliterator> Open(const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(
      icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !t) {
    std::fprintf(stderr, "scripttables: ICU has no transliterator \"%s\" (%s)\n", id, u_errorName(status));
    return nullptr;
  }
  return t;
}

// The converted form of c when it is one character of the block, else c.
UChar32 Convert(icu::Transliterator& t, UChar32 c) {
  icu::UnicodeString s(c);
  t.transliterate(s);
  if (s.countChar32() != 1) return c;
  const UChar32 out = s.char32At(0);
  return out >= kFirst && out <= kLast ? out : c;
}

// The first letter of c's reading, upper case; 0 when ICU has none.
char FirstLetter(icu::Transliterator& t, UChar32 c) {
  icu::UnicodeString s(c);
  t.transliterate(s);
  std::string text;
  s.toUTF8String(text);
  for (char ch : text) {
    if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return ch;
    if (static_cast<unsigned char>(ch) >= 0x80 || ch == ' ') break;
  }
  return 0;
}

std::string Utf8(UChar32 c) {
  std::string out;
  icu::UnicodeString(c).toUTF8String(out);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scripttables OUTDIR\n");
    return 2;
  }
  auto toTraditional = Open("Hans-Hant");
  auto toSimplified = Open("Hant-Hans");
  auto reading = Open("Han-Latin; Latin-ASCII");
  if (!toTraditional || !toSimplified || !reading) return 1;

  std::string simplified, traditional, firstLetters;
  char last = 'A';
  int changedS = 0, changedT = 0, unread = 0;
  for (UChar32 c = kFirst; c <= kLast; ++c) {
    const UChar32 s = Convert(*toSimplified, c);
    const UChar32 t = Convert(*toTraditional, c);
    changedS += s != c;
    changedT += t != c;
    simplified += Utf8(s);
    traditional += Utf8(t);
    char letter = FirstLetter(*reading, c);
    if (!letter) {
      ++unread;
      letter = last;
    }
    last = letter;
    firstLetters += letter;
  }

  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"Simplified.txt", simplified},
                                   {"Traditional.txt", traditional},
                                   {"FirstPinYin.txt", firstLetters}}) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    if (!out) {
      std::fprintf(stderr, "scripttables: cannot write %s\n", (dir / name).c_str());
      return 1;
    }
  }
  std::printf("scripttables: %d characters; %d with a simplified form, %d with a traditional form, %d without a reading\n",
              kLast - kFirst + 1, changedS, changedT, unread);
  return 0;
}
