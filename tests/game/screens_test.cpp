// What each scene paints, call by call, as the headless kit records it: the
// title with its difficulty menu, the play field with the score and the
// player marker, the ranking page and the game-over page.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/keys.h"
#include "game/page_texts.h"
#include "game_test_support.h"
#include "kit/headless/kit_headless.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

using namespace testing_support;

namespace {

// Written out byte by byte so the two gaps are plainly U+3000 (E3 80 80)
// and the arrows U+2190 / U+2192.
const std::string titleHint =
    "\xE2\x86\x90\xE3\x80\x80\xE9\x9B\xA3\xE6\x98\x93\xE5\xBA\xA6\xE5\xA4\x89\xE6\x9B\xB4\xE3\x80\x80\xE2\x86\x92";

// drawn clears the recorded calls before drawing, so it returns only the calls from this one draw.
class ScreenTest : public StartedGameTest {
 protected:
  std::vector<std::string> drawn() {
    headless::clearCalls();
    game.draw();
    return callsFrom(0);
  }
};

struct NameRow {
  const char* text;
  int x;
  const char* colourCall;
  const char* colour;
};

// Indexed by menuCursor. The two longer names start 10 pixels further left, at 290 instead of 300.
const NameRow names[4] = {
    {"EASY", 300, R"("KitColor",255,255,255,"#ffffff")", "#ffffff"},
    {"NORMAL", 290, R"("KitColor",0,255,0,"#00ff00")", "#00ff00"},
    {"HARD", 300, R"("KitColor",0,0,255,"#0000ff")", "#0000ff"},
    {"EXTREME", 290, R"("KitColor",255,0,0,"#ff0000")", "#ff0000"},
};

// Builds the expected label call at y 130, in the row's own colour.
std::string nameText(int cursor) {
  const NameRow& n = names[cursor];
  return std::string(R"("KitDrawText",)") + std::to_string(n.x) + ",130,\"" + n.colour + "\",\"" + n.text + "\",0";
}

const char* const white = R"("KitColor",255,255,255,"#ffffff")";

// The title draws its 640 by 480 background first, then four texts. Only the difficulty line's
// colour and text change with the cursor.
TEST_F(ScreenTest, TitlePageForEachCursor) {
  for (int cursor = 0; cursor < 4; ++cursor) {
    game.menuCursor = cursor;
    const std::vector<std::string> expected = {
        R"("KitDrawImageRect",0,0,0,0,640,480,4,1,0,0)",
        R"("KitColor",255,0,255,"#ff00ff")",
        R"("KitDrawText",240,100,"#ff00ff",")" + titleHint + R"(",0)",
        names[cursor].colourCall,
        nameText(cursor),
        R"("KitColor",200,0,255,"#c800ff")",
        "\"KitDrawText\",250,170,\"#c800ff\",\"GAME ENTER\xE3\x82\xAD\xE3\x83\xBC\",0",
        white,
        "\"KitDrawText\",250,360,\"#ffffff\",\"\xE3\x83\xA9\xE3\x83\xB3\xE3\x82\xAD\xE3\x83\xB3\xE3\x82\xB0 "
        "SPACE\xE3\x82\xAD\xE3\x83\xBC\",0",
    };
    EXPECT_EQ(drawn(), expected) << "cursor " << cursor;
  }
  // Checks that the byte-by-byte spelling matches the literal text, so both forms of the hint
  // agree.
  EXPECT_EQ(titleHint, "←　難易度変更　→");
}

// The game-over page clears the screen, then shows the difficulty label, the chosen name in its
// colour, the score and the return hint.
TEST_F(ScreenTest, GameOverPageForEachCursor) {
  game.scene = SceneGameOver;
  game.score = 4200;
  for (int cursor = 0; cursor < 4; ++cursor) {
    game.menuCursor = cursor;
    const std::vector<std::string> expected = {
        R"("KitClearScreen",0)",
        white,
        R"("KitDrawText",300,100,"#ffffff","難易度",0)",
        names[cursor].colourCall,
        nameText(cursor),
        white,
        R"("KitDrawText",280,200,"#ffffff","SCORE:4200",0)",
        white,
        R"("KitDrawText",400,330,"#ffffff","タイトル Enterキー",0)",
    };
    EXPECT_EQ(drawn(), expected) << "cursor " << cursor;
  }
}

// The colour call passes 285 for red, and the hex keeps only the low byte: 285 - 256 = 29, which
// is 1d. The lines run from y 70 to 250 in steps of 20, and negative values, INT_MIN included, are
// printed in full.
TEST_F(ScreenTest, RankingPageShowsAllTenLinesWithColour285) {
  game.scene = SceneRanking;
  const int table[10] = {123456, 1000, 300, 0, 0, -1, -250, -70000, INT_MIN + 1, INT_MIN};
  for (int i = 0; i < 10; ++i) game.ranking[i] = table[i];
  std::vector<std::string> expected = {
      R"("KitClearScreen",0)",
      white,
      R"("KitDrawText",280,330,"#ffffff","戻る SPACE",0)",
      white,
      R"("KitDrawText",290,30,"#ffffff","全難易度含む",0)",
      white,
      R"("KitDrawText",290,50,"#ffffff","ランキング",0)",
  };
  for (int i = 0; i < 10; ++i) {
    expected.push_back(R"("KitColor",285,255,255,"#1dffff")");
    expected.push_back("\"KitDrawText\",300," + std::to_string(70 + 20 * i) + ",\"#1dffff\",\"" +
                       std::to_string(table[i]) + "\",0");
  }
  EXPECT_EQ(drawn(), expected);
}

// English pages are the Japanese ones call for call, with only the words
// exchanged: every place, colour and call stays.
TEST_F(ScreenTest, EnglishPagesChangeOnlyTheWords) {
  // Each Japanese text paired with its English replacement.
  const std::pair<const char*, const char*> words[] = {
      {"←\u3000難易度変更\u3000→", "← change difficulty →"},
      {"GAME ENTERキー", "GAME: Enter key"},
      {"ランキング SPACEキー", "RANKING: Space key"},
      {"戻る SPACE", "Back: SPACE"},
      {"全難易度含む", "All difficulties"},
      {"ランキング", "RANKING"},
      {"難易度", "Difficulty"},
      {"タイトル Enterキー", "Title: Enter key"},
  };
  for (int scene : {SceneTitle, SceneRanking, SceneGameOver}) {
    game.scene = scene;
    const std::vector<std::string> japanese = drawn();
    setPageTexts(pageTextsEnglish);
    const std::vector<std::string> english = drawn();
    // Switches back before the next scene, so the Japanese capture stays the reference and later
    // tests start from Japanese.
    setPageTexts(pageTextsJapanese);
    std::vector<std::string> expected = japanese;
    int exchanged = 0;
    for (std::string& call : expected) {
      for (const auto& word : words) {
        // Matches only a quoted text that ends the call, so a word that merely starts a longer
        // text, such as ランキング inside ランキング SPACEキー, does not match.
        const std::string from = std::string(",\"") + word.first + "\",0";
        if (call.rfind("\"KitDrawText\"", 0) == 0 && call.size() > from.size() &&
            call.compare(call.size() - from.size(), from.size(), from) == 0) {
          call.replace(call.size() - from.size(), from.size(), std::string(",\"") + word.second + "\",0");
          ++exchanged;
          // Stops at the first match, so no call is swapped twice.
          break;
        }
      }
    }
    EXPECT_EQ(english, expected) << "scene " << scene;
    // The title and the ranking page each swap three texts. Game over swaps two, because the
    // difficulty name and the score line are the same in both languages.
    EXPECT_EQ(exchanged, scene == SceneRanking ? 3 : scene == SceneTitle ? 3 : 2) << "scene " << scene;
    EXPECT_EQ(drawn(), japanese) << "scene " << scene << ": Japanese again";
  }
}

// The play field: clear, HUD, every object in list order, then the marker.
TEST_F(ScreenTest, PlayFieldAtStart) {
  // Expected order: clear, the score, the player with blend 0/256, the enemy at 0,0 from source
  // row 128, then the red marker box at the player's x and y plus 15 to plus 18.
  game.scene = ScenePlay;
  const std::vector<std::string> expected = {
      R"("KitClearScreen",0)",
      white,
      R"("KitDrawText",500,0,"#ffffff","SCORE:0",0)",
      R"("KitSetBlendMode",0,256,0)",
      R"("KitDrawImageRect",320,240,0,0,32,32,0,1,0,0)",
      R"("KitSetBlendMode",0,256,0)",
      R"("KitDrawImageRect",0,0,0,128,32,32,1,1,0,0)",
      R"("KitColor",255,0,0,"#ff0000")",
      R"("KitDrawBox",335,255,338,258,"#ff0000",0)",
  };
  EXPECT_EQ(drawn(), expected);
}

TEST_F(ScreenTest, ScoreIsDrawnInFull) {
  game.scene = ScenePlay;
  // INT_MAX checks that even the widest score is drawn with no cut-off.
  for (int score : {7, 1000000, INT_MAX}) {
    game.score = score;
    EXPECT_EQ(drawn()[2], "\"KitDrawText\",500,0,\"#ffffff\",\"SCORE:" + std::to_string(score) + "\",0");
  }
}

// Each corner is a float sum truncated toward zero.
TEST_F(ScreenTest, PlayerMarkerBox) {
  struct Case {
    float x, y;
    int left, top, right, bottom;
  };
  // Each corner is truncated toward zero, not floored. For example, -15.5 + 15 = -0.5 gives 0, and
  // -16.5 + 15 = -1.5 gives -1.
  const Case cases[] = {
      {0, 0, 15, 15, 18, 18},
      {608, 448, 623, 463, 626, 466},
      {10.9f, 20.2f, 25, 35, 28, 38},
      {-15.5f, -16.5f, 0, -1, 2, 1},
      // 0.99999994 + 15 and + 18 round up to 16 and 19 in single precision.
      {std::nextafter(1.0f, 0.0f), 0.5f, 16, 15, 19, 18},
  };
  game.scene = ScenePlay;
  for (const Case& c : cases) {
    game.sprites->at(0)->x = c.x;
    game.sprites->at(0)->y = c.y;
    const std::string box = "\"KitDrawBox\"," + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                            std::to_string(c.right) + "," + std::to_string(c.bottom) + ",\"#ff0000\",0";
    EXPECT_EQ(drawn().back(), box) << c.x << "," << c.y;
  }
}

// draw sets no blend of its own: a fading popup drawn last leaves its blend
// for the marker, and for the pages drawn after the game ends.
TEST_F(ScreenTest, LastPopupBlendCarriesOverToMarkerAndPages) {
  game.scene = ScenePlay;
  // A popup added after the enemy is drawn last, with alpha 136, just before the marker.
  SpriteObject* pop = new SpriteObject(2, game.popup300Sprite, 50, 60, 0, 0, 1, false, 1, ObjectKindPopup,
                                       MoveModeNone, false, false, 0, 0);
  pop->alpha = 136;
  game.sprites->add(pop);
  std::vector<std::string> calls = drawn();
  ASSERT_GE(calls.size(), 3u);
  // The calls just before the marker's colour and box are the popup's blend (mode 1, 136) and its
  // image.
  EXPECT_EQ(calls[calls.size() - 4], R"("KitSetBlendMode",1,136,0)");
  EXPECT_EQ(calls[calls.size() - 3], R"("KitDrawImageRect",50,60,0,192,128,64,3,1,0,0)");
  EXPECT_EQ(headless::blendMode(), 1);
  EXPECT_EQ(headless::blendValue(), 136);

  // None of the pages sets a blend, so the kit keeps mode 1 with 136 through all three.
  for (int scene : {SceneGameOver, SceneRanking, SceneTitle}) {
    game.scene = scene;
    const std::vector<std::string> page = drawn();
    EXPECT_TRUE(std::none_of(page.begin(), page.end(),
                             [](const std::string& c) { return c.rfind("\"KitSetBlendMode\"", 0) == 0; }))
        << "scene " << scene;
    EXPECT_EQ(headless::blendValue(), 136);
  }
}

// Three draws in a row leave the positions, ticks and object count as they were.
TEST_F(ScreenTest, DrawChangesNoField) {
  game.scene = ScenePlay;
  game.score = 5;
  const float x = game.sprites->at(0)->x;
  const int tick = game.sprites->at(0)->tick;
  for (int i = 0; i < 3; ++i) game.draw();
  EXPECT_EQ(game.sprites->at(0)->x, x);
  EXPECT_EQ(game.sprites->at(0)->tick, tick);
  EXPECT_EQ(game.sprites->count(), 2u);
}

// A title picture that failed to load: the kit refuses the handle and the
// texts are drawn all the same.
TEST(ScreenWithoutAssetsTest, TitleWithMissingPictureStillDrawsTexts) {
  // The empty work directory gives the title picture no file, so its draw gets handle -1. The page
  // still issues all nine calls, ending with the ranking hint.
  headless::reset();
  WorkDir dir;
  Game game;
  game.loadAssets();
  game.newGame(2);
  headless::clearCalls();
  game.draw();
  const std::vector<std::string> calls = callsFrom(0);
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0], R"("KitDrawImageRect",0,0,0,0,640,480,-1,1,0,-1)");
  EXPECT_EQ(calls[8].rfind(R"("KitDrawText",250,360,)", 0), 0u);
  // Resets again, so the kit state from this test does not leak into later ones.
  headless::reset();
}

}  // namespace
