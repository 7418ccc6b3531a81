/*
 * Builds the notice texts shown to the player from two-language rows, filling in counts, file
 * names, paths and the run's words. Rows with one % take a single value through counted. Ranked
 * rows carry {1} to {9} marks that uiRankedNotice fills from a word list. Storage notices come
 * from their own table keyed by KitNews. No state is kept between calls.
 */
#include "ui/ui_notices.h"

namespace {

// The English row starts with a space because uiMissingFilesNotice puts the count in front of it,
// giving "1 file missing: ".
const UiText oneFileMissing = {"ファイルが 1 個ありません：", " file missing: "};
const UiText filesMissing = {"ファイルが % 個ありません：", " files missing: "};
const UiText andMore = {"、ほか % 個", ", and % more"};
const UiText nameSeparator = {"、", ", "};
const UiText muted = {"消音しました（M で戻ります）", "sound muted (M turns it back on)"};
const UiText soundOn = {"音を出します", "sound on"};
const UiText screenshotSaved = {"画像を保存しました：", "screenshot saved: "};
const UiText screenshotRefused = {"画像を保存できません：", "screenshot not saved: "};

// `text` in `language` with its % replaced by `count`.
std::string counted(const UiText& text, int language, std::size_t count) {
  // Only the first % is replaced by the decimal count.
  std::string words = uiText(text, language);
  const std::size_t at = words.find('%');
  if (at != std::string::npos) words.replace(at, 1, std::to_string(count));
  return words;
}

}  // namespace

// A worked case: English, files a.png, b.png and c.png, maxCharacters 30. The text starts as "3
// files missing: " (17 bytes), and a.png is always added (22 bytes). For b.png, 22 + 2 + 5 + 12
// for ", and 1 more" is 41, more than 30. So ", and 2 more" is added and the loop stops.
std::string uiMissingFilesNotice(const std::vector<std::string>& files, std::size_t maxCharacters, int language) {
  if (files.empty()) {
    return std::string();
  }
  // English puts the count first ("2 files missing: "), Japanese inside.
  std::string text = language == UiLanguageEnglish ? std::to_string(files.size()) : std::string();
  text += files.size() == 1 ? uiText(oneFileMissing, language) : counted(filesMissing, language, files.size());
  const std::string comma = uiText(nameSeparator, language);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string separator = i == 0 ? "" : comma;
    const std::size_t left = files.size() - i - 1;
    // Room must stay for the ", and N more" that follows when this name is
    // not the last.
    const std::string tail = left == 0 ? "" : counted(andMore, language, left);
    // The first name is always added, even if it alone passes the limit. Sizes are bytes, so
    // Japanese text counts its UTF-8 bytes.
    if (i > 0 && text.size() + separator.size() + files[i].size() + tail.size() > maxCharacters) {
      text += counted(andMore, language, files.size() - i);
      break;
    }
    text += separator + files[i];
  }
  return text;
}

std::string uiMuteNotice(bool mutedNow, int language) { return uiText(mutedNow ? muted : soundOn, language); }

std::string uiScreenshotSavedNotice(const std::string& path, int language) {
  return uiText(screenshotSaved, language) + path;
}

std::string uiScreenshotRefusedNotice(const std::string& reason, int language) {
  return uiText(screenshotRefused, language) + reason;
}

const UiText uiReplayEndedNotice = {"リプレイは終わりました（Escape で終了）",
                                    "the replay has ended; Escape quits"};
const UiText uiNoSoundNotice = {"音を出す装置がありません：音なしで続けます", "no sound device: playing silently"};

const UiText uiRankedNotices[UiRankedNoticeCount] = {
    {"{1} のランク戦", "ranked game on {1}"},
    {"{1} のランク戦（今日最初のデイリーではないので順位に入りません）",
     "ranked game on {1} (it cannot rank: not today's first daily game)"},
    {"{1} のランク戦：{2} にチケットを求めています", "ranked game on {1}: asking {2} for a ticket"},
    {"ランク戦はできません：{1}", "no ranked game: {1}"},
    {"{1} のチケットはカーソルが動いた後に届きました：{1} で R を押すと使えます",
     "the ticket for {1} came after the cursor moved; R on {1} plays it"},
    {"ランク戦はできません（{1}）：フリープレイです", "no ranked game ({1}): a free game"},
    {"名前「{1}」は断られました：{2}。O で変えられます", "the name '{1}' was refused: {2}; O changes it"},
    {"ランク戦はチケットで始まりませんでした：フリープレイです",
     "the ranked game did not start on its ticket: a free game"},
    {"ランク戦をスコアボードのために残せません：{1}", "the ranked game cannot be kept for the scoreboard: {1}"},
    {"ランク戦終了：スコアボードに送っています", "ranked game over: sending it to the scoreboard"},
    {"ランク戦はオフです：{1}", "ranked play is off: {1}"},
    {"ランク戦はオフです：トークンを置くフォルダがありません（ホームフォルダがありません）",
     "ranked play is off: there is no folder for the player's token (no home folder)"},
    {"ランク戦はオフ：{1}：{2}", "ranked play off: {1}: {2}"},
    {"「{1}」を登録しています", "registering '{1}'"},
    {"「{1}」を {2} に登録しています", "registering '{1}' on {2}"},
    {"今は名前を登録できません：{1}", "the name cannot be registered now: {1}"},
    {"スコアボードに「{1}」として登録しました", "registered on the scoreboard as '{1}'"},
    {"ランク戦が認められました：{2} で {1} 点", "ranked game verified: {1} on {2}"},
    {"ランク戦が認められました：{2} で {1} 点、ボードの {3} 位",
     "ranked game verified: {1} on {2}, rank {3} on the board"},
    {"ランク戦が認められました：{2} で {1} 点、ボードの圏外",
     "ranked game verified: {1} on {2}, not on the board"},
};

// `which` indexes the table directly. Marks are exactly one digit from 1 to 9 between braces.
std::string uiRankedNotice(UiRankedNotice which, const std::vector<std::string>& words, int language) {
  const std::string row = uiText(uiRankedNotices[which], language);
  std::string text;
  // One pass over the row: a word that holds "{2}" itself stays as it is.
  for (std::size_t i = 0; i < row.size(); ++i) {
    const bool mark =
        i + 2 < row.size() && row[i] == '{' && row[i + 2] == '}' && row[i + 1] >= '1' && row[i + 1] <= '9';
    // words.size() serves as "no usable mark", so plain characters and marks beyond the given
    // words (such as {2} with one word) are copied as they stand.
    const std::size_t n = mark ? static_cast<std::size_t>(row[i + 1] - '1') : words.size();
    if (n < words.size()) {
      text += words[n];
      // Skips the digit and the closing brace; the loop's ++i passes the last one.
      i += 2;
    } else {
      text += row[i];
    }
  }
  return text;
}

const UiText uiPauseMarker = {"ポーズ", "PAUSE"};
const UiText uiPauseHint = {"P・Back：再開　O：オプション　Escape：終了",
                            "P/Back: resume   O: options   Escape: quit"};

namespace {

// One notice in both languages; %s stands for the browser's reason.
struct StorageText {
  KitNews news;
  const char* japanese;
  const char* english;
};
const StorageText storageTexts[] = {
    {KitNewsStorageRefused, "スコアは保存されません：ブラウザが保存を拒んでいます",
     "scores will not be kept: the browser refuses storage"},
    {KitNewsStorageShared, "このタブではスコアは保存されません：ゲームがほかのタブでも開いています",
     "scores will not be kept in this tab: the game is open in another tab"},
    {KitNewsStorageFailed, "スコアを保存できませんでした：ブラウザが保存を拒みました",
     "score not kept: the browser refused to store it"},
};
// The limit on the browser's reason in bytes, before "..." is added.
constexpr std::size_t MaxReasonBytes = 80;

}  // namespace

std::string uiStorageNotice(KitNews news, const std::string& why, int language) {
  for (const StorageText& t : storageTexts) {
    if (t.news != news) continue;
    // Any language other than 1 reads as Japanese, as in uiText.
    std::string text = language == 1 ? t.english : t.japanese;
    if (why.empty()) return text;
    std::string reason = why;
    // For example, a 100-byte ASCII reason becomes its first 80 bytes plus "...". If byte 80
    // continues a multibyte character, end moves back to that character's first byte, and the
    // whole character is dropped.
    if (reason.size() > MaxReasonBytes) {
      // Cut between characters: never inside a UTF-8 sequence.
      std::size_t end = MaxReasonBytes;
      while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
      reason = reason.substr(0, end) + "...";
    }
    // Japanese wraps the reason in full-width parentheses with no space before them.
    return text + (language == 1 ? " (" + reason + ")" : "（" + reason + "）");
  }
  // News that has no row in storageTexts gives an empty string.
  return std::string();
}
