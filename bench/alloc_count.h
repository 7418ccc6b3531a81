// Counts calls of the global operator new in the benchmark program, so a
// benchmark can show which frames allocate and how much.
#pragma once

#include <cstddef>

namespace alloccount {

// Every operator new (any form) since the program started.
long long total();
// Only those asking for exactly this many bytes (set with watchSize).
long long watched();
void watchSize(std::size_t size);

}  // namespace alloccount
