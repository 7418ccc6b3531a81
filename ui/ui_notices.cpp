#include "ui/ui_notices.h"

namespace {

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
  std::string words = uiText(text, language);
  const std::size_t at = words.find('%');
  if (at != std::string::npos) words.replace(at, 1, std::to_string(count));
  return words;
}

}  // namespace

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
constexpr std::size_t MaxReasonBytes = 80;

}  // namespace

std::string uiStorageNotice(KitNews news, const std::string& why, int language) {
  for (const StorageText& t : storageTexts) {
    if (t.news != news) continue;
    std::string text = language == 1 ? t.english : t.japanese;
    if (why.empty()) return text;
    std::string reason = why;
    if (reason.size() > MaxReasonBytes) {
      // Cut between characters: never inside a UTF-8 sequence.
      std::size_t end = MaxReasonBytes;
      while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
      reason = reason.substr(0, end) + "...";
    }
    return text + (language == 1 ? " (" + reason + ")" : "（" + reason + "）");
  }
  return std::string();
}
