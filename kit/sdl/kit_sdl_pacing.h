// When each frame may be presented. Pure arithmetic on monotonic nanosecond
// times, without SDL, so the schedule can be checked without a display.
//
// Two ways of pacing:
// - The vertical blank alone: on a display of up to 65 Hz whose renderer
//   really waits for the blank, every present is one frame.
// - A fixed schedule of 60 frames per second: frame k is due at
//   start + k/60 s and is not presented before that (on a faster display the
//   present then lands on the first blank at or after it; without a working
//   vertical-blank wait the caller sleeps until that time). The average is
//   exactly 60; a program more than two frames late restarts the schedule at
//   the current time instead of catching up with a burst.
// A blank wait that is claimed but not in force (the presents come faster
// than any 60 Hz display would allow) is noticed and the schedule takes over.
#pragma once

#include <cstdint>

class KitSdlFramePacer {
 public:
  static constexpr std::int64_t nanosPerSecond = 1000000000;
  static constexpr std::int64_t framesPerSecond = 60;
  // Presents counted before the vertical-blank wait is judged.
  static constexpr int checkFrames = 60;
  // Presents quicker than this on average mean the blank wait is not in force.
  static constexpr std::int64_t fastestBlankInterval = nanosPerSecond / 75;

  bool keepsSchedule = true;
  std::int64_t scheduleStart = 0;
  std::int64_t frameIndex = 0;
  std::int64_t checkStart = -1;
  int checkCount = 0;

  // vsyncInForce: the renderer waits for the blank; refreshHz: the display's
  // rate, 0 when unknown.
  void begin(bool vsyncInForce, int refreshHz, std::int64_t now);
  // When frame frameIndex is due: now when the blank alone paces, otherwise
  // its time on the schedule (restarting the schedule first when now is more
  // than two frames past it). Never earlier than the schedule allows.
  std::int64_t presentTime(std::int64_t now);
  // The present has been made at time now.
  void presented(std::int64_t now);
  // Due time of frame `index` of the current schedule.
  std::int64_t dueTime(std::int64_t index) const;
};
