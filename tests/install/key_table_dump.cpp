// Prints every key the program answers to, from the program's own tables,
// one a line: its name in the kit's key table, then what holds it. The
// documents' test (keys_docs_test.sh) checks every key list of the
// manual page, the READMEs, the web page, the metainfo and --help against
// this, so a key named wrongly or left out fails there.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "game/keys.h"
#include "kit/kit_keys.h"
#include "shell/settings.h"
#include "ui/ui_keymap.h"
#include "ui/ui_own_keys.h"

int main() {
  std::map<std::string, std::set<std::string>> holders;
  auto add = [&holders](int code, const char* holder) {
    const char* name = kitKeyName(code);
    if (name == nullptr) {
      std::fprintf(stderr, "key_table_dump: code %d (%s) has no name in the key table\n", code, holder);
      return false;
    }
    holders[name].insert(holder);
    return true;
  };
  bool named = true;
  for (Key key : gameKeys) named = add(key, "game") && named;
  for (int code = 1; code < 256; ++code) {
    if (uiKeyIsProgramKey(code)) named = add(code, "program") && named;
    if (uiOwnKey(code) != UiOwnKeyNone) named = add(code, "own") && named;
  }
  for (const SettingRow& row : settingTable) {
    if (row.type == SettingTypeKey) named = add(row.defaultValue, row.name) && named;
  }
  named = add(uiRankedKey, "ranked") && named;
  for (const auto& [name, by] : holders) {
    std::printf("%s", name.c_str());
    for (const std::string& holder : by) std::printf(" %s", holder.c_str());
    std::printf("\n");
  }
  // The one combination: Enter with Alt, F11's partner for fullscreen
  // (ui/ui_host.cpp, fullscreenKey); a plain Enter stays the game's.
  std::printf("Alt+Enter program\n");
  return named ? 0 : 1;
}
