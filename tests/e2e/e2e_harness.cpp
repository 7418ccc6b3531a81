// The end-to-end harness: X server, game process, keys and screenshots (see
// the header for why it exists).
#include "tests/e2e/e2e_harness.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// Assembles four bytes from offset onward, most significant first; e.g. 00 00 01 00 gives 256. The
// caller keeps offset + 4 within bytes, which decodeXwd does by requiring at least 100 bytes
// before reading header fields up to offset 79.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

// Counts a mask's trailing zero bits, the right shift that brings a masked channel down to the low
// bits; e.g. 0x00FF0000 gives 16. A zero mask returns 0 rather than looping forever.
int shift(std::uint32_t mask) {
  int s = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Reads an xwd dump of a 24- or 32-bit TrueColor window.
Shot decodeXwd(const std::string& bytes) {
  // Every rejection (short input, unaccepted format, truncated pixel data) returns this empty
  // Shot, so callers check the result instead of an error code.
  Shot shot;
  if (bytes.size() < 100) return shot;
  const std::uint32_t headerSize = bigEndian32(bytes, 0);
  const std::uint32_t format = bigEndian32(bytes, 8);
  const int width = static_cast<int>(bigEndian32(bytes, 16));
  const int height = static_cast<int>(bigEndian32(bytes, 20));
  const std::uint32_t byteOrder = bigEndian32(bytes, 28);
  const std::uint32_t bitsPerPixel = bigEndian32(bytes, 44);
  const std::uint32_t bytesPerLine = bigEndian32(bytes, 48);
  const std::uint32_t redMask = bigEndian32(bytes, 56);
  const std::uint32_t greenMask = bigEndian32(bytes, 60);
  const std::uint32_t blueMask = bigEndian32(bytes, 64);
  const std::uint32_t colours = bigEndian32(bytes, 76);
  // Only format 2 with 32 bits per pixel is decoded, since the loop below reads each pixel as
  // exactly four bytes.
  if (format != 2 || bitsPerPixel != 32 || width <= 0 || height <= 0) return shot;
  // Pixel data follows the header and the colour map, whose entries take 12 bytes each; e.g. a
  // 100-byte header and 256 colours put the first pixel at 100 + 3072 = 3172.
  const std::size_t start = headerSize + std::size_t(colours) * 12;
  // Rows are bytesPerLine long, which can exceed width * 4 when padded, so the size check and the
  // row offsets below use it rather than the width.
  if (bytes.size() < start + std::size_t(bytesPerLine) * std::size_t(height)) return shot;
  shot.width = width;
  shot.height = height;
  shot.pixels.resize(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * 4;
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t b = static_cast<unsigned char>(bytes[at + i]);
        // Byte order 0 puts the least significant byte first, so byte i moves up by 8 * i; any
        // other value reads the first byte as the most significant.
        v |= byteOrder == 0 ? b << (8 * i) : b << (8 * (3 - i));
      }
      // Each channel is masked, shifted down and repacked as 0xRRGGBB, the layout Shot::at
      // unpacks.
      const std::uint32_t r = (v & redMask) >> shift(redMask);
      const std::uint32_t g = (v & greenMask) >> shift(greenMask);
      const std::uint32_t b = (v & blueMask) >> shift(blueMask);
      shot.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = (r << 16) | (g << 8) | b;
    }
  }
  return shot;
}

// Clips a box to the shot.
Box clip(const Shot& shot, const Box& box) {
  // Near edges are clamped to zero and far edges to the shot's size; a box wholly outside ends
  // with left >= right or top >= bottom, so loops over it run zero times.
  Box b = box;
  if (b.left < 0) b.left = 0;
  if (b.top < 0) b.top = 0;
  if (b.right > shot.width) b.right = shot.width;
  if (b.bottom > shot.height) b.bottom = shot.height;
  return b;
}

// Tells whether pixel p equals colour c scaled by one factor. Example: c = (255,0,255), p =
// (128,0,127): weight 128/255 is about 0.502, expected red and blue about 128, and 127 is within
// 3, so true; p = (128,40,128) fails on green, 40 against 0. A black pixel or a black reference
// never matches.
bool isShadeOf(Rgb p, Rgb c) {
  const int peakC = std::max(c.red, std::max(c.green, c.blue));
  const int peakP = std::max(p.red, std::max(p.green, p.blue));
  if (peakP == 0 || peakC == 0) return false;
  // The blend weight that would turn the colour's brightest channel into the
  // pixel's; every channel must then agree within rounding.
  const double weight = double(peakP) / double(peakC);
  const auto near = [&](int pv, int cv) { return std::abs(double(pv) - double(cv) * weight) <= 3.0; };
  return near(p.red, c.red) && near(p.green, c.green) && near(p.blue, c.blue);
}

}  // namespace

// Seconds on the monotonic clock from an arbitrary start; only differences mean anything, which is
// how every deadline here uses it.
double now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Pixels are row-major 0xRRGGBB words; nothing checks bounds, so x and y must lie within width and
// height.
Rgb Shot::at(int x, int y) const {
  const std::uint32_t v = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  return Rgb{int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

// Counts pixels exactly equal to colour in the clipped box; right and bottom edges are exclusive.
int Shot::countExact(const Box& box, Rgb colour) const {
  const Box b = clip(*this, box);
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      const Rgb p = at(x, y);
      if (p.red == colour.red && p.green == colour.green && p.blue == colour.blue) ++n;
    }
  }
  return n;
}

// Same walk as countExact, but any uniform scaling of colour counts, as judged by isShadeOf.
int Shot::countShade(const Box& box, Rgb colour) const {
  const Box b = clip(*this, box);
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      if (isShadeOf(at(x, y), colour)) ++n;
    }
  }
  return n;
}

int Shot::countNonBlack(const Box& box) const {
  const Box b = clip(*this, box);
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      if (!isBlack(x, y)) ++n;
    }
  }
  return n;
}

// Wraps the pixel vector in a surface without copying it; SDL_PIXELFORMAT_RGB888 is a 32-bit
// 0x00RRGGBB word, matching decodeXwd's packing. Because the surface only borrows the pixels, it
// is freed before returning. Returns false for an invalid shot or a failed save.
bool Shot::savePng(const std::string& path) const {
  if (!valid()) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width,
                                                            height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
  if (surface == nullptr) return false;
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

// Builds a row-major Height by Advance mask of non-black pixels for the character cell whose
// top-left is (x, y); pixels beyond the shot count as blank, so a cell hanging off an edge is
// partly empty rather than out of range.
GlyphReader::Mask GlyphReader::cell(const Shot& shot, int x, int y) {
  Mask mask(std::size_t(Advance * Height), false);
  for (int dy = 0; dy < Height; ++dy) {
    // Column 0 is left out: the bold face spills one pixel of a glyph into
    // the next cell, so it depends on the neighbour.
    for (int dx = 1; dx < Advance; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px >= 0 && py >= 0 && px < shot.width && py < shot.height && !shot.isBlack(px, py)) {
        mask[std::size_t(dy * Advance + dx)] = true;
      }
    }
  }
  return mask;
}

// Stores one mask per character of text laid out from (x, y) at Advance pixels each; a character
// learned twice keeps its last mask. Text known to be on screen is learned first, then read
// compares later cells against these masks.
void GlyphReader::learn(const Shot& shot, int x, int y, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    glyphs[text[i]] = cell(shot, x + int(i) * Advance, y);
  }
}

// Reads at most 24 cells rightwards and stops at the first fully blank one, so a space ends the
// text. Matching is bit for bit: a cell equal to no learned mask becomes '?', and if several
// glyphs share one mask the last visited wins.
std::string GlyphReader::read(const Shot& shot, int x, int y) const {
  std::string text;
  for (int i = 0; i < 24; ++i) {
    const Mask m = cell(shot, x + i * Advance, y);
    bool blank = true;
    for (bool b : m) blank = blank && !b;
    if (blank) break;
    char best = '?';
    for (const auto& [c, g] : glyphs) {
      if (g == m) best = c;
    }
    text += best;
  }
  return text;
}

// Starts Xvfb with -displayfd aimed at a pipe, waits up to 15 s for a newline-ended display number
// and then exports DISPLAY; without a full line DISPLAY is left unchanged.
Display::Display(const std::string& screen, bool windowManager) {
  int fds[2];
  if (pipe(fds) != 0) return;
  server = fork();
  if (server == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // _exit rather than exit, so a failed exec in the forked child runs none of the parent's exit
    // handlers or stream flushes; 127 is the usual status for a command that could not run.
    _exit(127);
  }
  // The parent drops its write end so read returns 0 once Xvfb exits, ending the wait early
  // instead of running out the full 15 s.
  close(fds[1]);
  if (server < 0) {
    close(fds[0]);
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string text;
  const double end = now() + 15.0;
  while (now() < end && text.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      // End of file or a read error: Xvfb is gone without announcing a display.
      if (n <= 0) break;
      text.append(buf, std::size_t(n));
    }
  }
  close(fds[0]);
  if (text.find('\n') != std::string::npos) {
    number = std::atoi(text.c_str());
    setenv("DISPLAY", name().c_str(), 1);
  }
  // openbox starts only when the display came up and the caller asked for a manager; its readiness
  // is polled through xprop every 50 ms for up to 10 s, and construction finishes even if it never
  // appears.
  if (number >= 0 && windowManager) {
    manager = fork();
    if (manager == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it announces itself on the root window.
    const double until = now() + 10.0;
    while (now() < until) {
      std::string out;
      if (runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
          out.find("window id") != std::string::npos) {
        break;
      }
      sleepFor(0.05);
    }
  }
}

// Stops the window manager before the X server it talks to, and reaps each so no zombie remains; a
// child whose pid is not positive was never started and is skipped.
Display::~Display() {
  if (manager > 0) {
    kill(manager, SIGTERM);
    int st = 0;
    waitpid(manager, &st, 0);
  }
  if (server > 0) {
    kill(server, SIGTERM);
    int st = 0;
    waitpid(server, &st, 0);
  }
}

// Runs argv with its stdout captured into output and stderr inherited. Returns the exit status,
// 127 when exec failed, and -1 when the pipe or fork failed or a signal ended the command.
int runCommand(const std::vector<std::string>& argv, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  // Read until the command has exited, not until the pipe's end: a process
  // forked meanwhile by another thread of this program (SDL shows a message
  // box from a forked child) may hold the writing end open as long as it lives.
  std::string out;
  char buf[65536];
  int st = 0;
  bool exited = false;
  for (;;) {
    pollfd ready{fds[0], POLLIN, 0};
    // Polls in 20 ms slices; available data is drained first, and only an idle poll leads to a
    // non-blocking check of the child.
    if (poll(&ready, 1, 20) > 0) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        out.append(buf, std::size_t(n));
        continue;
      }
      if (n == 0) break;
    }
    if (exited) break;  // its last output was drained above
    // Seeing the exit here still leaves one more poll and read, so output written just before
    // exiting is not lost.
    exited = waitpid(pid, &st, WNOHANG) == pid;
  }
  close(fds[0]);
  // When the pipe reached end of file before the exit was seen, the child is reaped here, blocking
  // until it ends.
  if (!exited) waitpid(pid, &st, 0);
  if (output != nullptr) *output = out;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Forks and execs the game with an environment built for the test and returns at once;
// waitForWindow or waitForExit follow. Failures in the child before exec end it with distinct
// statuses: 126 chdir, 124 stderr redirect, 125 dropping ids, 127 exec.
Game::Game(const Launch& launch) {
#ifdef E2E_CHILD_PRELOAD
  // Made before the fork: the child of a threaded program may not allocate.
  const std::string lsanOptions =
      "suppressions=" +
      (launch.lsanSuppressions.empty() ? std::string(E2E_CHILD_LSAN_SUPPRESSIONS) : launch.lsanSuppressions) +
      ":print_suppressions=0";
#endif
  if (launch.runAsUid != 0 && launch.sharedCopies.empty()) {
    // A program run as another user from the build folder fails wherever
    // that folder is private: only runAsNobody's copies are run so.
    description = "a run as another user must be prepared by runAsNobody";
    std::fprintf(stderr, "e2e: %s\n", description.c_str());
    return;
  }
  child = fork();
  if (child == 0) {
    if (chdir(launch.workDir.c_str()) != 0) _exit(126);
    setenv("XDG_RUNTIME_DIR", launch.runtimeDir.c_str(), 1);
    setenv("SDL_AUDIODRIVER", launch.audioDriver.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // Settings of the test's own: a player's remembered window (fullscreen,
    // a large factor) or sound level must never reach a test.
    setenv("XDG_CONFIG_HOME",
           (launch.configDir.empty() ? launch.runtimeDir + "/config" : launch.configDir).c_str(), 1);
    // A given home overrides the isolated config folder set above: with both XDG variables
    // removed, only the defaults derived from HOME remain.
    if (!launch.home.empty()) {
      setenv("HOME", launch.home.c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      unsetenv("XDG_CONFIG_HOME");
    }
    // Extra NAME=VALUE entries are applied after the defaults so they can replace them; entries
    // without '=' are ignored, and the preload and run-as settings below still come later.
    for (const std::string& assignment : launch.env) {
      const std::string::size_type equals = assignment.find('=');
      if (equals != std::string::npos) {
        setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
      }
    }
    if (!launch.stderrFile.empty()) {
      const int fd = open(launch.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(124);
      close(fd);
    }
#ifdef E2E_CHILD_PRELOAD
    // Sanitizer builds: Mesa's software GL driver, which SDL loads and
    // unloads again, leaks at exit; once unloaded its frames cannot be
    // matched by a suppression. Keeping it loaded lets the suppression list
    // name it, so the exit status still reports the game's own leaks.
    setenv("LD_PRELOAD", E2E_CHILD_PRELOAD, 1);
    setenv("LSAN_OPTIONS", lsanOptions.c_str(), 1);
#endif
    if (launch.runAsUid != 0) {
      // Groups and gid are dropped before the uid, because once setuid leaves root the process can
      // no longer change them.
      if (setgroups(0, nullptr) != 0 || setgid(launch.runAsGid) != 0 || setuid(launch.runAsUid) != 0) _exit(125);
      setenv("HOME", launch.workDir.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
    for (const std::string& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(launch.program.c_str(), argv.data());
    _exit(127);
  }
}

// A game still running is killed outright and reaped; one already reaped by running() is left
// alone.
Game::~Game() {
  if (child > 0 && !exited) {
    kill(child, SIGKILL);
    int st = 0;
    waitpid(child, &st, 0);
  }
}

// Non-blocking: the first time the exit is seen, the wait status is kept and exited is latched,
// since a pid can be reaped only once.
bool Game::running() {
  if (child <= 0 || exited) return false;
  int st = 0;
  const pid_t r = waitpid(child, &st, WNOHANG);
  if (r == child) {
    exited = true;
    status = st;
    return false;
  }
  return true;
}

// Returns the exit code, or -1 with description saying whether time ran out or which signal ended
// the game.
int Game::waitForExit(double seconds) {
  const double end = now() + seconds;
  while (running() && now() < end) sleepFor(0.02);
  if (!exited) {
    description = "still running after " + std::to_string(seconds) + " s";
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  description = std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                strsignal(WTERMSIG(status)) + ")";
  return -1;
}

// Escape stays down for the whole wait and is released afterwards, whatever the result.
int Game::quitWithEscape(double seconds) {
  keyDown({"Escape"});
  const int result = waitForExit(seconds);
  keyUp({"Escape"});
  return result;
}

// Searches by pid and exact title every 50 ms until found, the deadline passes or the game exits;
// the remaining time goes to focus. With no window, stallReport is printed to stderr.
bool Game::waitForWindow(double seconds) {
  const double end = now() + seconds;
  const std::string pid = std::to_string(child);
  while (now() < end && running()) {
    std::string out;
    if (runCommand({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Velsora$"}, &out) ==
            0 &&
        !out.empty()) {
      // xdotool prints one id per line; strtoul takes the first.
      windowId = std::strtoul(out.c_str(), nullptr, 10);
      break;
    }
    sleepFor(0.05);
  }
  if (windowId == 0) {
    std::fprintf(stderr, "e2e: no window of pid %s after %.1f s\n%s", pid.c_str(), seconds, stallReport().c_str());
    return false;
  }
  // Without a window manager nobody else hands out the focus; the game only
  // runs while its window is the active one.
  if (!focus(end - now())) {
    std::fprintf(stderr, "e2e: window %lu of pid %s never took the focus\n", windowId, pid.c_str());
    return false;
  }
  return true;
}

// Where a copy that shows nothing is stuck: each thread's state, kernel wait
// and system call from /proc, and the stacks where gdb is installed.
std::string Game::stallReport() {
  // For "1234 (velsora) S 1 ...", the cut ends at the space after the state letter two places past
  // ')', keeping "1234 (velsora) S".
  if (!running()) return "the game has exited\n";
  std::string report;
  const std::string proc = "/proc/" + std::to_string(child);
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
    std::string stat;
    std::string wchan;
    std::string syscall;
    readFile(task.path().string() + "/stat", stat);
    readFile(task.path().string() + "/wchan", wchan);
    readFile(task.path().string() + "/syscall", syscall);
    report += "  thread " + task.path().filename().string() + ": " +
              stat.substr(0, stat.find(' ', stat.find(')') + 2)) + " wchan " + wchan + " syscall " +
              syscall.substr(0, syscall.find(' ')) + "\n";
  }
  std::string stacks;
  // gdb's stacks are added only when it attaches and exits with 0.
  if (runCommand({"gdb", "-batch", "-nx", "-p", std::to_string(child), "-ex", "thread apply all bt 30"},
                 &stacks) == 0) {
    report += stacks;
  }
  return report;
}

// Asks for the focus and then checks who holds it, retrying every 50 ms until it matches windowId
// or seconds run out.
bool Game::focus(double seconds) const {
  const double end = now() + seconds;
  const std::string id = std::to_string(windowId);
  while (now() < end) {
    runCommand({"xdotool", "windowfocus", id});
    std::string out;
    runCommand({"xdotool", "getwindowfocus"}, &out);
    if (std::strtoul(out.c_str(), nullptr, 10) == windowId) return true;
    sleepFor(0.05);
  }
  return false;
}

// Before a window is found, an empty shot is returned.
Shot Game::capture() const { return windowId == 0 ? Shot{} : captureWindow(windowId); }

Shot captureWindow(unsigned long id) {
  std::string out;
  if (runCommand({"xwd", "-silent", "-id", std::to_string(id)}, &out) != 0) return Shot{};
  return decodeXwd(out);
}

// Lines without both a hex id and a quoted name are skipped; e.g. the sample line gives id
// 0x200002, name Velsora and size 396 by 153. Without a ')' after the name, the size keeps
// WindowInfo's defaults.
std::vector<WindowInfo> listWindows() {
  std::vector<WindowInfo> windows;
  std::string out;
  if (runCommand({"xwininfo", "-root", "-tree"}, &out) != 0) return windows;
  // Lines like:  0x200002 "Velsora": ()  396x153+314+205  +314+205
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    const std::size_t hex = line.find("0x");
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? std::string::npos : line.find("\":", open + 1);
    if (hex == std::string::npos || close == std::string::npos) continue;
    WindowInfo info;
    info.id = std::stoul(line.substr(hex), nullptr, 16);
    info.name = line.substr(open + 1, close - open - 1);
    const std::size_t paren = line.find(')', close);
    if (paren != std::string::npos) std::sscanf(line.c_str() + paren + 1, " %dx%d", &info.width, &info.height);
    windows.push_back(info);
  }
  return windows;
}

void Game::keyDown(const std::vector<std::string>& keys) const {
  std::vector<std::string> argv{"xdotool", "keydown"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  runCommand(argv);
}

void Game::keyUp(const std::vector<std::string>& keys) const {
  std::vector<std::string> argv{"xdotool", "keyup"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  runCommand(argv);
}

// A tap is a 0.1 s hold.
void Game::press(const std::string& key) const { hold({key}, 0.1); }

void Game::hold(const std::vector<std::string>& keys, double seconds) const {
  keyDown(keys);
  sleepFor(seconds);
  keyUp(keys);
}

// mkdtemp fills the XXXXXX suffix of pattern in place; failure returns an empty string.
std::string makeTempDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return std::string();
  return pattern;
}

void removeTree(const std::string& path) {
  // An empty path, such as a failed makeTempDir result, does nothing.
  if (path.empty()) return;
  std::error_code ec;
  // Folders a test made read-only must become writable again to be emptied.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Symbolic links are skipped so chmod, which follows links, cannot change folders outside the
    // tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  chmod(path.c_str(), 0700);
  std::filesystem::remove_all(path, ec);
}

// Truncates any existing file; the stream state after writing reports a failed open or write.
bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// Returns false only when the file cannot be opened; otherwise bytes holds the whole content.
bool readFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

// A missing or unreadable file reads as an empty string.
std::string textOf(const std::string& path) {
  std::string bytes;
  readFile(path, bytes);
  return bytes;
}

// Re-reads the whole file every 0.5 s until it contains any of ends or time is up, returning the
// last content read either way.
std::string stderrUntil(const std::string& path, const std::vector<std::string>& ends, double seconds) {
  std::string err;
  const double until = now() + seconds;
  while (now() < until) {
    err = textOf(path);
    for (const std::string& end : ends) {
      if (err.find(end) != std::string::npos) return err;
    }
    sleepFor(0.5);
  }
  return err;
}

// Each value becomes four little-endian bytes, negatives through their two's complement; e.g. 300
// gives 2C 01 00 00.
std::string encodeRanking(const std::vector<int>& table) {
  std::string bytes;
  for (int v : table) {
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
  }
  return bytes;
}

// Inverse of encodeRanking; one to three trailing bytes that do not fill a value are ignored.
std::vector<int> decodeRanking(const std::string& bytes) {
  std::vector<int> table;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t u = 0;
    for (std::size_t b = 0; b < 4; ++b) u |= std::uint32_t(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
    table.push_back(static_cast<int>(u));
  }
  return table;
}

// Both links must succeed; if BGM fails after resource, the resource link stays behind.
bool linkAssets(const std::string& workDir, const std::string& sourceDir) {
  return symlink((sourceDir + "/resource").c_str(), (workDir + "/resource").c_str()) == 0 &&
         symlink((sourceDir + "/BGM").c_str(), (workDir + "/BGM").c_str()) == 0;
}

// After copying, folders are set to 0755 and files to 0644 so another user can read them whatever
// the source's modes; the first error returns false.
bool copyAssets(const std::string& workDir, const std::string& sourceDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* sub : {"resource", "BGM"}) {
    const fs::path to = fs::path(workDir) / sub;
    fs::copy(fs::path(sourceDir) / sub, to, fs::copy_options::recursive, ec);
    if (ec) return false;
    fs::permissions(to, fs::perms(0755), ec);
    for (auto it = fs::recursive_directory_iterator(to, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::permissions(it->path(), it->is_directory() ? fs::perms(0755) : fs::perms(0644), ec);
      if (ec) return false;
    }
    if (ec) return false;
  }
  return true;
}

// Copies file into folder under its own name, 0755 if the caller may execute the original and 0644
// otherwise; an empty string signals failure.
std::string copyForAll(const std::string& file, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path to = fs::path(folder) / fs::path(file).filename();
  fs::copy_file(file, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::string();
  const bool runnable = access(file.c_str(), X_OK) == 0;
  fs::permissions(to, runnable ? fs::perms(0755) : fs::perms(0644), ec);
  return ec ? std::string() : to.string();
}

// Prepares launch to run as uid and gid 65534: program and suppression list copied into a
// world-readable temporary folder, asset links replaced by copies, the work folder opened to all
// and the runtime folder handed to that user. A forked check then confirms every needed path is
// reachable; on false, why holds the reason.
bool runAsNobody(Launch& launch, std::string& why) {
  namespace fs = std::filesystem;
  constexpr uid_t nobody = 65534;
  launch.sharedCopies = makeTempDir("velsora-share");
  if (launch.sharedCopies.empty() || chmod(launch.sharedCopies.c_str(), 0755) != 0) {
    why = "cannot make a shared folder for the copies";
    return false;
  }
  launch.program = copyForAll(launch.program, launch.sharedCopies);
#ifdef E2E_CHILD_LSAN_SUPPRESSIONS
  launch.lsanSuppressions = copyForAll(E2E_CHILD_LSAN_SUPPRESSIONS, launch.sharedCopies);
  if (launch.lsanSuppressions.empty()) {
    why = "cannot copy the sanitizer's suppression list";
    return false;
  }
#endif
  if (launch.program.empty()) {
    why = "cannot copy the program to " + launch.sharedCopies;
    return false;
  }
  // Links into the source tree give way to copies of the assets.
  std::error_code ec;
  bool linked = false;
  for (const char* sub : {"resource", "BGM"}) {
    const fs::path path = fs::path(launch.workDir) / sub;
    if (fs::is_symlink(path, ec)) {
      fs::remove(path, ec);
      linked = true;
    }
  }
  if (linked && !copyAssets(launch.workDir, VELSORA_SOURCE_DIR)) {
    why = "cannot copy the assets into " + launch.workDir;
    return false;
  }
  // Handing the runtime folder over needs the privilege to change ownership.
  if (chmod(launch.workDir.c_str(), 0777) != 0 || chown(launch.runtimeDir.c_str(), nobody, nobody) != 0) {
    why = "cannot open the work and runtime folders to nobody";
    return false;
  }
  launch.runAsUid = nobody;
  launch.runAsGid = nobody;
  // The flag marks paths that need execute as well as read: the program to run and the work folder
  // to enter.
  std::vector<std::pair<std::string, bool>> needed = {{launch.program, true}, {launch.workDir, true}};
  for (const char* asset : {"resource/title.png", "BGM/main.mp3"}) {
    if (fs::exists(fs::path(launch.workDir) / asset, ec)) needed.push_back({launch.workDir + "/" + asset, false});
  }
  if (!launch.lsanSuppressions.empty()) needed.push_back({launch.lsanSuppressions, false});
  if (!reachableBy(nobody, nobody, needed)) {
    why = "user nobody (65534) cannot read or run the copies in " + launch.sharedCopies + " and " +
          launch.workDir + " (is /tmp mounted noexec or closed to other users?)";
    return false;
  }
  return true;
}

// The check runs in a forked child under the target ids, because access tests the real ids. It
// exits 2 if the ids cannot be set and 1 for an unreachable path; anything but a clean 0 returns
// false.
bool reachableBy(uid_t uid, gid_t gid, const std::vector<std::pair<std::string, bool>>& paths) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    for (const auto& p : paths) {
      if (access(p.first.c_str(), p.second ? (R_OK | X_OK) : R_OK) != 0) _exit(1);
    }
    _exit(0);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return false;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace e2e
