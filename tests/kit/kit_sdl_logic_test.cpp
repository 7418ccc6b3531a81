// The SDL kit's parts that need no display: the frame schedule arithmetic,
// the scancode table, the lock file naming and the recognition of a software
// OpenGL.
#include "kit/kit_keys.h"
#include "kit/sdl/kit_sdl_internal.h"
#include "kit/sdl/kit_sdl_keys.h"
#include "kit/sdl/kit_sdl_lock.h"
#include "kit/sdl/kit_sdl_pacing.h"
#include "tests/kit/kit_key_cases.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

constexpr std::int64_t second = KitSdlFramePacer::nanosPerSecond;
constexpr std::int64_t frame = second / 60;  // 16.67 ms, rounded down
constexpr std::int64_t start = 5 * second;

KitSdlFramePacer schedulePacer() {
  KitSdlFramePacer pacer;
  pacer.begin(false, 0, start);
  return pacer;
}

TEST(FramePacer, ChoosesTheBlankAloneOnlyForAWorkingWaitUpTo65Hz) {
  struct Case {
    bool vsync;
    int refreshHz;
    bool keepsSchedule;
  };
  const Case cases[] = {{true, 60, false}, {true, 59, false}, {true, 65, false}, {true, 75, true},
                        {true, 144, true}, {true, 0, true},   {false, 60, true}};
  for (const Case& c : cases) {
    KitSdlFramePacer pacer;
    pacer.begin(c.vsync, c.refreshHz, start);
    EXPECT_EQ(pacer.keepsSchedule, c.keepsSchedule) << c.vsync << " " << c.refreshHz;
  }
}

TEST(FramePacer, ScheduleAveragesExactlySixtyAndNeverPresentsEarly) {
  KitSdlFramePacer pacer = schedulePacer();
  std::int64_t now = start;
  for (int k = 0; k < 600; ++k) {
    const std::int64_t due = pacer.presentTime(now);
    EXPECT_GE(due, now);  // a fast program waits for its slot
    now = due;            // presented right on time
    pacer.presented(now);
  }
  // 600 frames presented: the 600th slot is exactly 10 s after the first.
  EXPECT_EQ(pacer.presentTime(now), start + 10 * second);
}

TEST(FramePacer, LateFramesKeepTheScheduleUpToTwoFramesBehind) {
  KitSdlFramePacer pacer = schedulePacer();
  pacer.presented(pacer.presentTime(start));
  // Frame 1 is due at start + 1/60 s; exactly two frames past that still
  // counts as on schedule: it is presented at once and frame 2 keeps its slot.
  const std::int64_t due1 = start + frame;
  const std::int64_t late = due1 + 2 * second / 60;
  EXPECT_EQ(pacer.presentTime(late), due1);
  pacer.presented(late);
  EXPECT_EQ(pacer.presentTime(late), start + 2 * second / 60);
}

TEST(FramePacer, AStallRestartsTheScheduleInsteadOfABurst) {
  KitSdlFramePacer pacer = schedulePacer();
  pacer.presented(pacer.presentTime(start));
  const std::int64_t afterStall = start + 2 * second;
  EXPECT_EQ(pacer.presentTime(afterStall), afterStall);
  pacer.presented(afterStall);
  // The next frames follow one per 1/60 s from the restart, none at once.
  EXPECT_EQ(pacer.presentTime(afterStall + 1), afterStall + frame);
  pacer.presented(afterStall + frame);
  EXPECT_EQ(pacer.presentTime(afterStall + frame), afterStall + 2 * second / 60);
}

TEST(FramePacer, PresentsQuickerThanAnyBlankSwitchToTheSchedule) {
  struct Case {
    std::int64_t interval;
    bool keepsSchedule;
  };
  const Case cases[] = {{second / 60, false}, {second / 50, false}, {second / 1000, true}, {second / 120, true}};
  for (const Case& c : cases) {
    KitSdlFramePacer pacer;
    pacer.begin(true, 60, start);
    std::int64_t now = start;
    for (int i = 0; i <= KitSdlFramePacer::checkFrames; ++i) {
      EXPECT_EQ(pacer.presentTime(now), now);  // the blank alone paces
      pacer.presented(now);
      now += c.interval;
    }
    EXPECT_EQ(pacer.keepsSchedule, c.keepsSchedule) << c.interval;
    if (c.keepsSchedule) {
      const std::int64_t last = now - c.interval;
      EXPECT_EQ(pacer.presentTime(last), last + frame);
    }
  }
}

TEST(KeyTable, NamedKeysHaveTheirDirectInputCodes) {
  const KeyCase moreCases[] = {
      {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const KeyCase& c : namedKeyCases) {
    EXPECT_EQ(KitSdlDirectInputCode(c.key), c.code) << SDL_GetScancodeName(c.key);
  }
  for (const KeyCase& c : moreCases) {
    EXPECT_EQ(KitSdlDirectInputCode(c.key), c.code) << SDL_GetScancodeName(c.key);
  }
  EXPECT_EQ(KitSdlDirectInputCode(-1), 0);
  EXPECT_EQ(KitSdlDirectInputCode(SDL_NUM_SCANCODES), 0);
}

TEST(KeyTable, NoTwoKeysShareACode) {
  std::map<int, int> owner;
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const int code = KitSdlDirectInputCode(scancode);
    if (code == 0) {
      continue;
    }
    EXPECT_LT(code, 256);
    const auto [it, fresh] = owner.emplace(code, scancode);
    EXPECT_TRUE(fresh) << "code " << code << " for both " << it->second << " and " << scancode;
  }
  EXPECT_GT(owner.size(), 100u);  // the whole keyboard, not just the game's keys
}

// The one key table: each row a key of its own (code, name without regard
// to case, scancode), each scancode the key SDL names so, and every key
// named in code in it.
TEST(KeyTable, EveryRowIsOneKeyWithOneNameAndOneScancode) {
  std::set<int> codes;
  std::set<std::string> names;
  std::set<int> scancodes;
  for (const KitKeyRow& row : kitKeyTable) {
    EXPECT_TRUE(row.code >= 1 && row.code <= 255) << row.name;
    EXPECT_TRUE(codes.insert(row.code).second) << row.name;
    std::string lower = row.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(names.insert(lower).second) << row.name;
    EXPECT_TRUE(scancodes.insert(row.sdlScancode).second) << row.name;
    EXPECT_TRUE(row.sdlScancode > 0 && row.sdlScancode < SDL_NUM_SCANCODES) << row.name;
    // The scancode is the key named: SDL's name for it where SDL has one
    // (its "Return" is our Enter; the Japanese keys and the second
    // backslash have no SDL name).
    const std::string sdlName = SDL_GetScancodeName(static_cast<SDL_Scancode>(row.sdlScancode));
    if (!sdlName.empty() && row.code != KitKeyEnter) {
      EXPECT_EQ(SDL_GetScancodeFromName(row.name), row.sdlScancode) << row.name << " is SDL's " << sdlName;
    }
    EXPECT_EQ(KitSdlDirectInputCode(row.sdlScancode), row.code) << row.name;
  }
  for (int code : {KitKeyEscape, KitKeyP, KitKeyEnter, KitKeyZ, KitKeyC, KitKeyM, KitKeySpace, KitKeyF11,
                   KitKeyKeypadEnter, KitKeyPause, KitKeyUp, KitKeyLeft, KitKeyRight, KitKeyDown}) {
    EXPECT_NE(kitKeyName(code), nullptr) << code;
  }
  EXPECT_STREQ(kitKeyName(KitKeyEnter), "Enter");
  EXPECT_EQ(kitKeyName(0), nullptr);
}

TEST(InstanceLockPath, NamesTheFileFromTheCaptionInTheRuntimeDirectory) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  // A private runtime folder, as the base directory rules make it.
  char made[] = "/tmp/kit-lock-test-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string runtime = made;
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string plain = KitSdlInstanceLock::pathFor("Velsora");
  EXPECT_EQ(plain.rfind(runtime + "/kit-lock-", 0), 0u) << plain;
  EXPECT_NE(plain.find("Velsora.lock"), std::string::npos);
  // Slashes and other bytes cannot reach outside the directory.
  const std::string odd = KitSdlInstanceLock::pathFor("a/../b 日本");
  EXPECT_EQ(odd.find('/', runtime.size() + 1), std::string::npos) << odd;
  EXPECT_NE(KitSdlInstanceLock::pathFor("a/b"), KitSdlInstanceLock::pathFor("a_b"));
  // A long caption stays a usable file name, still told apart by its end.
  const std::string longA(400, 'x');
  const std::string longB = std::string(399, 'x') + "y";
  const std::string pathA = KitSdlInstanceLock::pathFor(longA);
  EXPECT_LT(pathA.size() - pathA.rfind('/'), 255u);
  EXPECT_NE(pathA, KitSdlInstanceLock::pathFor(longB));
  // Without a private runtime folder the lock goes to one of the player's
  // own below the data folder, never to a shared one such as /tmp.
  setenv("XDG_RUNTIME_DIR", "/nonexistent-dir-for-kit-test", 1);
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const std::string savedDataValue = savedData != nullptr ? savedData : "";
  setenv("XDG_DATA_HOME", runtime.c_str(), 1);
  EXPECT_EQ(KitSdlInstanceLock::pathFor("V").rfind(runtime + "/kit-locks/kit-lock-", 0), 0u);
  setenv("XDG_RUNTIME_DIR", "/tmp", 1);
  EXPECT_EQ(KitSdlInstanceLock::pathFor("V").rfind(runtime + "/kit-locks/kit-lock-", 0), 0u);
  savedData != nullptr ? setenv("XDG_DATA_HOME", savedDataValue.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  rmdir(runtime.c_str());
  if (saved != nullptr) {
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace

TEST(SoftwareOpenGl, RecognisesMesasRasterisersAndNothingElse) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"Software Rasterizer", true},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kitSdlSoftwareGl(c.glRenderer), c.software) << (c.glRenderer ? c.glRenderer : "(null)");
  }
}
