// What the server checks of an uploaded replay before it stores it: that
// the game's own reader takes it, that it is a whole release-build replay of
// at most an hour, and that its clock lines follow the ticket's clock. The
// simulator decides everything else, later, in a worker.
#pragma once

#include <cstdint>
#include <string>

namespace server {

// The most passes a run may hold: an hour at 60 passes a second.
constexpr std::int64_t MaxRunPasses = 216000;
// The largest upload, before and after decompression.
constexpr std::size_t MaxReplayBytes = 256 * 1024;

struct UploadCheck {
  bool ok = false;
  std::string reason;  // "line N: ..." where the reader names a line
  std::int64_t passes = 0;
  std::string version;
  std::string build;
  std::string playHash;  // playHashOf the replay
};

// The clock a ranked game reads in pass `pass` (1 for the first).
inline std::int64_t rankedClockAt(std::uint32_t base, std::int64_t pass) {
  return static_cast<std::int64_t>(base) + pass / 60;
}

UploadCheck checkUpload(const std::string& bytes, std::uint32_t ticketClock);

// The SHA-256 (hex) of what a replay gives the game to play: its keys pass
// by pass and the clock it reads, as the game's replay reader takes them.
// Comments, blank lines, spacing, the case of key names, how the passes are
// split into lines and clock lines that change nothing leave it as it is;
// so do the header, the checkpoints and the footer (the same keys on the same clock are the
// same game whichever version verifies it). Two uploads with one play hash
// are one game: a daily game copied from another player (every player plays
// the day on one clock) with a line added is refused as the bytes are.
// False when the reader refuses the file.
bool playHashOf(const std::string& bytes, std::string& hash);

}  // namespace server
