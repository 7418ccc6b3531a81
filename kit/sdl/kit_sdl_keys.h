// The keyboard's SDL scancodes translated into the DirectInput scan-code
// numbering the game's key table is written in. Kept apart from the window
// code so the table can be checked on its own.
#pragma once

// The DirectInput code (1..255) of an SDL scancode, or 0 for a key the
// numbering has no code for.
int KitSdlDirectInputCode(int sdlScancode);
