// Test-only look into the running SDL kit: its window and renderer (to read
// the back screen's pixels before a flip), the text cache's rasterisation
// count, the plays of a sound and how frames are paced. Tests, tools and
// benchmarks only; the game never includes this.
#pragma once

struct SDL_Window;
struct SDL_Renderer;

SDL_Window* KitSdlTestWindow();
// Between kit calls its render target holds the frame being drawn: the back
// screen texture, or with the software renderer the window's own image
// (shown only at the flip). SDL_RenderReadPixels reads either.
SDL_Renderer* KitSdlTestRenderer();
// Strings rendered from scratch since KitInit.
long KitSdlTestTextRasterisations();
// Plays of the sound going on now; -1 for an invalid handle.
int KitSdlTestSoundPlaying(int sound);

struct KitSdlTestPacing {
  const char* rendererName = "";
  bool vsyncClaimed = false;
  int refreshHz = 0;
  bool keepsSchedule = true;
};
KitSdlTestPacing KitSdlTestPacingInfo();

// Game pads open now.
int KitSdlTestPadCount();
// Whether the player has paused the game.
bool KitSdlTestPaused();
// Whether a panel (the options page) is shown.
bool KitSdlTestPanelShown();
// SDL_mixer's volume now (0..128) of the effects' channels or of the music;
// -1 without an audio device (for the effects also before the first sound
// is loaded).
int KitSdlTestMixerVolume(bool music);
// Notices on screen now.
int KitSdlTestNoticeCount();
