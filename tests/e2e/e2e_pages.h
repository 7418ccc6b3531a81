// How the end-to-end tests recognise the game's pages and the kit's overlay
// in a screenshot: the texts' colours and places, and the marks the kit
// draws over the picture. Shared by every end-to-end test file, so that a
// page moved or recoloured is changed in one place.
#pragma once

#include "tests/e2e/e2e_harness.h"

namespace e2e {

inline const Rgb White{255, 255, 255};
inline const Rgb Magenta{255, 0, 255};
inline const Rgb Violet{200, 0, 255};
// The ranking numbers' red component is 285, of which only the low eight
// bits count.
inline const Rgb RankingCyan{29, 255, 255};

// Where each page draws its texts (16-pixel font, 8 pixels per ASCII
// character, 16 per Japanese one).
inline const Box TitleHint{240, 100, 380, 116};
inline const Box ScoreHud{500, 0, 640, 16};
inline const Box RankingBack{280, 330, 360, 346};
inline const Box OverHeader{300, 100, 348, 116};
inline const Box OverScore{280, 200, 328, 216};
constexpr int RankingX = 300;
constexpr int RankingTop = 70;
constexpr int RankingStep = 20;

inline Box rankingLine(int i) {
  return Box{RankingX, RankingTop + RankingStep * i, RankingX + 96, RankingTop + RankingStep * i + 16};
}

// Shades, not exact colours, after a game: a fading score picture drawn last
// leaves its alpha blend set for the pages that follow.
inline bool isTitle(const Shot& s) { return s.countShade(TitleHint, Magenta) >= 30; }
inline bool isPlay(const Shot& s) {
  return s.countShade(ScoreHud, White) >= 20 && s.countShade(TitleHint, Magenta) == 0;
}
// A dimmed title page (a score picture's blend left on after a game) has grey
// and bluish pixels of its picture where the ranking's lines stand; the
// missing title hint tells the pages apart.
inline bool isRanking(const Shot& s) {
  return s.countShade(rankingLine(0), RankingCyan) >= 5 && s.countShade(RankingBack, White) >= 20 &&
         s.countShade(TitleHint, Magenta) == 0;
}
inline bool isGameOver(const Shot& s) {
  return s.countShade(OverScore, White) >= 20 && s.countShade(OverHeader, White) >= 20 &&
         s.countNonBlack(ScoreHud) == 0;
}

// What the kit shows over the picture: the PAUSE marker on a half
// see-through blue box in the upper quarter (the field shows through it),
// notices on red bands across the top, or green ones for something done as
// asked (a screenshot saved).
inline const Rgb MarkerBlue{20, 40, 150};
inline const Rgb NoticeRed{150, 20, 20};
inline const Rgb NoticeGreen{20, 110, 40};
inline const Box MarkerArea{220, 80, 420, 160};
inline const Box NoticeBand{0, 0, 640, 20};

inline bool showsPause(const Shot& s) { return s.countShade(MarkerArea, MarkerBlue) >= 2000; }
inline bool showsNotice(const Shot& s) { return s.countExact(NoticeBand, NoticeRed) >= 5000; }
inline bool showsDoneNotice(const Shot& s) { return s.countExact(NoticeBand, NoticeGreen) >= 5000; }

}  // namespace e2e
