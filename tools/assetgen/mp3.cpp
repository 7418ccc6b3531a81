// The encoder runs in this process on the 16-bit samples a WAV file would
// hold, set up as `lame --quiet --noreplaygain --cbr -b N -q 2 -m m|j` sets
// it up, so the files are the bytes that program writes for the same sound.
#include "tools/assetgen/mp3.h"

#include <lame/lame.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace assetgen {

namespace {

short toPcm(float v) {
  long s = std::lround(static_cast<double>(v) * 32767.0);
  if (s > 32767) s = 32767;
  if (s < -32768) s = -32768;
  return static_cast<short>(s);
}

// Owns one lame encoder for the length of a file.
class Encoder {
 public:
  Encoder() : flags(lame_init()) {}
  ~Encoder() {
    if (flags != nullptr) lame_close(flags);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  lame_global_flags* flags;
};

bool fail(const std::string& path, const char* what) {
  std::fprintf(stderr, "assetgen: %s: %s\n", path.c_str(), what);
  return false;
}

}  // namespace

bool writeMp3(const std::string& path, const AudioBuffer& buffer, int kbps) {
  const size_t frames = buffer.frames();
  if (frames > static_cast<size_t>(INT_MAX / 2)) return fail(path, "too many samples for one encoder call");
  std::vector<short> left(frames), right(buffer.mono ? 0 : frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = toPcm(buffer.left[i]);
    if (!buffer.mono) right[i] = toPcm(buffer.right[i]);
  }

  Encoder enc;
  lame_global_flags* gf = enc.flags;
  if (gf == nullptr) return fail(path, "cannot start the MP3 encoder");
  lame_set_in_samplerate(gf, kSampleRate);
  lame_set_num_channels(gf, buffer.mono ? 1 : 2);
  lame_set_num_samples(gf, static_cast<unsigned long>(frames));
  lame_set_mode(gf, buffer.mono ? MONO : JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, 2);
  lame_set_findReplayGain(gf, 0);
  lame_set_bWriteVbrTag(gf, 1);
  if (lame_init_params(gf) < 0) return fail(path, "the MP3 encoder refused its settings");

  // lame's own bound for one call: 1.25 times the samples plus 7200 bytes.
  std::vector<unsigned char> mp3(frames + frames / 4 + 7200);
  const int n = static_cast<int>(frames);
  int used = lame_encode_buffer(gf, left.data(), buffer.mono ? left.data() : right.data(), n, mp3.data(),
                                static_cast<int>(mp3.size()));
  if (used < 0) return fail(path, "MP3 encoding failed");
  std::vector<unsigned char> tail(7200);
  int flushed = lame_encode_flush(gf, tail.data(), static_cast<int>(tail.size()));
  if (flushed < 0) return fail(path, "MP3 encoding failed");
  mp3.resize(static_cast<size_t>(used));
  mp3.insert(mp3.end(), tail.begin(), tail.begin() + flushed);

  // The stream begins with a silent frame held for the info tag (length,
  // delay and padding are known only now); put the finished tag there.
  unsigned char tag[2880];  // room for the largest MPEG-1 layer III frame
  const size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
  if (tagSize == 0 || tagSize > sizeof tag || tagSize > mp3.size())
    return fail(path, "the MP3 encoder gave no info tag");
  std::memcpy(mp3.data(), tag, tagSize);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return fail(path, std::strerror(errno));
  bool ok = std::fwrite(mp3.data(), 1, mp3.size(), f) == mp3.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return fail(path, "write failed");
  return true;
}

}  // namespace assetgen
