// The names of the OS seam's temporaries, the same on every system: a
// prefix and six letters or digits, as mkstemp makes them, so a save's left
// temporaries are known by their name wherever they were made. Shared by the
// seam's implementations only; no system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t OsTemporarySuffixLength = 6;

// Six letters or digits, mixed from `entropy` (the system's clock and the
// process number) and a counter, so that every call in a process differs.
std::string osTemporarySuffix(std::uint64_t entropy);

// Whether `name` is `prefix` followed by exactly such a suffix.
bool osIsTemporaryName(const std::string& name, const std::string& prefix);
