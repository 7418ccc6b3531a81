/*
 * Turns key codes into characters, edits the typed line and checks what a line may hold. type()
 * adds only the characters its kind allows, up to UiTextLongest bytes, and Backspace removes whole
 * UTF-8 sequences. uiTextProblem() is the full check: byte length, UTF-8 decoded by codePoints(),
 * then the address's scheme and characters or the name's length, edge spaces and refused marks.
 */
#include "ui/ui_text_entry.h"

#include "ui/ui_language.h"

#include <cstddef>

namespace {

constexpr int codeBackspace = 0x0E;

// The keys that type, as a US keyboard places them (the key codes are
// positions): plain, then with Shift.
struct Typed {
  int code;
  char plain;
  char shifted;
};
// Searched one row at a time; the last five rows type the same character with or without Shift.
const Typed typedKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'}, {0x07, '6', '^'},
    {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'},
    {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1E, 'a', 'A'}, {0x1F, 's', 'S'},
    {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'}, {0x24, 'j', 'J'}, {0x25, 'k', 'K'},
    {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'},
    {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'},
    {0x39, ' ', ' '}, {0x4A, '-', '-'}, {0x4E, '+', '+'}, {0x53, '.', '.'}, {0xB5, '/', '/'},
};

// The code points of UTF-8 `text`; false when it is not UTF-8.
bool codePoints(const std::string& text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the count of extra bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx two,
    // 11110xxx three; anything else, such as a stray continuation byte, fails.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Fails when the sequence would run past the end; for one byte, the added 1 keeps the bound at
    // i < size. C3 A9 at i 0 of a 2-byte text gives 1 >= 2, false, so decoding goes on; C3 alone
    // gives 1 >= 1 and fails.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) return false;
    // Keeps the lead byte's payload bits: 0x3F >> 1 is 0x1F for a two-byte lead.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      // Each following byte must be 10xxxxxx and adds six bits.
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and
    // surrogates.
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// The marks the scoreboard refuses in a name whatever else it decides:
// controls, the format and invisible characters and the white space other
// than a plain space (its full check, with Unicode's tables, is its own).
bool refusedInName(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0xAD || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x180E || c == 0x3164 || c == 0xFEFF ||
      c == 0xFFA0)
    return true;
  if ((c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F)) return true;
  if (c == 0x00A0 || c == 0x1680 || c == 0x3000) return true;
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return true;  // private use
  // The mask catches the last two code points of every plane, such as U+FFFF and U+1FFFF; U+FDD0
  // to U+FDEF are the other non-characters.
  return (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);  // non-characters
}

}  // namespace

char uiTypedCharacter(int code, bool shift) {
  for (const Typed& t : typedKeys) {
    if (t.code == code) return shift ? t.shifted : t.plain;
  }
  return 0;
}

std::string uiTextProblem(UiTextKind kind, const std::string& text, int language) {
  const bool english = language == UiLanguageEnglish;
  if (text.empty()) return std::string();
  // The byte limit comes first: 200 for an address and 64 for a name, whatever the characters.
  if (text.size() > static_cast<std::size_t>(UiTextLongest[kind])) {
    const std::string most = std::to_string(UiTextLongest[kind]);
    return english ? "at most " + most + " bytes" : most + " バイトまで";
  }
  std::u32string cps;
  if (!codePoints(text, cps)) return english ? "not UTF-8 text" : "UTF-8 の文字ではありません";
  if (kind == UiTextServer) {
    const bool http = text.compare(0, 7, "http://") == 0, https = text.compare(0, 8, "https://") == 0;
    if (!http && !https)
      return english ? "the address must start with http:// or https://"
                     : "アドレスは http:// か https:// で始まります";
    if (text.size() == (http ? 7u : 8u))
      return english ? "the address names no host" : "アドレスにホストがありません";
    for (char32_t c : cps) {
      // An address may hold only printable ASCII, '!' through '~'.
      if (c <= 0x20 || c >= 0x7F)
        return english ? "the address holds a space or a character it cannot"
                       : "アドレスに空白か使えない文字があります";
    }
    return std::string();
  }
  // Counted in code points, so 16 three-byte characters make 48 bytes, still under the 64-byte
  // limit.
  if (cps.size() < 3 || cps.size() > 16)
    return english ? "a name is 3 to 16 characters" : "名前は 3 から 16 文字です";
  if (cps.front() == ' ' || cps.back() == ' ')
    return english ? "a name neither starts nor ends with a space" : "名前は空白で始まらず、空白で終わりません";
  for (char32_t c : cps) {
    if (refusedInName(c))
      return english ? "a name holds letters, marks and plain spaces only"
                     : "名前に使えるのは文字、記号、ふつうの空白だけです";
  }
  return std::string();
}

bool UiTextEntry::type(int code, bool shift) {
  if (code == codeBackspace) {
    // Back to the start of the last UTF-8 sequence.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
    return true;
  }
  const char c = uiTypedCharacter(code, shift);
  if (c == 0) return false;
  // A name's letters, digits, spaces and a few marks; an address's too,
  // without spaces.
  const bool fits = kind == UiTextServer ? c != ' '
                                         : (c == ' ' || c == '-' || c == '_' || c == '.' ||
                                            (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
  // A character that doesn't fit, or that would pass the byte limit, is dropped, yet the key still
  // counts as typed; c | 0x20 folds 'A' to 'a' for the letter test.
  if (!fits || text.size() >= static_cast<std::size_t>(UiTextLongest[kind])) return true;
  text.push_back(c);
  return true;
}
