// Strings in the simulator's JSON output: the verdict of --verify --json
// names a file and carries messages that quote what a file held, so any
// bytes may reach it.
#pragma once

#include <string>

// Appends `text` as a JSON string, quotes included: the quote, backslash
// and control characters (and DEL) escaped, valid UTF-8 kept as it is, and
// every byte that does not start a valid UTF-8 sequence replaced by U+FFFD.
void appendJsonString(std::string& out, const std::string& text);
