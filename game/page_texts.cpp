#include "game/page_texts.h"

// The two gaps in the title's Japanese arrow line are full-width spaces
// (U+3000).
const PageTexts pageTextsJapanese = {
    "←　難易度変更　→", "GAME ENTERキー", "ランキング SPACEキー", "戻る SPACE", "全難易度含む",
    "ランキング",       "難易度",         "タイトル Enterキー",
};

const PageTexts pageTextsEnglish = {
    "← change difficulty →", "GAME: Enter key", "RANKING: Space key", "Back: SPACE",
    "All difficulties",      "RANKING",         "Difficulty",         "Title: Enter key",
};

// With ranked play on, the title's start line names R as well; only then,
// so that the pages of a run without it draw as they always did.
const PageTexts pageTextsJapaneseRanked = {
    "←　難易度変更　→",
    "GAME ENTERキー　ランク戦 Rキー",
    "ランキング SPACEキー",
    "戻る SPACE",
    "全難易度含む",
    "ランキング",
    "難易度",
    "タイトル Enterキー",
};

const PageTexts pageTextsEnglishRanked = {
    "← change difficulty →",
    "GAME: Enter key  RANKED: R key",
    "RANKING: Space key",
    "Back: SPACE",
    "All difficulties",
    "RANKING",
    "Difficulty",
    "Title: Enter key",
};

namespace {

const PageTexts* current = &pageTextsJapanese;

}  // namespace

void setPageTexts(const PageTexts& texts) { current = &texts; }

const PageTexts& pageTexts() { return *current; }
