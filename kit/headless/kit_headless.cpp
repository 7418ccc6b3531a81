// The headless kit: the same operations as the SDL kit without a window, an
// audio device or any waiting. It records each call in order so tests and the
// simulator can see exactly what the game asked of the platform.
#include "kit/headless/kit_headless.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_file.h"
#include "kit/kit_host.h"
#include "kit/kit_paths.h"

namespace {

struct Image {
  int width = 0;
  int height = 0;
};

struct PlannedFault {
  std::string name;
  int pass;
  int occurrence;  // 0: every call in the pass
  int seen;        // calls of this name in the pass so far
};

struct State {
  unsigned char keys[256] = {};
  std::function<void(int)> passHook;
  KitKeyReadHook keyReadHook = nullptr;
  bool failInit = false;
  int closeAfter = -1;
  int pumpClosedAt = 0;
  std::vector<PlannedFault> faults;
  int passes = 0;
  bool recording = true;
  std::vector<std::string> calls;
  std::FILE* sink = nullptr;
  std::vector<Image> images;
  std::vector<bool> sounds;  // true while the handle is loaded
  int soundLoadMode = 0;
  int blendMode = 0;
  int blendValue = 256;
  bool windowClosed = false;
  std::string text;  // reused formatting buffer
  std::string line;  // reused record buffer
};

State& state() {
  static State s;
  return s;
}

bool logging() {
  const State& s = state();
  return s.recording || s.sink != nullptr;
}

// Builds one record: [frame,"Name",args...,result]. Arguments are appended as
// already-formatted JSON values.
class Record {
 public:
  explicit Record(const char* name) : name_(name), on_(logging()) {
    if (!on_) return;
    std::string& l = state().line;
    l.clear();
    l += '[';
    l += std::to_string(state().passes);
    l += ",\"";
    l += name;
    l += '"';
  }
  Record& num(long long v) {
    if (on_) {
      state().line += ',';
      state().line += std::to_string(v);
    }
    return *this;
  }
  Record& colour(KitColour c) {
    if (on_) {
      char buf[16];
      std::snprintf(buf, sizeof buf, ",\"#%06x\"", static_cast<unsigned>(c & 0xFFFFFFu));
      state().line += buf;
    }
    return *this;
  }
  Record& str(const char* s) {
    if (!on_) return *this;
    std::string& l = state().line;
    l += ",\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
      unsigned char ch = *p;
      if (ch == '"' || ch == '\\') {
        l += '\\';
        l += static_cast<char>(ch);
      } else if (ch < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", ch);
        l += buf;
      } else {
        l += static_cast<char>(ch);
      }
    }
    l += '"';
    return *this;
  }
  Record& raw(const std::string& json) {
    if (on_) {
      state().line += ',';
      state().line += json;
    }
    return *this;
  }
  int done(int result) {
    if (faultPlanned()) result = -1;
    num(result);
    finish();
    return result;
  }
  KitColour doneColour(KitColour c) {
    colour(c);
    finish();
    return c;
  }

 private:
  // True when a planned fault matches this call; counts the call towards
  // each plan for its name in the current pass.
  bool faultPlanned() {
    bool fail = false;
    for (PlannedFault& f : state().faults) {
      if (f.pass != state().passes || f.name != name_) continue;
      ++f.seen;
      if (f.occurrence == 0 || f.occurrence == f.seen) fail = true;
    }
    return fail;
  }
  void finish() {
    if (!on_) return;
    State& s = state();
    s.line += ']';
    if (s.recording) s.calls.push_back(s.line);
    if (s.sink) {
      std::fputs(s.line.c_str(), s.sink);
      std::fputc('\n', s.sink);
    }
  }
  const char* name_;
  bool on_;
};

// Checks a picture the way the SDL kit does before it decodes one: a regular
// file of a sane size whose PNG header gives a sane size.
bool readPngSize(const char* path, Image& out) {
  std::vector<unsigned char> header;
  std::string reason;
  if (kitReadRegularFile(path, KitFileSizeLimit, KitPngHeaderSize, header, reason) &&
      kitPngSize(header, out.width, out.height, reason)) {
    return true;
  }
  // A missing file is the one fault tests and the simulator make on purpose
  // all the time; every other one is a setup fault worth a line.
  if (!kitFileMissing(reason)) std::fprintf(stderr, "kit: cannot load picture %s: %s\n", path, reason.c_str());
  return false;
}

// Checks a sound the way the SDL kit reads one, without decoding it.
bool soundReadable(const char* path) {
  std::vector<unsigned char> first;
  std::string reason;
  bool ok = kitReadRegularFile(path, KitFileSizeLimit, 1, first, reason);
  if (ok && first.empty()) {
    reason = "the file is empty";
    ok = false;
  }
  if (!ok && !kitFileMissing(reason))
    std::fprintf(stderr, "kit: cannot read sound %s: %s\n", path, reason.c_str());
  return ok;
}

bool validImage(int h) { return h >= 0 && static_cast<std::size_t>(h) < state().images.size(); }
bool validSound(int h) {
  return h >= 0 && static_cast<std::size_t>(h) < state().sounds.size() &&
         state().sounds[static_cast<std::size_t>(h)];
}

}  // namespace

namespace headless {

void reset() {
  State& s = state();
  std::memset(s.keys, 0, sizeof s.keys);
  s.passHook = nullptr;
  s.keyReadHook = nullptr;
  s.failInit = false;
  s.closeAfter = -1;
  s.pumpClosedAt = 0;
  s.faults.clear();
  s.passes = 0;
  s.recording = true;
  s.calls.clear();
  s.sink = nullptr;
  s.images.clear();
  s.sounds.clear();
  KitSetDataFolder(nullptr, {});
  s.soundLoadMode = 0;
  s.blendMode = 0;
  s.blendValue = 256;
  s.windowClosed = false;
}

unsigned char* keyboard() { return state().keys; }
void setKey(int code, bool down) {
  if (code >= 0 && code < 256) state().keys[code] = down ? 1 : 0;
}
void releaseAllKeys() { std::memset(state().keys, 0, sizeof state().keys); }
void setPassHook(std::function<void(int)> hook) { state().passHook = std::move(hook); }
void failInit(bool fail) { state().failInit = fail; }
void closeAfterPasses(int passes) { state().closeAfter = passes; }
void closePumpAtPass(int pass) { state().pumpClosedAt = pass; }
void failCall(const std::string& name, int pass, int occurrence) {
  state().faults.push_back({name, pass, occurrence, 0});
}
int pass() { return state().passes; }
void setRecording(bool on) { state().recording = on; }
const std::vector<std::string>& calls() { return state().calls; }
void clearCalls() { state().calls.clear(); }
void setSink(std::FILE* sink) { state().sink = sink; }
int blendMode() { return state().blendMode; }
int blendValue() { return state().blendValue; }

}  // namespace headless

void KitSetKeyReadHook(KitKeyReadHook hook) { state().keyReadHook = hook; }

int ChangeWindowMode(int windowed) { return Record("ChangeWindowMode").num(windowed).done(0); }

int KitSetWindowTitle(const char* title) { return Record("KitSetWindowTitle").str(title).done(0); }

// No window and no screen: the display choices change nothing here, and
// they are not the game's calls, so they are not recorded.
void KitSetPresentation(const KitPresentation&) {}

int KitSetLogDraw(int on) { return Record("KitSetLogDraw").num(on).done(0); }

int KitInit() { return Record("KitInit").done(state().failInit ? -1 : 0); }

int KitSetDrawTarget(int target) {
  return Record("KitSetDrawTarget").num(target).done(target == KitBackScreen ? 0 : -1);
}

int KitFlip() {
  State& s = state();
  if (s.closeAfter >= 0 && s.passes >= s.closeAfter) s.windowClosed = true;
  return Record("KitFlip").done(s.windowClosed ? -1 : 0);
}

int KitPumpMessages() {
  State& s = state();
  if (s.pumpClosedAt > 0 && s.passes >= s.pumpClosedAt) s.windowClosed = true;
  return Record("KitPumpMessages").done(s.windowClosed ? -1 : 0);
}

int KitClearScreen() { return Record("KitClearScreen").done(0); }

int KitGetKeyStates(unsigned char* keys) {
  State& s = state();
  if (s.passHook) s.passHook(s.passes + 1);
  std::memcpy(keys, s.keys, sizeof s.keys);
  if (s.keyReadHook) s.keyReadHook(-1, keys);
  if (logging()) {
    std::string down = "[";
    for (int i = 0; i < 256; ++i) {
      if (!keys[i]) continue;
      if (down.size() > 1) down += ',';
      down += std::to_string(i);
    }
    down += ']';
    Record("KitGetKeyStates").raw(down).done(0);
  }
  ++s.passes;
  return 0;
}

int KitCheckKey(int code) {
  int down = 0;
  if (code >= 0 && code < 256) {
    unsigned char byte = state().keys[code];
    if (state().keyReadHook) state().keyReadHook(code, &byte);
    down = byte ? 1 : 0;
  }
  return Record("KitCheckKey").num(code).done(down);
}

int KitLoadImage(const char* path, int flags) {
  Image img;
  int handle = -1;
  if (readPngSize(kitDataPath(path).c_str(), img)) {
    handle = static_cast<int>(state().images.size());
    state().images.push_back(img);
  }
  return Record("KitLoadImage").str(path).num(flags).done(handle);
}

int KitSetSoundLoadMode(int mode) {
  state().soundLoadMode = mode;
  return Record("KitSetSoundLoadMode").num(mode).done(0);
}

int KitLoadSound(const char* path, int buffers, int share) {
  int handle = -1;
  if (buffers > 0 && share == -1 && soundReadable(kitDataPath(path).c_str())) {
    handle = static_cast<int>(state().sounds.size());
    state().sounds.push_back(true);
  }
  return Record("KitLoadSound").str(path).num(buffers).num(share).done(handle);
}

int KitPlaySound(int sound, int mode, int fromStart) {
  return Record("KitPlaySound").num(sound).num(mode).num(fromStart).done(validSound(sound) ? 0 : -1);
}

int KitStopSound(int sound) { return Record("KitStopSound").num(sound).done(validSound(sound) ? 0 : -1); }

int KitSetBlendMode(int mode, int value) {
  State& s = state();
  int result = -1;
  if (mode == 0 || mode == 1) {
    s.blendMode = mode;
    s.blendValue = value;
    result = 0;
  }
  return Record("KitSetBlendMode").num(mode).num(value).done(result);
}

int KitDrawImageRect(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent,
                     int mirror) {
  return Record("KitDrawImageRect")
      .num(x)
      .num(y)
      .num(srcX)
      .num(srcY)
      .num(width)
      .num(height)
      .num(image)
      .num(transparent)
      .num(mirror)
      .done(validImage(image) ? 0 : -1);
}

KitColour KitColor(int red, int green, int blue) {
  KitColour c = (static_cast<KitColour>(red) & 0xFFu) << 16 | (static_cast<KitColour>(green) & 0xFFu) << 8 |
                (static_cast<KitColour>(blue) & 0xFFu);
  return Record("KitColor").num(red).num(green).num(blue).doneColour(c);
}

int KitDrawText(int x, int y, KitColour colour, const char* format, ...) {
  if (!logging()) return 0;
  State& s = state();
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return Record("KitDrawText").num(x).num(y).colour(colour).str(format).done(-1);
  }
  s.text.resize(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(&s.text[0], s.text.size(), format, again);
  va_end(again);
  s.text.resize(static_cast<std::size_t>(n));
  return Record("KitDrawText").num(x).num(y).colour(colour).str(s.text.c_str()).done(0);
}

int KitDrawBox(int x1, int y1, int x2, int y2, KitColour colour) {
  return Record("KitDrawBox").num(x1).num(y1).num(x2).num(y2).colour(colour).done(0);
}

int KitEnd() {
  State& s = state();
  s.images.clear();
  s.sounds.clear();
  return Record("KitEnd").done(0);
}

// What the host tells the kit about sound, notices, keys and pages changes
// nothing the game plays: without audio or a window there is nothing to set
// or show, and none of it enters the call log.
void KitShowNotice(const char*, KitNoticeKind) {}
void KitShowKeyedNotice(const char*, const char*, bool, KitNoticeKind) {}
KitPresentation KitPresentationNow() { return KitPresentation(); }
int KitWindowFactor() { return 0; }
int KitFitFactor() { return 0; }
bool KitToggleFullscreen() { return false; }
void KitSetPictureFrame(bool) {}
void KitSetHost(const KitHost&) {}
void KitSetKeyTranslation(const unsigned char*) {}
void KitSetPadButtons(const KitPadButtons&) {}
namespace {
const unsigned char noKeys[256] = {};
}  // namespace
const unsigned char* KitHeldKeys() { return noKeys; }
const unsigned char* KitPadKeys() { return noKeys; }
void KitForgetKeys() {}
std::uint64_t KitMillis() { return 0; }
void KitSetPaused(bool) {}
bool KitPaused() { return false; }
void KitStepOnce() {}
void KitClose() {}
void KitRedraw() {}
void KitSetFrameShowing(int, int) {}
void KitTakePicture() {}
void KitSetPanel(const KitPanel&) {}
void KitSetLabel(const char*) {}
