// The keyboard in the numbering the kit reports keys in: every key of a full
// PC keyboard (with the Japanese and media keys) by its DirectInput scan code
// (the index of KitGetKeyStates' bytes and KitCheckKey's code), its name, and
// the SDL scancode it comes from (a plain number here, the USB usage SDL
// numbers its scancodes by, so this header needs no SDL). One table for the
// SDL keyboard, the pads, the input scripts and the game's key names. The
// keypad keeps codes of its own: keypad Enter is not the main Enter and the
// keypad digits are not the arrows.
#pragma once

// The keys named in code: the game's, and those the kit keeps for itself
// (P and Pause pause, M mutes, F11 and Alt+Enter switch fullscreen).
enum KitKey {
  KitKeyEscape = 0x01,
  KitKeyP = 0x19,
  KitKeyEnter = 0x1C,
  KitKeyZ = 0x2C,
  KitKeyC = 0x2E,
  KitKeyM = 0x32,
  KitKeySpace = 0x39,
  KitKeyF11 = 0x57,
  KitKeyKeypadEnter = 0x9C,
  KitKeyPause = 0xC5,
  KitKeyUp = 0xC8,
  KitKeyLeft = 0xCB,
  KitKeyRight = 0xCD,
  KitKeyDown = 0xD0,
};

struct KitKeyRow {
  int code;          // DirectInput scan code, 1..255
  const char* name;  // unique; matched without regard to case
  int sdlScancode;
};

inline constexpr KitKeyRow kitKeyTable[] = {
    {0x01, "Escape", 41},              // SDL_SCANCODE_ESCAPE
    {0x02, "1", 30},                   // SDL_SCANCODE_1
    {0x03, "2", 31},                   // SDL_SCANCODE_2
    {0x04, "3", 32},                   // SDL_SCANCODE_3
    {0x05, "4", 33},                   // SDL_SCANCODE_4
    {0x06, "5", 34},                   // SDL_SCANCODE_5
    {0x07, "6", 35},                   // SDL_SCANCODE_6
    {0x08, "7", 36},                   // SDL_SCANCODE_7
    {0x09, "8", 37},                   // SDL_SCANCODE_8
    {0x0A, "9", 38},                   // SDL_SCANCODE_9
    {0x0B, "0", 39},                   // SDL_SCANCODE_0
    {0x0C, "-", 45},                   // SDL_SCANCODE_MINUS
    {0x0D, "=", 46},                   // SDL_SCANCODE_EQUALS
    {0x0E, "Backspace", 42},           // SDL_SCANCODE_BACKSPACE
    {0x0F, "Tab", 43},                 // SDL_SCANCODE_TAB
    {0x10, "Q", 20},                   // SDL_SCANCODE_Q
    {0x11, "W", 26},                   // SDL_SCANCODE_W
    {0x12, "E", 8},                    // SDL_SCANCODE_E
    {0x13, "R", 21},                   // SDL_SCANCODE_R
    {0x14, "T", 23},                   // SDL_SCANCODE_T
    {0x15, "Y", 28},                   // SDL_SCANCODE_Y
    {0x16, "U", 24},                   // SDL_SCANCODE_U
    {0x17, "I", 12},                   // SDL_SCANCODE_I
    {0x18, "O", 18},                   // SDL_SCANCODE_O
    {0x19, "P", 19},                   // SDL_SCANCODE_P
    {0x1A, "[", 47},                   // SDL_SCANCODE_LEFTBRACKET
    {0x1B, "]", 48},                   // SDL_SCANCODE_RIGHTBRACKET
    {0x1C, "Enter", 40},               // SDL_SCANCODE_RETURN
    {0x1D, "Left Ctrl", 224},          // SDL_SCANCODE_LCTRL
    {0x1E, "A", 4},                    // SDL_SCANCODE_A
    {0x1F, "S", 22},                   // SDL_SCANCODE_S
    {0x20, "D", 7},                    // SDL_SCANCODE_D
    {0x21, "F", 9},                    // SDL_SCANCODE_F
    {0x22, "G", 10},                   // SDL_SCANCODE_G
    {0x23, "H", 11},                   // SDL_SCANCODE_H
    {0x24, "J", 13},                   // SDL_SCANCODE_J
    {0x25, "K", 14},                   // SDL_SCANCODE_K
    {0x26, "L", 15},                   // SDL_SCANCODE_L
    {0x27, ";", 51},                   // SDL_SCANCODE_SEMICOLON
    {0x28, "'", 52},                   // SDL_SCANCODE_APOSTROPHE
    {0x29, "`", 53},                   // SDL_SCANCODE_GRAVE; also Hankaku/Zenkaku on a Japanese board
    {0x2A, "Left Shift", 225},         // SDL_SCANCODE_LSHIFT
    {0x2B, "\\", 49},                  // SDL_SCANCODE_BACKSLASH
    {0x2C, "Z", 29},                   // SDL_SCANCODE_Z
    {0x2D, "X", 27},                   // SDL_SCANCODE_X
    {0x2E, "C", 6},                    // SDL_SCANCODE_C
    {0x2F, "V", 25},                   // SDL_SCANCODE_V
    {0x30, "B", 5},                    // SDL_SCANCODE_B
    {0x31, "N", 17},                   // SDL_SCANCODE_N
    {0x32, "M", 16},                   // SDL_SCANCODE_M
    {0x33, ",", 54},                   // SDL_SCANCODE_COMMA
    {0x34, ".", 55},                   // SDL_SCANCODE_PERIOD
    {0x35, "/", 56},                   // SDL_SCANCODE_SLASH
    {0x36, "Right Shift", 229},        // SDL_SCANCODE_RSHIFT
    {0x37, "Keypad *", 85},            // SDL_SCANCODE_KP_MULTIPLY
    {0x38, "Left Alt", 226},           // SDL_SCANCODE_LALT
    {0x39, "Space", 44},               // SDL_SCANCODE_SPACE
    {0x3A, "CapsLock", 57},            // SDL_SCANCODE_CAPSLOCK
    {0x3B, "F1", 58},                  // SDL_SCANCODE_F1
    {0x3C, "F2", 59},                  // SDL_SCANCODE_F2
    {0x3D, "F3", 60},                  // SDL_SCANCODE_F3
    {0x3E, "F4", 61},                  // SDL_SCANCODE_F4
    {0x3F, "F5", 62},                  // SDL_SCANCODE_F5
    {0x40, "F6", 63},                  // SDL_SCANCODE_F6
    {0x41, "F7", 64},                  // SDL_SCANCODE_F7
    {0x42, "F8", 65},                  // SDL_SCANCODE_F8
    {0x43, "F9", 66},                  // SDL_SCANCODE_F9
    {0x44, "F10", 67},                 // SDL_SCANCODE_F10
    {0x45, "Numlock", 83},             // SDL_SCANCODE_NUMLOCKCLEAR
    {0x46, "ScrollLock", 71},          // SDL_SCANCODE_SCROLLLOCK
    {0x47, "Keypad 7", 95},            // SDL_SCANCODE_KP_7
    {0x48, "Keypad 8", 96},            // SDL_SCANCODE_KP_8
    {0x49, "Keypad 9", 97},            // SDL_SCANCODE_KP_9
    {0x4A, "Keypad -", 86},            // SDL_SCANCODE_KP_MINUS
    {0x4B, "Keypad 4", 92},            // SDL_SCANCODE_KP_4
    {0x4C, "Keypad 5", 93},            // SDL_SCANCODE_KP_5
    {0x4D, "Keypad 6", 94},            // SDL_SCANCODE_KP_6
    {0x4E, "Keypad +", 87},            // SDL_SCANCODE_KP_PLUS
    {0x4F, "Keypad 1", 89},            // SDL_SCANCODE_KP_1
    {0x50, "Keypad 2", 90},            // SDL_SCANCODE_KP_2
    {0x51, "Keypad 3", 91},            // SDL_SCANCODE_KP_3
    {0x52, "Keypad 0", 98},            // SDL_SCANCODE_KP_0
    {0x53, "Keypad .", 99},            // SDL_SCANCODE_KP_PERIOD
    {0x56, "Non-US Backslash", 100},   // SDL_SCANCODE_NONUSBACKSLASH
    {0x57, "F11", 68},                 // SDL_SCANCODE_F11
    {0x58, "F12", 69},                 // SDL_SCANCODE_F12
    {0x64, "F13", 104},                // SDL_SCANCODE_F13
    {0x65, "F14", 105},                // SDL_SCANCODE_F14
    {0x66, "F15", 106},                // SDL_SCANCODE_F15
    {0x70, "Katakana/Hiragana", 136},  // SDL_SCANCODE_INTERNATIONAL2
    {0x73, "Ro", 135},                 // SDL_SCANCODE_INTERNATIONAL1
    {0x79, "Henkan", 138},             // SDL_SCANCODE_INTERNATIONAL4
    {0x7B, "Muhenkan", 139},           // SDL_SCANCODE_INTERNATIONAL5
    {0x7D, "Yen", 137},                // SDL_SCANCODE_INTERNATIONAL3
    {0x8D, "Keypad =", 103},           // SDL_SCANCODE_KP_EQUALS
    {0x90, "AudioPrev", 259},          // SDL_SCANCODE_AUDIOPREV
    {0x95, "Stop", 120},               // SDL_SCANCODE_STOP
    {0x99, "AudioNext", 258},          // SDL_SCANCODE_AUDIONEXT
    {0x9C, "Keypad Enter", 88},        // SDL_SCANCODE_KP_ENTER
    {0x9D, "Right Ctrl", 228},         // SDL_SCANCODE_RCTRL
    {0xA0, "AudioMute", 262},          // SDL_SCANCODE_AUDIOMUTE
    {0xA1, "Calculator", 266},         // SDL_SCANCODE_CALCULATOR
    {0xA2, "AudioPlay", 261},          // SDL_SCANCODE_AUDIOPLAY
    {0xA4, "AudioStop", 260},          // SDL_SCANCODE_AUDIOSTOP
    {0xAE, "VolumeDown", 129},         // SDL_SCANCODE_VOLUMEDOWN
    {0xB0, "VolumeUp", 128},           // SDL_SCANCODE_VOLUMEUP
    {0xB2, "AC Home", 269},            // SDL_SCANCODE_AC_HOME
    {0xB3, "Keypad ,", 133},           // SDL_SCANCODE_KP_COMMA
    {0xB5, "Keypad /", 84},            // SDL_SCANCODE_KP_DIVIDE
    {0xB7, "PrintScreen", 70},         // SDL_SCANCODE_PRINTSCREEN
    {0xB8, "Right Alt", 230},          // SDL_SCANCODE_RALT
    {0xC5, "Pause", 72},               // SDL_SCANCODE_PAUSE
    {0xC7, "Home", 74},                // SDL_SCANCODE_HOME
    {0xC8, "Up", 82},                  // SDL_SCANCODE_UP
    {0xC9, "PageUp", 75},              // SDL_SCANCODE_PAGEUP
    {0xCB, "Left", 80},                // SDL_SCANCODE_LEFT
    {0xCD, "Right", 79},               // SDL_SCANCODE_RIGHT
    {0xCF, "End", 77},                 // SDL_SCANCODE_END
    {0xD0, "Down", 81},                // SDL_SCANCODE_DOWN
    {0xD1, "PageDown", 78},            // SDL_SCANCODE_PAGEDOWN
    {0xD2, "Insert", 73},              // SDL_SCANCODE_INSERT
    {0xD3, "Delete", 76},              // SDL_SCANCODE_DELETE
    {0xDB, "Left GUI", 227},           // SDL_SCANCODE_LGUI
    {0xDC, "Right GUI", 231},          // SDL_SCANCODE_RGUI
    {0xDD, "Application", 101},        // SDL_SCANCODE_APPLICATION
    {0xDE, "Power", 102},              // SDL_SCANCODE_POWER
    {0xDF, "Sleep", 282},              // SDL_SCANCODE_SLEEP
    {0xE5, "AC Search", 268},          // SDL_SCANCODE_AC_SEARCH
    {0xE6, "AC Bookmarks", 274},       // SDL_SCANCODE_AC_BOOKMARKS
    {0xE7, "AC Refresh", 273},         // SDL_SCANCODE_AC_REFRESH
    {0xE8, "AC Stop", 272},            // SDL_SCANCODE_AC_STOP
    {0xE9, "AC Forward", 271},         // SDL_SCANCODE_AC_FORWARD
    {0xEA, "AC Back", 270},            // SDL_SCANCODE_AC_BACK
    {0xEB, "Computer", 267},           // SDL_SCANCODE_COMPUTER
    {0xEC, "Mail", 265},               // SDL_SCANCODE_MAIL
    {0xED, "MediaSelect", 263},        // SDL_SCANCODE_MEDIASELECT
};

// The name of a DirectInput code, or null for a code without a key.
constexpr const char* kitKeyName(int code) {
  for (const KitKeyRow& row : kitKeyTable) {
    if (row.code == code) return row.name;
  }
  return nullptr;
}
