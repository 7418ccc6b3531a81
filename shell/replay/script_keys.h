// The keys of input scripts and replays by name: the game's keys
// (game/keys.h) with the kit's names, and a step's key set with one bit per
// key. Both the script reader and the replay writer spell keys this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A set of the script's keys, one bit per key name (see keyCodesOf).
using ScriptKeys = std::uint16_t;

// The key set holding the key named by `length` bytes at `name` (any case);
// 0 for no key of that name.
ScriptKeys keySetForName(const char* name, std::size_t length);
// The scan code for a key name (any case), or -1.
int keyCodeForName(const std::string& name);
// The script name of a scan code, or null.
const char* keyNameForCode(int code);
// The scan codes of a key set, in the order of the key-name table.
std::vector<int> keyCodesOf(ScriptKeys keys);
// The key set holding one scan code; 0 for a code without a name.
ScriptKeys keySetOf(int code);
