// The notices the kit shows the player across the top of the window for a
// few seconds, each under a key, whatever the host has them say. Kept apart
// from SDL: the overlay draws what `visible` returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a notice tells, which its colour shows: something that went wrong
// or was refused (the default), or something done as asked.
enum KitNoticeKind { KitNoticeKindProblem = 0, KitNoticeKindDone };

class KitNoticeBoard {
 public:
  static constexpr std::int64_t shownFor = 5'000'000'000;  // ns

  struct Notice {
    std::string key;
    std::string text;
    std::int64_t shownAt = 0;
    KitNoticeKind kind = KitNoticeKindProblem;
  };
  std::vector<Notice> notices;
  // Grows whenever a text changes, so a drawing of the texts can be kept
  // until then.
  unsigned generation = 0;

  // Shows `text` under `key` from `now` on. A notice of that key still on
  // screen takes the new text and keeps its time, so files found missing one
  // after another share one notice and its five seconds; with `restart` its
  // time starts again (a state the player just changed, such as the mute).
  // The notice takes the post's kind.
  void post(const std::string& key, const std::string& text, std::int64_t now, bool restart = false,
            KitNoticeKind kind = KitNoticeKindProblem);
  // The notices on screen at `now`, oldest first.
  std::vector<const Notice*> visible(std::int64_t now) const;
  // Removes notices whose time is over (generation grows when one goes).
  void expire(std::int64_t now);
};
