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

