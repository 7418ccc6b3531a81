// The program's own keys and the notices' texts.
#include "ui/ui_notices.h"
#include "ui/ui_own_keys.h"
#include "ui/ui_replay_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the three codes named in the comments below map to the program's own keys; every other code
// in the list, including the ends 0 and 255, must come back as UiOwnKeyNone.
TEST(UiOwnKeys, PPauseAndMAreTheProgramsAndNothingElse) {
  EXPECT_EQ(uiOwnKey(0x19), UiOwnKeyPause);  // P
  EXPECT_EQ(uiOwnKey(0xC5), UiOwnKeyPause);  // Pause
  EXPECT_EQ(uiOwnKey(0x32), UiOwnKeyMute);   // M
  for (int code : {0x01, 0x1C, 0x2C, 0x2E, 0x39, 0xC8, 0xCB, 0xCD, 0xD0, 0, 255}) {
    EXPECT_EQ(uiOwnKey(code), UiOwnKeyNone) << code;
  }
}

// An empty list gives no notice at all, and the count decides the wording: one file reads "1 file
// missing", and two or more read "N files missing".
TEST(Notices, MissingFilesAreCountedAndNamedWhileTheyFit) {
  EXPECT_EQ(uiMissingFilesNotice({}), "");
  EXPECT_EQ(uiMissingFilesNotice({"resource/chara.png"}), "1 file missing: resource/chara.png");
  EXPECT_EQ(uiMissingFilesNotice({"resource/chara.png", "resource/tama.png"}),
            "2 files missing: resource/chara.png, resource/tama.png");
  // Five names cannot all fit in 78 bytes, so the text must stay within the limit, still start
  // with the full count and the first name, and sum up the rest with " more".
  const std::vector<std::string> many = {"resource/chara.png", "resource/tama.png", "resource/back.png",
                                         "BGM/bgm.mp3", "BGM/graze.mp3"};
  const std::string text = uiMissingFilesNotice(many, 78);
  EXPECT_LE(text.size(), 78u);
  EXPECT_EQ(text.rfind("5 files missing: resource/chara.png, ", 0), 0u) << text;
  EXPECT_NE(text.find(" more"), std::string::npos) << text;
}

// The Japanese wording keeps the count before 個, and the fullwidth colon replaces the English ":
// ".
TEST(Notices, MissingFilesInJapanese) {
  EXPECT_EQ(uiMissingFilesNotice({"resource/chara.png"}, 78, UiLanguageJapanese),
            "ファイルが 1 個ありません：resource/chara.png");
  // At a limit of 44, the expected text names only a.png and counts the other two as "ほか 2 個", the
  // Japanese counterpart of " more".
  EXPECT_EQ(uiMissingFilesNotice({"a.png", "b.png", "c.png"}, 44, UiLanguageJapanese),
            "ファイルが 3 個ありません：a.png、ほか 2 個");
}

// Each notice and the pause marker's words in both languages; the English
// ones as they always were.
TEST(Notices, SayTheSameInBothLanguages) {
  // Both texts are computed when the table is built, so any notice's call is made in both
  // languages before a single comparison runs.
  const struct {
    std::string japanese;
    std::string english;
    const char* expectedJapanese;
    const char* expectedEnglish;
  } cases[] = {
      {uiMuteNotice(true, UiLanguageJapanese), uiMuteNotice(true, UiLanguageEnglish),
       "消音しました（M で戻ります）", "sound muted (M turns it back on)"},
      {uiMuteNotice(false, UiLanguageJapanese), uiMuteNotice(false, UiLanguageEnglish), "音を出します",
       "sound on"},
      {uiText(uiNoSoundNotice, UiLanguageJapanese), uiText(uiNoSoundNotice, UiLanguageEnglish),
       "音を出す装置がありません：音なしで続けます", "no sound device: playing silently"},
      {uiText(uiReplayEndedNotice, UiLanguageJapanese), uiText(uiReplayEndedNotice, UiLanguageEnglish),
       "リプレイは終わりました（Escape で終了）", "the replay has ended; Escape quits"},
      {uiScreenshotSavedNotice("/p/V.png", UiLanguageJapanese),
       uiScreenshotSavedNotice("/p/V.png", UiLanguageEnglish), "画像を保存しました：/p/V.png",
       "screenshot saved: /p/V.png"},
      {uiScreenshotRefusedNotice("/p: denied", UiLanguageJapanese),
       uiScreenshotRefusedNotice("/p: denied", UiLanguageEnglish), "画像を保存できません：/p: denied",
       "screenshot not saved: /p: denied"},
      {uiText(uiPauseMarker, UiLanguageJapanese), uiText(uiPauseMarker, UiLanguageEnglish), "ポーズ", "PAUSE"},
      {uiText(uiPauseHint, UiLanguageJapanese), uiText(uiPauseHint, UiLanguageEnglish),
       "P・Back：再開　O：オプション　Escape：終了", "P/Back: resume   O: options   Escape: quit"},
  };
  // Each row is checked in both languages, so a change to one language's text cannot pass
  // unnoticed for the other.
  for (const auto& c : cases) {
    EXPECT_EQ(c.japanese, c.expectedJapanese);
    EXPECT_EQ(c.english, c.expectedEnglish);
  }
}

// Ranked play's rows with the run's words in them, in both languages. The
// English rows are also stderr's lines, which scripts and the end-to-end
// tests wait for; a word from a server that holds "{2}" is left as it is.
TEST(Notices, RankedRowsTakeTheRunsWordsOnce) {
  // Words fill numbered places in each language's template, and each language puts them in its own
  // order.
  struct Case {
    UiRankedNotice which;
    std::vector<std::string> words;
    const char* japanese;
    const char* english;
  };
  // In the verified row, the words are "1234", "EXTREME" and "1": English shows them in that
  // order, while Japanese puts the level first, then the score, then the rank. In the no-game row,
  // the "{1}" is printed as it is because no word was given to fill it.
  const Case cases[] = {
      {UiRankedGameOn, {"EXTREME"}, "EXTREME のランク戦", "ranked game on EXTREME"},
      {UiRankedAsking,
       {"HARD", "http://127.0.0.1:8080"},
       "HARD のランク戦：http://127.0.0.1:8080 にチケットを求めています",
       "ranked game on HARD: asking http://127.0.0.1:8080 for a ticket"},
      {UiRankedSending,
       {},
       "ランク戦終了：スコアボードに送っています",
       "ranked game over: sending it to the scoreboard"},
      {UiRankedVerifiedRank,
       {"1234", "EXTREME", "1"},
       "ランク戦が認められました：EXTREME で 1234 点、ボードの 1 位",
       "ranked game verified: 1234 on EXTREME, rank 1 on the board"},
      {UiRankedNameRefused,
       {"Zen", "taken {2} {1}"},
       "名前「Zen」は断られました：taken {2} {1}。O で変えられます",
       "the name 'Zen' was refused: taken {2} {1}; O changes it"},
      {UiRankedNoGame, {}, "ランク戦はできません：{1}", "no ranked game: {1}"},
  };
  // Each row uses the same words for both languages, so a word dropped or moved in one template
  // fails only that language's check.
  for (const Case& c : cases) {
    EXPECT_EQ(uiRankedNotice(c.which, c.words, UiLanguageJapanese), c.japanese);
    EXPECT_EQ(uiRankedNotice(c.which, c.words, UiLanguageEnglish), c.english);
  }
}

// Pass and total count 60 per second, so 42*60 shows as 0:42 and 185*60 as 3:05, and a speed of 1
// shows as x2.
TEST(ReplayLabel, InJapaneseToo) {
  UiReplayView view;
  view.pass = 42 * 60;
  view.total = 185 * 60;
  view.speed = 1;
  EXPECT_EQ(view.label(UiLanguageJapanese), "リプレイ 0:42 / 3:05 x2");
  EXPECT_EQ(view.label(UiLanguageEnglish), "REPLAY 0:42 / 3:05 x2");
}

}  // namespace
