// What the end-to-end tests drive the real program with: a private Xvfb
// display per test, the game as a child process, real key presses through
// xdotool (XTest), and screenshots taken with xwd and read back as pixels.
// Kept apart from the test cases so that each case reads as the steps a
// player takes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
  int red;
  int green;
  int blue;
};

// A half-open box in window pixels.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
};

// One captured window: 0x00RRGGBB per pixel, row by row.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool valid() const { return width > 0 && height > 0; }
  Rgb at(int x, int y) const;
  bool isBlack(int x, int y) const {
    return (pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFF) == 0;
  }
  // Pixels drawn exactly in that colour.
  int countExact(const Box& box, Rgb colour) const;
  // Pixels of that colour or of that colour blended over black (the game
  // may leave an alpha blend set from a fading score picture).
  int countShade(const Box& box, Rgb colour) const;
  int countNonBlack(const Box& box) const;
  // Saves as PNG; false on failure.
  bool savePng(const std::string& path) const;
};

// Reads a line of digits (and a minus sign) drawn at a fixed 8-pixel advance
// in a 16-pixel font, by the shapes of glyphs learnt from a line whose text is
// known. Glyph shapes are compared as masks of non-black pixels, so text in
// any colour or blend reads the same; each cell's first column is ignored,
// since the bold face spills the previous glyph into it.
class GlyphReader {
 public:
  static constexpr int Advance = 8;
  static constexpr int Height = 16;

  // Learns each character of `text` from the line drawn at (x, y).
  void learn(const Shot& shot, int x, int y, const std::string& text);
  // The text at (x, y) up to the first empty cell; '?' for a cell that
  // matches no learnt glyph.
  std::string read(const Shot& shot, int x, int y) const;
  bool empty() const { return glyphs.empty(); }

 private:
  using Mask = std::vector<bool>;
  static Mask cell(const Shot& shot, int x, int y);
  std::map<char, Mask> glyphs;
};

// A private X server for one test, so parallel tests never share focus or
// keyboard. Sets DISPLAY for this process and every child it starts.
class Display {
 public:
  // screen: Xvfb's "WIDTHxHEIGHTxDEPTH"; windowManager: run openbox on it
  // (fullscreen needs a window manager to honour the request).
  explicit Display(const std::string& screen = "1024x768x24", bool windowManager = false);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool ok() const { return number >= 0; }
  std::string name() const { return ":" + std::to_string(number); }

 private:
  pid_t server = -1;
  pid_t manager = -1;
  int number = -1;
};

// How to start a copy of the game.
struct Launch {
  std::string program;
  std::string workDir;
  std::string runtimeDir;  // XDG_RUNTIME_DIR
  std::string configDir;   // XDG_CONFIG_HOME; empty: runtimeDir/config
  // HOME; XDG_DATA_HOME and XDG_CONFIG_HOME are then unset, so the game's
  // own folders (scores of an installed game, settings) land below it.
  // Empty: as the test runs.
  std::string home;
  std::string audioDriver = "dummy";  // SDL_AUDIODRIVER
  // Another user to run as: set only by runAsNobody, which also makes what
  // that user needs reachable (a Game refuses to start otherwise).
  uid_t runAsUid = 0;  // 0: as the test runs
  gid_t runAsGid = 0;
  std::string sharedCopies;            // runAsNobody's world-readable folder
  std::string lsanSuppressions;        // sanitizer builds; empty: the build folder's
  std::vector<std::string> arguments;  // after the program's name
  std::vector<std::string> env;        // NAME=value set for the game
  std::string stderrFile;              // empty: the test's own stderr
};

// A top-level window on the display: its id, name and size.
struct WindowInfo {
  unsigned long id = 0;
  std::string name;
  int width = 0;
  int height = 0;
};
// Every window the X server has (xwininfo -root -tree).
std::vector<WindowInfo> listWindows();
// Captures any window by its id (xwd).
Shot captureWindow(unsigned long id);

// One running copy of the game, with its window.
class Game {
 public:
  explicit Game(const Launch& launch);
  ~Game();  // kills the copy if it still runs
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Waits for the game's window and gives it the keyboard; false on timeout.
  bool waitForWindow(double seconds = 10.0);
  unsigned long window() const { return windowId; }
  // Gives the game's window the keyboard focus (a window manager that is
  // still settling may have handed it elsewhere); false if it never takes it.
  bool focus(double seconds = 5.0) const;
  pid_t pid() const { return child; }

  Shot capture() const;
  // Captures until `accept` holds or the time runs out; the last capture.
  template <class Predicate>
  Shot waitForShot(Predicate accept, double seconds = 5.0) const;

  // A press long enough for the game to see (several frames).
  void press(const std::string& key) const;
  // Keys held together for a while, then released.
  void hold(const std::vector<std::string>& keys, double seconds) const;
  void keyDown(const std::vector<std::string>& keys) const;
  void keyUp(const std::vector<std::string>& keys) const;

  bool running();
  // The exit status, or -1 on timeout or a crash (then `description` says).
  int waitForExit(double seconds = 10.0);
  // Escape held until the game has quit (a tap can fall between two of the
  // game's reads of the keys); its exit status as waitForExit gives it.
  int quitWithEscape(double seconds = 20.0);
  std::string description;

 private:
  std::string stallReport();

  pid_t child = -1;
  int status = -1;
  bool exited = false;
  unsigned long windowId = 0;
};

// Runs a command, waits for it, gives its exit status (-1 if it did not
// exit normally) and, if asked, its standard output.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

double now();
void sleepFor(double seconds);

// Files and folders.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
bool readFile(const std::string& path, std::string& bytes);
// A file's bytes; empty when it cannot be read.
std::string textOf(const std::string& path);
// Polls a program's stderr file until one of `ends` shows in it (or
// `seconds` pass); what it held last.
std::string stderrUntil(const std::string& path, const std::vector<std::string>& ends, double seconds);
std::string encodeRanking(const std::vector<int>& table);
std::vector<int> decodeRanking(const std::string& bytes);
// Links resource/ and BGM/ of the source tree into a work folder.
bool linkAssets(const std::string& workDir, const std::string& sourceDir);
// Copies resource/ and BGM/ of the source tree into a work folder, readable by
// every user (for a run as another user, who may not reach the source tree).
bool copyAssets(const std::string& workDir, const std::string& sourceDir);
// Copies a file into a folder under the same name, readable (and, when
// executable, runnable) by every user; gives the copy's path, empty on failure.
std::string copyForAll(const std::string& file, const std::string& folder);
// Makes `launch` run as "nobody" (65534), the one way a test plays as
// another user (permissions do not bind root). That user may not reach the
// build or the source tree (a clone in a 0700 home folder), so it always
// runs copies: the program and the sanitizer's suppression list in a fresh
// world-readable folder (launch.sharedCopies, for the test to remove), the
// assets copied into the work folder in place of links, the work and
// runtime folders opened to it. False, with `why` for a skip, when that
// user still cannot read or run what it needs (/tmp noexec or closed).
bool runAsNobody(Launch& launch, std::string& why);

// True when that user and group could read every path (and run it, when
// `run` is true for that path): checked by a child that becomes that user.
bool reachableBy(uid_t uid, gid_t gid, const std::vector<std::pair<std::string, bool>>& paths);

template <class Predicate>
Shot Game::waitForShot(Predicate accept, double seconds) const {
  const double end = now() + seconds;
  Shot shot = capture();
  while (!(shot.valid() && accept(shot)) && now() < end) {
    sleepFor(0.05);
    shot = capture();
  }
  return shot;
}

}  // namespace e2e
