/*
 * Keeps notices in posting order: post updates a notice with the same key in place or appends a
 * new one, visible picks those inside their shownFor window, and expire erases the rest.
 * Generation grows on every post and on every removal.
 */
#include "kit/kit_notices.h"

void KitNoticeBoard::post(const std::string& key, const std::string& text, std::int64_t now, bool restart,
                          KitNoticeKind kind) {
  for (Notice& notice : notices) {
    if (notice.key == key) {
      // A notice whose time has run out takes now as though it were newly posted; one still on
      // screen keeps its shownAt unless restart is set.
      if (restart || now - notice.shownAt >= shownFor) {
        notice.shownAt = now;
      }
      if (notice.text != text) {
        notice.text = text;
      }
      notice.kind = kind;
      ++generation;
      return;
    }
  }
  notices.push_back(Notice{key, text, now, kind});
  ++generation;
}

std::vector<const KitNoticeBoard::Notice*> KitNoticeBoard::visible(std::int64_t now) const {
  std::vector<const Notice*> shown;
  for (const Notice& notice : notices) {
    // Posted at 1e9 ns, a notice shows from 1e9 up to but not including 6e9; a shownAt later than
    // now is not shown yet.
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
