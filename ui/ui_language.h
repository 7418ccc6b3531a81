// The player's language for the program's own texts (the options and
// controls pages, notices, the pause marker), chosen on the options page
// together with the game's pages: 0 Japanese, 1 English. Each text is one
// row of a table with both words, so the two never drift apart.
#pragma once

// A text in both languages (UTF-8).
struct UiText {
  const char* japanese;
  const char* english;
};

constexpr int UiLanguageJapanese = 0;
constexpr int UiLanguageEnglish = 1;

// The text in `language`; any value but English reads as Japanese, the
// default.
inline const char* uiText(const UiText& text, int language) {
  return language == UiLanguageEnglish ? text.english : text.japanese;
}
