// The kit's own keys and the sound level, apart from SDL so they can be
// tested alone: P and Pause toggle the pause, M the mute; none of them ever
// reaches the game's key table. The level is what the player chose, 0 to
// 100, and SDL_mixer's volume runs 0 to 128.
#pragma once

enum KitOwnKey { KitOwnKeyNone = 0, KitOwnKeyPause, KitOwnKeyMute };

// What a key (DirectInput code) does for the kit; None: it is the game's.
KitOwnKey kitOwnKey(int directInputCode);

constexpr int kitVolumeMax = 100;

// SDL_mixer's volume (0..128) for a level (clamped to 0..100) and mute.
int kitMixerVolume(int volume, bool muted);
