/*
 * Builds the replay label from pass counts at 60 passes a second, and uses a flip counter to pick
 * which flips show a frame when faster than x1.
 */
#include "ui/ui_replay_view.h"

#include <cstdio>

namespace {

constexpr std::int64_t passesPerSecond = 60;
const UiText replayWord = {"リプレイ ", "REPLAY "};

std::string playTime(std::int64_t passes) {
  // Negative passes read as 0:00; 2530 passes are 42 seconds, shown as 0:42.
  const std::int64_t seconds = passes < 0 ? 0 : passes / passesPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::string UiReplayView::label(int language) const {
  if (!watching()) return std::string();
  // A pass past the end shows as the total.
  const std::int64_t shown = pass > total ? total : pass;
  std::string text = uiText(replayWord, language) + playTime(shown) + " / " + playTime(total);
  if (speed > 0) text += " x" + std::to_string(1 << speed);
  if (speed < 0) text += " x1/" + std::to_string(1 << -speed);
  return text;
}

bool UiReplayView::showThisFlip() {
  if (speed <= 0) return true;
  const std::int64_t every = std::int64_t(1) << speed;
  // At x4, every is 4, so flips 0, 4 and 8 show; the count rises on each call.
  return flips++ % every == 0;
}
