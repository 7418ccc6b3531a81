// The words on the title, ranking and game-over pages, in the language the
// program chose before the game started. Only the words differ between the
// languages: every text is drawn at the same place, in the same colour and
// with the same text call. Japanese is the game's own and the default.
#pragma once

struct PageTexts {
  const char* changeDifficulty;  // title, above the difficulty's name
  const char* startGame;         // title
  const char* showRanking;       // title
  const char* rankingBack;       // ranking page
  const char* rankingAll;        // ranking page, first heading line
  const char* rankingTitle;      // ranking page, second heading line
  const char* difficulty;        // game-over page, above the difficulty's name
  const char* backToTitle;       // game-over page
};

extern const PageTexts pageTextsJapanese;
extern const PageTexts pageTextsEnglish;
// The same with the title's start line naming R for a ranked game: the
// program's choice when ranked play is on (a server and a name are set).
extern const PageTexts pageTextsJapaneseRanked;
extern const PageTexts pageTextsEnglishRanked;

// The texts the pages draw from now on (the Japanese ones until set). The
// table must outlive the game; both tables above do.
void setPageTexts(const PageTexts& texts);
const PageTexts& pageTexts();
