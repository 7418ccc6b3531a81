// The SDL kit's window under Xvfb: its size and caption, the lock that refuses
// a second running copy, a start without a display, the close request, the
// wait while the window is inactive, the frame kept through flips and
// redraws, and the keyboard state.
#include "tests/kit/kit_key_cases.h"
#include "tests/kit/kit_sdl_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// On the 1024x768 test display the largest whole factor that fits is 1.
TEST_F(KitSdlTest, WindowIs640By480OnASmallDisplayWithTheCaptionAndResizable) {
  SDL_Window* window = KitSdlTestWindow();
  ASSERT_NE(window, nullptr);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_STREQ(SDL_GetWindowTitle(window), caption.c_str());
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
  // The window's own drawing area matches the back screen 1:1.
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(KitSdlTestRenderer(), &outputWidth, &outputHeight);
  EXPECT_EQ(outputWidth, 640);
  EXPECT_EQ(outputHeight, 480);
}

// Xvfb has no graphics device: OpenGL there would be Mesa's software
// rasteriser, so the kit draws with SDL's software renderer instead.
TEST_F(KitSdlTest, WithoutAGraphicsDeviceTheSoftwareRendererDraws) {
  if (access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0) {
    GTEST_SKIP() << "this machine has a graphics device";
  }
  EXPECT_STREQ(KitSdlTestPacingInfo().rendererName, "software");
  EXPECT_TRUE(KitSdlTestPacingInfo().keepsSchedule);
  KitDrawBox(10, 10, 20, 20, KitColor(0, 255, 0));
  EXPECT_EQ(pixelAt(15, 15), (Rgb{0, 255, 0}));
  EXPECT_EQ(KitFlip(), 0);
}

TEST_F(KitSdlTest, StartUpCallsAreAcceptedAndASecondInitIsRefused) {
  EXPECT_EQ(KitSetDrawTarget(KitBackScreen), 0);
  EXPECT_EQ(KitSetDrawTarget(0), -1);
  EXPECT_EQ(KitInit(), -1);
  EXPECT_EQ(KitFlip(), 0);
  EXPECT_EQ(KitPumpMessages(), 0);
  EXPECT_EQ(KitClearScreen(), 0);
}

TEST_F(KitSdlTest, ASecondCopyWithTheSameCaptionDoesNotStart) {
  // Without a display the refusal is said on stderr only: no message box
  // waits for a click (the end-to-end tests dismiss the box on a display).
  const ProbeResult same = runProbe({"init", caption}, {"DISPLAY"});
  EXPECT_EQ(same.exitCode, 3) << same.err;
  EXPECT_NE(same.err.find("already running"), std::string::npos) << same.err;
  const ProbeResult other = runProbe({"init", caption + "-other"});
  EXPECT_EQ(other.exitCode, 0) << other.err;
  // Once this copy ends, the next one starts.
  ASSERT_EQ(KitEnd(), 0);
  started = false;
  const ProbeResult after = runProbe({"init", caption});
  EXPECT_EQ(after.exitCode, 0) << after.err;
}

TEST_F(KitSdlTest, AKilledCopyLeavesNothingThatBlocksTheNextStart) {
  const std::string held = caption + "-held";
  std::string line;
  const int pid = startProbeAndWaitForLine({"hold", held}, line);
  ASSERT_GT(pid, 0);
  if (line == "ready") {
    EXPECT_EQ(runProbe({"init", held}, {"DISPLAY"}).exitCode, 3);
  } else {
    ADD_FAILURE() << "the holding copy never said it was ready";
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  const ProbeResult next = runProbe({"init", held});
  EXPECT_EQ(next.exitCode, 0) << next.err;
}

// Without a display the message says to set one; with a display named where
// no X server answers it names that display.
TEST(KitSdlNoDisplay, InitFailsWithAMessage) {
  struct Case {
    std::string display;  // environment entry: unset, or set to a name
    std::string message;
  };
  const Case cases[] = {
      {"DISPLAY", "no display available (set DISPLAY)"},
      {"DISPLAY=:4711", "cannot open the X display \":4711\""},
      {"DISPLAY=:4711\x1b[2J", "cannot open the X display \":4711\\x1B[2J\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const ProbeResult result =
        runProbe({"init", "kit-test-no-display"},
                 {c.display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR=" + dir.path});
    EXPECT_EQ(result.exitCode, 3) << c.display;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.display << ": " << result.err;
  }
}

TEST(KitSdlNotStarted, CallsBeforeInitFail) {
  unsigned char keys[256];
  EXPECT_EQ(KitFlip(), -1);
  EXPECT_EQ(KitPumpMessages(), -1);
  EXPECT_EQ(KitClearScreen(), -1);
  EXPECT_EQ(KitGetKeyStates(keys), -1);
  EXPECT_EQ(KitCheckKey(0x01), 0);
  EXPECT_EQ(KitLoadImage("x.png", 0), -1);
  EXPECT_EQ(KitLoadSound("x.mp3", 3, -1), -1);
  EXPECT_EQ(KitDrawText(0, 0, 0, "x"), -1);
  EXPECT_EQ(KitDrawBox(0, 0, 1, 1, 0), -1);
  EXPECT_EQ(KitEnd(), -1);
}

// A close request (SDL_QUIT or the window's close button) ends the program:
// every later flip and pump reports it.
TEST_F(KitSdlTest, CloseRequestIsReportedAndStays) {
  struct Case {
    bool quitEvent;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    if (!started) {
      ASSERT_EQ(KitInit(), 0);
      started = true;
      SDL_Delay(300);  // the new window's start-up events
    }
    ASSERT_EQ(KitPumpMessages(), 0);
    if (c.quitEvent) {
      pushQuit();
    } else {
      pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    }
    EXPECT_EQ(KitPumpMessages(), -1);
    EXPECT_EQ(KitFlip(), -1);
    EXPECT_EQ(KitPumpMessages(), -1);
    ASSERT_EQ(KitEnd(), 0);
    started = false;
  }
}

// The wait while inactive: each way of losing the window's activity, each
// way of getting it back, through each kind of waiting call.
TEST_F(KitSdlTest, InactiveWindowHaltsKitCallsUntilActiveAgain) {
  struct Case {
    Uint8 lose;
    Uint8 regain;
    const char* call;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, "pump"},
      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, "flip"},
      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED, "keys"},
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_RESTORED, "check"},
  };
  static Uint8 regainEvent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    pushWindowEvent(c.lose);
    regainEvent = c.regain;
    const auto begin = Clock::now();
    int result = 0;
    {
      Later wakeUp(milliseconds(300), [] { pushWindowEvent(regainEvent); });
      unsigned char keys[256];
      if (std::strcmp(c.call, "pump") == 0) {
        result = KitPumpMessages();
      } else if (std::strcmp(c.call, "flip") == 0) {
        result = KitFlip();
      } else if (std::strcmp(c.call, "keys") == 0) {
        result = KitGetKeyStates(keys);
      } else {
        result = KitCheckKey(0x01);
      }
    }
    EXPECT_EQ(result, 0);
    EXPECT_GE(secondsSince(begin), 0.25);
    // Active again: the next call does not wait.
    const auto after = Clock::now();
    EXPECT_EQ(KitPumpMessages(), 0);
    EXPECT_LT(secondsSince(after), 0.25);
  }
}

// The frame being drawn is kept: a flip shows it without wiping it (drawing
// goes on over the last frame until the program clears it), and a redraw
// asked for while the window is inactive shows it again and leaves it as it
// was. With the software renderer the window's own image holds the frame;
// with OpenGL (asked for by name, where the machine has it) a texture does.
TEST_F(KitSdlTest, TheFrameOutlivesFlipsAndRedrawsWhileInactive) {
  const Rgb red{255, 0, 0};
  const Rgb blue{0, 0, 255};
  const Rgb black{0, 0, 0};
  for (const char* driver : {"", "opengl"}) {
    SCOPED_TRACE(driver);
    if (driver[0] != '\0') {
      ASSERT_EQ(KitEnd(), 0);
      started = false;
      setenv("SDL_RENDER_DRIVER", driver, 1);
      const int init = KitInit();
      unsetenv("SDL_RENDER_DRIVER");
      ASSERT_EQ(init, 0);
      started = true;
      if (std::strcmp(KitSdlTestPacingInfo().rendererName, driver) != 0) {
        GTEST_SKIP() << "no " << driver << " renderer on this machine";
      }
      SDL_Delay(300);  // the new window's start-up events
      ASSERT_EQ(KitPumpMessages(), 0);
    }
    ASSERT_EQ(KitClearScreen(), 0);
    ASSERT_EQ(KitDrawBox(10, 10, 20, 20, KitColor(255, 0, 0)), 0);
    ASSERT_EQ(KitFlip(), 0);
    EXPECT_EQ(pixelAt(15, 15), red);
    ASSERT_EQ(KitDrawBox(15, 15, 25, 25, KitColor(0, 0, 255)), 0);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    {
      Later wakeUp(milliseconds(200), [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); });
      EXPECT_EQ(KitPumpMessages(), 0);
    }
    for (int flip = 0; flip < 2; ++flip) {
      EXPECT_EQ(pixelAt(12, 12), red);
      EXPECT_EQ(pixelAt(17, 17), blue);
      EXPECT_EQ(pixelAt(22, 22), blue);
      EXPECT_EQ(pixelAt(5, 5), black);
      ASSERT_EQ(KitFlip(), 0);
    }
  }
}

TEST_F(KitSdlTest, CloseRequestEndsTheInactiveWait) {
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  {
    Later close(milliseconds(200), pushQuit);
    EXPECT_EQ(KitPumpMessages(), -1);
  }
  EXPECT_EQ(KitFlip(), -1);
}

TEST_F(KitSdlTest, KeysMapToDirectInputCodesFromTheirEvents) {
  std::array<unsigned char, 256> keys{};
  for (const KeyCase& c : namedKeyCases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    pushKey(c.key, true);
    ASSERT_EQ(KitPumpMessages(), 0);
    EXPECT_EQ(KitCheckKey(c.code), 1);
    keys.fill(7);
    ASSERT_EQ(KitGetKeyStates(keys.data()), 0);
    for (int i = 0; i < 256; ++i) {
      // Only this key is down: keypad Enter is not Enter, keypad 8 not Up.
      EXPECT_EQ(keys[static_cast<std::size_t>(i)], i == c.code ? 1 : 0) << "index " << i;
    }
    pushKey(c.key, false);
    ASSERT_EQ(KitPumpMessages(), 0);
    EXPECT_EQ(KitCheckKey(c.code), 0);
  }
  EXPECT_EQ(KitCheckKey(-1), 0);
  EXPECT_EQ(KitCheckKey(256), 0);
  EXPECT_EQ(KitGetKeyStates(nullptr), -1);
}

TEST_F(KitSdlTest, HeldKeysAreLetGoWhenTheWindowLosesTheKeyboard) {
  pushKey(SDL_SCANCODE_Z, true);
  pushKey(SDL_SCANCODE_LEFT, true);
  ASSERT_EQ(KitPumpMessages(), 0);
  ASSERT_EQ(KitCheckKey(0x2C), 1);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  {
    Later regain(milliseconds(100), [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); });
    EXPECT_EQ(KitPumpMessages(), 0);
  }
  EXPECT_EQ(KitCheckKey(0x2C), 0);
  EXPECT_EQ(KitCheckKey(0xCB), 0);
}

}  // namespace
