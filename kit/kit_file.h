// Reading the game's asset files, shared by both kits so that the simulator
// meets the same faults as the real program. Only a regular file is read: a
// FIFO, a device or a directory named like an asset would block the start or
// report a size that means nothing. A file is opened without blocking and its
// size is checked before anything is allocated for it. The reading itself is
// the OS seam's (kit/os/os.h); here are the kits' limits and the PNG check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No asset the game ships comes near this; anything larger is not one of them.
constexpr std::size_t KitFileSizeLimit = 64u * 1024u * 1024u;

// The largest picture side the kits accept; a larger one would take seconds
// and gigabytes to decode before anything could be drawn.
constexpr std::uint32_t KitPictureSideLimit = 8192;

// Asks kitReadRegularFile for the whole file.
constexpr std::size_t KitReadWhole = SIZE_MAX;  // the same as OsReadWhole

// Reads the regular file at `path`: the first `readLimit` bytes (a caller
// that needs only the header asks for those), or all of it with KitReadWhole. A file larger than
// `sizeLimit` is refused. On failure returns false and sets `reason` to a
// short text such as "No such file or directory", "is a directory, not a
// regular file" or "is larger than 64 MiB".
bool kitReadRegularFile(const char* path, std::size_t sizeLimit, std::size_t readLimit,
                        std::vector<unsigned char>& bytes, std::string& reason);

// True when the file is missing (the one failure a kit may stay quiet about).
bool kitFileMissing(const std::string& reason);

// The width and height from a PNG's header; false with `reason` set when the
// bytes are not a PNG or a side is 0 or over KitPictureSideLimit.
bool kitPngSize(const std::vector<unsigned char>& bytes, int& width, int& height, std::string& reason);

// The number of bytes of a PNG that kitPngSize needs.
constexpr std::size_t KitPngHeaderSize = 24;
