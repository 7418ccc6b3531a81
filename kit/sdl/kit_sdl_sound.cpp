// Sounds through SDL_mixer. A sound decoded in full at load is a Mix_Chunk
// with mixer channels of its own, one per overlapping play; a sound kept
// compressed is SDL_mixer's music stream decoding from the file's bytes held
// in memory (the mixer plays one such stream at a time).
//
// Without an audio device the handles still exist for every readable file
// and playing them does nothing: KitPlaySound in the waiting mode then
// returns at once.
//
// KitInit starts it; it registers its pause and shutdown hooks in the kit's
// state and uses the event service for the waiting play, so the window and
// event code never depend on it.
#include "kit/sdl/kit_sdl_sound.h"
#include "kit/kit.h"
#include "kit/kit_file.h"
#include "kit/kit_paths.h"
#include "kit/sdl/kit_sdl_internal.h"

#include "kit/kit_display.h"
#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_host.h"
#include "kit/sdl/kit_sdl_overlay.h"
#include "kit/sdl/kit_sdl_testing.h"

#include "kit/sdl/kit_sdl_platform.h"

#include <SDL_mixer.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sound {
  Mix_Chunk* chunk = nullptr;
  Mix_Music* music = nullptr;
  std::vector<unsigned char> compressed;  // what `music` decodes from
  std::vector<int> channels;              // one per overlapping play
  std::size_t nextChannel = 0;
};

struct SoundSystem {
  bool audio = false;
  bool muted = false;
  int musicVolume = kitVolumeMax;
  int effectsVolume = kitVolumeMax;
  int channelCount = 0;
  std::vector<std::unique_ptr<Sound>> sounds;
  const Sound* musicPlaying = nullptr;
};

std::unique_ptr<SoundSystem> soundSystem;
int loadMode = 0;

constexpr int mostBuffers = 8;

Sound* soundAt(int handle) {
  if (kitSdl == nullptr || !soundSystem || handle < 0 ||
      static_cast<std::size_t>(handle) >= soundSystem->sounds.size()) {
    return nullptr;
  }
  return soundSystem->sounds[static_cast<std::size_t>(handle)].get();
}

int playingCount(const Sound& sound) {
  if (sound.music != nullptr) {
    return soundSystem->musicPlaying == &sound && Mix_PlayingMusic() != 0 ? 1 : 0;
  }
  int count = 0;
  for (int channel : sound.channels) {
    count += Mix_Playing(channel) != 0 ? 1 : 0;
  }
  return count;
}

void soundEnd() {
  if (!soundSystem) {
    return;
  }
  if (soundSystem->audio) {
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
  }
  for (auto& sound : soundSystem->sounds) {
    if (sound->chunk != nullptr) {
      Mix_FreeChunk(sound->chunk);
    }
    if (sound->music != nullptr) {
      Mix_FreeMusic(sound->music);
    }
  }
  if (soundSystem->audio) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  soundSystem.reset();
  loadMode = 0;
}

void soundPause(bool pause) {
  if (!soundSystem || !soundSystem->audio) {
    return;
  }
  if (pause) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

// Every channel at the effects' level and the music at its own, with the
// mute. Muted, the sounds still play (silently), so a play the game waits
// for lasts as long. Channels allocated later start at full volume: loads
// apply it again. Without channels SDL_mixer's "every channel" would divide
// by their number, so the effects' level waits for the first.
void applyLevel() {
  if (!soundSystem || !soundSystem->audio) {
    return;
  }
  // SDL_mixer divides by the channel count when setting all channels: with
  // none allocated yet (the start) that is a division by zero.
  if (soundSystem->channelCount > 0) {
    Mix_Volume(-1, kitMixerVolume(soundSystem->effectsVolume, soundSystem->muted));
  }
  Mix_VolumeMusic(kitMixerVolume(soundSystem->musicVolume, soundSystem->muted));
}

// The level and mute the shell chose (at the start, and when it changes them).
void chooseLevel() {
  if (!soundSystem) {
    return;
  }
  soundSystem->muted = kitPresentation.muted;
  soundSystem->musicVolume = kitPresentation.musicVolume;
  soundSystem->effectsVolume = kitPresentation.effectsVolume;
  applyLevel();
}

}  // namespace

int KitSdlTestMixerVolume(bool music) {
  if (!soundSystem || !soundSystem->audio) {
    return -1;
  }
  if (music) return Mix_VolumeMusic(-1);
  // Without channels the effects have no level to read yet.
  return soundSystem->channelCount > 0 ? Mix_Volume(-1, -1) : -1;
}

bool kitSdlSoundStart() {
  soundSystem = std::make_unique<SoundSystem>();
  // Registered before the device is asked for: without one the sounds still
  // exist (silent) and must be freed at KitEnd all the same.
  kitSdl->pauseHook = soundPause;
  kitSdl->shutdownHook = soundEnd;
  kitSdl->levelHook = chooseLevel;
  chooseLevel();
  kitSdlTellNews(KitNewsSoundStarted, "");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "kit: no audio (%s); sounds will be silent\n", SDL_GetError());
    kitSdlTellNews(KitNewsNoSound, "");
    return false;
  }
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
    std::fprintf(stderr, "kit: SDL_mixer cannot decode MP3 (%s)\n", Mix_GetError());
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    std::fprintf(stderr, "kit: cannot open the audio device (%s); sounds will be silent\n", Mix_GetError());
    kitSdlTellNews(KitNewsNoSound, "");
    Mix_Quit();
    // The audio subsystem is left up until KitEnd's SDL_Quit: taking it
    // down now waits for SDL's device-watch thread to wake (up to 100 ms),
    // all of it on the way to the first frame.
    return false;
  }
  Mix_AllocateChannels(0);
  soundSystem->audio = true;
  applyLevel();
  return true;
}

int KitSetSoundLoadMode(int mode) {
  if (mode != 0 && mode != 2) {
    return -1;
  }
  loadMode = mode;
  return 0;
}

int KitLoadSound(const char* path, int buffers, int share) {
  if (kitSdl == nullptr || !soundSystem || path == nullptr || share != -1) {
    return -1;
  }
  auto sound = std::make_unique<Sound>();
  const std::string file = kitDataPath(path);
  std::string reason;
  bool read = kitReadRegularFile(file.c_str(), KitFileSizeLimit, KitReadWhole, sound->compressed, reason);
  if (read && sound->compressed.empty()) {
    reason = "the file is empty";
    read = false;
  }
  if (!read) {
    std::fprintf(stderr, "kit: cannot read sound %s: %s\n", file.c_str(), reason.c_str());
    kitSdlNoteMissingFile(path);
    return -1;
  }
  if (soundSystem->audio) {
    SDL_RWops* bytes = SDL_RWFromConstMem(sound->compressed.data(), static_cast<int>(sound->compressed.size()));
    if (loadMode == 2) {
      // The stream reads from `compressed` while it plays; the bytes live
      // as long as the sound (it is held by pointer, so they never move).
      sound->music = Mix_LoadMUS_RW(bytes, 1);
    } else {
      sound->chunk = Mix_LoadWAV_RW(bytes, 1);
      std::vector<unsigned char>().swap(sound->compressed);
    }
    if (sound->music == nullptr && sound->chunk == nullptr) {
      std::fprintf(stderr, "kit: cannot decode sound %s: %s\n", path, Mix_GetError());
      kitSdlNoteMissingFile(path);
      return -1;
    }
    if (sound->chunk != nullptr) {
      const int count = buffers < 1 ? 1 : (buffers > mostBuffers ? mostBuffers : buffers);
      for (int i = 0; i < count; ++i) {
        sound->channels.push_back(soundSystem->channelCount++);
      }
      Mix_AllocateChannels(soundSystem->channelCount);
      applyLevel();
    }
  }
  soundSystem->sounds.push_back(std::move(sound));
  return static_cast<int>(soundSystem->sounds.size()) - 1;
}

int KitPlaySound(int handle, int mode, int fromStart) {
  Sound* sound = soundAt(handle);
  if (sound == nullptr || (mode != 0 && mode != 1 && mode != 3)) {
    return -1;
  }
  if (!kitSdlServiceEvents()) {
    return 0;
  }
  const int loops = mode == 3 ? -1 : 0;
  int channel = -1;
  if (sound->music != nullptr) {
    // fromStart 0 lets a play of this music that is still going on continue.
    if (fromStart != 0 || playingCount(*sound) == 0) {
      if (Mix_PlayMusic(sound->music, loops) != 0) {
        return -1;
      }
      soundSystem->musicPlaying = sound;
    }
  } else if (sound->chunk != nullptr) {
    // A new play takes a free channel of the sound's own, or cuts off the
    // oldest when all of them are playing. fromStart 0 lets a play that is
    // still going on continue instead of starting another.
    const std::size_t count = sound->channels.size();
    if (fromStart == 0 && playingCount(*sound) > 0) {
      for (int candidate : sound->channels) {
        if (Mix_Playing(candidate) != 0) {
          channel = candidate;
        }
      }
    } else {
      std::size_t pick = sound->nextChannel;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t candidate = (sound->nextChannel + i) % count;
        if (Mix_Playing(sound->channels[candidate]) == 0) {
          pick = candidate;
          break;
        }
      }
      sound->nextChannel = (pick + 1) % count;
      channel = sound->channels[pick];
      Mix_HaltChannel(channel);
      if (Mix_PlayChannel(channel, sound->chunk, loops) < 0) {
        return -1;
      }
    }
  } else {
    return 0;  // no audio device: silent
  }
  if (mode != 0) {
    return 0;
  }
  // The waiting mode: the program stands still until the sound has ended,
  // still handling window events (and the inactive-window wait); a close
  // request ends the wait.
  for (;;) {
    const bool playing = channel >= 0 ? Mix_Playing(channel) != 0 : playingCount(*sound) > 0;
    if (!playing || !kitSdlServiceEvents()) {
      return 0;
    }
    // A page's sound stands still until the player first presses a key or
    // clicks (a pad button does not count): the sound would never end.
    if (!kitSdlSoundCanEnd()) {
      return 0;
    }
    SDL_Delay(2);
  }
}

int KitStopSound(int handle) {
  Sound* sound = soundAt(handle);
  if (sound == nullptr) {
    return -1;
  }
  if (sound->music != nullptr && soundSystem->musicPlaying == sound) {
    Mix_HaltMusic();
    soundSystem->musicPlaying = nullptr;
  }
  for (int channel : sound->channels) {
    Mix_HaltChannel(channel);
  }
  return 0;
}

int KitSdlTestSoundPlaying(int handle) {
  const Sound* sound = soundAt(handle);
  return sound == nullptr ? -1 : playingCount(*sound);
}
