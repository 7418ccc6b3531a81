#include "ui/ui_options_page.h"

namespace {

const char* const optionNames[UiOptionCount] = {
    "Window scale",       "Fullscreen", "Scaling",     "Music volume", "Effects volume", "Mute", "Language",
    "Frame around field", "Scoreboard", "Player name", "Ranked games", "Controls",       "Back",
};

constexpr int codeEnter = 0x1C;
constexpr int codeKeypadEnter = 0x9C;
constexpr int codeEscape = 0x01;

const char* onOff(bool on) { return on ? "On" : "Off"; }

int step(int value, int by, const UiOptionRange& range) {
  if (range.high < range.low) return value;
  value += by;
  return value < range.low ? range.low : (value > range.high ? range.high : value);
}

// The next value of a choice among a few, from the last back to the first
// (or the other way).
int cycle(int value, int by, const UiOptionRange& range) {
  if (range.high < range.low) return value;
  if (by < 0) return value <= range.low ? range.high : value - 1;
  return value >= range.high ? range.low : value + 1;
}

}  // namespace

void UiOptionsPage::show() {
  open = true;
  controls = false;
  waitingForKey = false;
  cursor = 0;
  word.clear();
  entry.editing = false;
}

UiOptionsChange UiOptionsPage::press(UiOptionsInput input) {
  UiOptionsChange change;
  if (!open || waitingForKey || entry.editing) return change;
  if (controls) {
    const int count = controlsBack + 1;
    switch (input) {
      case UiOptionsInputUp:
        controlsCursor = (controlsCursor + count - 1) % count;
        word.clear();
        break;
      case UiOptionsInputDown:
        controlsCursor = (controlsCursor + 1) % count;
        word.clear();
        break;
      case UiOptionsInputChoose:
        word.clear();
        if (controlsCursor < UiGameKeyCount) {
          waitingForKey = true;
        } else if (controlsCursor == controlsReset) {
          if (!values.keys.isDefault() || !values.pads.isDefault()) change.changed = UiOptionControls;
          values.keys.reset();
          values.pads.reset();
        } else {
          controls = false;
        }
        break;
      case UiOptionsInputLeave:
        word.clear();
        controls = false;
        break;
      default:
        break;
    }
    return change;
  }
  const int by = input == UiOptionsInputLeft ? -1 : (input == UiOptionsInputRight ? 1 : 0);
  switch (input) {
    case UiOptionsInputUp:
      cursor = (cursor + UiOptionCount - 1) % UiOptionCount;
      return change;
    case UiOptionsInputDown:
      cursor = (cursor + 1) % UiOptionCount;
      return change;
    case UiOptionsInputLeave:
      open = false;
      change.closed = true;
      return change;
    default:
      break;
  }
  const bool choose = input == UiOptionsInputChoose;
  switch (cursor) {
    case UiOptionScale:
      if (by == 0) return change;
      values.scale = step(values.scale, by, limits.entry[UiOptionScale]);
      break;
    case UiOptionFullscreen:
      values.fullscreen = !values.fullscreen;
      break;
    case UiOptionSmooth:
      values.smooth = !values.smooth;
      break;
    case UiOptionVolume:
      if (by == 0) return change;
      values.volume = step(values.volume, 10 * by, limits.entry[UiOptionVolume]);
      break;
    case UiOptionEffects:
      if (by == 0) return change;
      values.effects = step(values.effects, 10 * by, limits.entry[UiOptionEffects]);
      break;
    case UiOptionMute:
      values.muted = !values.muted;
      break;
    case UiOptionLanguage:
      values.language = cycle(values.language, by, limits.entry[UiOptionLanguage]);
      break;
    case UiOptionFrame:
      values.frame = !values.frame;
      break;
    case UiOptionServer:
    case UiOptionName:
      if (choose) {
        word.clear();
        entry.begin(cursor == UiOptionServer ? UiTextServer : UiTextName,
                    cursor == UiOptionServer ? values.server : values.name);
      }
      return change;
    case UiOptionMode:
      values.mode = 1 - values.mode;
      break;
    case UiOptionControls:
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
  change.changed = cursor;
  return change;
}

UiOptionsChange UiOptionsPage::keyPressed(int code) {
  UiOptionsChange change;
  if (!open || !waitingForKey) return change;
  waitingForKey = false;
  if (code == 0x01) {
    word.clear();
    return change;
  }
  if (values.keys.key[controlsCursor] == code) {
    word.clear();
    return change;
  }
  if (values.keys.assign(controlsCursor, code, word)) change.changed = UiOptionControls;
  return change;
}

UiOptionsChange UiOptionsPage::padButtonPressed(int button) {
  UiOptionsChange change;
  if (!open || !waitingForKey) return change;
  waitingForKey = false;
  if (values.pads.button[controlsCursor] == button) {
    word.clear();
    return change;
  }
  if (values.pads.assign(controlsCursor, button, word)) change.changed = UiOptionControls;
  return change;
}

UiOptionsChange UiOptionsPage::textKeyPressed(int code, bool shift) {
  UiOptionsChange change;
  if (!open || !entry.editing) return change;
  if (code == codeEscape) {
    entry.editing = false;
    word.clear();
    return change;
  }
  if (code == codeEnter || code == codeKeypadEnter) {
    std::string text = entry.text;
    if (entry.kind == UiTextServer) {
      while (!text.empty() && text.back() == '/') text.pop_back();
    }
    word = uiTextProblem(entry.kind, text);
    if (!word.empty()) return change;
    entry.editing = false;
    std::string& value = entry.kind == UiTextServer ? values.server : values.name;
    if (value != text) {
      value = text;
      change.changed = entry.kind == UiTextServer ? UiOptionServer : UiOptionName;
    }
    return change;
  }
  if (entry.type(code, shift)) word.clear();
  return change;
}

void UiOptionsPage::refuseName(const std::string& reason) {
  if (!open) return;
  controls = false;
  waitingForKey = false;
  cursor = UiOptionName;
  entry.begin(UiTextName, values.name);
  word = "The scoreboard refused the name: " + reason;
}

std::string UiOptionsPage::title() const { return controls ? "CONTROLS" : "OPTIONS"; }

std::vector<UiOptionsLine> UiOptionsPage::lines() const {
  std::vector<UiOptionsLine> out;
  if (controls) {
    for (int g = 0; g < UiGameKeyCount; ++g) {
      const bool waiting = waitingForKey && controlsCursor == g;
      out.push_back(
          {uiGameKeyLabel[g],
           waiting ? "..." : uiKeyNameText(values.keys.key[g]) + "  pad " + uiPadButtonName(values.pads.button[g]),
           controlsCursor == g});
    }
    out.push_back({"Reset to defaults", "", controlsCursor == controlsReset});
    out.push_back({"Back", "", controlsCursor == controlsBack});
    return out;
  }
  for (int i = 0; i < UiOptionCount; ++i) {
    std::string value;
    switch (i) {
      case UiOptionScale:
        value = values.scale == 0 ? "Fit" : std::to_string(values.scale) + "x";
        break;
      case UiOptionFullscreen:
        value = onOff(values.fullscreen);
        break;
      case UiOptionSmooth:
        value = values.smooth ? "Smooth" : "Sharp";
        break;
      case UiOptionVolume:
        value = std::to_string(values.volume);
        break;
      case UiOptionEffects:
        value = std::to_string(values.effects);
        break;
      case UiOptionMute:
        value = onOff(values.muted);
        break;
      case UiOptionLanguage:
        value = values.language == 1 ? "English" : "Japanese";
        break;
      case UiOptionFrame:
        value = onOff(values.frame);
        break;
      case UiOptionServer:
      case UiOptionName: {
        const bool typing = entry.editing && cursor == i;
        const std::string& text = i == UiOptionServer ? values.server : values.name;
        value = typing ? entry.text + "_" : (text.empty() ? "None" : text);
        break;
      }
      case UiOptionMode:
        value = values.mode == 1 ? "Daily" : "Ranked";
        break;
      default:
        break;
    }
    out.push_back({optionNames[i], value, cursor == i});
  }
  return out;
}

std::string UiOptionsPage::hint() const {
  if (!word.empty()) return word;
  if (entry.editing)
    return std::string("Type the ") + (entry.kind == UiTextServer ? "address (http://...)" : "name") +
           "   Backspace: erase   Enter: accept   Escape: cancel";
  if (waitingForKey)
    return std::string("Press the key or pad button for ") + uiGameKeyLabel[controlsCursor] +
           " (Escape or Back cancels)";
  return "Arrows: move, change   Enter: choose   Escape: back";
}
