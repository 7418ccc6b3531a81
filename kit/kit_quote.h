// Names and words from outside (a file's line, an environment value) as a
// message shows them: between quotes, printable ASCII as it is, a backslash
// and the quote escaped with a backslash, any other byte as \xHH, so that a
// message never carries control characters to the terminal. One quoting for
// the kits, the scripts and the replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `text` quoted with `quote`, cut after `limit` bytes with "...".
std::string kitQuoted(const std::string& text, std::size_t limit = 40, char quote = '\'');
