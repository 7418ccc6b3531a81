/*
 * Turns the key=value pairs of a settings file into the player's UiChoices and back again.
 * playerChoicesFrom looks up each name it knows and leaves a default-constructed UiChoices field
 * as it is when the name is absent. Every value it refuses goes into a single notice. Keyboard
 * keys and pad buttons are placed in two rounds: the file's own names first, then the defaults
 * into the slots still free, so a default never pushes out a key the file chose.
 * playerChoiceValues writes back under the same names that playerChoicesFrom reads.
 */
#include "shell/player_choices.h"

#include "ui/ui_keymap.h"
#include "kit/kit_pad.h"

namespace {

// Faults are joined with ", " so the notice stays on one line; for example "frame=2" followed by
// "key-up=?" gives "frame=2, key-up=?".
void addFault(std::string& faults, const std::string& fault) { faults += (faults.empty() ? "" : ", ") + fault; }

}  // namespace

UiChoices playerChoicesFrom(const std::map<std::string, std::string>& values, std::string& notice) {
  UiChoices choices;
  std::string faults;
  auto found = values.find("language");
  if (found != values.end()) {
    // Only "en" sets language 1, and "ja" leaves the constructed value; any other word is a fault,
    // and the language keeps that constructed value.
    if (found->second == "en") {
      choices.language = 1;
    } else if (found->second != "ja") {
      addFault(faults, "language=" + found->second);
    }
  }
  found = values.find("frame");
  if (found != values.end()) {
    if (found->second == "1" || found->second == "0") {
      choices.frame = found->second == "1";
    } else {
      addFault(faults, "frame=" + found->second);
    }
  }
  // Keys named in the file first, each refused when it cannot be a game key
  // or is another's already; then the defaults where none was taken.
  UiKeyMap map;
  bool named[UiGameKeyCount] = {};
  // Every slot starts at 0 so the file's keys are checked only against one another, not against
  // defaults that have not been placed yet.
  for (int g = 0; g < UiGameKeyCount; ++g) map.key[g] = 0;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    found = values.find(uiGameKeySetting[g]);
    if (found == values.end()) continue;
    const int code = uiKeyCodeNamed(found->second);
    std::string refusal;
    // A name that uiKeyCodeNamed turns into 0 is refused without asking the map; otherwise assign
    // alone decides, and its refusal text is dropped.
    if (code != 0 && map.assign(g, code, refusal)) {
      named[g] = true;
    } else {
      addFault(faults, std::string(uiGameKeySetting[g]) + "=" + found->second);
    }
  }
  bool clash = false;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (named[g]) continue;
    std::string refusal;
    // A default whose code was already taken by a file-named key fails here; that single clash
    // throws away the whole map below.
    if (!map.assign(g, uiGameKeyCode[g], refusal)) clash = true;
  }
  if (clash) {
    // A default already taken by a key the file named: the defaults whole.
    addFault(faults, "the keys overlap");
    map.reset();
  }
  choices.keys = map;
  // The pad's buttons by SDL's names, the same way.
  UiPadButtonMap pads;
  bool padNamed[UiGameKeyCount] = {};
  // -1 marks a button slot as not yet taken, the same way 0 does for keys.
  for (int g = 0; g < UiGameKeyCount; ++g) pads.button[g] = -1;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    found = values.find(uiPadButtonSetting[g]);
    if (found == values.end()) continue;
    std::string refusal;
    // The result of uiPadButtonNamed goes straight to assign, which decides whether the name was
    // good.
    if (pads.assign(g, uiPadButtonNamed(found->second), refusal)) {
      padNamed[g] = true;
    } else {
      addFault(faults, std::string(uiPadButtonSetting[g]) + "=" + found->second);
    }
  }
  bool padClash = false;
  for (int g = 0; g < UiGameKeyCount; ++g) {
    if (padNamed[g]) continue;
    std::string refusal;
    if (!pads.assign(g, kitPadDefaultButton[g], refusal)) padClash = true;
  }
  if (padClash) {
    addFault(faults, "the pad buttons overlap");
    pads.reset();
  }
  choices.pads = pads;
  // For example, "frame=2" alone gives "settings: frame=2 not understood; using the defaults for
  // them"; with no faults the notice is empty.
  notice = faults.empty() ? std::string() : "settings: " + faults + " not understood; using the defaults for them";
  return choices;
}

// Pairs come out in a fixed order: language, frame, every game key, then every pad button, each
// under the name playerChoicesFrom looks up.
std::vector<std::pair<std::string, std::string>> playerChoiceValues(const UiChoices& choices) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("language", choices.language == 1 ? "en" : "ja");
  out.emplace_back("frame", choices.frame ? "1" : "0");
  for (int g = 0; g < UiGameKeyCount; ++g)
    out.emplace_back(uiGameKeySetting[g], uiKeyNameText(choices.keys.key[g]));
  for (int g = 0; g < UiGameKeyCount; ++g)
    out.emplace_back(uiPadButtonSetting[g], uiPadButtonName(choices.pads.button[g]));
  return out;
}
