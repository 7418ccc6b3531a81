// Sound effects and the music loop. The music is a short synth-pop piece in
// A minor: lead melody, driving bass, arpeggio, pad and drums, arranged in
// four eight-bar sections. Every note is rendered on its own with an
// envelope that ends at zero; notes and echoes that ring past the loop's end
// wrap to its start, so the file repeats without a seam.
#include "tools/assetgen/sounds.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "tools/assetgen/mp3.h"

namespace assetgen {

namespace {

constexpr double kSr = kSampleRate;

// Short fades at both ends so a sound starts and stops at silence.
void fadeEdges(AudioBuffer& b, size_t fadeIn, size_t fadeOut) {
  size_t n = b.frames();
  for (size_t i = 0; i < fadeIn && i < n; ++i) {
    float k = static_cast<float>(i) / static_cast<float>(fadeIn);
    b.left[i] *= k;
    if (!b.mono) b.right[i] *= k;
  }
  for (size_t i = 0; i < fadeOut && i < n; ++i) {
    float k = static_cast<float>(i) / static_cast<float>(fadeOut);
    b.left[n - 1 - i] *= k;
    if (!b.mono) b.right[n - 1 - i] *= k;
  }
}

void normalise(AudioBuffer& b, float peakDb) {
  float p = b.peak();
  if (p > 0.0f) b.scale(static_cast<float>(std::pow(10.0, peakDb / 20.0)) / p);
}

}  // namespace

// A bright, very short tick: a sine blip with a falling pitch and a quieter
// octave, decaying in a few tens of milliseconds.
AudioBuffer makeCursorTick() {
  AudioBuffer b(kCursorFrames, true, false);
  double phase = 0.0;
  for (size_t i = 0; i < b.frames(); ++i) {
    double t = static_cast<double>(i) / kSr;
    double f = 1500.0 + 700.0 * std::exp(-t / 0.006);
    phase += f / kSr;
    double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.016);
    double v = std::sin(kTau * phase) + 0.35 * std::sin(2.0 * kTau * phase);
    b.add(i, static_cast<float>(v * env));
  }
  fadeEdges(b, 0, 400);
  normalise(b, -3.0f);
  return b;
}

namespace {

// One plucked synth note (two detuned pulse waves through a closing filter).
void pluck(AudioBuffer& b, double start, double note, double length, float level) {
  double f = midiToHz(note);
  Svf lp;
  double p1 = 0.0, p2 = 0.0;
  size_t s0 = static_cast<size_t>(start * kSr);
  size_t n = static_cast<size_t>(length * kSr);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kSr;
    lp.set(900.0 + 6000.0 * std::exp(-t / 0.08), 0.9);
    double inc1 = f * 1.003 / kSr, inc2 = f * 0.997 / kSr;
    p1 += inc1;
    p2 += inc2;
    float osc = 0.5f * (squareBlep(p1, inc1, 0.3) + sawBlep(p2, inc2));
    double env = std::min(1.0, t / 0.002) * std::exp(-t / (length * 0.35));
    double tail = 1.0 - static_cast<double>(i) / static_cast<double>(n);
    b.add(s0 + i, lp.process(osc) * static_cast<float>(env * std::min(1.0, tail * 8.0)) * level);
  }
}

}  // namespace

// Rising A-major arpeggio that lands on a ringing octave: "here we go".
AudioBuffer makeStartJingle() {
  AudioBuffer b(kStartFrames, true, false);
  const double notes[] = {69, 73, 76, 81};
  for (int i = 0; i < 4; ++i) pluck(b, 0.065 * i, notes[i], 0.3, 0.6f);
  pluck(b, 0.26, 81, 0.49, 0.7f);
  pluck(b, 0.26, 88, 0.49, 0.45f);
  pluck(b, 0.26, 76, 0.49, 0.35f);
  fadeEdges(b, 0, 2000);
  normalise(b, -3.0f);
  return b;
}

namespace {

// A small FM bell: inharmonic modulator ratio, brightness falling with time.
void bell(AudioBuffer& b, double start, double note, double length, float level) {
  double f = midiToHz(note);
  size_t s0 = static_cast<size_t>(start * kSr);
  size_t n = static_cast<size_t>(length * kSr);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kSr;
    double index = 2.2 * std::exp(-t / 0.08);
    double mod = std::sin(kTau * f * 1.41 * t) * index;
    double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.16);
    double tail = 1.0 - static_cast<double>(i) / static_cast<double>(n);
    double v = std::sin(kTau * f * t + mod) + 0.25 * std::sin(kTau * f * 2.0 * t);
    b.add(s0 + i, static_cast<float>(v * env * std::min(1.0, tail * 10.0)) * level);
  }
}

}  // namespace

// Two bell strikes a fifth apart, E6 then B6.
AudioBuffer makeRankingChime() {
  AudioBuffer b(kChimeFrames, true, false);
  bell(b, 0.0, 88, 0.42, 0.6f);
  bell(b, 0.085, 95, 0.41, 0.55f);
  fadeEdges(b, 0, 1500);
  normalise(b, -3.0f);
  return b;
}

// --- music ------------------------------------------------------------------

namespace {

constexpr double kStep = static_cast<double>(kSixteenthFrames) / kSr;  // one sixteenth in seconds

struct Chord {
  int root;    // MIDI note of the root in the bass octave (A1 = 33 .. G#2)
  bool minor;  // minor or major triad
};

// One chord a bar; sections: verse, climb, bridge, verse back to the start.
const Chord kChords[kMusicBars] = {
    // A: i VI III VII, twice
    {45, true},
    {41, false},
    {36, false},
    {43, false},
    {45, true},
    {41, false},
    {36, false},
    {43, false},
    // B: VI VII i i VI VII III V
    {41, false},
    {43, false},
    {45, true},
    {45, true},
    {41, false},
    {43, false},
    {36, false},
    {40, false},
    // C (bridge): iv i iv V VI III VII V
    {38, true},
    {45, true},
    {38, true},
    {40, false},
    {41, false},
    {36, false},
    {43, false},
    {40, false},
    // D: i VI III VII i VI VII V, the last chord leading back to the first
    {45, true},
    {41, false},
    {36, false},
    {43, false},
    {45, true},
    {41, false},
    {43, false},
    {40, false},
};

// The melody, one string per bar: "note:length" in sixteenths, "r" a rest.
const char* const kMelody[kMusicBars] = {
    "E5:3 E5:3 A5:2 G5:2 E5:2 C5:2 D5:2",
    "C5:3 A4:3 C5:2 F5:4 E5:2 D5:2",
    "E5:3 E5:3 G5:2 C6:4 B5:2 G5:2",
    "D5:6 B4:2 G4:4 r:4",
    "E5:3 E5:3 A5:2 G5:2 E5:2 C5:2 D5:2",
    "C5:3 A4:3 C5:2 F5:4 A5:2 G5:2",
    "E5:3 G5:3 C6:2 D6:4 C6:2 B5:2",
    "B5:8 r:2 G5:2 A5:2 B5:2",
    "C6:6 A5:2 F5:4 A5:4",
    "B5:6 G5:2 D5:4 B5:4",
    "C6:4 B5:2 A5:2 E5:8",
    "r:4 E5:2 A5:2 B5:2 C6:2 D6:2 E6:2",
    "F6:6 E6:2 C6:4 A5:4",
    "D6:6 B5:2 G5:4 D6:4",
    "E6:4 D6:2 C6:2 G5:4 C6:4",
    "B5:6 G#5:2 E5:4 r:4",
    "A5:8 F5:4 D5:4",
    "E5:8 C5:4 A4:4",
    "D5:4 F5:4 A5:4 D6:4",
    "B5:8 G#5:8",
    "A5:8 C6:4 A5:4",
    "G5:8 E5:4 C5:4",
    "D5:4 G5:4 B5:4 D6:4",
    "E6:8 D6:4 B5:2 G#5:2",
    "E5:3 E5:3 A5:2 G5:2 E5:2 C5:2 D5:2",
    "C5:3 A4:3 C5:2 F5:4 E5:2 D5:2",
    "E5:3 E5:3 G5:2 C6:4 B5:2 G5:2",
    "D5:6 B4:2 G4:4 r:4",
    "E5:3 E5:3 A5:2 G5:2 E5:2 C5:2 D5:2",
    "C5:3 A4:3 C5:2 F5:4 A5:2 G5:2",
    "D5:3 G5:3 B5:2 D6:4 C6:2 B5:2",
    "B5:4 G#5:4 E5:4 B4:2 r:2",
};

enum class Section { Verse, Climb, Bridge, Return };

Section sectionOf(size_t bar) {
  if (bar < 8) return Section::Verse;
  if (bar < 16) return Section::Climb;
  if (bar < 24) return Section::Bridge;
  return Section::Return;
}

int parseNote(const std::string& name) {
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int step = kSteps[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') {
    ++step;
    ++i;
  }
  int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + step;
}

struct Note {
  size_t start;   // in sixteenths from the loop start
  size_t length;  // in sixteenths
  int pitch;      // MIDI
};

std::vector<Note> melodyNotes() {
  std::vector<Note> notes;
  for (size_t bar = 0; bar < kMusicBars; ++bar) {
    std::istringstream in(kMelody[bar]);
    std::string token;
    size_t pos = bar * 16;
    while (in >> token) {
      size_t colon = token.find(':');
      size_t len = static_cast<size_t>(std::stoi(token.substr(colon + 1)));
      std::string name = token.substr(0, colon);
      if (name != "r") notes.push_back(Note{pos, len, parseNote(name)});
      pos += len;
    }
  }
  return notes;
}

size_t frameOf(double sixteenths) { return static_cast<size_t>(std::lround(sixteenths * kSixteenthFrames)); }

// Lead: two detuned saws and a square an octave down, a filter that opens
// on each note, and a delayed vibrato.
void leadNote(AudioBuffer& b, const Note& n, float level) {
  double f = midiToHz(n.pitch);
  double gate = static_cast<double>(n.length) * kStep * 0.92;
  double release = 0.12;
  size_t frames = static_cast<size_t>((gate + release) * kSr) + 1;
  size_t s0 = frameOf(static_cast<double>(n.start));
  Svf lp;
  double p1 = 0.0, p2 = 0.0, p3 = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    double vib = 1.0 + 0.006 * std::sin(kTau * 5.5 * t) * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2));
    double inc1 = f * vib * 1.004 / kSr, inc2 = f * vib * 0.996 / kSr, inc3 = f * vib * 0.5 / kSr;
    p1 += inc1;
    p2 += inc2;
    p3 += inc3;
    float osc = 0.4f * sawBlep(p1, inc1) + 0.4f * sawBlep(p2, inc2) + 0.25f * squareBlep(p3, inc3, 0.5);
    lp.set(1200.0 + 3800.0 * std::exp(-t / 0.18), 1.1);
    float env = adsr(t, 0.006, 0.2, 0.7f, release, gate);
    b.add(s0 + i, lp.process(osc) * env * level, 0.0f);
  }
}

// Bass: saw plus a sine sub, a plucky filter envelope.
void bassNote(AudioBuffer& b, double startStep, double lengthSteps, int pitch, float level) {
  double f = midiToHz(pitch);
  double gate = lengthSteps * kStep * 0.85;
  double release = 0.03;
  size_t frames = static_cast<size_t>((gate + release) * kSr) + 1;
  size_t s0 = frameOf(startStep);
  Svf lp;
  double p = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    double inc = f / kSr;
    p += inc;
    float osc = 0.7f * sawBlep(p, inc) + 0.6f * static_cast<float>(std::sin(kTau * p));
    lp.set(260.0 + 1400.0 * std::exp(-t / 0.07), 1.4);
    float env = adsr(t, 0.003, 0.12, 0.65f, release, gate);
    b.add(s0 + i, lp.process(osc) * env * level, 0.0f);
  }
}

// Arpeggio: a short bright pluck, panned left and right in turn.
void arpNote(AudioBuffer& b, double startStep, int pitch, float level, float pan) {
  double f = midiToHz(pitch);
  double gate = kStep * 0.7;
  double release = 0.05;
  size_t frames = static_cast<size_t>((gate + release) * kSr) + 1;
  size_t s0 = frameOf(startStep);
  Svf lp;
  double p = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    double inc = f / kSr;
    p += inc;
    lp.set(1800.0 + 3000.0 * std::exp(-t / 0.03), 0.8);
    float env = adsr(t, 0.002, 0.08, 0.25f, release, gate);
    b.add(s0 + i, lp.process(squareBlep(p, inc, 0.25)) * env * level, pan);
  }
}

// Pad: a held triad of detuned saws behind a soft filter, wide in stereo.
void padChord(AudioBuffer& b, size_t bar, const Chord& c, float level) {
  const int third = c.minor ? 3 : 4;
  const int pitches[3] = {c.root + 24, c.root + 24 + third, c.root + 31};
  double gate = 16.0 * kStep - 0.05;
  double release = 0.35;
  size_t frames = static_cast<size_t>((gate + release) * kSr) + 1;
  size_t s0 = frameOf(static_cast<double>(bar * 16));
  for (int v = 0; v < 3; ++v) {
    double f = midiToHz(pitches[v]);
    for (int side = 0; side < 2; ++side) {
      Svf lp;
      lp.set(1300.0, 0.7);
      double detune = side == 0 ? 0.995 : 1.005;
      double p = 0.25 * v + 0.5 * side;
      for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / kSr;
        double inc = f * detune / kSr;
        p += inc;
        float env = adsr(t, 0.25, 0.5, 0.8f, release, gate);
        b.add(s0 + i, lp.process(sawBlep(p, inc)) * env * level, side == 0 ? -0.7f : 0.7f);
      }
    }
  }
}

void kick(AudioBuffer& b, double startStep, float level) {
  size_t s0 = frameOf(startStep);
  size_t frames = static_cast<size_t>(0.32 * kSr);
  double p = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    p += (48.0 + 120.0 * std::exp(-t / 0.03)) / kSr;
    double env = std::min(1.0, t / 0.0015) * std::exp(-t / 0.16) * (1.0 - t / 0.32);
    b.add(s0 + i, static_cast<float>(std::sin(kTau * p) * env) * level);
  }
}

void snare(AudioBuffer& b, Noise& noise, double startStep, float level) {
  size_t s0 = frameOf(startStep);
  size_t frames = static_cast<size_t>(0.25 * kSr);
  Svf bp;
  bp.set(2200.0, 0.6);
  double p = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    p += 190.0 / kSr;
    bp.process(noise.next());
    double fall = 1.0 - t / 0.25;
    double body = std::sin(kTau * p) * std::exp(-t / 0.04);
    double rattle = (bp.band * 1.6 + bp.high * 0.5) * std::exp(-t / 0.075);
    double env = std::min(1.0, t / 0.001) * fall;
    b.add(s0 + i, static_cast<float>((0.6 * body + rattle) * env) * level, 0.05f);
  }
}

void hat(AudioBuffer& b, Noise& noise, double startStep, double decay, float level, float pan) {
  size_t s0 = frameOf(startStep);
  double length = decay * 5.0;
  size_t frames = static_cast<size_t>(length * kSr);
  Svf hp;
  hp.set(7500.0, 0.8);
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    hp.process(noise.next());
    double env = std::min(1.0, t / 0.0008) * std::exp(-t / decay) * (1.0 - t / length);
    b.add(s0 + i, static_cast<float>(hp.high * env) * level, pan);
  }
}

void crash(AudioBuffer& b, Noise& noise, double startStep, float level) {
  size_t s0 = frameOf(startStep);
  double length = 2.4;
  size_t frames = static_cast<size_t>(length * kSr);
  Svf hp;
  hp.set(4200.0, 0.7);
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kSr;
    hp.process(noise.next());
    double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.55) * (1.0 - t / length);
    b.add(s0 + i, static_cast<float>((hp.high + 0.3 * hp.band) * env) * level, (i % 2 == 0) ? -0.3f : 0.3f);
  }
}

// A ping-pong echo of the lead (dotted eighth), run around the loop twice so
// the echoes of the last bars also sound in the first ones.
void echo(AudioBuffer& dry, AudioBuffer& out, float mix, float feedback) {
  const size_t delay = 3 * kSixteenthFrames;
  const size_t n = dry.frames();
  std::vector<float> lineL(delay, 0.0f), lineR(delay, 0.0f);
  size_t pos = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      float inMono = 0.5f * (dry.left[i] + dry.right[i]);
      float dl = lineL[pos], dr = lineR[pos];
      // Ping-pong: the left line feeds the right one and the other way round.
      lineL[pos] = inMono + dr * feedback;
      lineR[pos] = dl * feedback;
      pos = (pos + 1) % delay;
      if (pass == 1) {
        out.left[i] += dry.left[i] + dl * mix;
        out.right[i] += dry.right[i] + dr * mix;
      }
    }
  }
}

}  // namespace

AudioBuffer makeMusic() {
  AudioBuffer mix(kMusicFrames, false, true);
  AudioBuffer lead(kMusicFrames, false, true);
  Noise noise(0x5EED1234u);

  for (const Note& n : melodyNotes()) {
    Section s = sectionOf(n.start / 16);
    leadNote(lead, n, s == Section::Bridge ? 0.26f : 0.3f);
  }
  echo(lead, mix, 0.35f, 0.4f);

  for (size_t bar = 0; bar < kMusicBars; ++bar) {
    const Chord& c = kChords[bar];
    const Section s = sectionOf(bar);
    const double b0 = static_cast<double>(bar * 16);
    const int third = c.minor ? 3 : 4;

    // Bass: driving eighths with octave jumps; held halves in the bridge.
    if (s == Section::Bridge) {
      bassNote(mix, b0, 8.0, c.root, 0.3f);
      bassNote(mix, b0 + 8.0, 6.0, c.root, 0.3f);
      bassNote(mix, b0 + 14.0, 2.0, c.root + 7, 0.25f);
    } else {
      static const int kOctave[8] = {0, 0, 12, 0, 0, 0, 12, 7};
      for (int e = 0; e < 8; ++e) bassNote(mix, b0 + 2.0 * e, 2.0, c.root + kOctave[e], 0.3f);
    }

    // Arpeggio through the chord tones, two octaves above the bass.
    if (s != Section::Bridge) {
      const int pattern[8] = {0, third, 7, 12, 7, third, 12, 7 + 12};
      for (int k = 0; k < 16; ++k) {
        int pitch = c.root + 24 + pattern[k % 8];
        arpNote(mix, b0 + k, pitch, s == Section::Climb ? 0.07f : 0.06f, (k % 2 == 0) ? -0.6f : 0.6f);
      }
    }
    if (s == Section::Bridge || s == Section::Return) padChord(mix, bar, c, s == Section::Bridge ? 0.05f : 0.03f);

    // Drums.
    if (s == Section::Bridge) {
      kick(mix, b0, 0.7f);
      if (bar % 2 == 1) kick(mix, b0 + 10.0, 0.5f);
      snare(mix, noise, b0 + 8.0, 0.3f);
      for (int e = 0; e < 8; ++e) hat(mix, noise, b0 + 2.0 * e, 0.02, e % 2 ? 0.12f : 0.08f, 0.4f);
    } else {
      for (int q = 0; q < 4; ++q) kick(mix, b0 + 4.0 * q, 0.65f);
      snare(mix, noise, b0 + 4.0, 0.38f);
      snare(mix, noise, b0 + 12.0, 0.38f);
      for (int e = 0; e < 8; ++e) {
        bool off = e % 2 == 1;
        hat(mix, noise, b0 + 2.0 * e + (off ? 0.0 : 1.0), off ? 0.06 : 0.02, off ? 0.16f : 0.09f, 0.35f);
      }
      // A snare fill into the next section.
      if (bar % 8 == 7) {
        for (int k = 0; k < 3; ++k) snare(mix, noise, b0 + 13.0 + k, 0.22f + 0.06f * static_cast<float>(k));
      }
    }
    if (bar % 8 == 0 && s != Section::Bridge) crash(mix, noise, b0, 0.16f);
  }

  // Gentle bus saturation rounds off the drum peaks, then the level is set
  // so the loudest sample stays 3 dB below full scale after encoding.
  normalise(mix, 0.0f);
  for (size_t i = 0; i < mix.frames(); ++i) {
    mix.left[i] = static_cast<float>(std::tanh(mix.left[i] * 1.2));
    mix.right[i] = static_cast<float>(std::tanh(mix.right[i] * 1.2));
  }
  normalise(mix, -3.0f);
  return mix;
}

bool writeSounds(const std::string& outDir) {
  struct Sound {
    const char* path;
    AudioBuffer (*make)();
    int kbps;
  };
  const Sound sounds[] = {
      {"resource/se_sorunami_system44.mp3", makeCursorTick, 96},
      {"resource/se_sorunami_system46.mp3", makeStartJingle, 96},
      {"resource/se_sorunami_system47.mp3", makeRankingChime, 96},
      {"BGM/main.mp3", makeMusic, 160},
  };
  for (const Sound& s : sounds) {
    if (!writeMp3(outDir + "/" + s.path, s.make(), s.kbps)) return false;
  }
  return true;
}

}  // namespace assetgen
