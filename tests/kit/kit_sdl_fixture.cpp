// Shared set-up of the SDL kit tests (see the header).
#include "tests/kit/kit_sdl_fixture.h"

#include "kit/kit_host.h"
#include "shell/settings.h"
#include "ui/ui_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "(" << colour.red << "," << colour.green << "," << colour.blue << ")";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kit-sdl-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::abort();
  }
  path = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void KitSdlTest::SetUp() {
  // Own runtime directory: the instance lock lands there and nowhere else.
  setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
  // Never the user's config folder; the presentation as by default.
  setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
  // A session bus is named (one that does not answer), as on a desktop: the
  // kit then opens the font on a thread while video starts. The end-to-end
  // runs name none, as a bare X session, where the kit opens it itself once
  // the window is up.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velsora-test-bus", 1);
  // The program's own pages and keys as the kit's host, as the real
  // program has them, with the limits of its settings table.
  uiSetOptionLimits(settingPageLimits());
  uiInstall(UiChoices{}, nullptr);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  caption = std::string("kit-test-") + std::to_string(getpid()) + "-" + info->name();
  beforeInit();
  ASSERT_EQ(ChangeWindowMode(1), 0);
  ASSERT_EQ(KitSetWindowTitle(caption.c_str()), 0);
  ASSERT_EQ(KitSetLogDraw(1), 0);
  ASSERT_EQ(KitInit(), 0);
  started = true;
  ASSERT_EQ(KitSetDrawTarget(KitBackScreen), 0);
  // Let the window's start-up events pass (SDL reports a new window's focus
  // up to 200 ms late), so that they do not mix with the events a test posts.
  const auto begin = std::chrono::steady_clock::now();
  while (secondsSince(begin) < 0.3) {
    ASSERT_EQ(KitFlip(), 0);
  }
  ASSERT_EQ(KitClearScreen(), 0);
}

void KitSdlTest::TearDown() {
  if (started) {
    EXPECT_EQ(KitEnd(), 0);
  }
}

Rgb toRgb(std::uint32_t argb) {
  return Rgb{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
             static_cast<int>(argb & 0xFF)};
}

std::vector<std::uint32_t> readBackScreen() {
  std::vector<std::uint32_t> pixels(640 * 480);
  const SDL_Rect all{0, 0, 640, 480};
  EXPECT_EQ(SDL_RenderReadPixels(KitSdlTestRenderer(), &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 640 * 4), 0)
      << SDL_GetError();
  return pixels;
}

Rgb pixelAt(int x, int y) {
  std::uint32_t pixel = 0;
  const SDL_Rect one{x, y, 1, 1};
  EXPECT_EQ(SDL_RenderReadPixels(KitSdlTestRenderer(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0)
      << SDL_GetError();
  return toRgb(pixel);
}

void pushWindowEvent(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(KitSdlTestWindow());
  event.window.event = which;
  SDL_PushEvent(&event);
}

void pushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

void pushKey(SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(KitSdlTestWindow());
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

Later::Later(std::chrono::milliseconds delay, void (*action)())
    : thread([delay, action] {
        std::this_thread::sleep_for(delay);
        action();
      }) {}

Later::~Later() { thread.join(); }

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

// The environment for the child, built before fork: after fork only
// async-signal-safe calls are made.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& change : changes) {
      replaced = replaced || change.substr(0, change.find('=')) == name;
    }
    if (!replaced) {
      result.push_back(text);
    }
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) {
      result.push_back(change);
    }
  }
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) {
    result.push_back(text.data());
  }
  result.push_back(nullptr);
  return result;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Generous: a sanitizer build on a busy two-core machine starts in seconds.
constexpr double probeSeconds = 60.0;

ProbeResult runProbe(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  TempDir output;
  const std::string outPath = output.file("out");
  const std::string errPath = output.file("err");
  std::vector<std::string> argv{KIT_SDL_PROBE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = childEnvironment(env);
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envPointers = pointers(envStrings);
  const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    execve(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
  }
  close(outFd);
  close(errFd);
  ProbeResult result;
  int status = 0;
  // A probe that hangs (a window system that never answers) fails its test
  // instead of holding up the whole run.
  const auto begin = std::chrono::steady_clock::now();
  pid_t reaped = 0;
  while (pid > 0 && (reaped = waitpid(pid, &status, WNOHANG)) == 0 && secondsSince(begin) < probeSeconds) {
    usleep(10000);
  }
  if (pid > 0 && reaped == 0) {
    kill(pid, SIGKILL);
    reaped = waitpid(pid, &status, 0);
    result.err = "probe killed after " + std::to_string(probeSeconds) + " s\n";
  }
  if (reaped == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  result.out = slurp(outPath);
  result.err += slurp(errPath);
  return result;
}

int startProbeAndWaitForLine(const std::vector<std::string>& args, std::string& line) {
  std::vector<std::string> argv{KIT_SDL_PROBE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argvPointers = pointers(argv);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    execv(argvPointers[0], argvPointers.data());
    _exit(127);
  }
  close(pipeFds[1]);
  line.clear();
  const auto begin = std::chrono::steady_clock::now();
  char c = 0;
  for (;;) {
    pollfd ready{pipeFds[0], POLLIN, 0};
    const int waitMs = static_cast<int>((probeSeconds - secondsSince(begin)) * 1000);
    if (waitMs <= 0 || poll(&ready, 1, waitMs) <= 0 || read(pipeFds[0], &c, 1) != 1 || c == '\n') {
      break;
    }
    line.push_back(c);
  }
  close(pipeFds[0]);
  return pid;
}

std::string dataFile(const char* name) { return std::string(KIT_TEST_DATA_DIR) + "/" + name; }
