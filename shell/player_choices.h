// The player's choices the options page changes beyond the picture and the
// sound, as the settings file keeps them: the page language ("language=en"
// or "ja"), the frame around the field ("frame=0" switches it off) and each game key's keyboard
// key by name ("key-up=W") and pad button by SDL's name ("pad-enter=b"). A value the file cannot mean falls back
// to its default, and all such faults of one file make one notice.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui_host.h"

// The choices a settings file holds (the presentation left as it is by
// default: Settings::choose reads it); `notice` gets one text naming what
// fell back (empty when nothing did).
UiChoices playerChoicesFrom(const std::map<std::string, std::string>& values, std::string& notice);

// The key=value pairs that keep `choices` beyond the presentation.
std::vector<std::pair<std::string, std::string>> playerChoiceValues(const UiChoices& choices);
