/*
 * Keeps what the host set (its hooks, the key translation, the pad buttons) and the small states
 * it drives, read by the rest of the kit through these calls. News told before any host with a
 * news hook is set waits in a short queue and goes to the first such host. A step asked for while
 * paused is taken by the halted wait and then makes the next flip show.
 */
#include "kit/sdl/kit_sdl_host.h"

#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_pad.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

KitHost host;
// News told while no host listened, for the first that does; a few at most.
std::vector<std::pair<KitNews, std::string>> untoldNews;
constexpr std::size_t MaxUntoldNews = 16;
// Each code as itself until the host says otherwise.
std::array<unsigned char, 256> translation = [] {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(i);
  return table;
}();
KitPadButtons padButtons;
const std::array<unsigned char, 256> noKeys{};

bool stepAsked = false;
bool stepShown = false;
int showEvery = 1;
int slotsPerFrame = 1;
// Counts flips to know which are shown when only every few are.
std::int64_t flips = 0;

}  // namespace

// The queue is swapped out before it is replayed, so any news told from inside the hook goes
// straight to the new host rather than onto the queue being read.
void KitSetHost(const KitHost& chosen) {
  host = chosen;
  if (host.news == nullptr) return;
  std::vector<std::pair<KitNews, std::string>> told;
  told.swap(untoldNews);
  for (const auto& news : told) host.news(news.first, news.second.c_str());
}

const KitHost& kitSdlHost() { return host; }

bool kitSdlTellHost(const KitInput& input) { return host.input != nullptr && host.input(input); }

void kitSdlTellNews(KitNews news, const char* detail) {
  if (host.news != nullptr) {
    host.news(news, detail);
  } else if (untoldNews.size() < MaxUntoldNews) {
    untoldNews.emplace_back(news, detail != nullptr ? detail : "");
  }
}

// A null table restores the identity; any other table must hold 256 entries.
void KitSetKeyTranslation(const unsigned char* table) {
  for (std::size_t i = 0; i < translation.size(); ++i) {
    translation[i] = table != nullptr ? table[i] : static_cast<unsigned char>(i);
  }
}

int kitSdlTranslateKey(int code) {
  // A code outside 0..255 gives 0, which handleKey takes as no game key.
  return code >= 0 && code < 256 ? translation[static_cast<std::size_t>(code)] : 0;
}

void KitSetPadButtons(const KitPadButtons& buttons) { padButtons = buttons; }

const KitPadButtons& kitSdlPadButtons() { return padButtons; }

const unsigned char* KitHeldKeys() { return kitSdl != nullptr ? kitSdl->keysDown.data() : noKeys.data(); }

const unsigned char* KitPadKeys() { return kitSdl != nullptr ? kitSdlPadKeys().data() : noKeys.data(); }

void KitForgetKeys() {
  if (kitSdl != nullptr) kitSdl->keysDown.fill(0);
}

std::uint64_t KitMillis() { return SDL_GetTicks64(); }

void KitSetPaused(bool paused) {
  if (kitSdl != nullptr) kitSdl->paused = paused;
}

bool KitPaused() { return kitSdl != nullptr && kitSdl->paused; }

void KitStepOnce() { stepAsked = true; }

void KitClose() {
  if (kitSdl != nullptr) kitSdl->closed = true;
}

void KitSetFrameShowing(int every, int slots) {
  showEvery = every < 1 ? 1 : every;
  slotsPerFrame = slots < 1 ? 1 : slots;
}

bool kitSdlTakeStep() {
  if (!stepAsked) return false;
  stepAsked = false;
  // Makes the next kitSdlShowsFlip return true whatever showEvery says.
  stepShown = true;
  return true;
}

bool kitSdlShowsFlip() {
  if (stepShown) {
    stepShown = false;
    return true;
  }
  if (showEvery <= 1) return true;
  // With showEvery 3, flips 0, 3, 6 and so on are shown. The count does not advance on a step's
  // flip or while showEvery is 1.
  return flips++ % showEvery == 0;
}

int kitSdlSlotsPerFrame() { return slotsPerFrame; }

// The host, the key translation and the pad buttons stay as they were set.
void kitSdlHostEnd() {
  stepAsked = false;
  stepShown = false;
  flips = 0;
  showEvery = 1;
  slotsPerFrame = 1;
}
