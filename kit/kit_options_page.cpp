/*
 * Runs the options page as a small state machine. press moves the cursor and changes values on the
 * main page or on the controls page. keyPressed and padButtonPressed finish a key assignment that
 * Choose on a game key began. title, lines and hint render the current state. Each call returns
 * the entry that changed so the host can apply it; word holds a refusal until a later
 * controls-page input clears it.
 */
#include "kit/kit_options_page.h"

namespace {

const char* const optionNames[KitOptionCount] = {
    "Window scale", "Fullscreen",         "Scaling",  "Music volume", "Effects volume", "Mute",
    "Language",     "Frame around field", "Controls", "Back",
};

const char* onOff(bool on) { return on ? "On" : "Off"; }

// Adds by and clamps the result to low..high, so scale 16 with by 1 stays 16 and volume 0 with -10
// stays 0.
int step(int value, int by, int low, int high) {
  value += by;
  return value < low ? low : (value > high ? high : value);
}

}  // namespace

void KitOptionsPage::show() {
  open = true;
  controls = false;
  waitingForKey = false;
  cursor = 0;
  word.clear();
}

KitOptionsChange KitOptionsPage::press(KitOptionsInput input) {
  KitOptionsChange change;
  // While a key is awaited, the page ignores its own inputs, so only keyPressed or
  // padButtonPressed can end the wait.
  if (!open || waitingForKey) return change;
  if (controls) {
    // Eight game keys plus Reset and Back make ten entries; Up from entry 0 wraps to (0 + 10 - 1)
    // % 10 = 9, which is Back.
    const int count = controlsBack + 1;
    switch (input) {
      case KitOptionsInputUp:
        controlsCursor = (controlsCursor + count - 1) % count;
        word.clear();
        break;
      case KitOptionsInputDown:
        controlsCursor = (controlsCursor + 1) % count;
        word.clear();
        break;
      case KitOptionsInputChoose:
        word.clear();
        if (controlsCursor < KitGameKeyCount) {
          waitingForKey = true;
        } else if (controlsCursor == controlsReset) {
          // The change is reported only when a map actually differed from its defaults, so this
          // test has to run before the reset.
          if (!values.keys.isDefault() || !values.pads.isDefault()) change.changed = KitOptionControls;
          values.keys.reset();
          values.pads.reset();
        } else {
          controls = false;
        }
        break;
      case KitOptionsInputLeave:
        word.clear();
        controls = false;
        break;
      default:
        break;
    }
    return change;
  }
  // Left gives -1, Right gives 1 and anything else gives 0; the only inputs left after the switch
  // below are Left, Right and Choose.
  const int by = input == KitOptionsInputLeft ? -1 : (input == KitOptionsInputRight ? 1 : 0);
  switch (input) {
    case KitOptionsInputUp:
      cursor = (cursor + KitOptionCount - 1) % KitOptionCount;
      return change;
    case KitOptionsInputDown:
      cursor = (cursor + 1) % KitOptionCount;
      return change;
    case KitOptionsInputLeave:
      open = false;
      change.closed = true;
      return change;
    default:
      break;
  }
  const bool choose = input == KitOptionsInputChoose;
  // On/off entries and Language flip on Left, Right and Choose alike, while the stepped entries
  // ignore Choose.
  switch (cursor) {
    case KitOptionScale:
      if (by == 0) return change;
      values.scale = step(values.scale, by, 0, largestScale);
      break;
    case KitOptionFullscreen:
      values.fullscreen = !values.fullscreen;
      break;
    case KitOptionSmooth:
      values.smooth = !values.smooth;
      break;
    case KitOptionVolume:
      if (by == 0) return change;
      values.volume = step(values.volume, 10 * by, 0, 100);
      break;
    case KitOptionEffects:
      if (by == 0) return change;
      values.effects = step(values.effects, 10 * by, 0, 100);
      break;
    case KitOptionMute:
      values.muted = !values.muted;
      break;
    case KitOptionLanguage:
      values.language = values.language == 0 ? 1 : 0;
      break;
    case KitOptionFrame:
      values.frame = !values.frame;
      break;
    case KitOptionControls:
      if (choose) {
        controls = true;
        controlsCursor = 0;
        word.clear();
      }
      return change;
    default:  // Back
      if (choose) {
        open = false;
        change.closed = true;
      }
      return change;
  }
  // The entries that reach here are numbered by KitOption, so the cursor itself names the changed
  // entry.
  change.changed = cursor;
  return change;
}

KitOptionsChange KitOptionsPage::keyPressed(int code) {
  KitOptionsChange change;
  if (!open || !waitingForKey) return change;
  waitingForKey = false;
  // 0x01 is Escape's scan code, so the wait ends with the map untouched.
  if (code == 0x01) {
    word.clear();
    return change;
  }
  // Pressing the key that is already assigned leaves the map as it is and reports no change.
  if (values.keys.key[controlsCursor] == code) {
    word.clear();
    return change;
  }
  // When assign refuses, it leaves its reason in word for hint to show.
  if (values.keys.assign(controlsCursor, code, word)) change.changed = KitOptionControls;
  return change;
}

KitOptionsChange KitOptionsPage::padButtonPressed(int button) {
  KitOptionsChange change;
  if (!open || !waitingForKey) return change;
  waitingForKey = false;
  // A pad has no cancel here; pressing the same button again simply ends the wait.
  if (values.pads.button[controlsCursor] == button) {
    word.clear();
    return change;
  }
  if (values.pads.assign(controlsCursor, button, word)) change.changed = KitOptionControls;
  return change;
}

std::string KitOptionsPage::title() const { return controls ? "CONTROLS" : "OPTIONS"; }

std::vector<KitOptionsLine> KitOptionsPage::lines() const {
  std::vector<KitOptionsLine> out;
  if (controls) {
    for (int g = 0; g < KitGameKeyCount; ++g) {
      const bool waiting = waitingForKey && controlsCursor == g;
      // The line under the cursor shows an ellipsis while its key is awaited; other lines show the
      // key name followed by the pad button name.
      out.push_back({kitGameKeyLabel[g],
                     waiting
                         ? "..."
                         : kitKeyNameText(values.keys.key[g]) + "  pad " + kitPadButtonName(values.pads.button[g]),
                     controlsCursor == g});
    }
    out.push_back({"Reset to defaults", "", controlsCursor == controlsReset});
    out.push_back({"Back", "", controlsCursor == controlsBack});
    return out;
  }
  for (int i = 0; i < KitOptionCount; ++i) {
    std::string value;
    switch (i) {
      case KitOptionScale:
        // 0 reads Fit, the largest scale that fits the window; 3 reads 3x.
        value = values.scale == 0 ? "Fit" : std::to_string(values.scale) + "x";
        break;
      case KitOptionFullscreen:
        value = onOff(values.fullscreen);
        break;
      case KitOptionSmooth:
        value = values.smooth ? "Smooth" : "Sharp";
        break;
      case KitOptionVolume:
        value = std::to_string(values.volume);
        break;
      case KitOptionEffects:
        value = std::to_string(values.effects);
        break;
      case KitOptionMute:
        value = onOff(values.muted);
        break;
      case KitOptionLanguage:
        value = values.language == 1 ? "English" : "Japanese";
        break;
      case KitOptionFrame:
        value = onOff(values.frame);
        break;
      default:
        break;
    }
    out.push_back({optionNames[i], value, cursor == i});
  }
  return out;
}

std::string KitOptionsPage::hint() const {
  // A refusal outranks both the waiting prompt and the key help.
  if (!word.empty()) return word;
  if (waitingForKey)
    return std::string("Press the key or pad button for ") + kitGameKeyLabel[controlsCursor] +
           " (Escape or Back cancels)";
  return "Arrows: move, change   Enter: choose   Escape: back";
}
