// Frame schedule arithmetic (see the header for the two ways of pacing).
#include "kit/sdl/kit_sdl_pacing.h"

void KitSdlFramePacer::begin(bool vsyncInForce, int refreshHz, std::int64_t now) {
  keepsSchedule = !(vsyncInForce && refreshHz > 0 && refreshHz <= 65);
  scheduleStart = now;
  frameIndex = 0;
  checkStart = -1;
  checkCount = 0;
}

std::int64_t KitSdlFramePacer::dueTime(std::int64_t index) const {
  // Multiplying before dividing keeps every due time within a nanosecond of
  // the exact k/60 s, so the schedule never drifts.
  return scheduleStart + index * nanosPerSecond / framesPerSecond;
}

std::int64_t KitSdlFramePacer::presentTime(std::int64_t now) {
  if (!keepsSchedule) {
    return now;
  }
  const std::int64_t due = dueTime(frameIndex);
  if (now - due > 2 * nanosPerSecond / framesPerSecond) {
    scheduleStart = now;
    frameIndex = 0;
    return now;
  }
  return due;
}

void KitSdlFramePacer::presented(std::int64_t now) {
  if (keepsSchedule) {
    ++frameIndex;
    return;
  }
  if (checkStart < 0) {
    checkStart = now;
    checkCount = 0;
    return;
  }
  if (++checkCount < checkFrames) {
    return;
  }
  if (now - checkStart < checkFrames * fastestBlankInterval) {
    // The presents did not wait for the blank: keep the schedule from here,
    // the frame just presented being frame 0.
    keepsSchedule = true;
    scheduleStart = now;
    frameIndex = 1;
    return;
  }
  checkStart = now;
  checkCount = 0;
}
