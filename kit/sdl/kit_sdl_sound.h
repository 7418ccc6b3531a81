// Sound for the SDL kit through SDL_mixer: the one entry KitInit calls. The
// rest reaches sound through hooks it registers in the kit's state (pause
// while the window is inactive, shutdown at KitEnd), so that sound depends
// on the window and event code and never the other way round.
#pragma once

// Opens the audio device and the mixer and registers the sound hooks. False
// when there is none: the kit still runs and every sound is silent.
bool kitSdlSoundStart();
