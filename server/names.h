// Player names: what a name may hold and the key that makes two names the
// same player's. A name is kept as written (after NFC); its key is the NFKC
// case fold, so "Zen", "ZEN" and the full-width "Ｚｅｎ" are one name.
#pragma once

#include <string>

namespace server {

struct NameCheck {
  bool ok = false;
  std::string name;    // NFC
  std::string key;     // NFKC case fold
  std::string reason;  // why refused
};

// 3 to 16 code points after NFC; no control, format (zero-width, bidi
// controls), invisible filler, unassigned (non-characters too) or
// private-use code points; no white space but plain spaces, and none at either end.
NameCheck checkPlayerName(const std::string& utf8);

}  // namespace server
