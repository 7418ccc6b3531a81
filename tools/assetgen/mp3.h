// MP3 output of a synthesised buffer through libmp3lame.
#pragma once

#include <string>

#include "tools/assetgen/synth.h"

namespace assetgen {

// Encodes the buffer at a constant bit rate (kbps), mono buffers as mono and
// stereo ones as joint stereo, at lame's quality 2 without a replay-gain
// scan, and writes it with the LAME info tag so decoders that honour it trim
// the encoder's delay and padding and give back exactly the buffer's length.
// The same buffer always gives the same bytes. False, with the reason on
// stderr, when encoding or writing fails.
bool writeMp3(const std::string& path, const AudioBuffer& buffer, int kbps);

}  // namespace assetgen
