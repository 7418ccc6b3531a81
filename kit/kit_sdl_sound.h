// Sound for the SDL kit through SDL_mixer: the mixer's start and end, the
// pause while the window is inactive, and a read-only look for tests.
#pragma once

// Opens the audio device and the mixer. False when there is none: the kit
// still runs and every sound is silent.
bool kitSdlSoundStart();
void kitSdlSoundEnd();
// Pauses (true) or resumes (false) every playing sound and the music.
void kitSdlSoundPause(bool pause);
// How many plays of the sound are going on now (-1 for an invalid handle).
int kitSdlSoundPlaying(int sound);
