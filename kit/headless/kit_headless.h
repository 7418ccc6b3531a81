// Controls of the headless kit, for tests and the simulator. The headless kit
// opens no window and no audio device and never sleeps; it records every kit
// call as one JSON array: [frameNumber, "KitName", arguments..., result].
// frameNumber is the number of keyboard reads so far, which is the frame
// loop's pass counter as the game sees it after its keyboard refresh.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace headless {

// Back to a fresh state: no handles, no recorded calls, no keys down, no
// failures planned, recording on, no sink, no hook, no data folder.
void reset();

// The live keyboard: 256 bytes indexed by DirectInput scan code, 1 = down.
unsigned char* keyboard();
void setKey(int code, bool down);
void releaseAllKeys();

// Called at every keyboard read, before the state is copied out, with the
// number of the pass that is starting (1 for the first). Scripts and the
// autoplay bot set the keys here.
void setPassHook(std::function<void(int pass)> hook);

// KitInit gives -1 when set.
void failInit(bool fail);
// KitFlip reports the window closed (-1) once this many passes have run;
// negative: never (the default).
void closeAfterPasses(int passes);
// KitPumpMessages reports the window closed from this pass on; 0 never.
void closePumpAtPass(int pass);
// A planned fault: the occurrence-th call to the kit operation `name` (for
// example "KitPumpMessages"; 1 for the first, 0 for every one) made while
// pass() == pass gives -1, and is recorded with -1. A fault ends nothing by
// itself: a failed pump does not close the window. Faults stack; reset()
// clears them. Operations without a status to fail are not affected:
// KitColor, KitGetKeyStates, and KitDrawText while nothing is recorded.
void failCall(const std::string& name, int pass, int occurrence = 0);

// Passes run so far (keyboard reads).
int pass();

// In-memory recording of the calls (on by default).
void setRecording(bool on);
const std::vector<std::string>& calls();
void clearCalls();
// Every recorded call is also written to this file, one line each; null: none.
void setSink(std::FILE* sink);

// The current blend setting, as the last KitSetBlendMode left it.
int blendMode();
int blendValue();

}  // namespace headless
