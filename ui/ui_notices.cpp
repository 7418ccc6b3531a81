#include "ui/ui_notices.h"

std::string uiMissingFilesNotice(const std::vector<std::string>& files, std::size_t maxCharacters) {
  if (files.empty()) {
    return std::string();
  }
  std::string text = std::to_string(files.size()) + (files.size() == 1 ? " file missing: " : " files missing: ");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string separator = i == 0 ? "" : ", ";
    const std::size_t left = files.size() - i - 1;
    // Room must stay for the ", and N more" that follows when this name is
    // not the last.
    const std::string tail = left == 0 ? "" : ", and " + std::to_string(left) + " more";
    if (i > 0 && text.size() + separator.size() + files[i].size() + tail.size() > maxCharacters) {
      text += ", and " + std::to_string(files.size() - i) + " more";
      break;
    }
    text += separator + files[i];
  }
  return text;
}

std::string uiMuteNotice(bool muted) { return muted ? "sound muted (M turns it back on)" : "sound on"; }

const char* const uiReplayEndedNotice = "the replay has ended; Escape quits";
const char* const uiNoSoundNotice = "no sound device: playing silently";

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
