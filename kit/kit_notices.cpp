#include "kit/kit_notices.h"

std::string kitMissingFilesNotice(const std::vector<std::string>& files, std::size_t maxCharacters) {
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

void KitNoticeBoard::post(const std::string& key, const std::string& text, std::int64_t now, bool restart) {
  for (Notice& notice : notices) {
    if (notice.key == key) {
      if (restart || now - notice.shownAt >= shownFor) {
        notice.shownAt = now;
      }
      if (notice.text != text) {
        notice.text = text;
      }
      ++generation;
      return;
    }
  }
  notices.push_back(Notice{key, text, now});
  ++generation;
}

std::string kitMuteNotice(bool muted) { return muted ? "sound muted (M turns it back on)" : "sound on"; }

const char* const kitNoSoundNotice = "no sound device: playing silently";

std::vector<const KitNoticeBoard::Notice*> KitNoticeBoard::visible(std::int64_t now) const {
  std::vector<const Notice*> shown;
  for (const Notice& notice : notices) {
    if (now >= notice.shownAt && now - notice.shownAt < shownFor) {
      shown.push_back(&notice);
    }
  }
  return shown;
}

void KitNoticeBoard::expire(std::int64_t now) {
  for (std::size_t i = 0; i < notices.size();) {
    if (now - notices[i].shownAt >= shownFor) {
      notices.erase(notices.begin() + static_cast<std::ptrdiff_t>(i));
      ++generation;
    } else {
      ++i;
    }
  }
}
