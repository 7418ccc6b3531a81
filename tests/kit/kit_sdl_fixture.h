// Shared set-up of the SDL kit tests: a running kit with a caption and a
// runtime directory of the test's own (so tests may run in parallel on one
// X server), pixel read-back of the back screen, pushed SDL events and a
// helper process runner.
#pragma once

#include "kit/kit.h"
#include "kit/sdl/kit_sdl_testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct Rgb {
  int red;
  int green;
  int blue;
  bool operator==(const Rgb& other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// A directory removed (with its files) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Runs each test with the kit started (window caption and lock of its own).
class KitSdlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Called before KitInit: a test may change the environment there.
  virtual void beforeInit() {}

  TempDir dir;
  std::string caption;
  bool started = false;
};

// The back screen's pixels (read before the flip).
Rgb pixelAt(int x, int y);
std::vector<std::uint32_t> readBackScreen();
Rgb toRgb(std::uint32_t argb);

void pushWindowEvent(Uint8 which);
void pushQuit();
void pushKey(SDL_Scancode scancode, bool down);
// Runs `action` on another thread after `delay`; joined when the result goes.
class Later {
 public:
  Later(std::chrono::milliseconds delay, void (*action)());
  ~Later();
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;

 private:
  std::thread thread;
};

double secondsSince(std::chrono::steady_clock::time_point start);

// The probe helper program: exit code, its standard output and error.
struct ProbeResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// env: NAME=value to set, or NAME alone to remove.
ProbeResult runProbe(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
// Starts the probe and returns its pid once it has printed its first line.
int startProbeAndWaitForLine(const std::vector<std::string>& args, std::string& line);

std::string dataFile(const char* name);
