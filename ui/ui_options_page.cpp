/*
 * Runs the options page and its controls subpage as a state machine driven by neutral inputs.
 * press moves the cursor and changes entries. keyPressed and padButtonPressed take the key or
 * button awaited for a game key, and textKeyPressed feeds the address or name being typed. While a
 * key is awaited or text is typed, press does nothing, and each of those methods acts only in its
 * own mode. Each returns a UiOptionsChange naming the entry changed or the page closed, and the
 * caller reads the new value from values. word holds a message that hint shows first; lines, title
 * and hint render the state in values.language.
 */
#include "ui/ui_options_page.h"

#include "ui/ui_language.h"

namespace {

// The entries' names. The Japanese page names the language entry in both
// languages, so a player who cannot read it still finds the way back.
const UiText optionNames[UiOptionCount] = {
    {"画面の倍率", "Window scale"},
    {"フルスクリーン", "Fullscreen"},
    {"拡大のしかた", "Scaling"},
    {"音楽の音量", "Music volume"},
    {"効果音の音量", "Effects volume"},
    {"消音", "Mute"},
    {"言語 Language", "Language"},
    {"フィールドの枠", "Frame around field"},
    {"スコアボード", "Scoreboard"},
    {"プレイヤー名", "Player name"},
    {"ランク戦", "Ranked games"},
    {"操作設定", "Controls"},
    {"戻る", "Back"},
};

constexpr int codeEnter = 0x1C;
constexpr int codeKeypadEnter = 0x9C;
constexpr int codeEscape = 0x01;

// The other words of both pages.
const UiText optionsTitle = {"オプション", "OPTIONS"};
const UiText controlsTitle = {"操作設定", "CONTROLS"};
const UiText on = {"オン", "On"};
const UiText off = {"オフ", "Off"};
const UiText fit = {"画面に合わせる", "Fit"};
// The % becomes the scale factor, as in "2x".
const UiText factor = {"%倍", "%x"};
const UiText smooth = {"なめらか", "Smooth"};
const UiText sharp = {"くっきり", "Sharp"};
const UiText languageName = {"日本語", "Japanese"};
const UiText english = {"English", "English"};
const UiText resetKeys = {"初期設定に戻す", "Reset to defaults"};
const UiText back = {"戻る", "Back"};
const UiText none = {"なし", "None"};
const UiText ranked = {"ランク", "Ranked"};
const UiText daily = {"デイリー", "Daily"};
const UiText typeAddress = {"アドレスを入力　Backspace：消す　Enter：決定　Escape：取り消し",
                            "Type the address   Backspace: erase   Enter: accept   Escape: cancel"};
const UiText typeName = {"名前を入力　Backspace：消す　Enter：決定　Escape：取り消し",
                         "Type the name   Backspace: erase   Enter: accept   Escape: cancel"};
const UiText refusedName = {"スコアボードがこの名前を断りました：%", "The scoreboard refused the name: %"};
const UiText pageHint = {"矢印：選ぶ・変える　Enter：決定　Escape：戻る",
                         "Arrows: move, change   Enter: choose   Escape: back"};
const UiText waitingHint = {"「%」のキーかパッドのボタンを押す（Escape か Back で取り消し）",
                            "Press the key or pad button for % (Escape or Back cancels)"};

const char* onOff(bool shown, int language) { return uiText(shown ? on : off, language); }

// `text` in `language` with its % replaced by `value`.
std::string filled(const UiText& text, int language, const std::string& value) {
  std::string words = uiText(text, language);
  const std::size_t at = words.find('%');
  if (at != std::string::npos) words.replace(at, 1, value);
  return words;
}

// A range with high below low means no limits have been given, so the value stays. Otherwise it is
// clamped: volume 95 stepped by +10 within 0..100 gives 100.
int step(int value, int by, const UiOptionRange& range) {
  if (range.high < range.low) return value;
  value += by;
  return value < range.low ? range.low : (value > range.high ? range.high : value);
}

// The next value of a choice among a few, from the last back to the first
// (or the other way).
int cycle(int value, int by, const UiOptionRange& range) {
  // Wraps at both ends. For the language within 0..1, Left from 0 gives 1. A `by` of 0 (Choose)
  // goes forward like Right.
  if (range.high < range.low) return value;
  if (by < 0) return value <= range.low ? range.high : value - 1;
  return value >= range.high ? range.low : value + 1;
}

}  // namespace

// Resets the page's mode and cursor, but keeps values, limits and the controls cursor.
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
  // While a key is awaited or text is typed, only keyPressed, padButtonPressed or textKeyPressed
  // may act.
  if (!open || waitingForKey || entry.editing) return change;
  if (controls) {
    // The cursor wraps over the game-key rows, Reset and Back, taking controlsBack as the last
    // row.
    const int count = controlsBack + 1;
    switch (input) {
      case UiOptionsInputUp:
        // Adding count - 1 instead of subtracting 1 keeps the modulo non-negative, so Up from row
        // 0 goes to the last row.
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
          // Reset reports a change only if either map differed from its defaults; the maps are
          // reset in any case.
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
  // Up, Down and Leave are handled first. Choose and any other input give a `by` of 0.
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
      // Stepped entries ignore Choose. Toggles below flip on Left, Right or Choose alike.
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
      // Both volumes move in steps of 10 within their limits.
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
        // Starts typing from the saved value. press is ignored until textKeyPressed ends the entry
        // with Enter or Escape.
        entry.begin(cursor == UiOptionServer ? UiTextServer : UiTextName,
                    cursor == UiOptionServer ? values.server : values.name);
      }
      return change;
    case UiOptionMode:
      // Flips between ranked (0) and daily (1).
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
  // The entry's own index is the change's identifier, so UiOption values double as change kinds.
  change.changed = cursor;
  return change;
}

UiOptionsChange UiOptionsPage::keyPressed(int code) {
  UiOptionsChange change;
  if (!open || !waitingForKey) return change;
  // The wait ends with any key, whether it is taken or refused.
  waitingForKey = false;
  if (code == 0x01) {
    word.clear();
    return change;
  }
  // Pressing the key already held clears any message and reports no change.
  if (values.keys.key[controlsCursor] == code) {
    word.clear();
    return change;
  }
  // On refusal, assign leaves its reason in word, and hint shows it.
  if (values.keys.assign(controlsCursor, code, word, values.language)) change.changed = UiOptionControls;
  return change;
}

UiOptionsChange UiOptionsPage::padButtonPressed(int button) {
  UiOptionsChange change;
  if (!open || !waitingForKey) return change;
  waitingForKey = false;
  // As with keys, the button already held reports no change. Refusals land in word.
  if (values.pads.button[controlsCursor] == button) {
    word.clear();
    return change;
  }
  if (values.pads.assign(controlsCursor, button, word, values.language)) change.changed = UiOptionControls;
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
  // Both Enter codes accept the text.
  if (code == codeEnter || code == codeKeypadEnter) {
    std::string text = entry.text;
    if (entry.kind == UiTextServer) {
      while (!text.empty() && text.back() == '/') text.pop_back();
    }
    // A problem keeps the entry open and shows its words through hint.
    word = uiTextProblem(entry.kind, text, values.language);
    if (!word.empty()) return change;
    entry.editing = false;
    std::string& value = entry.kind == UiTextServer ? values.server : values.name;
    // Accepting an unchanged value reports no change.
    if (value != text) {
      value = text;
      change.changed = entry.kind == UiTextServer ? UiOptionServer : UiOptionName;
    }
    return change;
  }
  // The message clears only when the entry took the key.
  if (entry.type(code, shift)) word.clear();
  return change;
}

// Does nothing while the page is closed. Otherwise it leaves the controls and any wait, moves the
// cursor to the name, and reopens typing from the saved name with the reason shown.
void UiOptionsPage::refuseName(const std::string& reason) {
  if (!open) return;
  controls = false;
  waitingForKey = false;
  cursor = UiOptionName;
  entry.begin(UiTextName, values.name);
  word = filled(refusedName, values.language, reason);
}

std::string UiOptionsPage::title() const {
  return uiText(controls ? controlsTitle : optionsTitle, values.language);
}

std::vector<UiOptionsLine> UiOptionsPage::lines() const {
  const int language = values.language;
  std::vector<UiOptionsLine> out;
  if (controls) {
    for (int g = 0; g < UiGameKeyCount; ++g) {
      const bool waiting = waitingForKey && controlsCursor == g;
      // A game-key row shows the key's name and the pad label, two spaces apart, or "..." while
      // its key is awaited.
      out.push_back(
          {uiGameKeyText(g, language),
           waiting ? "..."
                   : uiKeyNameText(values.keys.key[g]) + "  " + uiPadButtonLabel(values.pads.button[g], language),
           controlsCursor == g});
    }
    out.push_back({uiText(resetKeys, language), "", controlsCursor == controlsReset});
    out.push_back({uiText(back, language), "", controlsCursor == controlsBack});
    return out;
  }
  for (int i = 0; i < UiOptionCount; ++i) {
    std::string value;
    switch (i) {
      case UiOptionScale:
        // Scale 0 means fit to the screen; any other value shows as a factor.
        value = values.scale == 0 ? uiText(fit, language) : filled(factor, language, std::to_string(values.scale));
        break;
      case UiOptionFullscreen:
        value = onOff(values.fullscreen, language);
        break;
      case UiOptionSmooth:
        value = uiText(values.smooth ? smooth : sharp, language);
        break;
      case UiOptionVolume:
        value = std::to_string(values.volume);
        break;
      case UiOptionEffects:
        value = std::to_string(values.effects);
        break;
      case UiOptionMute:
        value = onOff(values.muted, language);
        break;
      case UiOptionLanguage:
        value = uiText(values.language == UiLanguageEnglish ? english : languageName, language);
        break;
      case UiOptionFrame:
        value = onOff(values.frame, language);
        break;
      case UiOptionServer:
      case UiOptionName: {
        const bool typing = entry.editing && cursor == i;
        const std::string& text = i == UiOptionServer ? values.server : values.name;
        // While typing, the text shows with a trailing underscore as its cursor. An empty saved
        // value reads "None".
        value = typing ? entry.text + "_" : (text.empty() ? std::string(uiText(none, language)) : text);
        break;
      }
      case UiOptionMode:
        value = uiText(values.mode == 1 ? daily : ranked, language);
        break;
      default:
        break;
    }
    // Controls and Back fall to the default case and show no value.
    out.push_back({uiText(optionNames[i], language), value, cursor == i});
  }
  return out;
}

// Message first, then the typing help, then the wait prompt, and the page's key help last.
std::string UiOptionsPage::hint() const {
  if (!word.empty()) return word;
  if (entry.editing) return uiText(entry.kind == UiTextServer ? typeAddress : typeName, values.language);
  if (waitingForKey) return filled(waitingHint, values.language, uiGameKeyText(controlsCursor, values.language));
  return uiText(pageHint, values.language);
}
