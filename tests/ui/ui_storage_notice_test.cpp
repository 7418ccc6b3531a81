// The notices of a page whose browser keeps the player's files badly or not
// at all: the words in each language, the browser's reason, cut short.
#include "ui/ui_notices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StorageCase {
  KitNews news;
  std::string why;
  int language;
  std::string text;
};

TEST(StorageNotices, EachSaysScoresAreNotKeptInThePagesLanguageWithTheReason) {
  const StorageCase cases[] = {
      {KitNewsStorageRefused, "no IndexedDB", 1,
       "scores will not be kept: the browser refuses storage (no IndexedDB)"},
      {KitNewsStorageRefused, "no IndexedDB", 0,
       "スコアは保存されません：ブラウザが保存を拒んでいます（no IndexedDB）"},
      {KitNewsStorageShared, "", 1, "scores will not be kept in this tab: the game is open in another tab"},
      {KitNewsStorageShared, "", 0, "このタブではスコアは保存されません：ゲームがほかのタブでも開いています"},
      {KitNewsStorageFailed, "QuotaExceededError", 1,
       "score not kept: the browser refused to store it (QuotaExceededError)"},
      {KitNewsStorageFailed, "QuotaExceededError", 0,
       "スコアを保存できませんでした：ブラウザが保存を拒みました（QuotaExceededError）"},
      // Not the storage's: nothing to say.
      {KitNewsNoSound, "why", 1, ""},
  };
  for (const StorageCase& c : cases) {
    EXPECT_EQ(uiStorageNotice(c.news, c.why, c.language), c.text) << c.news << " " << c.language;
  }
}

TEST(StorageNotices, ALongReasonIsCutBetweenCharacters) {
  // 79 ASCII bytes, then a three-byte character across the 80-byte cut.
  const std::string why = std::string(79, 'x') + "拒否された";
  const std::string text = uiStorageNotice(KitNewsStorageFailed, why, 1);
  EXPECT_EQ(text, "score not kept: the browser refused to store it (" + std::string(79, 'x') + "...)");
}

}  // namespace
