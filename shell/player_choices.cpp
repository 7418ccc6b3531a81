#include "shell/player_choices.h"

#include "kit/kit_keymap.h"

namespace {

void addFault(std::string& faults, const std::string& fault) { faults += (faults.empty() ? "" : ", ") + fault; }

}  // namespace

KitPlayerChoices playerChoicesFrom(const std::map<std::string, std::string>& values, std::string& notice) {
  KitPlayerChoices choices;
  std::string faults;
  auto found = values.find("language");
  if (found != values.end()) {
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
  KitKeyMap map;
  bool named[KitGameKeyCount] = {};
  for (int g = 0; g < KitGameKeyCount; ++g) map.key[g] = 0;
  for (int g = 0; g < KitGameKeyCount; ++g) {
    found = values.find(kitGameKeySetting[g]);
    if (found == values.end()) continue;
    const int code = kitKeyCodeNamed(found->second);
    std::string refusal;
    if (code != 0 && map.assign(g, code, refusal)) {
      named[g] = true;
    } else {
      addFault(faults, std::string(kitGameKeySetting[g]) + "=" + found->second);
    }
  }
  bool clash = false;
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (named[g]) continue;
    std::string refusal;
    if (!map.assign(g, kitGameKeyCode[g], refusal)) clash = true;
  }
  if (clash) {
    // A default already taken by a key the file named: the defaults whole.
    addFault(faults, "the keys overlap");
    map.reset();
  }
  for (int g = 0; g < KitGameKeyCount; ++g) choices.keys[g] = map.key[g];
  // The pad's buttons by SDL's names, the same way.
  KitPadButtonMap pads;
  bool padNamed[KitGameKeyCount] = {};
  for (int g = 0; g < KitGameKeyCount; ++g) pads.button[g] = -1;
  for (int g = 0; g < KitGameKeyCount; ++g) {
    found = values.find(kitPadButtonSetting[g]);
    if (found == values.end()) continue;
    std::string refusal;
    if (pads.assign(g, kitPadButtonNamed(found->second), refusal)) {
      padNamed[g] = true;
    } else {
      addFault(faults, std::string(kitPadButtonSetting[g]) + "=" + found->second);
    }
  }
  bool padClash = false;
  for (int g = 0; g < KitGameKeyCount; ++g) {
    if (padNamed[g]) continue;
    std::string refusal;
    if (!pads.assign(g, kitPadDefaultButton[g], refusal)) padClash = true;
  }
  if (padClash) {
    addFault(faults, "the pad buttons overlap");
    pads.reset();
  }
  for (int g = 0; g < KitGameKeyCount; ++g) choices.padButtons[g] = pads.button[g];
  notice = faults.empty() ? std::string() : "settings: " + faults + " not understood; using the defaults for them";
  return choices;
}

std::vector<std::pair<std::string, std::string>> playerChoiceValues(const KitPlayerChoices& choices) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("language", choices.language == 1 ? "en" : "ja");
  out.emplace_back("frame", choices.frame ? "1" : "0");
  for (int g = 0; g < KitGameKeyCount; ++g)
    out.emplace_back(kitGameKeySetting[g], kitKeyNameText(choices.keys[g]));
  for (int g = 0; g < KitGameKeyCount; ++g)
    out.emplace_back(kitPadButtonSetting[g], kitPadButtonName(choices.padButtons[g]));
  return out;
}
